#include "ui/espis/TFNabidkaFakturZeSpis.h"

#include "data/PisemnostiZeSpisu.h"
#include "data/dataset/DataSetModel.h"
#include "data/dataset/TDataSet.h"
#include "ui/controls/CutTextToolTip.h"
#include "ui/forms/FormRoutines.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QTableView>

TFNabidkaFakturZeSpis::TFNabidkaFakturZeSpis(const QDomElement &odpoved, TESpis *espis, QWidget *parent)
    : TFVzorNabidka(parent), mtPisemnosti(new TDataSet(this)), m_model(nullptr)
{
    setObjectName(QStringLiteral("FNabidkaFakturZeSpis"));
    setWindowTitle(QStringLiteral("Nabídka faktur z eSpisu"));
    resize(908, 304);
    if (const QScreen *s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
    mtPisemnosti->setObjectName(QStringLiteral("mtPisemnosti"));
    PisemnostiZeSpisu::PridatPole(*mtPisemnosti);
    PisemnostiZeSpisu::Naplnit(*mtPisemnosti, odpoved, espis);

    m_model = new DataSetModel(mtPisemnosti, this);
    m_model->SetReadOnly(true);
    struct Sloupec
    {
        const char *pole, *titulek;
        int sirka;
    };
    const Sloupec sloupce[] = {{"CisloJednaci", "Číslo jednací", 127}, {"UID", "UID", 110},
                               {"DatumVystaveni", "Datum odeslání", 85}, {"DatumPrijeti", "Datum podání", 79},
                               {"DatumSplatnosti", "Termín vyřízení", 87}, {"Predmet", "Věc", 100},
                               {"Dodavatel", "Dodavatel", 100},          {"Obec", "Obec", 100},
                               {"Ulice", "Ulice", 100},                  {"Psc", "PSČ", 50},
                               {"IC", "IČ", 74},                         {"Poznamka", "Poznámka", 100},
                               {"sid", "Sid písemnosti", 60}};
    for (const Sloupec &s : sloupce)
        m_model->AddColumn(QLatin1String(s.pole), QString::fromUtf8(s.titulek));
    SetFormDataSource(m_model);
    QTableView *grid = DBGrid1();
    // At least as wide as the title, so that no title is cut in a larger font.
    const QFontMetrics fm = grid->horizontalHeader()->fontMetrics();
    for (int i = 0; i < int(std::size(sloupce)); ++i)
        grid->setColumnWidth(i, qMax(sloupce[i].sirka, fm.horizontalAdvance(QString::fromUtf8(sloupce[i].titulek)) + 18));
    // Three lines of text per row; the subject and the note wrap.
    grid->setWordWrap(true);
    grid->verticalHeader()->setDefaultSectionSize(3 * grid->fontMetrics().lineSpacing() + 6);
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    grid->horizontalHeader()->setStretchLastSection(false);
    // Every cell shows its whole text as a tool tip: subjects and notes are longer than three lines.
    CutTextToolTip::Install(grid, CutTextToolTip::Cells::Always);
}

void TFNabidkaFakturZeSpis::NastavPolohu(QWidget *control)
{
    SetFormXY(control, this, Qt::AlignLeft);
}

void TFNabidkaFakturZeSpis::done(int result)
{
    if (result == QDialog::Accepted && currentRow() >= 0)
        mtPisemnosti->SetRecNo(currentRow() + 1);
    TFVzorNabidka::done(result);
}

QString TFNabidkaFakturZeSpis::Text(const char *pole) const
{
    return mtPisemnosti->IsEmpty() ? QString() : mtPisemnosti->FieldByName(QLatin1String(pole))->AsString();
}

QDateTime TFNabidkaFakturZeSpis::Datum(const char *pole) const
{
    if (mtPisemnosti->IsEmpty())
        return {};
    const TField *f = mtPisemnosti->FieldByName(QLatin1String(pole));
    return f->IsNull() ? QDateTime() : f->AsDateTime();
}

qint64 TFNabidkaFakturZeSpis::sid() const
{
    return mtPisemnosti->IsEmpty() ? 0 : mtPisemnosti->FieldByName(QStringLiteral("sid"))->AsLargeInt();
}
