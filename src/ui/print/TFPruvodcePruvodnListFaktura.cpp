#include "ui/print/TFPruvodcePruvodnListFaktura.h"

#include "app/Dialogs.h"
#include "app/Exception.h"
#include "app/FormatSettings.h"
#include "app/ProgramSettings.h"
#include "app/WindowsColor.h"
#include "data/Tdm.h"
#include "data/dataset/TDataSource.h"
#include "ui/controls/TComboBoxPrinter.h"
#include "ui/controls/TDBDateTimeEditEhMinMax.h"
#include "ui/controls/TDBGrid.h"
#include "ui/dialogs/TFNabidkaZamestnancuKraje.h"
#include "ui/dialogs/FileDialogs.h"
#include "ui/help/Napoveda.h"
#include "ui/help/TFNapoveda.h"
#include "ui/print/TFNahledTisku.h"
#include "ui/print/TFPrubehTisku.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A form row of a box and its buttons: the caption's key goes to the box.
void radekSBoxem(QFormLayout *form, const QString &caption, QWidget *row, QWidget *box)
{
    form->addRow(caption, row);
    if (auto *l = qobject_cast<QLabel *>(form->labelForField(row)))
        l->setBuddy(box);
}

const char *const kStrany[] = {"Podminka", "Datum", "Seznam", "Podepisuje", "Tisk", "Konec"};
enum Strana { sPodminka, sDatum, sSeznam, sPodepisuje, sTisk, sKonec };

const char *const kTextPodminka =
    "<p>Zadejte <b>datum přijetí</b>, od kterého chcete vytisknout průvodní listy faktur.</p>"
    "<p>Do seznamu se vyberou faktury, které ještě nemají vyplněno <b>datum odeslání</b> a jejichž součet "
    "účetních položek i součet rozpočtových položek se rovná částce faktury.</p>";
const char *const kTextDatum =
    "<p>Zadejte datum, kdy faktury s průvodními listy <b>skutečně odešlete</b> na ekonomické oddělení.</p>"
    "<p>Toto datum se automaticky zapíše do pole <b>Datum odeslání</b> každé vytištěné faktury.</p>";

QLabel *popis(const QString &html, QWidget *parent)
{
    auto *l = new QLabel(html, parent);
    l->setWordWrap(true);
    l->setTextFormat(Qt::RichText);
    return l;
}

QString datumText(const QDate &d)
{
    return formatSettings().formatDate(d);
}

// The date of an editor's text; null when empty or not a date between the editors' bounds.
QDate datum(const QLineEdit *e)
{
    QDate d;
    const QString t = e->text().trimmed();
    if (t.isEmpty() || !TDBDateTimeEditEhMinMax::ParseDate(t, d))
        return {};
    if (!TDBDateTimeEditEhMinMax::CheckDate(t, TDBDateTimeEditEhMinMax::DefaultDateMin(),
                                            TDBDateTimeEditEhMinMax::DefaultDateMax()).isEmpty())
        return {};
    return d;
}

QLineEdit *datumEdit(const char *name, QWidget *parent)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setMaxLength(10);
    e->setPlaceholderText(QStringLiteral("d.M.rrrr"));
    e->setMaximumWidth(110);
    return e;
}

void pozadi(QWidget *w, quint32 barva)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Base, WinColorToQColor(barva));
    w->setPalette(p);
}

} // namespace

