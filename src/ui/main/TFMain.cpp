#include "ui/main/TFMain.h"

#include "app/AppErrorHandler.h"
#include "app/Clock.h"
#include "app/Dialogs.h"
#include "app/Exception.h"
#include "app/ProgramSettings.h"
#include "app/WindowsColor.h"
#include "data/FakturyEnabling.h"
#include "data/PravidlaFaktur.h"
#include "data/Tdm.h"
#include "espis/ESpisStart.h"
#include "print/AttachmentText.h"
#include "print/KnihaFaktur.h"
#include "ui/controls/TDBCustomEdit.h"
#include "ui/controls/TDBCheckListBox.h"
#include "ui/controls/TDBCurrencyEdit.h"
#include "ui/controls/TDBDateTimeEditEhMinMax.h"
#include "ui/controls/TDBEdit.h"
#include "ui/controls/TDBLookupComboBox.h"
#include "ui/controls/TDBGrid.h"
#include "ui/controls/TDBNavigator.h"
#include "ui/controls/TDataControl.h"
#include "ui/controls/WindowPlacement.h"
#include "ui/dialogs/TFAbout.h"
#include "ui/dialogs/TFKonfiguraceNew.h"
#include "ui/dialogs/TFNoveVlastnosti.h"
#include "ui/dialogs/ProgramIcon.h"
#include "ui/espis/TFUserFM.h"
#include "ui/help/Napoveda.h"
#include "ui/help/TFNapoveda.h"
#include "ui/filter/TFFormFiltrQ.h"
#include "ui/forms/FormRoutines.h"
#include "ui/main/EditAreaKeys.h"
#include "ui/main/ExportyHlavnihoOkna.h"
#include "ui/main/IntervalDateEdit.h"
#include "packages/TKorvalJvFormPlacement.h"
#include "ui/controls/TDBKorvalHistoryComboBox.h"
#include "ui/main/NacteniFaktury.h"
#include "ui/main/PanelFakturyObsluha.h"
#include "ui/main/ProgramTheme.h"
#include "ui/main/TPanelFaktura.h"
#include "ui/main/TPanelPolozky.h"
#include "print/PruvodniList.h"
#include "ui/print/TFNahledTisku.h"
#include "ui/print/TFPruvodcePruvodnListFaktura.h"
#include "ui/main/TFHistorieZmen.h"
#include "ui/main/TFKontrolaRegistrace.h"
#include "ui/main/TFObnovaZeZalohy.h"
#include "ui/main/SkenyDock.h"
#include "ui/print/TFPrubehTisku.h"
#include "packages/TKorvalJvFormPlacement.h"
#include "ui/controls/ToolBarAccessKey.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QScrollArea>
#include <QShortcut>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

const char kHotovo[] = "hotovo"; // the command's feature is built
const char kPravo[] = "pravo";   // the user's rights and the invoice's state allow it
const char kPravoHlidano[] = "pravoHlidano"; // the navigator button checks kPravo first

QString stavSlovo(TDataSet *ds)
{
    if (!ds)
        return QStringLiteral("zavřena");
    switch (ds->GetState()) {
    case TDataSet::State::Inactive: return QStringLiteral("zavřena");
    case TDataSet::State::Browse: return QStringLiteral("prohlížení");
    case TDataSet::State::Edit: return QStringLiteral("oprava");
    case TDataSet::State::Insert: return QStringLiteral("vkládání");
    }
    return {};
}

// Changes of the user: fields other than the audit stamps the data module writes on edit.
bool maZmeny(const TDataSet *ds)
{
    for (int i = 0; i < ds->FieldCount(); ++i) {
        const TField *f = ds->Fields(i);
        if (f->FieldKind() != TFieldKind::Data || f->FieldName() == QLatin1String("ZmenilOSC")
            || f->FieldName() == QLatin1String("VytvorilOSC"))
            continue;
        const QVariant v = f->Value(), o = f->OldValue();
        if ((v.isNull() != o.isNull()) || (!v.isNull() && v != o))
            return true;
    }
    return false;
}

bool upravuje(const TDataSet *ds)
{
    return ds && (ds->GetState() == TDataSet::State::Edit || ds->GetState() == TDataSet::State::Insert);
}

void pozadi(QWidget *w, const QColor &c)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Window, c);
    // Labels on the panel stay readable whatever colour the settings give it.
    p.setColor(QPalette::WindowText, ReadableText(QApplication::palette(w).color(QPalette::WindowText), c));
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

Currency castkaPole(const TDataSet *ds, int row, const char *field)
{
    return Currency::fromVariant(ds->RowValue(row, QLatin1String(field)));
}

// Blue when split, red when not; lightened or darkened where the panel's colour would hide it.
QString odkaz(bool rozepsano, const QString &je, const QString &neni, const QColor &pozadi)
{
    const QColor barva = ReadableText(rozepsano ? QColor(0, 0, 0xff) : QColor(0xff, 0, 0), pozadi);
    return QStringLiteral("<a href=\"x\" style=\"color:%1\">%2</a>").arg(barva.name(), rozepsano ? je : neni);
}

} // namespace

TFMain::TFMain(Tdm &modul, QWidget *parent) : QMainWindow(parent), m_dm(modul)
{
    setObjectName(QStringLiteral("FMain"));
    setProperty(WindowPlacement::kNoPlacement, true); // FormPlacement1 keeps it
    setWindowTitle(QStringLiteral("Ledvora"));
    setWindowFlags(windowFlags() | Qt::WindowContextHelpButtonHint);
    setWindowIcon(ProgramIcon());
    FormPlacement1 = new TKorvalJvFormPlacement(this, QStringLiteral("Main"));
    FormPlacement1->setObjectName(QStringLiteral("FormPlacement1"));

    Timer1 = new QTimer(this);
    Timer1->setSingleShot(true);
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, [this] {
        Timer1->stop();
        Proved([this] { ShowNoveVlastnosti(this); });
    });
    TimerInitESpis = new QTimer(this);
    TimerInitESpis->setObjectName(QStringLiteral("TimerInitESpis"));
    TimerInitESpis->setSingleShot(true);
    TimerInitESpis->setInterval(50);
    connect(TimerInitESpis, &QTimer::timeout, this, [this] { PrihlasKESpis(); });

    VytvorAkce();
    VytvorRozlozeni();
    m_obsluhaFaktury = new PanelFakturyObsluha(m_dm, *this, PanelFaktura, DBGridFaktury);
    m_exporty = new ExportyHlavnihoOkna(m_dm, DBGridFaktury, this);
    FormStorage = new TKorvalJvFormPlacement(this, QStringLiteral("Main"));
    FormStorage->setObjectName(QStringLiteral("FormStorage"));
    for (TDBKorvalHistoryComboBox *h : PanelFaktura->findChildren<TDBKorvalHistoryComboBox *>())
        h->SetPlacement(FormStorage);
    FormStorage->RestoreFormPlacement();
    VytvorSkeny();
    VytvorMenu();
    VytvorMenuMrizek();
    new NacteniFaktury(m_dm, *this);
    VytvorStavovyRadek();

    auto *diagnostika = new QShortcut(QKeySequence(QStringLiteral("Ctrl+Q")), this);
    diagnostika->setContext(Qt::ApplicationShortcut);
    connect(diagnostika, &QShortcut::activated, this, [this] { DiagnostikaExecute(); });

    m_dm.SetMainWindow(this);
    m_dm.SetOpenFaktury([this] { OpenFaktury(); });
    FormCreate();
    NactiUmisteni();
}

TFMain::~TFMain()
{
    Proved([this] { aGridFakturyUlozLayoutExecute(); });
    UlozUmisteni();
    // The handler filters the events of the panel's boxes: it goes before the panel does.
    delete m_obsluhaFaktury;
    m_obsluhaFaktury = nullptr;
    if (&m_dm.MainWindow() == this)
        m_dm.SetMainWindow(nullptr);
    m_dm.SetOpenFaktury(nullptr);
    DestroyFiltrFaktury();
}

