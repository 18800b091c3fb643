/*
 * Guards and completes the accounting and budget items that belong to the current invoice. Both
 * item datasets follow the same path: the invoice must be stored and unsent, a new row receives
 * its keys and defaults, required codes are checked before the save, and afterwards the invoice
 * row is resynchronised. The default amounts come from the differences RozdilUcetni and
 * RozdilRozpoctovy held by the module. The handlers are attached once the datasets and their
 * fields exist, since two budget fields get change handlers of their own.
 */
#include "data/Tdm.h"

#include "app/Dialogs.h"
#include "app/Exception.h"

// The rules of the accounting and budget items of the current invoice.

namespace {

QString S(const char *name) { return QString::fromLatin1(name); }

void clearFields(TDataSet &ds, std::initializer_list<const char *> names)
{
    for (const char *name : names)
        ds.FieldByName(QLatin1String(name))->Clear();
}

} // namespace

void Tdm::ConnectPolozkyEvents()
{
    TADODataSetPK1 *u = qrDfpFakturyUcetniPolozky;
    TADODataSetPK1 *r = qrDfpFakturyRozpoctovePolozky;
    const auto zmenil = [this](TDataSet &ds) {
        ds.FieldByName(S("ZmenilOSC"))->SetAsInteger(InterniInfo ? InterniInfo->Osc : 0);
    };
    const auto zamek = [this](TDataSet &) { PolozkyZamekOdeslane(); };

    u->BeforeInsert = [this](TDataSet &) {
        PolozkyBeforeInsert(QStringLiteral("Fakturu je nejprve nutné uložit.\r\nPak lze přidávat nové účetní "
                                           "záznamy.\r\n\r\nUložit fakturu?"));
    };
    u->OnNewRecord = [this](TDataSet &ds) { qrDfpFakturyUcetniPolozkyNewRecord(ds); };
    // Edit and delete share one lock, so an item of a sent invoice can be neither changed nor
    // removed. Insert goes through PolozkyBeforeInsert, which ends with the same check.
    u->BeforeEdit = u->BeforeDelete = zamek;
    u->AfterEdit = zmenil;
    u->BeforePost = [this](TDataSet &ds) { PolozkyBeforePost(ds, MainWindowLink::Grid::dbGridUcetniPolozky); };
    u->AfterPost = [this, u](TDataSet &) { PolozkyAfterChange(*u, true); };
    u->AfterDelete = [this, u](TDataSet &) { PolozkyAfterChange(*u, false); };

    r->BeforeInsert = [this](TDataSet &) {
        PolozkyBeforeInsert(QStringLiteral("Fakturu je nejprve nutné uložit.\r\nPak lze přidávat nové rozpočtové "
                                           "záznamy.\r\n\r\nUložit fakturu?"));
    };
    r->OnNewRecord = [this](TDataSet &ds) { qrDfpFakturyRozpoctovePolozkyNewRecord(ds); };
    r->BeforeEdit = r->BeforeDelete = zamek;
    r->AfterEdit = zmenil;
    r->BeforePost = [this](TDataSet &ds) { PolozkyBeforePost(ds, MainWindowLink::Grid::dbGridRozpoctovePolozky); };
    r->AfterPost = [this, r](TDataSet &) { PolozkyAfterChange(*r, true); };
    r->AfterCancel = [r](TDataSet &) {
        // An empty list has no row to refresh, so cancelling the first new item skips this.
        if (!r->IsEmpty())
            r->Refresh();
    };
    r->AfterDelete = [this, r](TDataSet &) { PolozkyAfterChange(*r, false); };

    // A parent code changed: the dependent codes are no longer known to be allowed.
    r->FieldByName(S("ParagrafKod"))->OnChange = [](TField &f) {
        clearFields(*f.DataSet(), {"RozpoctovaPolozkaKod", "TypPraceKod"});
    };
    r->FieldByName(S("RozpoctovaPolozkaKod"))->OnChange = [](TField &f) {
        clearFields(*f.DataSet(), {"TypPraceKod"});
    };
}

void Tdm::PolozkyBeforeInsert(const QString &otazka)
{
    // An item needs a stored invoice to belong to, so an invoice still being inserted is posted
    // first. That runs all the invoice checks and the eSpis registration, and an exception from
    // any of them also stops the new item. The lock is tested afterwards, on the invoice as saved.
    if (qrDfpFaktury->GetState() == TDataSet::State::Insert) {
        if (!dialogs().questionYesNo(otazka))
            throw EAbort();
        qrDfpFaktury->Post();
    }
    PolozkyZamekOdeslane();
}

void Tdm::PolozkyZamekOdeslane()
{
    if (Odeslana())
        Odmitnout(QStringLiteral("Fakturu nelze upravovat, protože už byla odeslána (má vyplněno Datum odeslání)."));
}

