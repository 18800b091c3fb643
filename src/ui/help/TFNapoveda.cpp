#include "ui/help/TFNapoveda.h"

#include "ui/dialogs/ProgramIcon.h"
#include "ui/help/Napoveda.h"
#include "ui/controls/ToolBarAccessKey.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QShortcut>
#include <QSplitter>
#include <QStyle>
#include <QTextBrowser>
#include <QToolBar>
#include <QTreeWidget>
#include <QWindow>

namespace {

TFNapoveda *g_okno = nullptr;

struct Kapitola
{
    const char *title;
    const char *page;
    int level;
};

// The contents, in the order of the clerk's day.
const Kapitola kObsah[] = {
    {"Obsah nápovědy", "index.html", 0},
    {"Spuštění a okno programu", "okno.html", 0},
    {"Výběr územního pracoviště", "okno.html#stredisko", 1},
    {"Přihlášení k eSpisu", "espis.html#prihlaseni", 1},
    {"Strom roků a interval", "strom.html", 0},
    {"Nová faktura", "faktura.html", 0},
    {"Pole faktury", "faktura.html#pole", 1},
    {"Uložení a kontroly", "faktura.html#ulozeni", 1},
    {"Uložené adresy dodavatelů", "adresy.html", 1},
    {"Účetní a rozpočtové položky", "polozky.html", 0},
    {"Faktura v eSpisu", "espis.html", 0},
    {"Průvodní list a odeslání", "pruvodni-list.html", 0},
    {"Výběr faktur", "pruvodni-list.html#seznam", 1},
    {"Kdo schválil a souhlasí", "pruvodni-list.html#podpisy", 1},
    {"Datum odeslání a kopie", "pruvodni-list.html#odeslani", 1},
    {"Oprava a smazání faktury", "oprava.html", 0},
    {"Filtry, hledání a třídění", "filtry.html", 0},
    {"Jednoduchý filtr", "filtry.html#jednoduchy", 1},
    {"Složitější filtr", "filtry.html#slozity", 1},
    {"Kniha faktur a tisk", "kniha.html", 0},
    {"Náhled tisku", "kniha.html#nahled", 1},
    {"Konfigurace programu", "konfigurace.html", 0},
    {"Parametry", "konfigurace.html#parametry", 1},
    {"Barvy", "konfigurace.html#barvy", 1},
    {"Rejstřík", "rejstrik.html", 0},
};

QUrl bezKotvy(const QUrl &u)
{
    QUrl v = u;
    v.setFragment(QString());
    return v;
}

} // namespace

TFNapoveda &TFNapoveda::Okno()
{
    if (!g_okno)
        g_okno = new TFNapoveda;
    return *g_okno;
}

TFNapoveda *TFNapoveda::Existujici()
{
    return g_okno;
}