TFMain *createMainWindow(Tdm &modul)
{
    return new TFMain(modul);
}

void TFMain::TiskFaktury(bool Preview)
{
    NahledTiskuPreviewer nahled(this);
    TFPrubehTisku prubeh(this);
    ::TiskFaktury(m_dm, Preview, &nahled, &prubeh);
}

void TFMain::PruvodcePruvodniListFaktura(bool aktualniFaktura)
{
    // The current invoice already sent: its sheet again, marked KOPIE, nothing written.
    TDataSet *f = m_dm.qrDfpFaktury;
    if (aktualniFaktura && f->Active() && !f->IsEmpty() && !f->FieldByName(QStringLiteral("DatumOdeslani"))->IsNull()) {
        PruvodniList kopie(m_dm);
        TFPrubehTisku prubeh(this);
        NahledTiskuPreviewer(this).Preview(kopie.PripravKopii(f->FieldByName(QStringLiteral("FakturaGuid"))->AsString(), &prubeh));
        return;
    }
    TFPruvodcePruvodnListFaktura pruvodce(m_dm, this);
    pruvodce.exec();
}

template <typename F>
void TFMain::Proved(F &&f)
{
    AppErrorHandler::guard(std::forward<F>(f));
}

QAction *TFMain::Pridej(const char *name, const QString &caption, const QKeySequence &shortcut, bool hotovo)
{
    auto *a = new QAction(caption, this);
    a->setObjectName(QLatin1String(name));
    a->setShortcut(shortcut);
    a->setProperty(kHotovo, hotovo);
    a->setProperty(kPravo, true);
    a->setEnabled(hotovo);
    m_akce.insert(QLatin1String(name), a);
    addAction(a);
    return a;
}

QAction *TFMain::Akce(const QString &name) const
{
    return m_akce.value(name);
}

bool TFMain::PravoAkce(const QAction *action)
{
    return action && action->property(kPravo).toBool();
}

namespace {
void povol(QAction *a, bool on)
{
    if (!a)
        return;
    a->setProperty(kPravo, on);
    a->setEnabled(on && a->property(kHotovo).toBool());
}
} // namespace

void TFMain::VytvorAkce()
{
    const auto ctrl = [](char c) { return QKeySequence(Qt::CTRL | Qt::Key(c)); };
    QStyle *st = style();
    auto ikona = [&](QAction *a, QStyle::StandardPixmap p) { a->setIcon(st->standardIcon(p)); };

    ikona(Pridej("NovaFaktura2", QStringLiteral("Nová faktura"), ctrl('N')), QStyle::SP_FileIcon);
    ikona(Pridej("OpravitFakturu2", QStringLiteral("Opravit fakturu"), ctrl('O')), QStyle::SP_FileDialogDetailedView);
    ikona(Pridej("VymazatFakturu2", QStringLiteral("Vymazat fakturu"), ctrl('D')), QStyle::SP_TrashIcon);
    ikona(Pridej("UlozitFakturu2", QStringLiteral("Uložit fakturu"), ctrl('S')), QStyle::SP_DialogSaveButton);
    ikona(Pridej("StornoFaktury2", QStringLiteral("Storno změny"), ctrl('Z')), QStyle::SP_DialogCancelButton);
    ikona(Pridej("FiltrFaktura2", QStringLiteral("Filtrovat faktury"), ctrl('F')), QStyle::SP_FileDialogContentsView);
    ikona(Pridej("NahledFaktura2", QStringLiteral("Náhled tisku"), ctrl('H')), QStyle::SP_FileDialogInfoView);
    ikona(Pridej("TiskFaktura2", QStringLiteral("Tisk faktur"), ctrl('T')), QStyle::SP_DriveFDIcon);
    ikona(Pridej("PruvodcePruvodniListFaktura2", QStringLiteral("&Tisk průvodního listu"), {}, true),
          QStyle::SP_FileDialogListView);
    // Without a shortcut of its own the button keeps its caption's access key.
    keepAccessKey(Akce(QStringLiteral("PruvodcePruvodniListFaktura2")));
    ikona(Pridej("Konec2", QStringLiteral("Konec"), ctrl('K')), QStyle::SP_DialogCloseButton);
    // Ctrl+H and Ctrl+T without tool-bar buttons: a hidden action would take no shortcut.

    Pridej("aNacistFakturu", QStringLiteral("&Načíst fakturu ze souboru…"));
    Pridej("aNacistQrPlatbu", QStringLiteral("Načíst &QR Platbu…"));
    Pridej("aDodavatelZRegistru", QStringLiteral("Dodavatel z registru podle IČ"));
    Pridej("Konec1", QStringLiteral("&Konec"));
    Pridej("Konfigurace1", QStringLiteral("Kon&figurace programu"));
    Pridej("Nahled1Faktury", QStringLiteral("Ná&hled tisku"));
    Pridej("Tisk1Faktury", QStringLiteral("&Tisk faktur"));
    Pridej("Preview", QStringLiteral("&Prohlížení uložených tiskových sestav"))
        ->setToolTip(QStringLiteral("Prohlížení sestav, které jste si dříve uložili na disk"));
    Pridej("PruvodcePruvodniListFaktura", QStringLiteral("P&růvodce tiskem průvodních listů faktur"), {}, true);
    Pridej("aVyberUpF", QStringLiteral("&Výběr územního pracoviště"));
    Pridej("aRychlyFiltrFaktury", QStringLiteral("&Jednoduchý filltr"));
    Pridej("SetFiltrFaktury", QStringLiteral("&Sestavit složitější filtr"));
    Pridej("OnFiltrFaktury", QStringLiteral("&Zapnout / vypnout filtr"))->setCheckable(true);
    Pridej("NajdiFaktury", QStringLiteral("&Najdi"));
    Pridej("NajdiDalsiFaktury", QStringLiteral("Najdi &další"), QKeySequence(Qt::Key_F3));
    Pridej("SetriditSestupneFaktury", QStringLiteral("Setřídit sest&upně"));
    Pridej("SetriditVzestupneFaktury", QStringLiteral("Setřídit &vzestupně"));
    Pridej("SaveToXMLF", QStringLiteral("Ulož data na disk do &XML"))
        ->setToolTip(QStringLiteral("Uloží data na disk do formátu *.XML"));
    Pridej("SaveToXlsxF", QStringLiteral("Uložit data do &Excelu (XLSX)…"))
        ->setToolTip(QStringLiteral("Uloží data na disk jako sešit Excelu (*.xlsx)"));
    Pridej("aGridFakturyObnovLayout", QStringLiteral("Výchozí nastavení &mřížky"));
    Pridej("aGridFakturyUlozLayout", QStringLiteral("&Ulož nastavení mřížky"));
    Pridej("aGridUcetniPolozkyObnovLayout", QStringLiteral("&Výchozí nastavení mřížky"));
    Pridej("aGridRozpoctovePolozkyObnovLayout", QStringLiteral("&Výchozí nastavení mřížky"));
    Pridej("aUlozAdresuFaktury", QStringLiteral("&Ulož adresu"), {}, true)
        ->setToolTip(QStringLiteral("Uloží celou adresu Dodavatele pro další použití"));
    Pridej("aPredvyplnovatDodavatele",
           QStringLiteral("&Předvyplňovat Odesílatele/Příjemce a Dodavatele z uložených adres"), {}, true)
        ->setCheckable(true);
    Pridej("aUlozAdresyFaktura", QStringLiteral("Ulož vybrané &adresy"), {}, true);
    Pridej("aZnovuFiltrujFaktury", QString())->setToolTip(QStringLiteral("Znovu vyfiltruje podle zadaného filtračního intervalu."));
    Akce(QStringLiteral("aZnovuFiltrujFaktury"))->setIcon(st->standardIcon(QStyle::SP_BrowserReload));
    Pridej("aZobrazitText", QStringLiteral("&Zobrazit text"))->setCheckable(true);
    Pridej("aHistorieZmen", QStringLiteral("&Historie změn"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_H));
    Pridej("aZkontrolovatRegistraci", QStringLiteral("&Zkontrolovat registraci v eSpisu…"));
    Pridej("aObnovitZeZalohy", QStringLiteral("&Obnovit ze zálohy…"))
        ->setToolTip(QStringLiteral("Nahradí knihu faktur některou z jejích záloh; současná kniha zůstane uložena vedle."));
    Pridej("aPrilozitSken", QStringLiteral("&Přiložit sken…"));
    Pridej("aSkenovat", QStringLiteral("S&kenovat…"));
    Pridej("aNoveVlastnosti", QStringLiteral("Nové v&lastnosti"))
        ->setToolTip(QStringLiteral("Nové vlastnosti programu"));
    Pridej("aPrihlasit", QStringLiteral("Přihlásit"));
    Pridej("About", QStringLiteral("&O programu ..."));
    Pridej("ObsahNapovedy", QStringLiteral("Obsa&h nápovědy"))->setVisible(false);
    Pridej("PraceSNapovedou", QStringLiteral("Hledat v &rejstříku nápovědy"))->setVisible(false);
    Pridej("aNavod", QStringLiteral("&Návod k programu"))
        ->setToolTip(QStringLiteral("Zobrazí návod k programu v Internet Exploreru."));
    Pridej("aTabulkaUcet", QStringLiteral("&Tabulka Účty"))
        ->setToolTip(QStringLiteral("Zobrazi tabulku Účty v internetovém prohlížeči.\r\nTabulku si v něm můžete vytisknout."));

    auto on = [this](const char *name, auto &&slot) {
        connect(Akce(QLatin1String(name)), &QAction::triggered, this, [this, slot] { Proved(slot); });
    };
    TDataSet *f = m_dm.qrDfpFaktury;
    on("NovaFaktura2", [this] { NovaFaktura2Execute(); });
    on("OpravitFakturu2", [f] { f->Edit(); });
    on("VymazatFakturu2", [this] { VymazatFakturu2Execute(); });
    on("UlozitFakturu2", [this, f] {
        if (auto *e = qobject_cast<TDBCustomEdit *>(QApplication::focusWidget()); e && !e->UpdateRecord())
            return;
        f->Post();
    });
    on("StornoFaktury2", [f] { f->Cancel(); });
    on("FiltrFaktura2", [this] { SetFiltrFakturyExecute(); });
    on("SetFiltrFaktury", [this] { SetFiltrFakturyExecute(); });
    on("OnFiltrFaktury", [this] { OnFiltrFakturyExecute(); });
    on("Konec1", [this] { close(); });
    on("aHistorieZmen", [this] { HistorieZmenExecute(); });
    on("aPrilozitSken", [this] {
        m_skeny->show();
        m_skeny->Prilozit();
    });
    on("aSkenovat", [this] {
        m_skeny->show();
        m_skeny->Skenovat();
    });
    on("aZkontrolovatRegistraci", [this] {
        auto *okno = new TFKontrolaRegistrace(m_dm, FRokFaktur > 0 ? FRokFaktur : Clock::today().year(), this);
        okno->show();
        okno->Spustit();
    });
    on("aObnovitZeZalohy", [this] {
        TFObnovaZeZalohy::Obnovit(m_dm, this, [this] {
            NastavPrava();
            VyberAktualniRok();
            OpenFaktury();
        });
    });
    on("Konec2", [this] { close(); });
    on("aVyberUpF", [this] { aVyberUpFExecute(); });
    on("aRychlyFiltrFaktury", [this] { RychlyFiltr(DBGridFaktury->SelectedIndex()); });
    on("NajdiFaktury", [this] { ANajdi(this, DBGridFaktury, DBGridFaktury->SelectedIndex(), &m_hledani); });
    on("NajdiDalsiFaktury", [this] { ANajdiDalsi(this, DBGridFaktury, m_hledani); });
    on("SetriditSestupneFaktury", [this] { ASetridit(DBGridFaktury, true); });
    on("SetriditVzestupneFaktury", [this] { ASetridit(DBGridFaktury, false); });
    on("aZnovuFiltrujFaktury", [this] { aZnovuFiltrujFakturyExecute(); });
    on("aPrihlasit", [this] { PrihlasKESpis(); });
    on("NahledFaktura2", [this] { TiskFaktury(true); });
    on("Nahled1Faktury", [this] { TiskFaktury(true); });
    on("TiskFaktura2", [this] { TiskFaktury(false); });
    on("Tisk1Faktury", [this] { TiskFaktury(false); });
    on("Preview", [this] { TFNahledTisku::ZobrazUlozene(this); });
    on("SaveToXMLF", [this] { m_exporty->SaveToXMLFExecute(); });
    on("SaveToXlsxF", [this] { m_exporty->SaveToXlsxExecute(); });
    on("aNavod", [this] { m_exporty->aNavodExecute(); });
    on("aTabulkaUcet", [this] { m_exporty->aTabulkaUcetExecute(); });
    on("Konfigurace1", [this] { TFKonfiguraceNew::Zobrazit(*this); });
    on("About", [this] { TFAbout::Zobrazit(this); });
    on("aNoveVlastnosti", [this] { ShowNoveVlastnosti(this); });
    on("ObsahNapovedy", [this] { ObsahNapovedy(this); });
    on("PraceSNapovedou", [this] { PraceSNapovedou(this); });
    on("PruvodcePruvodniListFaktura", [this] { PruvodcePruvodniListFaktura(false); });
    on("PruvodcePruvodniListFaktura2", [this] { PruvodcePruvodniListFaktura(true); });
    on("aZobrazitText", [this] {
        Konfigurace.TOOLBAR_CAPTION = Akce(QStringLiteral("aZobrazitText"))->isChecked();
        WriteSettings();
        SetColor();
    });
}