void Tdm::qrDfpFakturyUcetniPolozkyNewRecord(TDataSet &ds)
{
    const int osc = InterniInfo ? InterniInfo->Osc : 0;
    ds.FieldByName(S("FakturaGuid"))->SetValue(qrDfpFaktury->FieldByName(S("FakturaGuid"))->Value());
    ds.FieldByName(S("FakturaUcetniPolozkaGuid"))->SetAsString(GetNewId());
    ds.FieldByName(S("VytvorilOSC"))->SetAsInteger(osc);
    ds.FieldByName(S("ZmenilOSC"))->SetAsInteger(osc);
    // Offers the part of the invoice not yet covered: with 1000 invoiced and 750 already in items,
    // the new row starts at 250.
    ds.FieldByName(S("Castka"))->SetAsCurrency(RozdilUcetni);
    ds.FieldByName(S("StrediskoKod"))->SetValue(qrDfpFaktury->FieldByName(S("StrediskoCislo"))->Value());
}

void Tdm::qrDfpFakturyRozpoctovePolozkyNewRecord(TDataSet &ds)
{
    const int osc = InterniInfo ? InterniInfo->Osc : 0;
    ds.FieldByName(S("FakturaGuid"))->SetValue(qrDfpFaktury->FieldByName(S("FakturaGuid"))->Value());
    ds.FieldByName(S("FakturaRozpoctovaPolozkaGuid"))->SetAsString(GetNewId());
    ds.FieldByName(S("VytvorilOSC"))->SetAsInteger(osc);
    ds.FieldByName(S("ZmenilOSC"))->SetAsInteger(osc);
    // Integer division keeps the thousands of the cost centre as the budget unit, so 12345 gives
    // 12. The value is filled in only if the open list of units contains it; otherwise the field
    // stays empty and PolozkyBeforePost will ask for it.
    const int jednotka = qrDfpFaktury->FieldByName(S("StrediskoCislo"))->AsInteger() / 1000;
    if (qrCfpRozpoctoveJednotky->Active()
        && qrCfpRozpoctoveJednotky->Lookup(S("RozpoctovaJednotkaKod"), {jednotka}, S("RozpoctovaJednotkaKod")).isValid())
        ds.FieldByName(S("RozpoctovaJednotkaKod"))->SetAsInteger(jednotka);
    ds.FieldByName(S("Castka"))->SetAsCurrency(RozdilRozpoctovy);
    if (MainWindow)
        MainWindow->PrevzitUcetniPolozku();
}

// Reports the first empty required field and stops the save, selecting its grid column beforehand
// so the user lands in the right place. Only null counts as empty, so an amount of 0 passes. The
// table order decides which message comes first.
void Tdm::PolozkyBeforePost(TDataSet &ds, MainWindowLink::Grid grid)
{
    struct Povinna
    {
        // The field is what gets tested and the column is what gets selected. They differ for
        // codes that the grid shows through a lookup column, such as ParagrafKod and
        // ParagrafKodLookup.
        const char *field;
        const char *column;
        const char *message;
    };
    static const Povinna ucetni[] = {
        {"Castka", "Castka", "Částka není vyplněna."},
        {"StrediskoKod", "StrediskoKod", "Středisko není vyplněno."},
        {"UcetKod", "UcetKod", "Účet není vyplněn."},
        {"TypCinnostiKod", "TypCinnostiKod", "Typ činnosti není vyplněn."},
        {"ZdrojFinancovaniKod", "ZdrojFinancovaniKod", "Zdroj financování není vyplněn."},
    };
    static const Povinna rozpoctove[] = {
        {"Castka", "Castka", "Částka není vyplněna."},
        {"RozpoctovaJednotkaKod", "RozpoctovaJednotkaKodLookup", "Rozpočtová jednotka není vyplněna."},
        {"ParagrafKod", "ParagrafKodLookup", "Paragraf není vyplněn."},
        {"RozpoctovaPolozkaKod", "RozpoctovaPolozkaKodLookup", "Rozpočtová položka není vyplněna."},
        {"CisloJednaciZPRK", "CisloJednaciZPRK", "Číslo jednací ZKŘP není vyplněno."},
    };
    const bool isUcetni = grid == MainWindowLink::Grid::dbGridUcetniPolozky;
    const Povinna *begin = isUcetni ? std::begin(ucetni) : std::begin(rozpoctove);
    const Povinna *end = isUcetni ? std::end(ucetni) : std::end(rozpoctove);
    for (const Povinna *p = begin; p != end; ++p) {
        if (!ds.FieldByName(QLatin1String(p->field))->IsNull())
            continue;
        if (MainWindow)
            MainWindow->SelectGridColumn(grid, QLatin1String(p->column));
        Odmitnout(QString::fromUtf8(p->message));
    }
}

void Tdm::PolozkyAfterChange(TADODataSetPK1 &items, bool refreshItems)
{
    if (refreshItems)
        items.Refresh();
    // The invoice row is resynchronised only in Browse, so that an invoice edit in progress is
    // left alone. Items are refreshed after a save but not after a deletion.
    if (qrDfpFaktury->Active() && !qrDfpFaktury->IsEmpty() && qrDfpFaktury->GetState() == TDataSet::State::Browse)
        qrDfpFaktury->Resync();
    if (MainWindow)
        MainWindow->SetVisibleRozsirenePolozkyOdeslano();
}
