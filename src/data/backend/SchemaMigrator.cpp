#include "data/backend/SchemaMigrator.h"

#include "data/backend/EDatabaseError.h"
#include "data/backend/SqlScript.h"

#include <QDateTime>
#include <QDir>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>

SchemaMigrator::SchemaMigrator(QString folder, QString historyTable, QString existsQuery)
    : m_folder(std::move(folder)), m_historyTable(std::move(historyTable)), m_existsQuery(std::move(existsQuery))
{
    static const QRegularExpression pattern(QStringLiteral("^(\\d{4})_(.+)\\.sql$"));
    const QDir dir(m_folder);
    for (const QString &file : dir.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name)) {
        const QRegularExpressionMatch m = pattern.match(file);
        if (m.hasMatch())
            m_steps.append({m.captured(1).toInt(), m.captured(2), dir.filePath(file)});
    }
    std::sort(m_steps.begin(), m_steps.end(), [](const Step &a, const Step &b) { return a.number < b.number; });
}

bool SchemaMigrator::hasHistory(const QSqlDatabase &db) const
{
    QSqlQuery q(db);
    return q.exec(m_existsQuery) && q.next();
}

QList<int> SchemaMigrator::appliedSteps(const QSqlDatabase &db) const
{
    QList<int> applied;
    if (!hasHistory(db))
        return applied;
    QSqlQuery q(db);
    if (q.exec(QStringLiteral("SELECT \"Krok\" FROM %1 ORDER BY \"Krok\"").arg(m_historyTable)))
        while (q.next())
            applied.append(q.value(0).toInt());
    return applied;
}

bool SchemaMigrator::hasPending(const QSqlDatabase &db) const
{
    const QList<int> applied = appliedSteps(db);
    return std::any_of(m_steps.begin(), m_steps.end(), [&applied](const Step &s) { return !applied.contains(s.number); });
}

void SchemaMigrator::checkNotNewer(const QSqlDatabase &db) const
{
    const QList<int> applied = appliedSteps(db);
    if (!applied.isEmpty() && applied.last() > lastKnownStep())
        throw EDatabaseError(QStringLiteral("Databáze faktur má novější verzi (krok %1), než jakou zná tento program "
                                            "(krok %2).\r\nNic nebylo zapsáno, použijte novější verzi programu.")
                                 .arg(applied.last())
                                 .arg(lastKnownStep()));
}

void SchemaMigrator::runScript(QSqlDatabase &db, const QString &resource)
{
    const QString text = SqlScript::load(resource);
    if (text.isEmpty())
        throw EDatabaseError(QStringLiteral("Chybí skript databáze %1.").arg(resource));
    for (const QString &statement : SqlScript::split(text)) {
        QSqlQuery q(db);
        if (!q.exec(statement))
            throw EDatabaseError(QStringLiteral("Příkaz skriptu %1 selhal: %2").arg(resource, q.lastError().text()));
    }
}

int SchemaMigrator::applyPending(QSqlDatabase &db) const
{
    checkNotNewer(db);
    if (!hasHistory(db)) {
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("CREATE TABLE %1 (\"Krok\" INTEGER NOT NULL PRIMARY KEY, "
                                   "\"Nazev\" VARCHAR(100) NOT NULL, \"DatumACas\" VARCHAR(30) NOT NULL)")
                        .arg(m_historyTable)))
            throw EDatabaseError(QStringLiteral("Nelze založit historii aktualizací databáze: %1").arg(q.lastError().text()));
    }
    const QList<int> applied = appliedSteps(db);
    int run = 0;
    for (const Step &step : m_steps) {
        if (applied.contains(step.number))
            continue;
        runScript(db, step.resource);
        QSqlQuery q(db);
        q.prepare(QStringLiteral("INSERT INTO %1 (\"Krok\", \"Nazev\", \"DatumACas\") VALUES (:krok, :nazev, :kdy)")
                      .arg(m_historyTable));
        q.bindValue(QStringLiteral(":krok"), step.number);
        q.bindValue(QStringLiteral(":nazev"), step.name);
        q.bindValue(QStringLiteral(":kdy"), QDateTime::currentDateTime().toString(Qt::ISODateWithMs));
        if (!q.exec())
            throw EDatabaseError(QStringLiteral("Nelze zapsat krok %1 do historie aktualizací: %2")
                                     .arg(step.number)
                                     .arg(q.lastError().text()));
        ++run;
    }
    return run;
}