void TFMain::VytvorMenu()
{
    tbxMenuFaktury = new QMenuBar(this);
    tbxMenuFaktury->setObjectName(QStringLiteral("tbxMenuFaktury"));
    setMenuBar(tbxMenuFaktury);
    auto pridej = [this](QMenu *m, std::initializer_list<const char *> names) {
        for (const char *n : names) {
            if (n[0] == '-')
                m->addSeparator();
            else
                m->addAction(Akce(QLatin1String(n)));
        }
    };
    QMenu *servis = tbxMenuFaktury->addMenu(QStringLiteral("&Servis"));
    servis->setObjectName(QStringLiteral("mServis"));
    pridej(servis, {"Nahled1Faktury", "Tisk1Faktury", "Preview", "-", "PruvodcePruvodniListFaktura", "-",
                    "aVyberUpF", "aZkontrolovatRegistraci", "aObnovitZeZalohy", "Konfigurace1", "-", "Konec1"});
    QMenu *nastroje = tbxMenuFaktury->addMenu(QStringLiteral("&Nástroje"));
    nastroje->setObjectName(QStringLiteral("mNastroje"));
    pridej(nastroje, {"aRychlyFiltrFaktury", "SetFiltrFaktury", "OnFiltrFaktury", "-", "NajdiFaktury",
                      "NajdiDalsiFaktury", "SetriditSestupneFaktury", "SetriditVzestupneFaktury", "-", "SaveToXMLF", "SaveToXlsxF", "-",
                      "aGridFakturyObnovLayout"});
    nastroje->addAction(m_skeny->toggleViewAction());
    m_skeny->toggleViewAction()->setText(QStringLiteral("S&keny"));
    QMenu *napoveda = tbxMenuFaktury->addMenu(QStringLiteral("Nápo&věda"));
    napoveda->setObjectName(QStringLiteral("mNapoveda"));
    pridej(napoveda, {"ObsahNapovedy", "PraceSNapovedou", "aNavod", "aTabulkaUcet", "-", "About"});
    tbxMenuFaktury->addAction(Akce(QStringLiteral("aNoveVlastnosti")));
    // F10 opens the menu bar at its first menu.
    auto *nabidka = new QAction(this);
    nabidka->setObjectName(QStringLiteral("aOtevritNabidku"));
    nabidka->setShortcut(QKeySequence(Qt::Key_F10));
    addAction(nabidka);
    connect(nabidka, &QAction::triggered, this, [this, servis] { tbxMenuFaktury->setActiveAction(servis->menuAction()); });

    lPrihlaseni = new QLabel(this);
    lPrihlaseni->setObjectName(QStringLiteral("lPrihlaseni"));
    lPrihlaseni->setContentsMargins(12, 0, 8, 0);
    lPrihlaseni->setTextFormat(Qt::RichText);
    connect(lPrihlaseni, &QLabel::linkActivated, this, [this](const QString &link) {
        Proved([&] {
            if (link == QStringLiteral("Přihlásit"))
                PrihlasKESpis();
            else if (m_dm.Espis.ESpis)
                TFUserFM::Zobrazit(*m_dm.Espis.ESpis, m_dm.Espis.SkolniVerze, this);
        });
    });
    auto *roh = new QWidget(this);
    auto *rl = new QHBoxLayout(roh);
    rl->setContentsMargins(0, 0, 0, 0);
    auto *oddelovac = new QFrame(roh);
    oddelovac->setFrameShape(QFrame::VLine);
    rl->addWidget(oddelovac);
    rl->addWidget(lPrihlaseni);
    tbxMenuFaktury->setCornerWidget(roh, Qt::TopRightCorner);

    tbxToolBarFaktury = addToolBar(QStringLiteral("Faktury"));
    tbxToolBarFaktury->setObjectName(QStringLiteral("tbxToolBarFaktury"));
    tbxToolBarFaktury->setIconSize(QSize(32, 32));
    tbxToolBarFaktury->setMovable(false);
    for (const char *n : {"NovaFaktura2", "OpravitFakturu2", "VymazatFakturu2", "UlozitFakturu2", "StornoFaktury2",
                          "FiltrFaktura2", "PruvodcePruvodniListFaktura2", "Konec2"})
        tbxToolBarFaktury->addAction(Akce(QLatin1String(n)));
    popmenuToolbar = new QMenu(this);
    popmenuToolbar->setObjectName(QStringLiteral("popmenuToolbar"));
    popmenuToolbar->addAction(Akce(QStringLiteral("aZobrazitText")));
    tbxToolBarFaktury->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tbxToolBarFaktury, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { popmenuToolbar->popup(tbxToolBarFaktury->mapToGlobal(p)); });

    popupmenuFakrturyGrid = new QMenu(this);
    popupmenuFakrturyGrid->setObjectName(QStringLiteral("popupmenuFakrturyGrid"));
    pridej(popupmenuFakrturyGrid, {"aRychlyFiltrFaktury", "SetFiltrFaktury", "OnFiltrFaktury", "-", "NajdiFaktury",
                                   "NajdiDalsiFaktury", "SetriditSestupneFaktury", "SetriditVzestupneFaktury", "-", "SaveToXMLF", "SaveToXlsxF", "-",
                                   "aUlozAdresyFaktura", "-", "aHistorieZmen", "aPrilozitSken", "aSkenovat", "-", "aGridFakturyObnovLayout"});
    DBGridFaktury->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DBGridFaktury, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { popupmenuFakrturyGrid->popup(DBGridFaktury->viewport()->mapToGlobal(p)); });
}

