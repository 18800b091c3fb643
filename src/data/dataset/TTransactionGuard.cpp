/*
 * Runs begin, commit and rollback either through the connection object or as savepoint SQL,
 * depending on whether m_savepoint is empty. m_done lets only the first Commit() or Rollback()
 * act, so the destructor's rollback does nothing after either.
 */
#include "data/dataset/TTransactionGuard.h"

#include "data/dataset/EDatabaseError.h"
#include "data/dataset/TADODatabaseNoActive.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {
void exec(TADODatabaseNoActive &c, const QString &sql)
{
    QSqlQuery q(c.Database());
    if (!q.exec(sql))
        throw EDatabaseError(q.lastError().text());
}
} // namespace

TTransactionGuard::TTransactionGuard(TADODatabaseNoActive &connection) : m_connection(connection)
{
    if (m_connection.InTransaction()) {
        static int counter = 0;
        // The running number gives nested guards different names (sp1, then sp2), so an inner
        // guard cannot release the outer one's savepoint.
        m_savepoint = QStringLiteral("ledvora_sp%1").arg(++counter);
        exec(m_connection, QStringLiteral("SAVEPOINT ") + m_savepoint);
    } else {
        m_connection.BeginTrans();
    }
}

TTransactionGuard::~TTransactionGuard()
{
    try {
        Rollback();
    } catch (...) {
        // The connection may be gone; nothing more to undo.
    }
}

void TTransactionGuard::Commit()
{
    if (m_done)
        return;
    m_done = true;
    if (m_savepoint.isEmpty())
        m_connection.CommitTrans();
    else
        exec(m_connection, QStringLiteral("RELEASE SAVEPOINT ") + m_savepoint);
}

void TTransactionGuard::Rollback()
{
    if (m_done)
        return;
    m_done = true;
    if (m_savepoint.isEmpty()) {
        m_connection.RollbackTrans();
    } else if (m_connection.Connected()) {
        exec(m_connection, QStringLiteral("ROLLBACK TO SAVEPOINT ") + m_savepoint);
        // ROLLBACK TO undoes the work but keeps the savepoint defined, so it is released as well.
        exec(m_connection, QStringLiteral("RELEASE SAVEPOINT ") + m_savepoint);
    }
}
