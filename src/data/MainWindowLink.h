#pragma once

#include <QString>

struct FakturyEnabling;

// The few places where the data module's rules reach into the main window. The main window
// implements it and sets itself with Tdm::SetMainWindow; until then NullMainWindowLink stands in
// and those steps are skipped.
class MainWindowLink
{
public:
    // Controls of the invoice panel the rules name.
    enum class Control {
        None,
        DBCisloFaktury,
        eCisloJednaci,
        DBDatumPrijeti,
        DBVystaveniFaktury,
        DBDatumSplatnostiFaktury,
        DBDodavatel,
        DBMestoDodavatele,
        DBVyberPSC,
        DBPredmet,
        DBCastka,
        eCisloVerejneZakazky,
        DBPredano,
    };
    // Tabs of the page control `pc`.
    enum class Tab { tsFaktura };
    // The two item grids.
    enum class Grid { dbGridUcetniPolozky, dbGridRozpoctovePolozky };

    // A required field left empty: the window activates the tab, shows the error box `text` with one
    // OK button placed next to the control, focuses the control and beeps. The caller then aborts.
    struct MissingItem
    {
        QString field;   // e.g. "CisloFaktury"
        QString caption; // caption of the control's label, e.g. "Číslo faktury"
        QString text;    // the full message
        Control control = Control::None;
        Tab tab = Tab::tsFaktura;
    };

    virtual ~MainWindowLink() = default;

    virtual void ShowMissingItem(const MissingItem &item) = 0;
    virtual void ActivateTab(Tab tab) = 0;
    virtual void FocusControl(Control control) = 0;

    // The eSpis controls of a new invoice: `cbESpis` ("Faktura je už v eSpisu") and `eCisloJednaci`.
    virtual bool ESpisChecked() const = 0;
    virtual QString CisloJednaciText() const = 0;
    // A new invoice just posted gets its document made in eSpis (it is not one already there).
    virtual bool ZalozitVESpisu() const { return !ESpisChecked(); }
    // Uncheck cbESpis and make eCisloJednaci and eDokumentUID read-only.
    virtual void ResetESpisControls() = 0;

    // cbUlozAdresuFaktury is visible and checked.
    virtual bool UlozAdresuChecked() const = 0;
    // aUlozAdresuFaktury: save the supplier's address of the current invoice into the address book.
    virtual void UlozAdresuFaktury() = 0;

    // Offer to take a new budget item's values over from an accounting item.
    virtual void PrevzitUcetniPolozku() = 0;

    // Recolour the invoice and item panels by the invoice's state, then refresh the item link labels.
    virtual void SetVisibleRozsirenePolozkyOdeslano() = 0;
    // Refresh the two item link labels; also sets PravidlaFaktur::RozdilUcetni and RozdilRozpoctovy
    // (PravidlaFaktur::SpoctiRozdily computes them from the loaded items).
    virtual void AktualizujOdkazyPolozek() = 0;
    // Footer 1 of the first column of each item grid (when it has more than one footer): the
    // invoice amount, already formatted with two decimals (empty when there is none).
    virtual void SetCastkaFooters(const QString &castka) = 0;
    // Switch the city and postal-code check of the invoice panel back on when it is off.
    virtual void ZapnoutKontroluObcePsc() = 0;

    // An item grid selects its column 1 and then the column bound to `fieldName` (case-insensitive;
    // column 0 when none is bound to it).
    virtual void SelectGridColumn(Grid grid, const QString &fieldName) = 0;

    // Apply the computed enabling of the commands and controls, then recolour the edit panel's data
    // controls and redraw the tool dock.
    virtual void ApplyEnabling(const FakturyEnabling &state) = 0;
};
