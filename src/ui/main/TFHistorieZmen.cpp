/*
 * Shows the change history of one invoice in a browse window. Two callbacks built from the data
 * module turn stored column names and values into the captions and formats used elsewhere in the
 * program, and the history dataset is created with them. The constructor sets the invoice key as a
 * parameter and opens the dataset last, when the grid and the actions are in place. Printing
 * prepares one document from that dataset and either sends it to the printer or opens a preview.
 */
#include "ui/main/TFHistorieZmen.h"

#include "app/Currency.h"
#include "app/FormatSettings.h"
#include "data/HistorieZmen.h"
#include "data/Tdm.h"
#include "data/dataset/TDataSource.h"
#include "data/dataset/TField.h"
#include "data/dataset/TSqlDataSet.h"
#include "print/HistorieZmenTisk.h"
#include "print/ReportPrinting.h"
#include "ui/controls/TDBGrid.h"
#include "ui/filter/TFDialogJednoduchyFiltrLocal.h"
#include "ui/print/TFNahledTisku.h"
#include "ui/controls/ToolBarAccessKey.h"

#include <QAction>
#include <QHash>
#include <QStyle>
#include <QToolBar>

namespace {

// A table name other than the two compared here falls to the budget items, so a new logged table
// needs its own branch. The result may be null, and both callbacks below handle that.
const TField *poleSloupce(Tdm &dm, const QString &tabulka, const QString &sloupec)
{
    const TDataSet *ds = tabulka == QLatin1String("DfpFaktury")                ? dm.qrDfpFaktury
                         : tabulka == QLatin1String("DfpFakturyUcetniPolozky") ? dm.qrDfpFakturyUcetniPolozky
                                                                               : dm.qrDfpFakturyRozpoctovePolozky;
    return ds ? ds->FindField(sloupec) : nullptr;
}

// A column by the name its dataset gives it (the panel's), else by its own; a stored value in the
// program's format of that column's type.
HistorieZmen::NazevSloupce nazvySloupcu(Tdm &dm)
{
    HistorieZmen::NazevSloupce n;
    // Columns the panel names only by their boxes.
    static const QHash<QString, QString> popisky{
        {QStringLiteral("FakturaGuid"), QStringLiteral("Klíč faktury")},
        {QStringLiteral("FakturaId"), QStringLiteral("Id faktury")},
        {QStringLiteral("StrediskoCislo"), QStringLiteral("Středisko")},
        {QStringLiteral("Cislo"), QStringLiteral("Číslo")},
        {QStringLiteral("EvidencniCisloFaktury"), QStringLiteral("Evid. č. faktury")},
        {QStringLiteral("DatumPrijeti"), QStringLiteral("Datum přijetí")},
        {QStringLiteral("DatumVystaveniFaktury"), QStringLiteral("Datum vystavení")},
        {QStringLiteral("DatumSplatnostiFaktury"), QStringLiteral("Datum splatnosti")},
        {QStringLiteral("Castka"), QStringLiteral("Částka")},
        {QStringLiteral("Prilohy"), QStringLiteral("Přílohy")},
        {QStringLiteral("PocetPriloh"), QStringLiteral("Počet příloh")},
        {QStringLiteral("VyrizovalOSC"), QStringLiteral("Vyřizoval (osobní číslo)")},
        {QStringLiteral("DokumentSID"), QStringLiteral("Sid písemnosti v eSpisu")},
        {QStringLiteral("FakturaObsahujePozastavku"), QStringLiteral("Faktura obsahuje pozastávku")},
        {QStringLiteral("DatumOdeslani"), QStringLiteral("Datum odeslání")},
        {QStringLiteral("DatumVytvoreni"), QStringLiteral("Datum vytvoření")},
        {QStringLiteral("VytvorilOSC"), QStringLiteral("Vytvořil (osobní číslo)")},
        {QStringLiteral("ZmenilOSC"), QStringLiteral("Změnil (osobní číslo)")},
        {QStringLiteral("ProgramId"), QStringLiteral("Program")},
    };
    // Holds the data module by reference, so the module must outlive the dataset that uses the
    // callback. A caption equal to the raw column name counts as no caption and is looked up in
    // popisky: Castka without a caption becomes "Částka", and a name found in neither place stays
    // as it is.
    n.nazev = [&dm](const QString &t, const QString &s) {
        const TField *f = poleSloupce(dm, t, s);
        const QString label = f ? f->DisplayLabel() : s;
        return label == s ? popisky.value(s, s) : label;
    };
    n.hodnota = [&dm](const QString &t, const QString &s, const QString &text) {
        const TField *f = poleSloupce(dm, t, s);
        const FormatSettings &fs = formatSettings();
        bool ok = false;
        // A column that is not found is treated as a string, so its stored text is shown
        // unchanged.
        switch (f ? f->DataType() : TFieldType::String) {
        case TFieldType::DateTime: {
            // The space between date and time becomes the ISO separator before parsing; text that
            // is still no date is returned as stored.
            const QDateTime d = QDateTime::fromString(QString(text).replace(QLatin1Char(' '), QLatin1Char('T')), Qt::ISODateWithMs);
            if (!d.isValid())
                return text;
            // Midnight is taken as a date without a time: "2024-03-05 00:00:00" shows the date
            // alone, "2024-03-05 14:30:00" shows both.
            return d.time() == QTime(0, 0) ? fs.formatDate(d.date()) : fs.formatDateTime(d);
        }
        case TFieldType::Currency: {
            const double v = text.toDouble(&ok);
            return ok ? fs.formatMoney(Currency::fromDouble(v)) : text;
        }
        case TFieldType::Float: {
            const double v = text.toDouble(&ok);
            return ok ? fs.formatFloat(v) : text;
        }
        case TFieldType::Boolean:
            return text == QLatin1String("0") || text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0
                ? QStringLiteral("Ne")
                : QStringLiteral("Ano");
        default:
            return text;
        }
    };
    return n;
}

} // namespace