TFPruvodcePruvodnListFaktura::TFPruvodcePruvodnListFaktura(Tdm &dm, QWidget *parent)
    : QDialog(parent), m_dm(dm), m_logika(dm)
{
    setObjectName(QStringLiteral("TFPruvodcePruvodnListFaktura"));
    setWindowTitle(QStringLiteral("Průvodce tiskem průvodních listů faktur"));
    setModal(true);
    resize(505, 350);
    m_dsKandidati = new TDataSource(dm.qrPruvodniListFaktury, this);

    pcPruvodce = new QStackedWidget(this);
    pcPruvodce->setObjectName(QStringLiteral("pcPruvodce"));
    pcPruvodce->addWidget(StranaSDatem(kTextPodminka, QStringLiteral("Datum &přijetí od:"), "eDatumOd", &eDatumOd));
    pcPruvodce->addWidget(
        StranaSDatem(kTextDatum, QStringLiteral("Datum &odeslání:"), "eDatumOdeslani", &eDatumOdeslani));
    pcPruvodce->addWidget(StranaSeznam());
    pcPruvodce->addWidget(StranaPodepisuje());
    pcPruvodce->addWidget(StranaTisk());
    pcPruvodce->addWidget(StranaKonec());
    for (int i = 0; i < pcPruvodce->count(); ++i)
        pcPruvodce->widget(i)->setObjectName(QLatin1String(kStrany[i]));

    auto tlacitko = [this](const char *name, const QString &text) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        return b;
    };
    bNapoveda = tlacitko("bNapoveda", QStringLiteral("&Nápověda"));
    bZpet = tlacitko("bZpet", QStringLiteral("<< &Zpět"));
    bDalsi = tlacitko("bDalsi", QStringLiteral("&Další >>"));
    bKonec = tlacitko("bKonec", QStringLiteral("&Konec"));
    bStorno = tlacitko("bStorno", QStringLiteral("&Storno"));
    connect(bZpet, &QPushButton::clicked, this, &TFPruvodcePruvodnListFaktura::Zpet);
    connect(bDalsi, &QPushButton::clicked, this, &TFPruvodcePruvodnListFaktura::Dalsi);
    connect(bKonec, &QPushButton::clicked, this, &TFPruvodcePruvodnListFaktura::Konec);
    connect(bStorno, &QPushButton::clicked, this, &TFPruvodcePruvodnListFaktura::reject);
    SetHelpContext(this, HelpContext::PruvodniList);
    connect(bNapoveda, &QPushButton::clicked, this,
            [this] { TFNapoveda::Okno().Otevri(StrankaNapovedyPro(pcPruvodce->currentWidget())); });
    auto *tlacitka = new QHBoxLayout;
    tlacitka->addWidget(bNapoveda);
    tlacitka->addStretch();
    tlacitka->addWidget(bZpet);
    tlacitka->addWidget(bDalsi);
    tlacitka->addWidget(bKonec);
    tlacitka->addWidget(bStorno);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pcPruvodce, 1);
    layout->addLayout(tlacitka);

    // Creation: dates, signatory texts and their colours.
    eDatumOd->setText(datumText(QDate::currentDate().addDays(-14)));
    eDatumOdeslani->setText(datumText(QDate::currentDate()));
    eVecnouDatum->setText(datumText(QDate::currentDate()));
    ePrikazceDatum->setText(datumText(QDate::currentDate()));
    for (QLineEdit *e : {eVecnouDatum, eVecnouJmeno, ePrikazceDatum, ePrikazceJmeno, ePrikazceFunkce, ePrikazceStredisko})
        pozadi(e, Konfigurace.COLOR_ZVYRAZ_POLOZKA_ENABLED);
    pozadi(eVecnouFunkce, Konfigurace.COLOR_POLOZKA_ENABLED);
    for (QLineEdit *e : findChildren<QLineEdit *>())
        connect(e, &QLineEdit::textEdited, this, [this] { m_zmeneno = true; });
    UkazStranu(sPodminka, true);
}

TFPruvodcePruvodnListFaktura::~TFPruvodcePruvodnListFaktura() = default;

// A page of one date editor under its explanation.
QWidget *TFPruvodcePruvodnListFaktura::StranaSDatem(const char *html, const QString &label, const char *name,
                                                    QLineEdit **edit)
{
    auto *w = new QWidget;
    auto *l = new QVBoxLayout(w);
    l->addWidget(popis(QString::fromUtf8(html), w));
    auto *f = new QFormLayout;
    *edit = datumEdit(name, w);
    f->addRow(label, *edit);
    l->addLayout(f);
    l->addStretch();
    return w;
}

