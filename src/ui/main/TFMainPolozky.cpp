// The item grids of the main window: colours, the new-item buttons, the remaining amount, the
// pickers of the budget grid and the take-over of an accounting item.
#include "ui/main/TFMain.h"

#include "app/AppErrorHandler.h"
#include "app/ProgramSettings.h"
#include "data/PravidlaFaktur.h"
#include "data/Tdm.h"
#include "data/condition/ConditionLiteral.h"
#include "ui/controls/TDBGrid.h"
#include "ui/controls/TDBNavigator.h"
#include "ui/dialogs/TFNabidkaRozpoctovePolozky.h"
#include "ui/dialogs/TFNabidkaTypyPraci.h"
#include "ui/dialogs/TFNabidkaUcetnichPolozek.h"
#include "ui/filter/DataSetFilter.h"
#include "ui/forms/FormRoutines.h"
#include "ui/main/TPanelPolozky.h"

#include <QHeaderView>
#include <QTableView>
#include <QToolBar>
#include <memory>

namespace {

QString S(const char *name) { return QString::fromLatin1(name); }

bool upravovana(const TDataSet *ds)
{
    return ds && (ds->GetState() == TDataSet::State::Edit || ds->GetState() == TDataSet::State::Insert);
}

// Removes a code table's sort and filter when a picker is done, also after an error.
struct UklidCiselniku
{
    TDataSet *ciselnik;
    ~UklidCiselniku()
    {
        AppErrorHandler::guard([this] {
            ciselnik->SetSort(QString());
            DataSetFilter::ClearLocalFilter(*ciselnik);
        });
    }
};

// Sorts a code table keeping its current row.
void setridDrzRadek(TDataSet *ds, const QString &sort)
{
    if (!ds->Active() || ds->Sort() == sort)
        return;
    const TDataSet::Bookmark b = ds->GetBookmark();
    ds->SetSort(sort);
    if (ds->BookmarkValid(b))
        ds->GotoBookmark(b);
}

// The picker of each of the four picker columns: budget item or kind of work, by name or code.
struct SloupecNabidky
{
    const char *field;
    bool typPrace;
    bool podleNazvu;
};
const SloupecNabidky kSloupceNabidek[] = {
    {"RozpoctovaPolozkaKodLookup", false, false},
    {"RozpoctovaPolozkaNazevLookup", false, true},
    {"TypPraceKodLookup", true, false},
    {"TypPraceNazevLookup", true, true},
};

const SloupecNabidky *sloupecNabidky(const TDBGrid *grid, int column)
{
    const QString name = grid->ColumnFieldName(column);
    for (const SloupecNabidky &s : kSloupceNabidek)
        if (name.compare(QLatin1String(s.field), Qt::CaseInsensitive) == 0)
            return &s;
    return nullptr;
}

} // namespace

void TFMain::NastavMrizkyPolozek()
{
    for (TPanelPolozky *p : {PanelUcetni, PanelRozpoctove}) {
        TDBGrid *g = p->Grid;
        g->CellColor = [this, g](int position, int column) { return BarvaBunkyPolozky(g, position, column); };
        TDBNavToolBtn *novy = p->Navigator->Action(TDBNavToolBtn::Button::Insert);
        TDataSet *polozky = g->DataSet();
        novy->BeforeAction = [this, polozky](TDBNavToolBtn &, bool &suppress) {
            navInsertBeforeAction(polozky, suppress);
        };
    }
    PanelUcetni->Grid->addAction(Akce(S("aGridUcetniPolozkyObnovLayout")));
    PanelRozpoctove->Grid->addAction(Akce(S("aGridRozpoctovePolozkyObnovLayout")));

    TDBGrid *r = PanelRozpoctove->Grid;
    connect(r, &TDBGrid::editButtonClicked, this,
            [this](int column) { AppErrorHandler::guard([&] { dbGridRozpoctovePolozkyEditButtonClick(column); }); });
    connect(r, &TDBGrid::colEnter, this,
            [this](int column) { AppErrorHandler::guard([&] { dbGridRozpoctovePolozkyColEnter(column); }); });
    connect(r, &TDBGrid::colExit, this,
            [this](int column) { AppErrorHandler::guard([&] { dbGridRozpoctovePolozkyColExit(column); }); });
    r->KeyPress = [this](int column, const QString &text) {
        bool handled = false;
        AppErrorHandler::guard([&] { handled = dbGridRozpoctovePolozkyKeyPress(column, text); });
        return handled;
    };
}

QColor TFMain::BarvaBunkyPolozky(const TDBGrid *grid, int position, int column) const
{
    const auto barvy = PoleColor();
    const auto &par = barvy[size_t(grid->ColumnTag(column) == 1 ? 1 : 0)];
    const TDataSet *ds = grid->DataSet();
    const bool aktualni = ds && ds->RecNo() - 1 == position;
    return aktualni && upravovana(ds) ? par[0] : par[1];
}

