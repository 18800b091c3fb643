#include "ui/dialogs/TFNabidkaCisloVerejneZakazky.h"

#include "data/dataset/TDataSet.h"
#include "data/dataset/TDataSource.h"
#include "data/dataset/TField.h"
#include "ui/controls/TDBGrid.h"
#include "ui/controls/TDBNavigator.h"

#include <QHeaderView>
#include <QToolBar>

TFNabidkaCisloVerejneZakazky::TFNabidkaCisloVerejneZakazky(TDataSource *zakazky, QWidget *owner) : TFBrowse(owner)
{
    setObjectName(QStringLiteral("FNabidkaCisloVerejneZakazky"));
    setWindowTitle(QStringLiteral("Nabídka čísla veřejné zakázky"));
    resize(790, 339);
    SetFormStyle(fsVyber);
    SetNavigatorStyle(nsNabidka);
    struct Sloupec
    {
        const char *field, *title;
        int width;
    };
    static const Sloupec sloupce[] = {
        {"SystemoveCisloVZ", "Veřejná zakázka|Systémové číslo", 104},
        {"Cislo", "Veřejná zakázka|Číslo", 81},
        {"TypProVykazy", "Typ pro výkaz", 75},
        {"NazevViteznehoDodavatele", "Vítězný dodavatel|Název", 140},
        {"ICOViteznehoDodavatele", "Vítězný dodavatel|IČ", 65},
        {"UPCisloDlouhe", "Středisko|Číslo", 60},
        {"StrediskoNazev", "Středisko|Název", 140},
        {"Blocked", "Blokováno", 59},
    };
    TDBGrid *grid = DBGrid1();
    for (const Sloupec &s : sloupce)
        grid->AddColumn(QLatin1String(s.field), QString::fromUtf8(s.title), s.width);
    if (!GetFormDataSource())
        SetFormDataSource(zakazky);
    QPalette p = grid->horizontalHeader()->palette();
    p.setColor(QPalette::Button, tbarNavigator()->palette().color(QPalette::Window));
    grid->horizontalHeader()->setPalette(p);
    grid->CellColor = [this](int position, int) { return BarvaBunky(position); };
    if (TDataSet *ds = DataSet(); ds && !ds->Active())
        ds->Open();
}

QColor TFNabidkaCisloVerejneZakazky::BarvaBunky(int position) const
{
    const TDataSet *ds = DataSet();
    if (!ds || !ds->Active() || position < 0 || position >= ds->RecordCount())
        return {};
    const TField *b = ds->FindField(QStringLiteral("Blocked"));
    if (b && ds->ValueAt(position, b->Index()).toInt() != 0)
        return palette().color(QPalette::Button);
    return ds->RecNo() - 1 == position ? QColor(0xF7, 0xF3, 0xFF) : QColor();
}

QString TFNabidkaCisloVerejneZakazky::Pole(const char *name) const
{
    const TDataSet *ds = DataSet();
    if (!ds || !ds->Active() || ds->IsEmpty())
        return {};
    return ds->FieldByName(QLatin1String(name))->AsString();
}

QString TFNabidkaCisloVerejneZakazky::SystemoveCisloVZ() const { return Pole("SystemoveCisloVZ"); }
QString TFNabidkaCisloVerejneZakazky::NazevViteznehoDodavatele() const { return Pole("NazevViteznehoDodavatele"); }
QString TFNabidkaCisloVerejneZakazky::ICOViteznehoDodavatele() const { return Pole("ICOViteznehoDodavatele"); }

void TFNabidkaCisloVerejneZakazky::SetSystemoveCisloVZ(const QString &cislo)
{
    if (TDataSet *ds = DataSet(); ds && ds->Active())
        ds->Locate(QStringLiteral("SystemoveCisloVZ"), cislo, TDataSet::CaseInsensitive);
}

void TFNabidkaCisloVerejneZakazky::showEvent(QShowEvent *event)
{
    TFBrowse::showEvent(event);
    DBGrid1()->setFocus();
    DBGrid1()->SetSelectedIndex(1);
}
