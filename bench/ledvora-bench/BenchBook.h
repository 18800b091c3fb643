#pragma once

#include "packages/TInterniInfo.h"
#include "support/PgCluster.h"

#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <memory>

class SqlBackend;
class Tdm;

// A fresh book of a measure on an engine (an SQLite file in a temporary folder or a throw-away
// PostgreSQL cluster), filled by the measure, and a data module over it.
// A data module on the book as the main window has it before it opens the invoices: connected,
// with the cost centre of the demonstration user, the list of centres (the invoices' master) and
// the staff list (their lookup) open.
std::unique_ptr<Tdm> invoiceModule(const ConnectionParameters &parameters);

struct BenchBook
{
    QTemporaryDir dir;
    std::unique_ptr<PgCluster> cluster;
    ConnectionParameters parameters;

    // False after printing "bench <name> skipped: <why>" when the engine or the filling fails.
    bool start(const QString &engine, const QString &name, const std::function<void(SqlBackend &)> &fill);
    // A data module logged in to the book (user `osc`).
    std::unique_ptr<Tdm> dataModule(int osc = 0) const;
};
