/*
 * Nests transactions on one connection by counting the open ones per connection name. The first
 * runs a real database transaction; one begun while the count is above zero sets a savepoint
 * numbered by that count, so the second level uses ledvora_sp1. commit() and rollback() both lower
 * the count and work once per object, later calls return at once. Nested objects must end in the
 * reverse order of their creation, because releasing an outer savepoint also ends the inner ones.
 */
#include "data/backend/SqlTransaction.h"

#include "data/backend/EDatabaseError.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>

namespace {

// Running transactions by connection name (a connection is used by one thread only).
QHash<QString, int> &depths()
{
    thread_local QHash<QString, int> d;
    return d;
}

} // namespace

SqlTransaction::SqlTransaction(QSqlDatabase db) : m_db(std::move(db))
{
    const int depth = depths().value(m_db.connectionName());
    if (depth > 0) {
        m_savepoint = QStringLiteral("ledvora_sp%1").arg(depth);
        exec(QStringLiteral("SAVEPOINT ") + m_savepoint, "Nelze zahájit transakci databáze: %1");
    } else if (!m_db.transaction()) {
        EDatabaseError::raise(m_db.lastError(), m_db, QStringLiteral("Nelze zahájit transakci databáze: %1"));
    }
    // Reached only when the engine accepted the begin. A throw above leaves the count as it was,
    // and the destructor does not run for an object whose constructor threw.
    m_open = true;
    ++depths()[m_db.connectionName()];
}

SqlTransaction::~SqlTransaction()
{
    try {
        rollback();
    } catch (...) {
        // The connection may be gone; nothing more to undo.
    }
}

bool SqlTransaction::isOpen(const QSqlDatabase &db) { return depths().value(db.connectionName()) > 0; }

void SqlTransaction::exec(const QString &sql, const char *what)
{
    QSqlQuery q(m_db);
    if (!q.exec(sql))
        EDatabaseError::raise(q.lastError(), m_db, QString::fromUtf8(what));
}

void SqlTransaction::commit()
{
    if (!m_open)
        return;
    m_open = false;
    if (--depths()[m_db.connectionName()] == 0)
        depths().remove(m_db.connectionName());
    if (!m_savepoint.isEmpty()) {
        exec(QStringLiteral("RELEASE SAVEPOINT ") + m_savepoint, "Nelze uložit změny do databáze: %1");
    } else if (!m_db.commit()) {
        // Copied before the rollback, which can replace the connection's last error.
        const QSqlError why = m_db.lastError();
        m_db.rollback();
        EDatabaseError::raise(why, m_db, QStringLiteral("Nelze uložit změny do databáze: %1"));
    }
}

void SqlTransaction::rollback()
{
    if (!m_open)
        return;
    m_open = false;
    if (--depths()[m_db.connectionName()] == 0)
        depths().remove(m_db.connectionName());
    if (m_savepoint.isEmpty()) {
        m_db.rollback();
    } else if (m_db.isOpen()) {
        exec(QStringLiteral("ROLLBACK TO SAVEPOINT ") + m_savepoint, "Nelze vrátit změny v databázi: %1");
        // ROLLBACK TO undoes the changes but keeps the savepoint open; the release takes it off
        // the stack.
        exec(QStringLiteral("RELEASE SAVEPOINT ") + m_savepoint, "Nelze vrátit změny v databázi: %1");
    }
}
