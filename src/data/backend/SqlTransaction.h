#pragma once

#include <QSqlDatabase>
#include <QString>

// Scoped transaction: begins in the constructor, commit() is explicit, the destructor rolls back
// whatever was not committed. Inside another SqlTransaction of the same connection it uses a
// savepoint instead, so only its own part is undone. Throws EDatabaseError when the engine refuses
// to begin or commit.
class SqlTransaction
{
public:
    explicit SqlTransaction(QSqlDatabase db);
    ~SqlTransaction();
    SqlTransaction(const SqlTransaction &) = delete;
    SqlTransaction &operator=(const SqlTransaction &) = delete;

    void commit();
    void rollback();

    // Whether a SqlTransaction is running on the connection.
    static bool isOpen(const QSqlDatabase &db);

private:
    void exec(const QString &sql, const char *what);

    QSqlDatabase m_db;
    QString m_savepoint; // empty: owns the whole transaction
    bool m_open = false;
};
