#pragma once

#include "data/backend/SqlBackend.h"
#include "packages/TInterniInfo.h"
#include "support/PgCluster.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

// Fresh invoice books on both engines: a new SQLite file, or a new database of one shared
// throw-away PostgreSQL cluster.
class DbFixture
{
public:
    // Adds the column "engine" with the rows sqlite and postgresql.
    static void engineRows();
    // Parameters of a fresh, empty book on the engine of the current data row; QSKIPs when the
    // engine is not available.
    ConnectionParameters freshParameters(const QString &engine);
    // A fresh book opened (and created) on that engine.
    std::unique_ptr<SqlBackend> fresh(const QString &engine);
    PgCluster *cluster(QString *whyNot);

    // Runs a prepared query with positional values; fails the test with the engine's message.
    static QSqlQuery exec(SqlBackend &b, const QString &sql, const QVariantList &values = {});
    static QVariant scalar(SqlBackend &b, const QString &sql, const QVariantList &values = {});
    // Inserts a minimal invoice written with Cislo 0; returns its key.
    static QString insertInvoice(SqlBackend &b, int centre, double amount = 100.0);

private:
    QTemporaryDir m_dir;
    std::unique_ptr<PgCluster> m_cluster;
    QString m_clusterProblem;
    int m_counter = 0;
};