QWidget *TFPruvodcePruvodnListFaktura::StranaSeznam()
{
    auto *w = new QWidget;
    auto *l = new QVBoxLayout(w);
    l->addWidget(popis(QStringLiteral(
        "<p>Vyberte faktury, pro které se vytisknou průvodní listy. <b>Ctrl</b> s levým tlačítkem myši "
        "(nebo <b>mezerník</b>) vybere nebo zruší výběr řádku, <b>Alt+A</b> vybere všechny řádky, <b>Enter</b> "
        "výběr potvrdí.</p>"), w));
    DBGrid1 = new TDBGrid(w);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->SetMultiSelect(true);
    DBGrid1->AddColumn(QStringLiteral("EvidencniCisloFaktury"), QStringLiteral("Evidenční číslo"), 110);
    DBGrid1->AddColumn(QStringLiteral("DatumPrijeti"), QStringLiteral("Přijato"), 75);
    DBGrid1->AddColumn(QStringLiteral("Dodavatel"), QStringLiteral("Dodavatel"), 150);
    DBGrid1->AddColumn(QStringLiteral("Castka"), QStringLiteral("Částka"), 80);
    DBGrid1->AddColumn(QStringLiteral("CisloFaktury"), QStringLiteral("Číslo faktury"), 100);
    DBGrid1->SetDataSource(m_dsKandidati);
    DBGrid1->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto akce = [this](const char *name, const QString &text, const QKeySequence &key, auto slot) {
        auto *a = new QAction(text, DBGrid1);
        a->setObjectName(QLatin1String(name));
        a->setShortcut(key);
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        connect(a, &QAction::triggered, this, slot);
        DBGrid1->addAction(a);
    };
    akce("aVyberZaznam", QStringLiteral("Výběr/zrušení výběru záznamu"), {}, [this] { DBGrid1->ToggleCurrentRow(); });
    akce("aVyberVse", QStringLiteral("Vyber všechny záznamy"), QKeySequence(Qt::ALT | Qt::Key_A), [this] { VyberVse(); });
    akce("aZrusVyber", QStringLiteral("Zruš výběr všech záznamů"), {}, [this] { DBGrid1->ClearSelectedRows(); });
    // Enter, Space and the arrows work on the list without clearing its selection (eventFilter).
    DBGrid1->installEventFilter(this);
    l->addWidget(DBGrid1, 1);
    lCekajici = popis(QString(), w);
    lCekajici->setObjectName(QStringLiteral("lCekajici"));
    lCekajici->hide();
    l->addWidget(lCekajici);
    return w;
}

QLineEdit *TFPruvodcePruvodnListFaktura::TextSPodpisem(QWidget *page, const char *name, PruvodniList::Text text)
{
    auto *e = new QLineEdit(page);
    e->setObjectName(QLatin1String(name));
    e->setText(m_logika.UlozenyText(text));
    return e;
}

QWidget *TFPruvodcePruvodnListFaktura::RadekTextu(QLineEdit *edit, PruvodniList::Text text, bool vyberZamestnance)
{
    auto *radek = new QWidget(edit->parentWidget());
    auto *h = new QHBoxLayout(radek);
    h->setContentsMargins(0, 0, 0, 0);
    edit->setParent(radek);
    h->addWidget(edit, 1);
    // A one-letter button says what it does to the mouse (tool tip) and to a screen reader.
    auto tlacitko = [&](const QString &suffix, const QString &nazev, const QString &hint, const QString &caption) {
        auto *b = new QToolButton(radek);
        b->setObjectName(edit->objectName() + suffix);
        b->setToolTip(hint);
        b->setAccessibleName(nazev);
        b->setAccessibleDescription(hint);
        b->setText(caption);
        h->addWidget(b);
        return b;
    };
    if (vyberZamestnance) {
        QToolButton *b = tlacitko(QStringLiteral("Vyber"), QStringLiteral("Vybrat zaměstnance"),
                                  QStringLiteral("Výběr zaměstnance kraje"), QStringLiteral("…"));
        QLineEdit *funkce = edit == eVecnouJmeno ? eVecnouFunkce : ePrikazceFunkce;
        connect(b, &QToolButton::clicked, this, [this, edit, funkce] { VyberZamestnance(edit, funkce); });
    }
    connect(tlacitko(QStringLiteral("Uloz"), QStringLiteral("Uložit text"),
                     QStringLiteral("Uloží text pro další užití (text vytištěný na průvodním listu si průvodce "
                                    "zapamatuje i sám)"),
                     QStringLiteral("U")),
            &QToolButton::clicked, this, [this, edit, text] { m_logika.UlozText(text, edit->text()); });
    connect(tlacitko(QStringLiteral("Obnov"), QStringLiteral("Obnovit výchozí text"),
                     QStringLiteral("Obnoví výchozí stav textu"), QStringLiteral("V")),
            &QToolButton::clicked, this, [this, edit, text] { edit->setText(m_logika.ObnovText(text)); });
    return radek;
}