TFNapoveda::TFNapoveda()
{
    setObjectName(QStringLiteral("FNapoveda"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Nápověda programu Ledvora"));
    setWindowIcon(ProgramIcon());
    resize(980, 700);
    if (const QScreen *s = QApplication::primaryScreen()) {
        const QRect a = s->availableGeometry();
        resize(qMin(980, a.width()), qMin(700, a.height()));
        move(a.center() - rect().center());
    }

    tbStranka = new QTextBrowser(this);
    tbStranka->setObjectName(QStringLiteral("tbStranka"));
    tbStranka->setSearchPaths({QStringLiteral(":/napoveda")});
    tbStranka->setOpenExternalLinks(true);

    tvObsah = new QTreeWidget(this);
    tvObsah->setObjectName(QStringLiteral("tvObsah"));
    tvObsah->setHeaderHidden(true);
    QList<QTreeWidgetItem *> rodice;
    for (const Kapitola &k : kObsah) {
        QTreeWidgetItem *item = k.level == 0 || rodice.isEmpty() ? new QTreeWidgetItem(tvObsah)
                                                                 : new QTreeWidgetItem(rodice.last());
        item->setText(0, QString::fromUtf8(k.title));
        item->setData(0, Qt::UserRole, QUrl(QStringLiteral("qrc:/napoveda/") + QLatin1String(k.page)));
        if (k.level == 0)
            rodice.append(item);
    }
    tvObsah->expandAll();
    connect(tvObsah, &QTreeWidget::itemActivated, this,
            [this](QTreeWidgetItem *item) { tbStranka->setSource(item->data(0, Qt::UserRole).toUrl()); });
    connect(tvObsah, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem *item) { tbStranka->setSource(item->data(0, Qt::UserRole).toUrl()); });

    auto *split = new QSplitter(this);
    split->addWidget(tvObsah);
    split->addWidget(tbStranka);
    split->setStretchFactor(1, 1);
    split->setSizes({260, 720});
    setCentralWidget(split);

    auto *tb = addToolBar(QStringLiteral("Nápověda"));
    tb->setObjectName(QStringLiteral("tbNapoveda"));
    tb->setMovable(false);
    tb->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    auto akce = [&](const char *name, const QString &text, QStyle::StandardPixmap icon, const QKeySequence &key) {
        QAction *a = tb->addAction(style()->standardIcon(icon), text);
        a->setObjectName(QLatin1String(name));
        a->setShortcut(key);
        return a;
    };
    QAction *zpet = akce("aZpet", QStringLiteral("Zpět"), QStyle::SP_ArrowBack, QKeySequence::Back);
    QAction *vpred = akce("aVpred", QStringLiteral("Vpřed"), QStyle::SP_ArrowForward, QKeySequence::Forward);
    QAction *obsah = keepAccessKey(akce("aObsah", QStringLiteral("&Obsah"), QStyle::SP_DirHomeIcon, {}));
    QAction *rejstrik = keepAccessKey(akce("aRejstrik", QStringLiteral("&Rejstřík"), QStyle::SP_FileDialogListView, {}));
    zpet->setEnabled(false);
    vpred->setEnabled(false);
    connect(zpet, &QAction::triggered, tbStranka, &QTextBrowser::backward);
    connect(vpred, &QAction::triggered, tbStranka, &QTextBrowser::forward);
    connect(tbStranka, &QTextBrowser::backwardAvailable, zpet, &QAction::setEnabled);
    connect(tbStranka, &QTextBrowser::forwardAvailable, vpred, &QAction::setEnabled);
    connect(obsah, &QAction::triggered, this, [this] { Otevri(StrankaNapovedy(0)); });
    connect(rejstrik, &QAction::triggered, this, [this] { Otevri(QUrl(QStringLiteral("qrc:/napoveda/rejstrik.html"))); });

    tb->addSeparator();
    auto *popis = new QLabel(QStringLiteral(" Hledat na stránce: "), tb);
    tb->addWidget(popis);
    eHledat = new QLineEdit(tb);
    eHledat->setObjectName(QStringLiteral("eHledat"));
    eHledat->setClearButtonEnabled(true);
    eHledat->setMaximumWidth(240);
    tb->addWidget(eHledat);
    QAction *dalsi = akce("aHledatDalsi", QStringLiteral("Další"), QStyle::SP_ArrowDown, QKeySequence::FindNext);
    QAction *predchozi =
        akce("aHledatPredchozi", QStringLiteral("Předchozí"), QStyle::SP_ArrowUp, QKeySequence::FindPrevious);
    connect(eHledat, &QLineEdit::returnPressed, this, [this] { Najdi(eHledat->text()); });
    connect(dalsi, &QAction::triggered, this, [this] { Najdi(eHledat->text()); });
    connect(predchozi, &QAction::triggered, this, [this] { Najdi(eHledat->text(), true); });
    auto *hledat = new QShortcut(QKeySequence::Find, this);
    connect(hledat, &QShortcut::activated, this, [this] {
        eHledat->setFocus();
        eHledat->selectAll();
    });

    connect(tbStranka, &QTextBrowser::sourceChanged, this, [this](const QUrl &u) {
        OznacVObsahu(u);
        setWindowTitle(QStringLiteral("Nápověda programu Ledvora - %1").arg(tbStranka->documentTitle()));
    });
}

TFNapoveda::~TFNapoveda()
{
    if (g_okno == this)
        g_okno = nullptr;
}

void TFNapoveda::Otevri(const QUrl &page)
{
    if (bezKotvy(page) == bezKotvy(tbStranka->source()) && !page.fragment().isEmpty())
        tbStranka->scrollToAnchor(page.fragment());
    else
        tbStranka->setSource(page);
    // Asked from a modal window: held as that window's transient, which the modality does not block.
    const QWidget *modal = QApplication::activeModalWidget();
    winId(); // the window handle
    windowHandle()->setTransientParent(modal && modal != this ? modal->windowHandle() : nullptr);
    show();
    raise();
    activateWindow();
}

QUrl TFNapoveda::Stranka() const
{
    return tbStranka->source();
}

bool TFNapoveda::Najdi(const QString &text, bool zpet)
{
    if (text.isEmpty())
        return false;
    const QTextDocument::FindFlags flags = zpet ? QTextDocument::FindBackward : QTextDocument::FindFlags();
    if (tbStranka->find(text, flags))
        return true;
    QTextCursor c = tbStranka->textCursor();
    c.movePosition(zpet ? QTextCursor::End : QTextCursor::Start);
    tbStranka->setTextCursor(c);
    return tbStranka->find(text, flags);
}

void TFNapoveda::OznacVObsahu(const QUrl &page)
{
    const QString hledana = page.toString();
    const QString stranka = bezKotvy(page).toString();
    QTreeWidgetItem *nalezena = nullptr;
    for (QTreeWidgetItemIterator it(tvObsah); *it; ++it) {
        const QString u = (*it)->data(0, Qt::UserRole).toUrl().toString();
        if (u == hledana) {
            nalezena = *it;
            break;
        }
        if (!nalezena && u == stranka)
            nalezena = *it;
    }
    if (nalezena) {
        const QSignalBlocker b(tvObsah);
        tvObsah->setCurrentItem(nalezena);
    }
}
