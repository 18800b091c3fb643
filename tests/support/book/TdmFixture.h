#pragma once

#include "DbFixture.h"
#include "app/DirectoryService.h"
#include "app/SiteSettings.h"
#include "data/Tdm.h"
#include "data/TdmHooks.h"

#include <QHash>
#include <memory>

// A directory whose accounts the test sets; "clen…" accounts are members of the program's group.
class TestDirectory final : public DirectoryService
{
public:
    QHash<QString, UdajeZAD> entries;
    UdajeZAD NactiUdajeZAD(const QString &account) override { return entries.value(account); }
    bool IsUserInGroup(const QString &account, const QString &) override { return account.startsWith(QLatin1String("clen")); }
    void add(const QString &account, int osc, int centre)
    {
        entries.insert(account, {QStringLiteral("CN=") + account, QString::number(osc), QString(), QString::number(centre)});
    }
};

// Answers the cost-centre picker: chooses the row with the given number, or cancels (0).
class ScriptedStrediskoPicker final : public CostCentrePicker
{
public:
    int choose = 0;
    int shown = 0;
    int preselected = 0;
    bool pick(TSqlDataSet &list) override;
};

// A data module over a fresh demonstration book on one engine.
class TdmFixture
{
public:
    // A copy of the demonstration book with that many invoices (built once per process);
    // QSKIPs when the engine is missing.
    bool prepare(const QString &engine, int invoices = 50);
    // A book made elsewhere (another process's fixture), for the account "clen".
    void useBook(const QString &engine, const ConnectionParameters &p);
    std::unique_ptr<Tdm> create();
    SiteSettings site;
    TestDirectory directory;
    ScriptedStrediskoPicker picker;
    ConnectionParameters parameters;
    DbFixture db;
};