QWidget *TFPruvodcePruvodnListFaktura::StranaPodepisuje()
{
    using T = PruvodniList::Text;
    auto *w = new QWidget;
    auto *l = new QVBoxLayout(w);
    auto *vecnou = new QGroupBox(QStringLiteral("Věcnou a obsahovou správnost schválil"), w);
    auto *fv = new QFormLayout(vecnou);
    eVecnouDatum = datumEdit("eVecnouDatum", vecnou);
    eVecnouFunkce = TextSPodpisem(vecnou, "eVecnouFunkce", T::VecnouFunkce);
    eVecnouJmeno = TextSPodpisem(vecnou, "eVecnouJmeno", T::VecnouJmeno);
    fv->addRow(QStringLiteral("D&atum:"), eVecnouDatum);
    radekSBoxem(fv, QStringLiteral("&Jméno a přijmení:"), RadekTextu(eVecnouJmeno, T::VecnouJmeno, true), eVecnouJmeno);
    radekSBoxem(fv, QStringLiteral("&Funkce:"), RadekTextu(eVecnouFunkce, T::VecnouFunkce, false), eVecnouFunkce);
    auto *prikazce = new QGroupBox(QStringLiteral("Souhlas s provedením úhrady, prověřeno dle zákona"), w);
    auto *fp = new QFormLayout(prikazce);
    fp->addRow(new QLabel(QStringLiteral("číslo 320/2001 Sb. a §14 vyhlášky číslo 416/2004 Sb."), prikazce));
    ePrikazceDatum = datumEdit("ePrikazceDatum", prikazce);
    ePrikazceFunkce = TextSPodpisem(prikazce, "ePrikazceFunkce", T::PrikazceFunkce);
    ePrikazceJmeno = TextSPodpisem(prikazce, "ePrikazceJmeno", T::PrikazceJmeno);
    ePrikazceStredisko = TextSPodpisem(prikazce, "ePrikazceStredisko", T::PrikazceStredisko);
    fp->addRow(QStringLiteral("Da&tum:"), ePrikazceDatum);
    radekSBoxem(fp, QStringLiteral("Jméno a &přijmení:"), RadekTextu(ePrikazceJmeno, T::PrikazceJmeno, true), ePrikazceJmeno);
    radekSBoxem(fp, QStringLiteral("F&unkce:"), RadekTextu(ePrikazceFunkce, T::PrikazceFunkce, false), ePrikazceFunkce);
    radekSBoxem(fp, QStringLiteral("Náz&ev střediska:"), RadekTextu(ePrikazceStredisko, T::PrikazceStredisko, false), ePrikazceStredisko);
    l->addWidget(vecnou);
    l->addWidget(prikazce);
    l->addStretch();
    // Tab as the page reads: each box, then the buttons of its row.
    QWidget *predchozi = nullptr;
    for (QLineEdit *e : {eVecnouDatum, eVecnouJmeno, eVecnouFunkce, ePrikazceDatum, ePrikazceJmeno, ePrikazceFunkce,
                         ePrikazceStredisko}) {
        QList<QWidget *> zastavky{e};
        if (!qobject_cast<QGroupBox *>(e->parentWidget()))
            for (QToolButton *b : e->parentWidget()->findChildren<QToolButton *>(Qt::FindDirectChildrenOnly))
                zastavky << b;
        for (QWidget *c : std::as_const(zastavky)) {
            if (predchozi)
                setTabOrder(predchozi, c);
            predchozi = c;
        }
    }
    return w;
}

