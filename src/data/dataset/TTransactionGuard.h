#pragma once

#include <QString>

class TADODatabaseNoActive;

// A scoped transaction: the constructor begins, Commit() is explicit, the destructor rolls back
// what was not committed. Inside a transaction already running it uses a savepoint instead.
class TTransactionGuard
{
public:
    explicit TTransactionGuard(TADODatabaseNoActive &connection);
    ~TTransactionGuard();
    TTransactionGuard(const TTransactionGuard &) = delete;
    TTransactionGuard &operator=(const TTransactionGuard &) = delete;

    void Commit();
    void Rollback();

private:
    TADODatabaseNoActive &m_connection;
    QString m_savepoint; // empty: owns the whole transaction
    bool m_done = false;
};