void TFMain::navInsertBeforeAction(TDataSet *polozky, bool &suppress)
{
    // "Nový" adds the item at the end of the list, wherever the cursor is.
    suppress = true;
    if (polozky && polozky->Active())
        polozky->Append();
}

void TFMain::dbGridRozpoctovePolozkyEditButtonClick(int column)
{
    if (column == 0) {
        dbGridRozpoctovePolozkyColumns0EditButtons0Click();
        return;
    }
    TDBGrid *g = PanelRozpoctove->Grid;
    if (const SloupecNabidky *s = sloupecNabidky(g, column)) {
        if (s->typPrace)
            VyberTypPrace(g, QChar(), s->podleNazvu);
        else
            VyberRozpoctovouPolozku(g, QChar(), s->podleNazvu);
    }
}

bool TFMain::dbGridRozpoctovePolozkyKeyPress(int column, const QString &text)
{
    TDBGrid *g = PanelRozpoctove->Grid;
    const SloupecNabidky *s = sloupecNabidky(g, column);
    // Letters and digits start the picker's search; other keys do what the grid does with them.
    if (!s || text.size() != 1 || !text.at(0).isLetterOrNumber())
        return false;
    if (s->typPrace)
        VyberTypPrace(g, text.at(0), s->podleNazvu);
    else
        VyberRozpoctovouPolozku(g, text.at(0), s->podleNazvu);
    return true;
}

void TFMain::dbGridRozpoctovePolozkyColEnter(int column)
{
    const QString name = PanelRozpoctove->Grid->ColumnFieldName(column);
    if (name.compare(S("RozpoctovaJednotkaNazevLookup"), Qt::CaseInsensitive) == 0)
        setridDrzRadek(m_dm.qrCfpRozpoctoveJednotky, S("Text"));
    else if (name.compare(S("RozpoctovaPolozkaNazevLookup"), Qt::CaseInsensitive) == 0)
        setridDrzRadek(m_dm.qrCfpRozpoctovePolozky, S("Text"));
}

void TFMain::dbGridRozpoctovePolozkyColExit(int column)
{
    const QString name = PanelRozpoctove->Grid->ColumnFieldName(column);
    if (name.compare(S("RozpoctovaJednotkaNazevLookup"), Qt::CaseInsensitive) == 0)
        setridDrzRadek(m_dm.qrCfpRozpoctoveJednotky, QString());
    else if (name.compare(S("RozpoctovaPolozkaNazevLookup"), Qt::CaseInsensitive) == 0)
        setridDrzRadek(m_dm.qrCfpRozpoctovePolozky, QString());
}

void TFMain::dbGridRozpoctovePolozkyColumns0EditButtons0Click()
{
    TDataSet *r = m_dm.qrDfpFakturyRozpoctovePolozky;
    if (r->GetState() != TDataSet::State::Insert)
        return;
    // What the other items leave: the difference counts the new item's amount as typed so far.
    m_dm.Faktury().SpoctiRozdily();
    TField *castka = r->FieldByName(S("Castka"));
    castka->SetAsCurrency(m_dm.Faktury().RozdilRozpoctovy() + (castka->IsNull() ? Currency() : castka->AsCurrency()));
}

bool TFMain::UpravitPolozku(TDBGrid *grid)
{
    TDataSet *ds = grid->DataSet();
    if (ds->GetState() == TDataSet::State::Browse && grid->DataSource()->AutoEdit())
        ds->Edit();
    return upravovana(ds);
}

int TFMain::ZobrazNabidkuUBunky(TFNabidkaPredek *picker, TDBGrid *grid)
{
    QRect bunka;
    const QModelIndex i = grid->currentIndex();
    if (i.isValid()) {
        const QRect r = grid->visualRect(i);
        bunka = QRect(grid->viewport()->mapToGlobal(r.topLeft()), r.size());
    } else {
        bunka = QRect(grid->mapToGlobal(QPoint(0, 0)), QSize(grid->width(), 1));
    }
    return picker->ZobrazPod(bunka, grid->screen());
}