QWidget *TFPruvodcePruvodnListFaktura::StranaTisk()
{
    auto *w = new QWidget;
    auto *l = new QVBoxLayout(w);
    auto *cil = new QGroupBox(QStringLiteral("Kam se průvodní listy vytisknou"), w);
    auto *lc = new QVBoxLayout(cil);
    rbTiskarna = new QRadioButton(QStringLiteral("&Tiskárna"), cil);
    rbTiskarna->setObjectName(QStringLiteral("rbTiskarna"));
    lc->addWidget(rbTiskarna);
    auto *lPrinter = new QLabel(QStringLiteral("Tiskárna na kterou se bude tisknout Průvodní &list"), cil);
    lc->addWidget(lPrinter);
    cbPrinter = new TComboBoxPrinter(cil);
    cbPrinter->setObjectName(QStringLiteral("cbPrinter"));
    lPrinter->setBuddy(cbPrinter);
    lc->addWidget(cbPrinter);
    rbPdf = new QRadioButton(QStringLiteral("&PDF soubor (průvodní listy se pošlou dál jako soubor)"), cil);
    rbPdf->setObjectName(QStringLiteral("rbPdf"));
    lc->addWidget(rbPdf);
    auto *soubor = new QHBoxLayout;
    ePdfSoubor = new QLineEdit(cil);
    ePdfSoubor->setObjectName(QStringLiteral("ePdfSoubor"));
    QString slozka = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (slozka.isEmpty() || !QDir(slozka).exists())
        slozka = QDir::homePath();
    ePdfSoubor->setText(QDir::toNativeSeparators(QDir(slozka).filePath(
        QStringLiteral("Pruvodni-listy-%1.pdf").arg(QDate::currentDate().toString(Qt::ISODate)))));
    auto *bPdfSoubor = new QToolButton(cil);
    bPdfSoubor->setObjectName(QStringLiteral("bPdfSoubor"));
    bPdfSoubor->setText(QStringLiteral("…"));
    bPdfSoubor->setToolTip(QStringLiteral("Vybere soubor PDF, do kterého se průvodní listy uloží"));
    connect(bPdfSoubor, &QToolButton::clicked, this, &TFPruvodcePruvodnListFaktura::VyberPdfSoubor);
    soubor->addWidget(ePdfSoubor, 1);
    soubor->addWidget(bPdfSoubor);
    lc->addLayout(soubor);
    l->addWidget(cil);
    const bool tiskarna = cbPrinter->count() > 0;
    if (!tiskarna)
        l->addWidget(popis(QStringLiteral("<p><b>Není nainstalována žádná tiskárna.</b> Průvodní listy můžete uložit "
                                          "do souboru PDF a poslat je dál jako soubor.</p>"), w));
    rbTiskarna->setEnabled(tiskarna);
    (tiskarna ? rbTiskarna : rbPdf)->setChecked(true);
    auto *lKopie = new QLabel(QStringLiteral("P&očet kopií Průvodního listu"), w);
    l->addWidget(lKopie);
    ePocetKopii = new QSpinBox(w);
    ePocetKopii->setObjectName(QStringLiteral("ePocetKopii"));
    lKopie->setBuddy(ePocetKopii);
    ePocetKopii->setRange(1, 9999);
    ePocetKopii->setValue(1);
    ePocetKopii->setMaximumWidth(90);
    l->addWidget(ePocetKopii);
    const auto povol = [this, bPdfSoubor] {
        const bool pdf = DoPdf();
        cbPrinter->setEnabled(!pdf && cbPrinter->count() > 0);
        ePocetKopii->setEnabled(!pdf);
        ePdfSoubor->setEnabled(pdf);
        bPdfSoubor->setEnabled(pdf);
    };
    connect(rbPdf, &QRadioButton::toggled, this, povol);
    povol();
    auto *bNahled = new QPushButton(QStringLiteral("Ná&hled Průvodního listu"), w);
    bNahled->setObjectName(QStringLiteral("bNahled"));
    bNahled->setToolTip(QStringLiteral("Zobrazí tiskový náhled Průvodního listu faktur"));
    bNahled->setAutoDefault(false);
    connect(bNahled, &QPushButton::clicked, this, &TFPruvodcePruvodnListFaktura::Nahled);
    l->addWidget(bNahled, 0, Qt::AlignLeft);
    l->addWidget(popis(QStringLiteral("<p>Stisknutím tlačítka <b>Další</b> se vybrané průvodní listy vytisknou "
                                      "na zvolené tiskárně, nebo uloží do zvoleného souboru PDF. Průvodní list "
                                      "uložený do PDF a poslaný dál jako soubor je odeslaný stejně jako "
                                      "vytištěný.</p>"), w));
    l->addStretch();
    return w;
}

bool TFPruvodcePruvodnListFaktura::DoPdf() const
{
    return rbPdf->isChecked();
}

void TFPruvodcePruvodnListFaktura::VyberPdfSoubor()
{
    const QString soubor =
        FileDialogs::getSaveFileName(this, QStringLiteral("Pdf"), QStringLiteral("Uložit průvodní listy do souboru PDF"),
                                     QDir::fromNativeSeparators(ePdfSoubor->text()), QStringLiteral("Soubory PDF (*.pdf)"));
    if (!soubor.isEmpty())
        ePdfSoubor->setText(QDir::toNativeSeparators(soubor));
}

// The PDF file chosen: named, and an existing one replaced only when the user says so.
bool TFPruvodcePruvodnListFaktura::KontrolaCile()
{
    if (!DoPdf())
        return true;
    const QString soubor = ePdfSoubor->text().trimmed();
    if (soubor.isEmpty()) {
        dialogs().error(QStringLiteral("Není zadán soubor PDF, do kterého se mají průvodní listy uložit."));
        ePdfSoubor->setFocus();
        return false;
    }
    if (QFileInfo(soubor).isFile()
        && !dialogs().questionYesNo(QStringLiteral("Soubor %1 už existuje.\r\n\r\nPřejete si ho přepsat?")
                                        .arg(QDir::toNativeSeparators(QFileInfo(soubor).absoluteFilePath())))) {
        ePdfSoubor->setFocus();
        return false;
    }
    return true;
}

