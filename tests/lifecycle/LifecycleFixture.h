#pragma once

#include "TdmFixture.h"
#include "data/DuvodSmazaniProvider.h"
#include "data/MainWindowLink.h"
#include "data/PravidlaFaktur.h"
#include "support/EspisSimulator.h"
#include "support/ScriptedDialogs.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <optional>

// The main window as the rules see it: its check boxes are set by the test, its calls recorded.
class FakeMainWindow final : public MainWindowLink
{
public:
    explicit FakeMainWindow(Tdm &modul) : m_dm(modul) {}

    bool espisChecked = false;
    QString cisloJednaci;
    QList<MissingItem> missing;
    QList<QPair<Grid, QString>> selectedColumns;
    QList<Control> focused;
    int adresyUlozeny = 0;
    int prevzato = 0;
    int resets = 0;
    FakturyEnabling applied;

    void ShowMissingItem(const MissingItem &item) override;
    void ActivateTab(Tab) override {}
    void FocusControl(Control c) override { focused.append(c); }
    bool ESpisChecked() const override { return espisChecked; }
    QString CisloJednaciText() const override { return cisloJednaci; }
    void ResetESpisControls() override { espisChecked = false; ++resets; }
    bool UlozAdresuChecked() const override
    {
        return applied.cbUlozAdresuFakturyVisible && applied.cbUlozAdresuFakturyChecked;
    }
    void UlozAdresuFaktury() override { ++adresyUlozeny; }
    void PrevzitUcetniPolozku() override { ++prevzato; }
    void SetVisibleRozsirenePolozkyOdeslano() override { AktualizujOdkazyPolozek(); }
    void AktualizujOdkazyPolozek() override { m_dm.Faktury().SpoctiRozdily(); }
    void SetCastkaFooters(const QString &) override {}
    void ZapnoutKontroluObcePsc() override {}
    void SelectGridColumn(Grid grid, const QString &field) override { selectedColumns.append({grid, field}); }
    void ApplyEnabling(const FakturyEnabling &state) override { applied = state; }

private:
    Tdm &m_dm;
};

// Answers the deletion-reason dialog: a reason for OK, nothing for Cancel.
class ScriptedDuvod final : public DuvodSmazaniProvider
{
public:
    std::optional<QString> answer;
    int asked = 0;
    bool ask(QString &reason) override
    {
        ++asked;
        if (!answer)
            return false;
        reason = *answer;
        return true;
    }
};

// A started data module over a fresh demonstration book, logged in to a simulated eSpis, with the
// invoice list open and a fake main window.
class LifecycleFixture
{
public:
    // False (after QSKIP) when the engine or the simulator is missing.
    bool start(const QString &engine, bool window = true);
    // The same over a book and an eSpis of another process (a helper it runs).
    bool attach(const QString &engine, const ConnectionParameters &book, const QString &url);

    // A new invoice with every required field filled (not posted); without a contract chosen it
    // keeps the new invoice's default.
    void appendInvoice(const QString &cislo = QStringLiteral("TST-0001"), bool zakazka = true);
    // A new invoice posted and registered in eSpis; its key.
    QString postedInvoice(const QString &cislo = QStringLiteral("TST-0001"));

    QJsonArray liveDocumentsOf(const QString &guid);
    QSqlQuery sql(const QString &text, const QVariantList &values = {});
    QVariant scalar(const QString &text, const QVariantList &values = {});
    QVariant field(const char *name) const;
    void set(const char *name, const QVariant &value);

    bool open(const QString &url, bool withWindow);

    TdmFixture tdm;
    ScriptedDialogs dialogs;
    EspisSimulator sim;
    std::unique_ptr<Tdm> dm;
    std::unique_ptr<FakeMainWindow> window;
    ScriptedDuvod duvod;
    QString engine;
};