void TFMain::VytvorRozlozeni()
{
    auto *central = new QWidget(this);
    setCentralWidget(central);
    auto *cl = new QHBoxLayout(central);
    cl->setContentsMargins(0, 0, 0, 0);

    vgSplitter3 = new QSplitter(Qt::Horizontal, central);
    vgSplitter3->setObjectName(QStringLiteral("vgSplitter3"));
    cl->addWidget(vgSplitter3);

    TreeView = new QTreeWidget(vgSplitter3);
    TreeView->setObjectName(QStringLiteral("TreeView"));
    SetHelpContext(TreeView, HelpContext::StromLet);
    TreeView->setHeaderHidden(true);
    TreeView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto *koren = new QTreeWidgetItem(TreeView, {QStringLiteral("Kniha přijatých faktur")});
    koren->setIcon(0, style()->standardIcon(QStyle::SP_DirIcon));
    connect(TreeView, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *node) {
        if (node)
            Proved([&] { TreeViewChange(node); });
    });

    auto *stred = new QWidget(vgSplitter3);
    auto *sl = new QVBoxLayout(stred);
    sl->setContentsMargins(0, 0, 0, 0);
    sl->setSpacing(0);

    auto *okno = new QFrame(stred);
    okno->setObjectName(QStringLiteral("TBXToolWindowFaktury"));
    okno->setFrameShape(QFrame::StyledPanel);
    auto *ol = new QHBoxLayout(okno);
    ol->setContentsMargins(8, 4, 8, 4);
    lNazevFaktur = new QLabel(okno);
    lNazevFaktur->setObjectName(QStringLiteral("lNazevFaktur"));
    QFont nf(QStringLiteral("Arial"));
    nf.setPixelSize(19);
    lNazevFaktur->setFont(nf);
    lNazevFaktur->setStyleSheet(QStringLiteral("color: #808080"));
    lFiltrF = new QLabel(QStringLiteral("Filtrováno v zadaném intervalu "), okno);
    lFiltrF->setObjectName(QStringLiteral("lFiltrF"));
    lFiltrF->setStyleSheet(QStringLiteral("color: #ff0000"));
    auto datum = [okno](const char *name, const QString &hint) {
        auto *e = new IntervalDateEdit(okno);
        e->setObjectName(QLatin1String(name));
        e->setToolTip(hint);
        e->setFixedWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("00.00.00000")) + 16);
        return e;
    };
    eOdF = datum("eOdF", QStringLiteral("Dolní datumová hranice výběrového intervalu "));
    eDoF = datum("eDoF", QStringLiteral("Horní datumová hranice výběrového intervalu "));
    cbZapF = new QCheckBox(QStringLiteral("&Zapnuto/Vypnuto"), okno);
    cbZapF->setObjectName(QStringLiteral("cbZapF"));
    cbZapF->setToolTip(QStringLiteral("Vyberový interval je zapnut nebo vypnut"));
    connect(cbZapF, &QCheckBox::clicked, this, [this] { Proved([this] { cbZapFClick(); }); });
    auto *znovu = new QToolButton(okno);
    znovu->setObjectName(QStringLiteral("bZnovuFiltrujFaktury"));
    znovu->setDefaultAction(Akce(QStringLiteral("aZnovuFiltrujFaktury")));
    znovu->setAutoRaise(true);
    ol->addWidget(lNazevFaktur);
    ol->addStretch(1);
    ol->addWidget(lFiltrF);
    auto *lOdF = new QLabel(QStringLiteral("&Od"), okno);
    lOdF->setBuddy(eOdF);
    ol->addWidget(lOdF);
    ol->addWidget(eOdF);
    auto *lDoF = new QLabel(QStringLiteral("&do"), okno);
    lDoF->setBuddy(eDoF);
    ol->addWidget(lDoF);
    ol->addWidget(eDoF);
    ol->addWidget(cbZapF);
    ol->addWidget(znovu);
    sl->addWidget(okno);

    vgSplitter1 = new QSplitter(Qt::Vertical, stred);
    vgSplitter1->setObjectName(QStringLiteral("vgSplitter1"));
    vgSplitter1->setChildrenCollapsible(false);
    sl->addWidget(vgSplitter1, 1);

    DBGridFaktury = new TDBGrid(vgSplitter1);
    DBGridFaktury->setObjectName(QStringLiteral("DBGridFaktury"));
    SetHelpContext(DBGridFaktury, HelpContext::MrizkaFaktur);
    DBGridFaktury->SetDataSource(m_dm.dsDfpFaktury);
    DBGridFaktury->SetGridReadOnly(true);
    PridejSloupceFaktur();
    DBGridFaktury->RowColor = [this](int position) { return BarvaRadku(position); };
    connect(DBGridFaktury, &TDBGrid::titleClicked, this,
            [this](int column) { Proved([&] { RychlyFiltr(column); }); });

    ScrollBox2 = new QScrollArea(vgSplitter1);
    ScrollBox2->setObjectName(QStringLiteral("ScrollBox2"));
    ScrollBox2->setWidgetResizable(true);
    pc = new QTabWidget;
    pc->setObjectName(QStringLiteral("pc"));
    PanelFaktura = new TPanelFaktura(m_dm.dsDfpFaktury, m_dm.qrCZakazkyFaktury);
    PanelUcetni = new TPanelPolozky(TPanelPolozky::Druh::Ucetni, m_dm.dsDfpFakturyUcetniPolozky);
    PanelRozpoctove = new TPanelPolozky(TPanelPolozky::Druh::Rozpoctove, m_dm.dsDfpFakturyRozpoctovePolozky);
    tsFaktura = PanelFaktura;
    tsUcetniPolozky = PanelUcetni;
    tsRozpoctovePolozky = PanelRozpoctove;
    pc->addTab(tsFaktura, QStringLiteral("Faktura"));
    pc->addTab(tsUcetniPolozky, QStringLiteral("Účetní položky"));
    pc->addTab(tsRozpoctovePolozky, QStringLiteral("Rozpočtové položky"));
    auto *PanelEditFaktury = new QWidget;
    PanelEditFaktury->setObjectName(QStringLiteral("PanelEditFaktury"));
    auto *pl = new QVBoxLayout(PanelEditFaktury);
    pl->setContentsMargins(0, 0, 0, 0);
    pl->addWidget(pc);
    ScrollBox2->setWidget(PanelEditFaktury);
    // The edit panel may shrink to 20 pixels and grow to its own height.
    ScrollBox2->setMinimumHeight(20);
    ScrollBox2->setMaximumHeight(PanelEditFaktury->sizeHint().height() + 2 * ScrollBox2->frameWidth());
    vgSplitter1->setStretchFactor(0, 1);
    vgSplitter1->setStretchFactor(1, 0);
    vgSplitter1->setSizes({500, 345});
    connect(PanelFaktura->llUcetniPolozky, &QLabel::linkActivated, this,
            [this] { pc->setCurrentWidget(tsUcetniPolozky); });
    connect(PanelFaktura->llRozpoctovePolozky, &QLabel::linkActivated, this,
            [this] { pc->setCurrentWidget(tsRozpoctovePolozky); });
    connect(PanelFaktura->bCisloFaktury, &QToolButton::clicked, this,
            [this] { Proved([this] { DBCisloFakturyEditButtons0Click(); }); });
    auto *oblasti = new EditAreaKeys(this, pc);
    oblasti->SetPreferred(tsUcetniPolozky, PanelUcetni->Grid);
    oblasti->SetPreferred(tsRozpoctovePolozky, PanelRozpoctove->Grid);

    TreeView->setMinimumWidth(60);
    vgSplitter3->setStretchFactor(0, 0);
    vgSplitter3->setStretchFactor(1, 1);
    // As designed, or wider when the root's caption would be cut at the font in use.
    const int strom = static_cast<QAbstractItemView *>(TreeView)->sizeHintForColumn(0) + 2 * TreeView->frameWidth() + TreeView->indentation();
    vgSplitter3->setSizes({qMax(157, strom), 1100});

    NastavMrizkyPolozek();
    NastavVerejnouZakazku();
    // Item links and colours follow every change of the items.
    for (TDataSource *s : {m_dm.dsDfpFakturyUcetniPolozky, m_dm.dsDfpFakturyRozpoctovePolozky}) {
        connect(s, &TDataSource::dataChanged, this, [this] { Proved([this] { AktualizujOdkazyPolozek(); }); });
        connect(s, &TDataSource::stateChanged, this, [this] { Proved([this] { AktualizujOdkazyPolozek(); }); });
    }
    // An invoice being inserted is not split yet; a saved one received in a year after the last
    // node gets its year in the tree.
    connect(m_dm.dsDfpFaktury, &TDataSource::stateChanged, this, [this] {
        Proved([this] {
            AktualizujOdkazyPolozek();
            const TDataSet *f = m_dm.qrDfpFaktury;
            if (f->GetState() != TDataSet::State::Browse || f->IsEmpty())
                return;
            const QDateTime prijeti = f->FieldByName(QStringLiteral("DatumPrijeti"))->AsDateTime();
            if (prijeti.isValid())
                DoplnRoky(prijeti.date().year());
        });
    });
}

