#include "data/backend/SqlTransaction.h"

#include "data/backend/EDatabaseError.h"

#include <QSqlError>

SqlTransaction::SqlTransaction(QSqlDatabase db) : m_db(std::move(db))
{
    if (!m_db.transaction())
        throw EDatabaseError(QStringLiteral("Nelze zahájit transakci databáze: %1").arg(m_db.lastError().text()));
    m_open = true;
}

SqlTransaction::~SqlTransaction()
{
    if (m_open)
        m_db.rollback();
}

void SqlTransaction::commit()
{
    if (!m_open)
        return;
    if (!m_db.commit()) {
        const QString why = m_db.lastError().text();
        m_db.rollback();
        m_open = false;
        throw EDatabaseError(QStringLiteral("Nelze uložit změny do databáze: %1").arg(why));
    }
    m_open = false;
}
