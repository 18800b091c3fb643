#include "ui/espis/TFNabidkaFunkcnichMist.h"

#include "espis/TFunkcniMistaTabulka.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QTableView>
#include <QToolBar>

TFNabidkaFunkcnichMist::TFNabidkaFunkcnichMist(QWidget *parent) : TFVzorNabidka(parent)
{
    setObjectName(QStringLiteral("FNabidkaFunkcnichMist"));
    setWindowTitle(QStringLiteral("Nabídka funkčních míst"));
    resize(900, 320);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    // Title cells in the colour of the tool bar.
    QHeaderView *header = DBGrid1()->horizontalHeader();
    const QColor barva = TBXDock1()->palette().color(QPalette::Window);
    header->setStyleSheet(QStringLiteral("QHeaderView::section { background-color: %1; }").arg(barva.name()));
    header->setStretchLastSection(false);
    header->setSectionResizeMode(QHeaderView::Interactive);
}

const QStringList &TFNabidkaFunkcnichMist::SloupceMrizky()
{
    static const QStringList sloupce{
        QStringLiteral("kod"),           QStringLiteral("nazev"),           QStringLiteral("zarazeni"),
        QStringLiteral("pracovnik_kod"), QStringLiteral("pracovnik_nazev"), QStringLiteral("pracovnik_fm"),
        QStringLiteral("sid_prac"),      QStringLiteral("konec_platnosti"), QStringLiteral("platne_od"),
        QStringLiteral("platne_do"),     QStringLiteral("typ_prvku")};
    return sloupce;
}

void TFNabidkaFunkcnichMist::NastavTabulku(TFunkcniMistaTabulka &tabulka)
{
    m_tabulka = &tabulka;
    SetFormDataSource(&tabulka);
    QTableView *grid = DBGrid1();
    QHeaderView *header = grid->horizontalHeader();
    for (int c = 0; c < tabulka.columnCount(); ++c)
        grid->setColumnHidden(c, true);
    const QStringList &sloupce = SloupceMrizky();
    for (int i = 0; i < sloupce.size(); ++i) {
        const int c = TFunkcniMistaTabulka::sloupec(sloupce[i]);
        if (c < 0)
            continue;
        grid->setColumnHidden(c, false);
        header->moveSection(header->visualIndex(c), i);
        // At least as wide as the title, so that no title is cut.
        const QString titulek = tabulka.headerData(c, Qt::Horizontal).toString();
        grid->setColumnWidth(c, qMax(100, header->fontMetrics().horizontalAdvance(titulek) + 18));
    }
    setCurrentRow(tabulka.aktualniRadek() >= 0 ? tabulka.aktualniRadek() : 0);
}

bool TFNabidkaFunkcnichMist::Vybrat(TFunkcniMistaTabulka &tabulka, QWidget *parent)
{
    TFNabidkaFunkcnichMist picker(parent);
    picker.NastavTabulku(tabulka);
    if (picker.exec() != QDialog::Accepted || picker.currentRow() < 0)
        return false;
    tabulka.nastavitAktualniRadek(picker.currentRow());
    return true;
}