void TFMain::PridejSloupceFaktur()
{
    static const char *const sloupce[][2] = {
        {"StrediskoCislo", "Středisko"},
        {"EvidencniCisloFaktury", "Evid. č. faktury"},
        {"CisloFaktury", "Číslo faktury"},
        {"DatumPrijeti", "Datum přijetí faktury"},
        {"DatumVystaveniFaktury", "Datum vystavení faktury"},
        {"DatumSplatnostiFaktury", "Datum splatnosti faktury"},
        {"CisloJednaciPosty", "Číslo jednací pošty"},
        {"DokumentUID", "UID pošty"},
        {"Dodavatel", ""},
        {"UliceDodavatele", "Ulice a číslo domu"},
        {"MestoDodavatele", "Obec"},
        {"PscDodavatele", "Psč"},
        {"Ident", "IČ"},
        {"Predmet", "Předmět"},
        {"Castka", "Částka"},
        {"CisloVerejneZakazky", "Číslo veřejné zakázky"},
        {"CisloObjednavky", "Číslo objednávky"},
        {"CisloAkceISU", "Číslo akce ISÚ"},
        {"CisloSmlouvy", "Číslo smlouvy"},
        {"Prilohy", "Přílohy"},
        {"PocetPriloh", "Počet příloh"},
        {"Poznamka", "Poznámka"},
        {"FakturaObsahujePozastavku", "Faktura obsahuje pozastávku"},
        {"VyrizovalOSC", "Vyřizoval osč."},
        {"VyrizovalPlneJmeno", "Vyřizoval jméno"},
        {"DatumOdeslani", "Datum odeslání"},
        {"DatumVytvoreni", "Datum vytvoření"},
        {"DatumZmeny", ""},
        {"VytvorilOSC", "Vytvořil osč"},
        {"VytvorilPlneJmeno", "Vytvořil jméno"},
        {"ZmenilOSC", "Změnil osč"},
        {"ZmenilPlneJmeno", "Změnil jméno"},
    };
    for (const auto &s : sloupce)
        DBGridFaktury->AddColumn(QLatin1String(s[0]), QString::fromUtf8(s[1]));
    const QColor modra(0, 0, 0xFF), cervena(0xFF, 0, 0), zelena(0, 0x80, 0);
    DBGridFaktury->SetColumnColor(DBGridFaktury->FindColumn(QStringLiteral("EvidencniCisloFaktury")), modra);
    DBGridFaktury->SetColumnColor(DBGridFaktury->FindColumn(QStringLiteral("CisloFaktury")), cervena);
    DBGridFaktury->SetColumnColor(DBGridFaktury->FindColumn(QStringLiteral("CisloJednaciPosty")), zelena);
    DBGridFaktury->SetColumnColor(DBGridFaktury->FindColumn(QStringLiteral("DokumentUID")), zelena);
    DBGridFaktury->SetColumnText(DBGridFaktury->FindColumn(QStringLiteral("Prilohy")),
                                 [](const QVariant &v) { return AttachmentKindsText(v.toInt()); });
}