void TFMain::VyberZNabidky(TDBGrid *grid, TFNabidkaPredek *n, TDataSet *c, const QString &rodic,
                           const QString &pole, QChar prvni, bool podleNazvu)
{
    TDataSet *polozka = grid->DataSet();
    const UklidCiselniku uklid{c};
    const QString rodicKod = polozka->FieldByName(rodic)->AsString();
    const QString kod = polozka->FieldByName(pole)->AsString();
    DataSetFilter::SetLocalFilter(*c, rodic + S(" = ") + ConditionLiteral::quote(rodicKod), ConditionDialect::Local);
    c->SetSort(podleNazvu ? S("Text") : QString());
    c->Locate(rodic + QLatin1Char(';') + pole, {rodicKod, kod});
    n->DBGridEh1()->SetSelectedIndex(podleNazvu ? 1 : 0);
    n->FKlavesa = prvni;
    const int odpoved = ZobrazNabidkuUBunky(n, grid);
    if (odpoved == TFNabidkaPredek::Vybrano && c->RecordCount() > 0) {
        const QVariant vybrany = c->FieldByName(pole)->Value();
        if (vybrany.toString() != kod && UpravitPolozku(grid))
            polozka->FieldByName(pole)->SetValue(vybrany);
    } else if (odpoved == TFNabidkaPredek::Nic && !kod.isEmpty()) {
        if (UpravitPolozku(grid))
            polozka->FieldByName(pole)->Clear();
    }
    grid->viewport()->update();
}

void TFMain::VyberRozpoctovouPolozku(TDBGrid *grid, QChar prvni, bool podleNazvu)
{
    TDataSet *polozka = grid->DataSet();
    TDataSet *c = m_dm.qrCfpRozpoctovePolozky;
    if (!polozka || !polozka->Active() || !c->Active())
        return;
    if (!FNabidkaRozpoctovePolozky)
        FNabidkaRozpoctovePolozky = new TFNabidkaRozpoctovePolozky(c, this);
    FNabidkaRozpoctovePolozky->DBGridEh1()->SetSortMarker(podleNazvu ? 1 : -1, Qt::AscendingOrder);
    VyberZNabidky(grid, FNabidkaRozpoctovePolozky, c, S("ParagrafKod"), S("RozpoctovaPolozkaKod"), prvni,
                  podleNazvu);
}

void TFMain::VyberTypPrace(TDBGrid *grid, QChar prvni, bool podleNazvu)
{
    TDataSet *polozka = grid->DataSet();
    TDataSet *c = m_dm.qrCfpTypyPraci;
    if (!polozka || !polozka->Active() || !c->Active())
        return;
    if (!FNabidkaTypyPraci)
        FNabidkaTypyPraci = new TFNabidkaTypyPraci(c, this);
    VyberZNabidky(grid, FNabidkaTypyPraci, c, S("RozpoctovaPolozkaKod"), S("TypPraceKod"), prvni, podleNazvu);
}

void TFMain::PrevzitUcetniPolozku()
{
    TDataSet *u = m_dm.qrDfpFakturyUcetniPolozky;
    TDataSet *r = m_dm.qrDfpFakturyRozpoctovePolozky;
    // Nothing to take over from an invoice without accounting items.
    if (!u->Active() || u->IsEmpty())
        return;
    auto n = std::make_unique<TFNabidkaUcetnichPolozek>(u, this);
    SetFormXY(PanelRozpoctove->Navigator, n.get());
    QPalette p = n->DBGrid1()->horizontalHeader()->palette();
    p.setColor(QPalette::Button, tbxToolBarFaktury->palette().color(QPalette::Window));
    n->DBGrid1()->horizontalHeader()->setPalette(p);
    n->setCurrentRow(0);
    const bool ok = n->exec() == QDialog::Accepted;
    const int vybrana = n->Vybrany();
    n.reset();
    if (!ok || vybrana < 0 || vybrana >= u->RecordCount() || !upravovana(r))
        return;
    const int radek = u->RowAt(vybrana);
    const QVariant ucet = u->RowValue(radek, S("UcetKod"));
    TDataSet *ucty = m_dm.qrCfpUcty;
    if (ucet.isNull() || !ucty->Active() || !ucty->Lookup(S("UcetKod"), {ucet}, S("UcetKod")).isValid())
        return;
    const int jednotka = u->RowValue(radek, S("StrediskoKod")).toInt() / 1000;
    TDataSet *jednotky = m_dm.qrCfpRozpoctoveJednotky;
    if (jednotky->Active()
        && jednotky->Lookup(S("RozpoctovaJednotkaKod"), {jednotka}, S("RozpoctovaJednotkaKod")).isValid())
        r->FieldByName(S("RozpoctovaJednotkaKod"))->SetAsInteger(jednotka);
    const QVariant castka = u->RowValue(radek, S("Castka"));
    if (castka.isValid() && !castka.isNull())
        r->FieldByName(S("Castka"))->SetValue(castka);
    // The paragraph first: its change empties the dependent codes.
    for (const char *pole : {"ParagrafKod", "RozpoctovaPolozkaKod", "AkceKod"}) {
        const QVariant v = ucty->Lookup(S("UcetKod"), {ucet}, QLatin1String(pole));
        if (v.isValid() && !v.isNull())
            r->FieldByName(QLatin1String(pole))->SetValue(v);
    }
}
