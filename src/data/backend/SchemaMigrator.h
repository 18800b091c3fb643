#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>

// Numbered upgrade steps of one schema, read from resource files "NNNN_name.sql" of a folder
// (":/sql/sqlite", ":/sql/postgresql", …). The steps applied are recorded in a history table
// ("SchemaMigrace") of the same schema; pending ones run in order, each with its history row.
class SchemaMigrator
{
public:
    struct Step
    {
        int number = 0;
        QString name;
        QString resource;
    };

    // historyTable: the qualified, quoted name of the history table, e.g. "adresar"."SchemaMigrace";
    // existsQuery: a query that gives a row exactly when that table exists (it must not fail).
    SchemaMigrator(QString folder, QString historyTable, QString existsQuery);

    QList<Step> steps() const { return m_steps; }
    int lastKnownStep() const { return m_steps.isEmpty() ? 0 : m_steps.last().number; }

    // Numbers of the applied steps; empty when the history table does not exist.
    QList<int> appliedSteps(const QSqlDatabase &db) const;
    bool hasHistory(const QSqlDatabase &db) const;
    // Whether a known step is not applied yet.
    bool hasPending(const QSqlDatabase &db) const;

    // Refuses (EDatabaseError) a database with a step this program does not know.
    void checkNotNewer(const QSqlDatabase &db) const;

    // Creates the history table when missing and runs the pending steps; the caller holds the
    // transaction. Returns the number of steps run. Throws EDatabaseError on a failing statement.
    int applyPending(QSqlDatabase &db) const;

    // Runs every statement of an SQL resource; throws EDatabaseError naming the resource.
    static void runScript(QSqlDatabase &db, const QString &resource);

private:
    QString m_folder;
    QString m_historyTable;
    QString m_existsQuery;
    QList<Step> m_steps;
};
