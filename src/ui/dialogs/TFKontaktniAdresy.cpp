#include "ui/dialogs/TFKontaktniAdresy.h"

#include "app/Dialogs.h"
#include "app/Psc.h"
#include "data/dataset/EUpdateRowCount.h"
#include "data/dataset/TDataSet.h"
#include "data/dataset/TDataSource.h"
#include "data/dataset/TField.h"
#include "ui/controls/TDBCheckBox.h"
#include "ui/controls/TDBEdit.h"
#include "ui/controls/TDBGrid.h"
#include "ui/controls/TDBNavToolBtn.h"
#include "ui/filter/DataSetFilter.h"
#include "ui/filter/TFDialogJednoduchyFiltrLocal.h"
#include "ui/forms/FormRoutines.h"

#include <QAction>
#include <QFormLayout>
#include <QGuiApplication>
#include <QScreen>
#include <QPointer>
#include <QTabWidget>

namespace {
QPointer<TFKontaktniAdresy> FKontaktniAdresy;
}

TFKontaktniAdresy *TFKontaktniAdresy::Instance() { return FKontaktniAdresy.data(); }

TFKontaktniAdresy::TFKontaktniAdresy(TDataSource *adresy, QWidget *owner) : TFBrowseEdit(owner)
{
    Q_ASSERT(!FKontaktniAdresy);
    FKontaktniAdresy = this;
    setObjectName(QStringLiteral("FKontaktniAdresy"));
    setWindowTitle(QStringLiteral("Kontaktní adresy"));

    TDBGrid *g = DBGrid1();
    struct Sloupec
    {
        const char *pole, *titulek;
        int sirka;
    };
    const Sloupec sloupce[] = {{"Nazev", "Název", 163},
                               {"Ulice", "Ulice", 158},
                               {"Obec", "Obec", 159},
                               {"Psc", "Psč", 60},
                               {"Ident", "IČ", 80},
                               {"Dic", "DIČ", 100},
                               {"CisloUctu", "Číslo účtu", 140},
                               {"Poznamka", "Poznámka", 120},
                               {"AutomatickyNemazat", "Automaticky nemazat", 107},
                               {"DatumVytvoreni", "Datum vytvoření", 86},
                               {"DatumPoslednihoPouziti", "Datum posledního použití", 128},
                               {"PocetPouziti", "Počet použití", 66}};
    const QFontMetrics fm = fontMetrics();
    int sirka = 0;
    for (const Sloupec &s : sloupce) {
        const QString titulek = QString::fromUtf8(s.titulek);
        // A title is never cut: at least its own width.
        const int w = qMax(s.sirka, fm.horizontalAdvance(titulek) + 24);
        g->AddColumn(QLatin1String(s.pole), titulek, w);
        sirka += w;
    }
    // Every column in sight where the screen allows.
    const QScreen *obrazovka = screen() ? screen() : QGuiApplication::primaryScreen();
    const int nejvic = obrazovka ? obrazovka->availableGeometry().width() - 40 : 1200;
    resize(qMin(sirka + 60, nejvic), 520);
    g->SetColumnText(g->FindColumn(QStringLiteral("Psc")), [](const QVariant &v) { return Psc::zobrazene(v.toString()); });
    g->SetMultiSelect(true);
    g->CellColor = [this](int position, int column) { return BarvaBunky(position, column); };

    AddDBEdit(QStringLiteral("eNazev"), QStringLiteral("&Název"), QStringLiteral("Nazev"), 1);
    AddDBEdit(QStringLiteral("eUlice"), QStringLiteral("&Ulice"), QStringLiteral("Ulice"));
    AddDBEdit(QStringLiteral("eObec"), QStringLiteral("&Obec"), QStringLiteral("Obec"), 1);
    TDBEdit *psc = AddDBEdit(QStringLiteral("ePsc"), QStringLiteral("&Psč"), QStringLiteral("Psc"), 1);
    psc->setMaximumWidth(100);
    psc->ShownText = Psc::zobrazene;
    AddDBEdit(QStringLiteral("eIdent"), QStringLiteral("&IČ"), QStringLiteral("Ident"))->setMaximumWidth(180);
    AddDBEdit(QStringLiteral("eDic"), QStringLiteral("&DIČ"), QStringLiteral("Dic"))->setMaximumWidth(180);
    AddDBEdit(QStringLiteral("eCisloUctu"), QStringLiteral("Čís&lo účtu"), QStringLiteral("CisloUctu"));
    AddDBEdit(QStringLiteral("ePoznamka"), QStringLiteral("Pozná&mka"), QStringLiteral("Poznamka"));
    auto *nemazat = new TDBCheckBox(QStringLiteral("&Automaticky nemazat tuto adresu"), TSEdit());
    nemazat->setObjectName(QStringLiteral("cbAutomatickyNemazat"));
    nemazat->SetDataField(QStringLiteral("AutomatickyNemazat"));
    QPalette p = nemazat->palette();
    p.setColor(QPalette::WindowText, Qt::red);
    nemazat->setPalette(p);
    EditLayout()->addRow(QString(), nemazat);
    const struct
    {
        const char *jmeno, *popis, *pole;
    } jenProCteni[] = {{"eDatumVytvoreni", "Datum vytvoření této adresy", "DatumVytvoreni"},
                       {"eDatumPoslednihoPouziti", "Datum posledního použití této adresy", "DatumPoslednihoPouziti"},
                       {"ePocetPouziti", "Počet použití této adresy", "PocetPouziti"}};
    for (const auto &c : jenProCteni) {
        TDBEdit *e = AddDBEdit(QLatin1String(c.jmeno), QString::fromUtf8(c.popis), QLatin1String(c.pole));
        e->SetReadOnly(true);
        e->setFocusPolicy(Qt::ClickFocus); // never typed into: no stop of the Tab key
        e->setMaximumWidth(180);
    }

    SetFormDataSource(adresy);
    TDataSet *ds = DataSet();
    // The book keeps its stored filter, switched off, until another one is set.
    if (ds && ds->FilterText().isEmpty() && !ds->Filtered())
        DataSetFilter::SetLocalFilter(*ds, UlozenyFiltr(), ConditionDialect::Local, false);
    ChangeColorDBControls(TSEdit(), ds);
    NastavBtnZapVyp();
}