TFHistorieZmen::TFHistorieZmen(Tdm &dm, const QString &fakturaGuid, const QString &evidencniCislo, QWidget *owner)
    : TFBrowse(owner),
      m_historie(HistorieZmen::NovyDataset(
          dm.dbFaktury, nazvySloupcu(dm), this)),
      m_titulek(HistorieZmenTisk::Titulek(evidencniCislo))
{
    setObjectName(QStringLiteral("FHistorieZmen"));
    setWindowTitle(QStringLiteral("Historie změn"));
    // The caller creates the window with new and keeps no pointer to it, so it must free itself on
    // closing; the data source and the actions are its children and go with it.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(1000, 480);
    SetFormStyle(fsPrehled);
    SetNavigatorStyle(nsProhlizeni);
    struct Sloupec
    {
        const char *field, *title;
        int width;
    };
    static const Sloupec sloupce[] = {
        {"Cas", "Kdy", 140},          {"Kdo", "Kdo", 170},
        {"Co", "Co", 110},            {"Akce", "Akce", 70},
        {"Polozka", "Položka", 150},  {"Puvodni", "Původní hodnota", 200},
        {"Nova", "Nová hodnota", 200}, {"DuvodSmazani", "Důvod smazání", 180},
        {"VerzeProgramu", "Verze programu", 90},
    };
    TDBGrid *grid = DBGrid1();
    grid->setObjectName(QStringLiteral("DBGridHistorie"));
    for (const Sloupec &s : sloupce)
        grid->AddColumn(QLatin1String(s.field), QString::fromUtf8(s.title), s.width);
    // The key has to be set before Open at the end of the constructor, since the query runs with
    // it.
    m_historie->SetParameter(QStringLiteral("FakturaGuid"), fakturaGuid);
    SetFormDataSource(new TDataSource(m_historie, this));

    m_aNahled = new QAction(style()->standardIcon(QStyle::SP_FileDialogInfoView), QStringLiteral("&Náhled tisku"), this);
    m_aNahled->setObjectName(QStringLiteral("aNahledHistorie"));
    m_aTisk = new QAction(style()->standardIcon(QStyle::SP_DriveFDIcon), QStringLiteral("Tisk"), this);
    m_aTisk->setObjectName(QStringLiteral("aTiskHistorie"));
    m_aTisk->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    keepAccessKey(m_aNahled);
    for (QAction *a : {m_aNahled, m_aTisk}) {
        addAction(a);
        tbarFiltr()->addAction(a);
    }
    connect(m_aNahled, &QAction::triggered, this, [this] { Guarded([this] { Tisknout(true); }); });
    connect(m_aTisk, &QAction::triggered, this, [this] { Guarded([this] { Tisknout(false); }); });
    Guarded([this] { m_historie->Open(); });
}

void TFHistorieZmen::JednoduchyFiltr(int column)
{
    // The filter button is refreshed just when the dialog reports that it changed something, so a
    // cancelled dialog leaves it as it was.
    if (AJednoduchyFiltrLocal(this, DBGrid1(), column))
        NastavBtnZapVyp();
}

void TFHistorieZmen::Tisknout(bool nahled)
{
    // Prepared before the branch, so preview and print get the same document.
    const ReportDocument doc = HistorieZmenTisk::Pripravit(*m_historie, m_titulek);
    if (!nahled) {
        PrintReport(doc);
        return;
    }
    // The preview is not modal: show returns at once, so the window lives on the heap and deletes
    // itself on closing.
    auto *okno = new TFNahledTisku(doc, this);
    okno->setAttribute(Qt::WA_DeleteOnClose);
    okno->show();
}
