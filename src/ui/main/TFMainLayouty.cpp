// Grid layouts and the window's placement.
#include "ui/main/TFMain.h"

#include "app/AppErrorHandler.h"
#include "app/Exception.h"
#include "packages/TKorvalJvFormPlacement.h"
#include "ui/controls/GridLayoutStore.h"
#include "ui/controls/TDBGrid.h"
#include "ui/main/TPanelPolozky.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QScreen>
#include <QSettings>

namespace {
const QString kVychozi = QStringLiteral("Vychozi");
const QString kGeometrie = QStringLiteral("Geometry");
const QSize kNavrzenaVelikost(1280, 1028);
// Room for the window manager's frame and title bar, unknown before the window is shown.
const QSize kRam(16, 48);
} // namespace

QString TFMain::SekceLayoutu(const TDBGrid *grid)
{
    return QStringLiteral("TFMain") + grid->objectName();
}

QList<TDBGrid *> TFMain::Mrizky() const
{
    return {DBGridFaktury, PanelUcetni->Grid, PanelRozpoctove->Grid};
}

void TFMain::VytvorMenuMrizek()
{
    auto on = [this](const char *name, auto &&slot) {
        connect(Akce(QLatin1String(name)), &QAction::triggered, this, [slot] { AppErrorHandler::guard(slot); });
    };
    on("aGridFakturyObnovLayout", [this] { ObnovLayoutMrizky(DBGridFaktury); });
    on("aGridUcetniPolozkyObnovLayout", [this] { ObnovLayoutMrizky(PanelUcetni->Grid); });
    on("aGridRozpoctovePolozkyObnovLayout", [this] { ObnovLayoutMrizky(PanelRozpoctove->Grid); });
    on("aGridFakturyUlozLayout", [this] { aGridFakturyUlozLayoutExecute(); });
    for (auto [grid, akce] : {std::pair{PanelUcetni->Grid, "aGridUcetniPolozkyObnovLayout"},
                              std::pair{PanelRozpoctove->Grid, "aGridRozpoctovePolozkyObnovLayout"}}) {
        auto *menu = new QMenu(this);
        menu->setObjectName(QStringLiteral("popupmenu") + grid->objectName());
        menu->addAction(Akce(QLatin1String(akce)));
        grid->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(grid, &QWidget::customContextMenuRequested, this,
                [menu, g = grid](const QPoint &p) { menu->popup(g->viewport()->mapToGlobal(p)); });
    }
}

void TFMain::NactiLayouty()
{
    QSettings &s = *FormPlacement1->storage();
    for (TDBGrid *g : Mrizky())
        NactiLayoutMrizky(s, g);
}

void TFMain::NactiLayoutMrizky(QSettings &storage, TDBGrid *grid)
{
    const QString sekce = SekceLayoutu(grid);
    if (!GridLayoutStore::Exists(storage, sekce + kVychozi))
        GridLayoutStore::Save(storage, sekce + kVychozi, *grid);
    GridLayoutStore::Restore(storage, sekce, *grid);
}

void TFMain::ObnovLayoutMrizky(TDBGrid *grid)
{
    GridLayoutStore::Restore(*FormPlacement1->storage(), SekceLayoutu(grid) + kVychozi, *grid);
}

void TFMain::aGridFakturyUlozLayoutExecute()
{
    QSettings &s = *FormPlacement1->storage();
    for (TDBGrid *g : Mrizky())
        GridLayoutStore::Save(s, SekceLayoutu(g), *g);
    s.sync();
    if (s.status() != QSettings::NoError)
        throw Exception(QStringLiteral("Nastavení mřížek nelze uložit do %1.").arg(s.fileName()));
}

void TFMain::NactiUmisteni()
{
    if (restoreGeometry(FormPlacement1->readPlacement(kGeometrie)))
        return;
    const QScreen *obrazovka = screen() ? screen() : QApplication::primaryScreen();
    if (!obrazovka) {
        resize(kNavrzenaVelikost);
        return;
    }
    const QRect a = obrazovka->availableGeometry();
    resize(kNavrzenaVelikost.boundedTo(a.size() - kRam));
    // move() places the frame, which the size above leaves out.
    move(a.left() + (a.width() - width() - kRam.width()) / 2, a.top() + (a.height() - height() - kRam.height()) / 2);
}

void TFMain::UlozUmisteni()
{
    FormPlacement1->writePlacement(kGeometrie, saveGeometry());
    FormPlacement1->storage()->sync();
}