TFKontaktniAdresy::~TFKontaktniAdresy()
{
    if (FKontaktniAdresy == this)
        FKontaktniAdresy = nullptr;
}

void TFKontaktniAdresy::showEvent(QShowEvent *event)
{
    // Picking an address: building a filter of several conditions is not offered.
    aFiltr()->setVisible(GetFormStyle() != fsVyber);
    TFBrowseEdit::showEvent(event);
}

QColor TFKontaktniAdresy::BarvaBunky(int position, int column) const
{
    const TDataSet *ds = DataSet();
    if (!ds || !ds->Active() || position != ds->RecNo() - 1)
        return {};
    const TDBGrid *g = DBGrid1();
    if (g->hasFocus() && g->currentIndex().column() == column)
        return {};
    const TField *f = ds->FindField(g->ColumnFieldName(column));
    const bool jenProCteni = !f || f->ReadOnly() || !ds->CanModify();
    return jenProCteni ? QColor(180, 197, 254) : QColor(247, 243, 255);
}

void TFKontaktniAdresy::DBGrid1DblClick()
{
    TDataSet *ds = DataSet();
    if (GetFormStyle() == fsVyber && ds && ds->Active() && !ds->CanModify()) {
        QDialog::reject();
        return;
    }
    TFBrowseEdit::DBGrid1DblClick();
}

void TFKontaktniAdresy::JednoduchyFiltr(int column)
{
    if (column < 0)
        return;
    Guarded([&] { KeepRecord([&] { AJednoduchyFiltrLocal(this, DBGrid1(), column); }); });
    NastavBtnZapVyp();
}

void TFKontaktniAdresy::OnFiltrExecute()
{
    TDataSet *ds = DataSet();
    if (!ds || !ds->Active())
        return;
    Guarded([&] { KeepRecord([&] { ds->SetFiltered(!ds->Filtered()); }); });
    NastavBtnZapVyp();
}

void TFKontaktniAdresy::NastavBtnZapVyp()
{
    TFBrowseEdit::NastavBtnZapVyp();
    const TDataSet *ds = DataSet();
    aFiltrZapVyp()->setChecked(ds && ds->Filtered());
}

void TFKontaktniAdresy::NactiZnovu()
{
    TDataSet *ds = DataSet();
    if (!ds)
        return;
    // Close and open: handles change, so the address is found again by its key.
    const QVariant klic = ds->Active() && !ds->IsEmpty() ? ds->FieldByName(QStringLiteral("KontaktniAdresaGuid"))->Value()
                                                         : QVariant();
    ds->Close();
    ds->Open();
    if (!klic.isNull())
        ds->Locate(QStringLiteral("KontaktniAdresaGuid"), klic);
    DBGrid1()->ClearSelectedRows();
    NastavBtnZapVyp();
}

void TFKontaktniAdresy::tbRefreshBeforeAction(TDBNavToolBtn &, bool &suppress)
{
    suppress = true;
    TDataSet *ds = DataSet();
    if (ds)
        ds->CheckBrowseMode();
    NactiZnovu();
}

void TFKontaktniAdresy::Smazat(const QList<int> &rows)
{
    TDataSet *ds = DataSet();
    int smazanoJinde = 0;
    for (int row : rows) {
        const int pozice = ds->PositionOf(row);
        if (pozice < 0)
            continue;
        ds->SetRecNo(pozice + 1);
        try {
            ds->Delete();
        } catch (const EUpdateRowCount &e) {
            if (e.rowsHit() != 0)
                throw;
            ++smazanoJinde;
        }
    }
    DBGrid1()->ClearSelectedRows();
    if (smazanoJinde == 0)
        return;
    NactiZnovu();
    dialogs().information(rows.size() == 1
                              ? QStringLiteral("Adresu mezitím smazal jiný uživatel nebo jiné okno programu.\r\n"
                                               "Seznam adres je načten znovu.")
                              : QStringLiteral("Některé vybrané adresy (%1) mezitím smazal jiný uživatel nebo jiné "
                                               "okno programu.\r\nOstatní jsou smazány a seznam adres je načten znovu.")
                                    .arg(smazanoJinde));
}

void TFKontaktniAdresy::tbDeleteBeforeAction(TDBNavToolBtn &, bool &suppress)
{
    TDataSet *ds = DataSet();
    suppress = true;
    if (!ds || !ds->Active() || ds->IsEmpty())
        return;
    const QList<int> vybrane = DBGrid1()->SelectedRows();
    if (!vybrane.isEmpty()) {
        if (dialogs().questionYesNo(QStringLiteral("Smazat všechny vybrané záznamy?")))
            Smazat(vybrane);
        return;
    }
    // The navigator's own delete of the current row, with its question.
    if (ds->GetState() == TDataSet::State::Insert) {
        ds->Cancel();
        return;
    }
    if (dialogs().questionYesNo(QStringLiteral("Vymazat záznam?")))
        Smazat({ds->CurrentRow()});
}