void TFMain::VytvorStavovyRadek()
{
    QStatusBar *sb = statusBar();
    sb->setObjectName(QStringLiteral("TBXStatusBar1"));
    auto panel = [this, sb](const char *name, int width, int stretch) {
        auto *l = new QLabel(this);
        l->setObjectName(QLatin1String(name));
        if (width > 0)
            l->setFixedWidth(width);
        sb->addPermanentWidget(l, stretch);
        return l;
    };
    lHint = panel("lHint", 267, 0);
    lStav = panel("lStav", 180, 0);
    TBXStatusFiltr = new QToolButton(this);
    TBXStatusFiltr->setObjectName(QStringLiteral("TBXStatusFiltr"));
    TBXStatusFiltr->setAutoRaise(true);
    TBXStatusFiltr->setFixedWidth(70);
    TBXStatusFiltr->setText(QStringLiteral("Filtr vypnut"));
    connect(TBXStatusFiltr, &QToolButton::clicked, this, [this] { Proved([this] { OnFiltrFakturyExecute(); }); });
    sb->addPermanentWidget(TBXStatusFiltr);
    lZaznam = panel("lZaznam", 0, 1);
    // Hints of the actions and controls go to the first panel.
    connect(sb, &QStatusBar::messageChanged, this, [this](const QString &text) { lHint->setText(text); });
    for (QAction *a : std::as_const(m_akce))
        connect(a, &QAction::hovered, this, [this, a] { lHint->setText(a->toolTip()); });

    TDataSource *ds = m_dm.dsDfpFaktury;
    connect(ds, &TDataSource::stateChanged, this, [this] { ObnovStav(); });
    connect(ds, &TDataSource::dataChanged, this, [this] { ObnovStav(); });
    connect(Akce(QStringLiteral("OnFiltrFaktury")), &QAction::toggled, this, [this] { NastavStavFiltru(); });
    ObnovStav();
}

void TFMain::ObnovStav()
{
    TDataSet *f = m_dm.qrDfpFaktury;
    lStav->setText(QStringLiteral("Kniha faktur: %1").arg(stavSlovo(f)));
    if (f->Active())
        lZaznam->setText(QStringLiteral("Záznam %1 z %2").arg(f->RecNo()).arg(f->RecordCount()));
    else
        lZaznam->clear();
}

void TFMain::NastavStavFiltru()
{
    TBXStatusFiltr->setText(Akce(QStringLiteral("OnFiltrFaktury"))->isChecked() ? QStringLiteral("Filtr zapnut")
                                                                                : QStringLiteral("Filtr vypnut"));
}

void TFMain::FormCreate()
{
    PrgRegKlic = FormPlacement1->GetIniFileName();
    NactiLayouty();
    FPuvodniTitulek = windowTitle();
    FOtevritPriZmene = true;

    // The whole staff list, so that the employee lookups find everyone.
    if (TDataSet *z = m_dm.PfpZamestnanciKraje; z && z->Active()) {
        const TDataSet::Bookmark b = z->GetBookmark();
        z->DisableControls();
        z->First();
        z->Last();
        if (z->BookmarkValid(b))
            z->GotoBookmark(b);
        z->EnableControls();
    }
    SetColor();

    const QDate dnes = Clock::today();
    eOdF->setDate(dnes.addDays(-7));
    eDoF->setDate(dnes);
    FAktualniRok = quint16(dnes.year());
    VytvorStrom();
    NastavPrava();
    if (TDataSet *z = m_dm.PfpZamestnanciKraje; z && z->Active())
        z->First();
    const TDataSet *f = m_dm.qrDfpFaktury;
    SetCastkaFooters(f->Active() && !f->IsEmpty() && !f->FieldByName(QStringLiteral("Castka"))->IsNull()
                         ? f->FieldByName(QStringLiteral("Castka"))->DisplayText()
                         : QString());
    pc->setCurrentWidget(tsFaktura);
    AktualizujOdkazyPolozek();
    ZobrazStavPrihlaseni();
}

void TFMain::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (event->spontaneous())
        return;
    if (Konfigurace.ZOBRAZOVAT_NOVE_VLASTNOST && Akce(QStringLiteral("aNoveVlastnosti"))->property(kHotovo).toBool())
        Timer1->start();
    TimerInitESpis->start();
}

void TFMain::NastavPrava()
{
    const TInterniInfo *ii = m_dm.InterniInfo.get();
    const quint8 prava = ii ? ii->Opravneni : 0;
    if (ii) {
        QString nazev = ii->VybraneStrediskoNazev;
        if (nazev.isEmpty() && m_dm.qrCAdresyUP->Active())
            if (const TField *n = m_dm.qrCAdresyUP->FindField(QStringLiteral("NazevUPven")))
                nazev = n->AsString();
        const int stredisko = ii->VybraneStredisko ? ii->VybraneStredisko : m_dm.StrediskoCislo;
        setWindowTitle(QStringLiteral("%1 - %2, %3 %4, %5 %6, %7")
                           .arg(FPuvodniTitulek, ii->Server)
                           .arg(stredisko)
                           .arg(nazev)
                           .arg(ii->Osc)
                           .arg(ii->PlneJmeno, sAplikaceRealneOpravneni(prava)));
    }
    Akce(QStringLiteral("aVyberUpF"))->setVisible(ii && ii->PocetStredisek >= 2);
    // Backups are the embedded book's; a server keeps its own.
    Akce(QStringLiteral("aObnovitZeZalohy"))->setVisible(ii && ii->Engine == QLatin1String("sqlite"));
    povol(Akce(QStringLiteral("SaveToXMLF")), prava == 1 || prava == 2);
    povol(Akce(QStringLiteral("SaveToXlsxF")), prava == 1 || prava == 2);
    for (const char *n : {"PruvodcePruvodniListFaktura", "PruvodcePruvodniListFaktura2", "Konfigurace1",
                          "aUlozAdresuFaktury", "aUlozAdresyFaktura", "aPredvyplnovatDodavatele", "aObnovitZeZalohy"})
        povol(Akce(QLatin1String(n)), prava == 1);
}

void TFMain::SetColor()
{
    ApplyTheme(Konfigurace.THEME);
    tbxToolBarFaktury->setToolButtonStyle(Konfigurace.TOOLBAR_CAPTION ? Qt::ToolButtonTextUnderIcon
                                                                      : Qt::ToolButtonIconOnly);
    const QSignalBlocker blok(TreeView);
    Akce(QStringLiteral("aZobrazitText"))->setChecked(Konfigurace.TOOLBAR_CAPTION);
    Akce(QStringLiteral("aPredvyplnovatDodavatele"))->setChecked(Konfigurace.PREDVYPLNOVATODESILATELEPRIJEMCE);
    auto zaklad = [](QWidget *w, quint32 barva) {
        QPalette p = w->palette();
        const QColor c = WinColorToQColor(barva);
        p.setColor(QPalette::Base, c);
        p.setColor(QPalette::Text, ReadableText(QApplication::palette(w).color(QPalette::Text), c));
        w->setPalette(p);
    };
    zaklad(DBGridFaktury, Konfigurace.COLOR_GRID);
    zaklad(TreeView, Konfigurace.COLOR_TREEVIEW);
    pozadi(ScrollBox2->viewport(), WinColorToQColor(Konfigurace.COLOR_EDITFORM));
    pozadi(PanelFaktura, WinColorToQColor(Konfigurace.COLOR_EDITFORM));
    for (TDataSource *s : {m_dm.dsDfpFaktury, m_dm.dsDfpFakturyUcetniPolozky, m_dm.dsDfpFakturyRozpoctovePolozky})
        s->SetAutoEdit(Konfigurace.AUTOEDIT);
    // Title cells take the colour of the large tool bar, which follows the theme.
    const QColor listy = QApplication::palette(tbxToolBarFaktury).color(QPalette::Window);
    for (TDBGrid *g : Mrizky()) {
        QPalette p = g->horizontalHeader()->palette();
        p.setColor(QPalette::Button, listy);
        p.setColor(QPalette::Window, listy);
        p.setColor(QPalette::ButtonText,
                   ReadableText(QApplication::palette(g->horizontalHeader()).color(QPalette::ButtonText), listy));
        g->horizontalHeader()->setPalette(p);
    }
    for (QWidget *w : PanelFaktura->findChildren<QWidget *>())
        NastavBarvuPolozky(w);
    SetVisibleRozsirenePolozkyOdeslano();
    ZobrazStavPrihlaseni();
}