QWidget *TFPruvodcePruvodnListFaktura::StranaKonec()
{
    auto *w = new QWidget;
    auto *l = new QVBoxLayout(w);
    lVysledekTisku = new QLabel(w);
    lVysledekTisku->setObjectName(QStringLiteral("lVysledekTisku"));
    lVysledekTisku->setWordWrap(true);
    l->addWidget(lVysledekTisku);
    l->addWidget(popis(QStringLiteral(
        "<p>Zkontrolujte, zda se průvodní listy vytiskly (nebo uložily do souboru PDF) správně. Průvodce ukončete "
        "tlačítkem <b>Konec</b>, nebo se tlačítkem <b>Zpět</b> vraťte a tisk opakujte.</p>"
        "<p>Tlačítko <b>Konec</b> zapíše zadané datum do pole <b>Datum odeslání</b>; takto vytištěné a označené "
        "faktury se už v průvodci nenabízejí.</p>"
        "<p>Tlačítko <b>Storno</b> ukončí průvodce bez zápisu; tyto faktury se příště nabídnou znovu.</p>"), w));
    l->addStretch();
    return w;
}

QString TFPruvodcePruvodnListFaktura::Stranka() const
{
    return pcPruvodce->currentWidget()->objectName();
}

void TFPruvodcePruvodnListFaktura::UkazStranu(int index, bool dopredu)
{
    const int predchozi = pcPruvodce->currentIndex();
    if (predchozi == sTisk && !dopredu)
        m_logika.ZahodTiskovouSadu();
    pcPruvodce->setCurrentIndex(index);
    const bool konec = index == sKonec;
    bDalsi->setVisible(!konec);
    bKonec->setVisible(konec);
    bDalsi->setDefault(!konec);
    bKonec->setDefault(konec);
    bZpet->setEnabled(index > sPodminka);
    try {
        if (index == sSeznam && dopredu) {
            m_logika.OtevriKandidaty(datum(eDatumOd));
            VyberVse();
            UkazCekajici();
        } else if (index == sTisk) {
            SestavTiskovouSadu();
        } else if (index == sKonec) {
            Tisk();
        }
    } catch (const EAbort &) {
    } catch (const Exception &e) {
        dialogs().error(e.Message());
    }
}

// Invoices left out of the list because their change in eSpis is pending: the clerk is told why.
void TFPruvodcePruvodnListFaktura::UkazCekajici()
{
    const QStringList &cekajici = m_logika.Cekajici();
    lCekajici->setVisible(!cekajici.isEmpty());
    if (cekajici.isEmpty()) {
        lCekajici->clear();
        return;
    }
    constexpr int kVypsat = 10;
    QString cisla = cekajici.mid(0, kVypsat).join(QStringLiteral(", "));
    if (cekajici.size() > kVypsat)
        cisla += QStringLiteral(" a další");
    lCekajici->setText(QStringLiteral("<p><b>Nenabízejí se faktury, které čekají na dokončení práce s eSpisem</b> "
                                      "(založení nebo zrušení písemnosti; celkem %1): %2. Takovou fakturu nelze "
                                      "označit jako odeslanou. Průvodce ji nabídne, až se práce s eSpisem dokončí "
                                      "(po příštím přihlášení k eSpisu).</p>")
                           .arg(cekajici.size())
                           .arg(cisla.toHtmlEscaped()));
}

bool TFPruvodcePruvodnListFaktura::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != DBGrid1 || event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const auto *k = static_cast<QKeyEvent *>(event);
    if (k->modifiers() & ~Qt::KeypadModifier)
        return QDialog::eventFilter(watched, event);
    // Plain keys keep the selection (the grid clears it on any plain key): Enter goes on, Space
    // toggles the row, the arrows move.
    TDataSet *ds = m_dm.qrPruvodniListFaktury;
    if (!ds->Active())
        return QDialog::eventFilter(watched, event);
    const int radku = qMax(1, DBGrid1->viewport()->height() / qMax(1, DBGrid1->verticalHeader()->defaultSectionSize()));
    switch (k->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: Dalsi(); return true;
    case Qt::Key_Space: DBGrid1->ToggleCurrentRow(); return true;
    case Qt::Key_Up: ds->MoveBy(-1); return true;
    case Qt::Key_Down: ds->MoveBy(1); return true;
    case Qt::Key_PageUp: ds->MoveBy(-radku); return true;
    case Qt::Key_PageDown: ds->MoveBy(radku); return true;
    case Qt::Key_Home: ds->First(); return true;
    case Qt::Key_End: ds->Last(); return true;
    case Qt::Key_Left: DBGrid1->horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub); return true;
    case Qt::Key_Right: DBGrid1->horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd); return true;
    default: return QDialog::eventFilter(watched, event);
    }
}

