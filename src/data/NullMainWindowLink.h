#pragma once

#include "data/MainWindowLink.h"

// The data module's link while no main window is set: the window's steps do nothing, nothing is
// checked on it, a new invoice is not made in eSpis, and a missing required field is reported as
// a plain error box.
class NullMainWindowLink final : public MainWindowLink
{
public:
    void ShowMissingItem(const MissingItem &item) override;
    void ActivateTab(Tab) override {}
    void FocusControl(Control) override {}
    bool ESpisChecked() const override { return false; }
    QString CisloJednaciText() const override { return {}; }
    bool ZalozitVESpisu() const override { return false; }
    void ResetESpisControls() override {}
    bool UlozAdresuChecked() const override { return false; }
    void UlozAdresuFaktury() override {}
    void PrevzitUcetniPolozku() override {}
    void SetVisibleRozsirenePolozkyOdeslano() override {}
    void AktualizujOdkazyPolozek() override {}
    void SetCastkaFooters(const QString &) override {}
    void ZapnoutKontroluObcePsc() override {}
    void SelectGridColumn(Grid, const QString &) override {}
    void ApplyEnabling(const FakturyEnabling &) override {}
};