QColor TFMain::BarvaRadku(int position) const
{
    const TDataSet *f = m_dm.qrDfpFaktury;
    if (!f->Active() || position < 0 || position >= f->RecordCount())
        return {};
    const int row = f->RowAt(position);
    if (!f->RowValue(row, QStringLiteral("DatumOdeslani")).isNull())
        return WinColorToQColor(Konfigurace.COLOR_EDITFORM);
    const Currency castka = castkaPole(f, row, "Castka");
    if (castka == castkaPole(f, row, "RozpoctovePolozkyCastka") && castka == castkaPole(f, row, "UcetniPolozkyCastka"))
        return QColor(0xE3, 0xED, 0xF7);
    return {};
}

void TFMain::SetVisibleRozsirenePolozkyOdeslano()
{
    const TDataSet *f = m_dm.qrDfpFaktury;
    if (f->Active() && !f->IsEmpty()) {
        QColor c = BarvaRadku(f->RecNo() - 1);
        if (!c.isValid())
            c = QApplication::palette().color(QPalette::Base);
        for (QWidget *w : {static_cast<QWidget *>(PanelFaktura), static_cast<QWidget *>(PanelUcetni),
                           static_cast<QWidget *>(PanelRozpoctove)})
            pozadi(w, c);
    }
    AktualizujOdkazyPolozek();
}

void TFMain::AktualizujOdkazyPolozek()
{
    m_dm.Faktury().SpoctiRozdily();
    const bool vkladana = m_dm.qrDfpFaktury->GetState() == TDataSet::State::Insert;
    const bool ucetni = !vkladana && m_dm.Faktury().RozdilUcetni().isZero();
    const bool rozpoctove = !vkladana && m_dm.Faktury().RozdilRozpoctovy().isZero();
    const QColor pozadi = PanelFaktura->palette().color(QPalette::Window);
    PanelFaktura->llUcetniPolozky->setText(odkaz(ucetni, QStringLiteral("Částka je rozepsána do Učetních položek"),
                                                 QStringLiteral("Částka není rozepsána do Učetních položek"), pozadi));
    PanelFaktura->llRozpoctovePolozky->setText(
        odkaz(rozpoctove, QStringLiteral("Částka je rozepsána do Rozpočtových položek"),
              QStringLiteral("Částka není rozepsána do Rozpočtových položek"), pozadi));
}

void TFMain::SetCastkaFooters(const QString &castka)
{
    PanelUcetni->SetCastkaFaktury(castka);
    PanelRozpoctove->SetCastkaFaktury(castka);
}

void TFMain::NovaFaktura2Execute()
{
    if (RokVybranehoUzlu(TreeView->currentItem()) != FAktualniRok)
        VyberAktualniRok();
    pc->setCurrentWidget(tsFaktura);
    m_dm.qrDfpFaktury->Append();
}

void TFMain::VymazatFakturu2Execute()
{
    // The question's second line names the invoice it is about.
    const TDataSet *f = m_dm.qrDfpFaktury;
    auto pole = [f](const char *n) { return f->FieldByName(QLatin1String(n))->AsString().trimmed(); };
    QString faktura = QStringLiteral("Faktura");
    if (const QString evidencni = pole("EvidencniCisloFaktury"); !evidencni.isEmpty())
        faktura += QLatin1Char(' ') + evidencni;
    if (const QString cislo = pole("CisloFaktury"); !cislo.isEmpty())
        faktura += QStringLiteral(" (číslo faktury %1)").arg(cislo);
    if (const QString dodavatel = pole("Dodavatel"); !dodavatel.isEmpty())
        faktura += QStringLiteral(", dodavatel %1").arg(dodavatel);
    if (dialogs().questionYesNo(QStringLiteral("Vymazat záznam?\r\n%1").arg(faktura)))
        m_dm.qrDfpFaktury->Delete();
}

void TFMain::aVyberUpFExecute()
{
    m_dm.qrDfpFaktury->Close();
    m_dm.NastavPrava();
    m_dm.VyberStrediska();
    NastavPrava();
    VyberAktualniRok();
    OpenFaktury();
}

void TFMain::VyberAktualniRok()
{
    if (QTreeWidgetItem *aktualni = UzelAktualnihoRoku())
        TreeView->setCurrentItem(aktualni);
}

void TFMain::DiagnostikaExecute()
{
    const TSqlDataSet *q = m_dm.qrDfpFaktury;
    const QString sql = m_dm.dbFaktury->Backend() ? q->SelectSql() : q->CommandText();
    const int osc = m_dm.InterniInfo ? m_dm.InterniInfo->Osc : 0;
    dialogs().information(QStringLiteral("SQL: %1\r\nOsč: %2").arg(sql).arg(osc));
}

bool TFMain::MuzeZavrit()
{
    const bool zavrit = dialogs().questionYesNo(QStringLiteral("Zavřít program?"));
    TDataSet *f = m_dm.qrDfpFaktury;
    if (upravuje(f)) {
        if (!f->Modified() || (f->GetState() == TDataSet::State::Edit && !maZmeny(f))) {
            f->Cancel();
        } else {
            switch (dialogs().questionYesNoCancel(QStringLiteral("Uložit změny?"))) {
            case Dialogs::Answer::Yes:
                try {
                    f->Post();
                } catch (...) {
                    AppErrorHandler::handle(std::current_exception());
                    return false;
                }
                break;
            case Dialogs::Answer::No:
                f->Cancel();
                break;
            default:
                return false;
            }
        }
    }
    return zavrit;
}

void TFMain::closeEvent(QCloseEvent *event)
{
    if (m_zavirani) {
        event->accept();
        return;
    }
    bool ano = false;
    Proved([&] { ano = MuzeZavrit(); });
    if (!ano) {
        event->ignore();
        return;
    }
    m_zavirani = true;
    DestroyFiltrFaktury();
    FormStorage->SaveFormPlacement();
    // The help window has no owner: left open it would keep the program running.
    if (TFNapoveda *napoveda = TFNapoveda::Existujici()) {
        napoveda->close();
        napoveda->deleteLater();
    }
    event->accept();
}

void TFMain::PrihlasKESpis()
{
    Proved([this] { m_dm.InitESpis(); });
    m_dm.Faktury().AktualizujPovoleni();
    ZobrazStavPrihlaseni();
}

void TFMain::ZobrazStavPrihlaseni()
{
    // The link in the theme's link colour, given anew when the theme changes.
    const QString odkazBarva = QApplication::palette().color(QPalette::Link).name();
    const TESpis *e = m_dm.Espis.ESpis.get();
    if (e && e->PrihlasenAplikace) {
        const QString jmeno = e->PrihlasovaciJmeno.toHtmlEscaped();
        lPrihlaseni->setText(QStringLiteral("K eSpis přihlášen <a href=\"%1\" style=\"color:%2\">%1</a>").arg(jmeno, odkazBarva));
    } else {
        lPrihlaseni->setText(
            QStringLiteral("Nejste přihlášeni k eSpis <a href=\"Přihlásit\" style=\"color:%1\">Přihlásit</a>").arg(odkazBarva));
    }
}

void TFMain::ShowMissingItem(const MissingItem &item)
{
    ActivateTab(item.tab);
    // The control focused first, the box beside it: the clerk sees which box to fill.
    QWidget *w = OvladacPole(item.control);
    FocusControl(item.control);
    QApplication::beep();
    if (w && w->isVisible())
        dialogs().errorBeside(item.text, QRect(w->mapToGlobal(QPoint(0, 0)), w->size()));
    else
        dialogs().error(item.text);
    FocusControl(item.control);
}

void TFMain::ActivateTab(Tab)
{
    pc->setCurrentWidget(tsFaktura);
}