void TFPruvodcePruvodnListFaktura::VyberVse()
{
    TDataSet *ds = m_dm.qrPruvodniListFaktury;
    if (!ds->Active())
        return;
    const int recNo = ds->RecNo();
    DBGrid1->ClearSelectedRows();
    for (ds->First(); !ds->Eof(); ds->Next())
        DBGrid1->SelectCurrentRow();
    if (recNo > 0)
        ds->SetRecNo(recNo);
}

bool TFPruvodcePruvodnListFaktura::OpustitDopredu(int index)
{
    switch (index) {
    case sPodminka:
        if (datum(eDatumOd).isNull()) {
            dialogs().error(QStringLiteral("Není výplněno datum odeslání od kterého chcete vytisknout průvodní listy."));
            eDatumOd->setFocus();
            return false;
        }
        return true;
    case sDatum:
        if (datum(eDatumOdeslani).isNull()) {
            dialogs().error(QStringLiteral("Není výplněno datum skutečného odeslání průvodních listů."));
            eDatumOdeslani->setFocus();
            return false;
        }
        return true;
    case sSeznam:
        if (DBGrid1->SelectedRows().isEmpty()) {
            dialogs().warning(QStringLiteral("Není vybrána žádná faktura pro tisk. \r\n\r\nVyberte alespoň jednu "
                                             "fakturu a akci opakujte"));
            return false;
        }
        return true;
    case sPodepisuje:
        return KontrolaPodpisu();
    case sTisk:
        return KontrolaCile();
    default:
        return true;
    }
}

bool TFPruvodcePruvodnListFaktura::KontrolaPodpisu()
{
    const QString vecnou = QStringLiteral("Pro Věcnou a obsahovou správnost... ");
    const QString prikazce = QStringLiteral("Pro Souhlas s provedením úhrady... ");
    const QString otazka = QStringLiteral("\r\n\r\nPřesto si přejete pokračovat?");
    const struct
    {
        QLineEdit *edit;
        QString text;
    } kontroly[] = {
        {eVecnouDatum, vecnou + QStringLiteral("není vyplněno Datum.")},
        {eVecnouJmeno, vecnou + QStringLiteral("není vyplněno Jméno a přijmení.")},
        {ePrikazceDatum, prikazce + QStringLiteral("není vyplněno Datum.")},
        {ePrikazceJmeno, prikazce + QStringLiteral("není vyplněno Jméno a přijmení.")},
        {ePrikazceFunkce, prikazce + QStringLiteral("není vyplněna Funkce.")},
        {ePrikazceStredisko, prikazce + QStringLiteral("není vyplněn Název střediska.")},
    };
    for (const auto &k : kontroly) {
        if (!k.edit->text().trimmed().isEmpty())
            continue;
        if (!dialogs().questionYesNo(k.text + otazka)) {
            k.edit->setFocus();
            return false;
        }
    }
    return true;
}

PodpisyPruvodnihoListu TFPruvodcePruvodnListFaktura::Podpisy() const
{
    return {eVecnouDatum->text().trimmed(), eVecnouJmeno->text(), eVecnouFunkce->text(),
            ePrikazceDatum->text().trimmed(), ePrikazceJmeno->text(), ePrikazceFunkce->text(),
            ePrikazceStredisko->text()};
}

void TFPruvodcePruvodnListFaktura::SestavTiskovouSadu()
{
    TDataSet *ds = m_dm.qrPruvodniListFaktury;
    QStringList guids;
    DBGrid1->setEnabled(false);
    struct Obnov
    {
        TDataSet *ds;
        TDBGrid *grid;
        ~Obnov()
        {
            if (ds->Active())
                ds->First();
            grid->setEnabled(true);
        }
    } obnov{ds, DBGrid1};
    for (int pos = 0; pos < ds->RecordCount(); ++pos)
        if (DBGrid1->IsRowSelected(pos)) {
            ds->SetRecNo(pos + 1);
            guids << ds->FieldByName(QStringLiteral("FakturaGuid"))->AsString();
        }
    m_logika.SestavTiskovouSadu(guids, datum(eDatumOdeslani));
    m_logika.SetPodpisy(Podpisy());
}

