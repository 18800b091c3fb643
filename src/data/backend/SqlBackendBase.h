#pragma once

#include "data/backend/PreparedQuery.h"
#include "data/backend/SqlBackend.h"

#include <QSqlQuery>

// What both engines share: the named connection, its removal, and checked execution.
class SqlBackendBase : public SqlBackend
{
public:
    ~SqlBackendBase() override;

    QSqlDatabase database() const override { return QSqlDatabase::database(m_connectionName, false); }
    QString connectionName() const { return m_connectionName; }
    PreparedQuery &prepared(const QString &sql) override { return m_prepared.get(sql); }

protected:
    explicit SqlBackendBase(const QString &driver);

    // Runs a prepared query with positional values; throws EDatabaseError with the context.
    QSqlQuery run(const QString &sql, const QVariantList &values, const QString &context) const;
    // The first column of the first row (null when there is none).
    QVariant scalar(const QString &sql, const QVariantList &values, const QString &context) const;
    // Every column of the first row by name.
    static QVariantMap firstRow(QSqlQuery &q);

private:
    QString m_connectionName;
    PreparedQueries m_prepared{m_connectionName};
};