QWidget *TFMain::OvladacPole(Control control) const
{
    TPanelFaktura *p = PanelFaktura;
    QWidget *w = nullptr;
    switch (control) {
    case Control::None: break;
    case Control::DBCisloFaktury: w = p->DBCisloFaktury; break;
    case Control::eCisloJednaci: w = p->eCisloJednaci; break;
    case Control::DBDatumPrijeti: w = p->DBDatumPrijeti; break;
    case Control::DBVystaveniFaktury: w = p->DBVystaveniFaktury; break;
    case Control::DBDatumSplatnostiFaktury: w = p->DBDatumSplatnostiFaktury; break;
    case Control::DBDodavatel: w = p->DBDodavatel; break;
    case Control::DBMestoDodavatele: w = p->DBMestoDodavatele; break;
    case Control::DBVyberPSC: w = p->DBVyberPSC; break;
    case Control::DBPredmet: w = p->DBPredmet; break;
    case Control::DBCastka: w = p->DBCastka; break;
    case Control::eCisloVerejneZakazky: w = p->eCisloVerejneZakazky; break;
    case Control::DBPredano: w = p->DBPredano; break;
    }
    return w;
}

void TFMain::FocusControl(Control control)
{
    if (QWidget *w = OvladacPole(control)) {
        pc->setCurrentWidget(tsFaktura);
        w->setFocus(Qt::OtherFocusReason);
    }
}

bool TFMain::ESpisChecked() const
{
    return PanelFaktura->cbESpis->isChecked();
}

QString TFMain::CisloJednaciText() const
{
    return PanelFaktura->eCisloJednaci->text();
}

void TFMain::ResetESpisControls()
{
    PanelFaktura->cbESpis->setChecked(false);
    PanelFaktura->eCisloJednaci->SetReadOnly(true);
    PanelFaktura->eDokumentUID->SetReadOnly(true);
}

bool TFMain::UlozAdresuChecked() const
{
    return !PanelFaktura->cbUlozAdresuFaktury->isHidden() && PanelFaktura->cbUlozAdresuFaktury->isChecked();
}

void TFMain::UlozAdresuFaktury()
{
    m_obsluhaFaktury->aUlozAdresuFakturyExecute();
}

void TFMain::ZapnoutKontroluObcePsc()
{
    if (!m_obsluhaFaktury->KontrolaObcePsc())
        m_obsluhaFaktury->NastavKontroluObcePsc(true);
}

void TFMain::SelectGridColumn(Grid grid, const QString &fieldName)
{
    TDBGrid *g = grid == Grid::dbGridUcetniPolozky ? PanelUcetni->Grid : PanelRozpoctove->Grid;
    g->SetSelectedIndex(1);
    const int c = g->FindColumn(fieldName);
    g->SetSelectedIndex(c >= 0 ? c : 0);
    // The cursor stays on the column once the error box is closed.
    pc->setCurrentWidget(grid == Grid::dbGridUcetniPolozky ? tsUcetniPolozky : tsRozpoctovePolozky);
    g->setFocus(Qt::OtherFocusReason);
}

void TFMain::ApplyEnabling(const FakturyEnabling &s)
{
    TPanelFaktura *p = PanelFaktura;
    p->DBCisloVerejneZakazky->setVisible(s.DBCisloVerejneZakazkyVisible);
    p->eCisloVerejneZakazky->setVisible(s.eCisloVerejneZakazkyVisible);
    povol(Akce(QStringLiteral("OpravitFakturu2")), s.OpravitFakturu2);
    povol(Akce(QStringLiteral("VymazatFakturu2")), s.VymazatFakturu2);
    povol(Akce(QStringLiteral("NovaFaktura2")), s.NovaFaktura2);
    for (const char *n : {"aNacistFakturu", "aNacistQrPlatbu"})
        povol(Akce(QLatin1String(n)), s.NovaFaktura2);
    povol(Akce(QStringLiteral("aDodavatelZRegistru")), s.UlozitFakturu2);
    povol(Akce(QStringLiteral("UlozitFakturu2")), s.UlozitFakturu2);
    povol(Akce(QStringLiteral("StornoFaktury2")), s.StornoFaktury2);
    povol(Akce(QStringLiteral("FiltrFaktura2")), s.FiltrFaktura2);
    for (const char *n : {"NahledFaktura2", "TiskFaktura2", "Nahled1Faktury", "Tisk1Faktury"})
        povol(Akce(QLatin1String(n)), s.Tisk);

    using B = TDBNavToolBtn::Button;
    auto nav = [](TDBNavigator *n, bool insert, bool edit, bool del) {
        for (auto [b, on] : {std::pair{B::Insert, insert}, std::pair{B::Edit, edit}, std::pair{B::Delete, del}}) {
            TDBNavToolBtn *a = n->Action(b);
            a->setProperty(kPravo, on);
            a->UpdateEnabled();
            if (!on)
                a->setEnabled(false);
            if (!a->property(kPravoHlidano).toBool()) {
                a->setProperty(kPravoHlidano, true);
                // A refusal first; then the button's own before-action (the items' append).
                a->BeforeAction = [vlastni = a->BeforeAction](TDBNavToolBtn &btn, bool &suppress) {
                    suppress = suppress || !btn.property(kPravo).toBool();
                    if (!suppress && vlastni)
                        vlastni(btn, suppress);
                };
                // The navigator's own enabling must not override a refusal.
                QObject::connect(a, &QAction::changed, a, [a] {
                    if (a->isEnabled() && !a->property(kPravo).toBool())
                        a->setEnabled(false);
                });
            }
        }
    };
    nav(PanelUcetni->Navigator, s.navupInsert, s.navupEdit, s.navupDelete);
    nav(PanelRozpoctove->Navigator, s.navrpInsert, s.navrpEdit, s.navrpDelete);
    PanelRozpoctove->Grid->SetColumnButtonVisible(0, s.RozpoctovePolozkyDoplnitButton);

    p->cbUlozAdresuFaktury->setVisible(s.cbUlozAdresuFakturyVisible);
    p->cbUlozAdresuFaktury->setChecked(s.cbUlozAdresuFakturyChecked);
    p->bDatumOdeslani->setProperty(kPravo, s.DBDatumOdeslaniButton);
    p->bDatumOdeslani->setEnabled(s.DBDatumOdeslaniButton);
    p->cbESpis->setEnabled(s.cbESpis);
    p->bCisloFaktury->setVisible(s.DBCisloFakturyButton);

    lFiltrF->setVisible(cbZapF->isChecked());
    cbZapF->setStyleSheet(cbZapF->isChecked() ? QStringLiteral("color: #ff0000") : QStringLiteral("color: #808080"));
    PrebarviPolozky(PanelFaktura);
    tbxToolBarFaktury->update();
}

void TFMain::PrebarviPolozky(QWidget *container)
{
    for (QWidget *w : container->findChildren<QWidget *>())
        NastavBarvuPolozky(w);
}

void TFMain::PrebarviOkna()
{
    for (QWidget *okno : QApplication::topLevelWidgets()) {
        PrebarviPolozky(okno);
        okno->update();
    }
    DBGridFaktury->viewport()->update();
}

void TFMain::HistorieZmenExecute()
{
    TDataSet *f = m_dm.qrDfpFaktury;
    if (!f->Active() || f->IsEmpty() || f->GetState() == TDataSet::State::Insert)
        return;
    auto *okno = new TFHistorieZmen(m_dm, f->FieldByName(QStringLiteral("FakturaGuid"))->AsString(),
                                    f->FieldByName(QStringLiteral("EvidencniCisloFaktury"))->AsString(), this);
    okno->show();
}

void TFMain::VytvorSkeny()
{
    // Hidden until asked for (the Nástroje menu or attaching a scan); follows the current invoice.
    m_skeny = new SkenyDock(m_dm, this);
    m_skeny->SetLimit(m_dm.SkenyLimit);
    addDockWidget(Qt::RightDockWidgetArea, m_skeny);
    m_skeny->hide();
    const auto obnovit = [this] {
        if (!m_skeny->isHidden())
            Proved([this] { m_skeny->Obnovit(); });
    };
    connect(m_dm.dsDfpFaktury, &TDataSource::dataChanged, m_skeny, [obnovit](TField *field) {
        if (!field)
            obnovit();
    });
    connect(m_dm.dsDfpFaktury, &TDataSource::stateChanged, m_skeny, obnovit);
    connect(m_skeny, &QDockWidget::visibilityChanged, m_skeny, obnovit);
}