void TFPruvodcePruvodnListFaktura::Tisk()
{
    lVysledekTisku->clear();
    if (!m_logika.MaTiskovouSadu())
        return;
    const bool pdf = DoPdf();
    const QString soubor = ePdfSoubor->text().trimmed();
    TFPrubehTisku prubeh(this);
    try {
        if (pdf)
            m_logika.TiskniDoPdf(soubor, &prubeh);
        else
            m_logika.Tiskni(cbPrinter->PrinterName(), ePocetKopii->value(), &prubeh);
    } catch (const EAbort &) {
        lVysledekTisku->setText(QStringLiteral("<b>Tisk průvodních listů byl zrušen.</b>"));
        throw;
    } catch (const Exception &) {
        lVysledekTisku->setText(pdf ? QStringLiteral("<b>Průvodní listy se nepodařilo uložit do souboru PDF.</b>")
                                    : QStringLiteral("<b>Průvodní listy se nepodařilo vytisknout.</b>"));
        throw;
    }
    const int pocet = int(m_logika.Vytistene().size());
    lVysledekTisku->setText(
        pdf ? QStringLiteral("Do souboru PDF <b>%1</b> uloženo průvodních listů: <b>%2</b>.")
                  .arg(QDir::toNativeSeparators(QFileInfo(soubor).absoluteFilePath()).toHtmlEscaped())
                  .arg(pocet)
            : QStringLiteral("Vytištěno průvodních listů: <b>%1</b>.").arg(pocet));
}

void TFPruvodcePruvodnListFaktura::Nahled()
{
    try {
        m_logika.SetPodpisy(Podpisy());
        TFPrubehTisku prubeh(this);
        const ReportDocument doc = m_logika.Priprav(&prubeh);
        if (!m_previewer) {
            m_nahled = std::make_unique<NahledTiskuPreviewer>(this);
            m_previewer = m_nahled.get();
        }
        m_previewer->Preview(doc);
    } catch (const EAbort &) {
    } catch (const Exception &e) {
        dialogs().error(e.Message());
    }
}

void TFPruvodcePruvodnListFaktura::VyberZamestnance(QLineEdit *jmeno, QLineEdit *funkce)
{
    TDataSet *z = m_dm.PfpZamestnanciKraje;
    TFNabidkaZamestnancuKraje picker(z, jmeno->text(), 0, QChar(), this);
    if (picker.exec() != QDialog::Accepted)
        return;
    m_zmeneno = true;
    jmeno->setText(picker.Jmeno());
    if (picker.Osc() && z->Locate(QStringLiteral("Osc"), picker.Osc()))
        funkce->setText(z->FieldByName(QStringLiteral("Funkce"))->AsString());
}

void TFPruvodcePruvodnListFaktura::Dalsi()
{
    const int i = pcPruvodce->currentIndex();
    if (i >= sKonec || !OpustitDopredu(i))
        return;
    UkazStranu(i + 1, true);
}

void TFPruvodcePruvodnListFaktura::Zpet()
{
    const int i = pcPruvodce->currentIndex();
    if (i > sPodminka)
        UkazStranu(i - 1, false);
}

void TFPruvodcePruvodnListFaktura::Konec()
{
    if (pcPruvodce->currentIndex() != sKonec)
        return;
    if (m_logika.MaTiskovouSadu() && !m_logika.Vytisteno()) {
        dialogs().error(DoPdf() ? QStringLiteral("Průvodní listy nebyly uloženy do souboru PDF, faktury proto nelze "
                                                 "označit jako odeslané.\r\n\r\nVraťte se tlačítkem Zpět a uložení "
                                                 "opakujte, nebo průvodce ukončete tlačítkem Storno.")
                                : QStringLiteral("Průvodní listy nebyly vytištěny, faktury proto nelze označit jako "
                                                 "odeslané.\r\n\r\nVraťte se tlačítkem Zpět a tisk opakujte, nebo "
                                                 "průvodce ukončete tlačítkem Storno."));
        return;
    }
    try {
        m_logika.Oznac();
    } catch (const Exception &e) {
        dialogs().error(e.Message());
    }
    QDialog::accept();
}

void TFPruvodcePruvodnListFaktura::reject()
{
    // Nothing typed and no print set: nothing to lose, no question.
    const bool zmeny = m_zmeneno || m_logika.MaTiskovouSadu();
    if (zmeny && !dialogs().questionYesNo(QStringLiteral("Přejete si opustit formulář bez uložení provedených změn?")))
        return;
    m_logika.ZahodTiskovouSadu();
    QDialog::reject();
}
