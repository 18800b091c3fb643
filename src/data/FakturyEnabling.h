#pragma once

// What the main window shows enabled or visible for the invoice and its items. The data module
// computes it on every data and state change of the invoice (and of the budget items) and hands it
// to the main window, which only applies it.
struct FakturyEnabling
{
    // Data changes of dsDfpFaktury.
    bool DBCisloVerejneZakazkyVisible = false; // old free-text contract number has text
    bool eCisloVerejneZakazkyVisible = true;   // the contract picker, exactly when the above is not
    bool OpravitFakturu2 = false;
    bool VymazatFakturu2 = false;
    bool navupInsert = false;
    bool navupEdit = false;
    bool navupDelete = false;
    bool navrpInsert = false;
    bool navrpEdit = false;
    bool navrpDelete = false;
    bool cbUlozAdresuFakturyVisible = false;
    bool cbUlozAdresuFakturyChecked = false;
    bool DBDatumOdeslaniButton = false; // first edit button: clear the sent date

    // State changes of dsDfpFaktury.
    bool NovaFaktura2 = false;
    bool UlozitFakturu2 = false;
    bool StornoFaktury2 = false;
    bool FiltrFaktura2 = false;
    bool Tisk = false; // NahledFaktura2, TiskFaktura2, Nahled1Faktury, Tisk1Faktury
    bool cbESpis = false;

    // Field watcher of CisloFaktury (hidden again when the invoice returns to browsing).
    bool DBCisloFakturyButton = false;

    // State change of dsDfpFakturyRozpoctovePolozky: the "fill the rest" button of the budget grid's
    // first column, visible while a budget item is being inserted.
    bool RozpoctovePolozkyDoplnitButton = false;

    bool operator==(const FakturyEnabling &) const = default;
};
