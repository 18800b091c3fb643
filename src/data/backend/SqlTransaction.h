#pragma once

#include <QSqlDatabase>

// Scoped transaction: begins in the constructor, commit() is explicit, the destructor rolls back
// whatever was not committed. Throws EDatabaseError when the engine refuses to begin or commit.
class SqlTransaction
{
public:
    explicit SqlTransaction(QSqlDatabase db);
    ~SqlTransaction();
    SqlTransaction(const SqlTransaction &) = delete;
    SqlTransaction &operator=(const SqlTransaction &) = delete;

    void commit();

private:
    QSqlDatabase m_db;
    bool m_open = false;
};
