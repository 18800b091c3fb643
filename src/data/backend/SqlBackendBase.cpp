#include "data/backend/SqlBackendBase.h"

#include "data/backend/EDatabaseError.h"

#include <QAtomicInt>
#include <QSqlError>
#include <QSqlRecord>

namespace {
QAtomicInt connectionCounter;
}

SqlBackendBase::SqlBackendBase(const QString &driver)
    : m_connectionName(QStringLiteral("ledvora-%1").arg(connectionCounter.fetchAndAddRelaxed(1)))
{
    QSqlDatabase::addDatabase(driver, m_connectionName);
}

SqlBackendBase::~SqlBackendBase()
{
    m_prepared.clear();
    {
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(m_connectionName);
}

QSqlQuery SqlBackendBase::run(const QString &sql, const QVariantList &values, const QString &context) const
{
    QSqlQuery q(database());
    const auto fail = [&] { EDatabaseError::raise(q.lastError(), database(), context + QStringLiteral(" selhalo: %1")); };
    if (values.isEmpty()) {
        if (!q.exec(sql))
            fail();
        return q;
    }
    if (!q.prepare(sql))
        fail();
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec())
        fail();
    return q;
}

QVariant SqlBackendBase::scalar(const QString &sql, const QVariantList &values, const QString &context) const
{
    QSqlQuery q = run(sql, values, context);
    return q.next() ? q.value(0) : QVariant();
}

QVariantMap SqlBackendBase::firstRow(QSqlQuery &q)
{
    QVariantMap row;
    if (q.next()) {
        const QSqlRecord r = q.record();
        for (int i = 0; i < r.count(); ++i)
            row.insert(r.fieldName(i), q.value(i));
    }
    return row;
}
