#pragma once

#include "data/backend/SqlBackend.h"
#include "packages/TInterniInfo.h"
#include "support/PgCluster.h"

#include <QSqlQuery>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>

// Fresh invoice books on both engines: a new SQLite file, or a new database of the process's
// shared PostgreSQL cluster. The databases a fixture made are dropped with it.
class DbFixture
{
public:
    DbFixture() = default;
    ~DbFixture();
    DbFixture(const DbFixture &) = delete;
    DbFixture &operator=(const DbFixture &) = delete;

    // Adds the column "engine" with the rows sqlite and postgresql.
    static void engineRows();
    // Parameters of a fresh, empty book on the engine of the current data row (on PostgreSQL for
    // the book's owner, who creates it); QSKIPs when the engine is not available.
    ConnectionParameters freshParameters(const QString &engine);
    // A fresh book opened (and created) on that engine; on PostgreSQL created by the owner and
    // opened as the cluster's clerk, who may work for every centre outside headquarters.
    std::unique_ptr<SqlBackend> fresh(const QString &engine);
    // Parameters of a copy of the book named `key`: built once per process and engine by `fill`
    // on a fresh book (opened with create, as the owner on PostgreSQL; the copies are for the
    // clerk), then copied (a PostgreSQL template, copied SQLite
    // files) for every call. QSKIPs when the engine is not available.
    ConnectionParameters copyOf(const QString &engine, const QString &key,
                                const std::function<void(SqlBackend &)> &fill);
    // A fresh book opened (and created) by its owner: for what the site loads (code tables, staff,
    // demonstration data). The same as fresh() on SQLite.
    std::unique_ptr<SqlBackend> freshOwned(const QString &engine);
    // The connection `db` (a clerk's on PostgreSQL) as the book's owner, for what a test sets up
    // the way a site would (code tables, triggers of its own); `db` itself on SQLite. Kept open
    // for the process.
    static QSqlDatabase asOwner(const QSqlDatabase &db);
    // The process's shared cluster, or null with the reason.
    PgCluster *cluster(QString *whyNot);

    // Runs a prepared query with positional values; fails the test with the engine's message.
    static QSqlQuery exec(SqlBackend &b, const QString &sql, const QVariantList &values = {});
    static QSqlQuery exec(const QSqlDatabase &db, const QString &sql, const QVariantList &values = {});
    static QVariant scalar(SqlBackend &b, const QString &sql, const QVariantList &values = {});
    // Inserts a minimal invoice written with Cislo 0; returns its key.
    static QString insertInvoice(SqlBackend &b, int centre, double amount = 100.0);

private:
    ConnectionParameters nextParameters(const QString &engine, const QString &pgTemplate = {});

    QTemporaryDir m_dir;
    QStringList m_databases; // made on the shared cluster
    int m_counter = 0;
};
