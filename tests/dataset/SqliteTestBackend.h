#pragma once

#include "data/backend/PreparedQuery.h"
#include "data/backend/SqlBackend.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>
#include <QUuid>

// A SQLite connection for the dataset tests: a routine is a view of the same name, its
// parameters are equality conditions on the view's columns.
class SqliteTestBackend : public SqlBackend
{
public:
    explicit SqliteTestBackend(const QString &file)
        : m_name(QStringLiteral("ds-%1").arg(QUuid::createUuid().toString(QUuid::Id128)))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(file);
        db.open();
    }
    ~SqliteTestBackend() override
    {
        m_prepared.clear();
        {
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
    Engine engine() const override { return Engine::Sqlite; }
    QSqlDatabase database() const override { return QSqlDatabase::database(m_name, false); }
    QString routineSelect(const QString &routine, const QStringList &paramNames) const override
    {
        QStringList where;
        for (const QString &p : paramNames)
            where << QStringLiteral("\"%1\" = :%1").arg(p);
        return QStringLiteral("SELECT * FROM \"%1\"").arg(routine)
            + (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND ")));
    }
    QVariantMap callProcedure(const QString &, const QVariantMap &) override { return {}; }
    QVariant callFunction(const QString &, const QVariantList &) override { return {}; }
    QString newId() override { return QUuid::createUuid().toString().toUpper(); }
    void setArithAbort() override {}
    PreparedQuery &prepared(const QString &sql) override { return m_prepared.get(sql); }

private:
    QString m_name;
    PreparedQueries m_prepared{m_name};
};
