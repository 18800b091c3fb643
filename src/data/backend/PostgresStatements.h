#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QSqlDatabase>
#include <QVariantList>
#include <list>
#include <vector>

struct pg_conn;
struct pg_result;

// Statements run straight through libpq on the connection of a QPSQL database, each text prepared
// once and kept for the connection with its plan: a statement whose plan costs more than its run
// (a key read through a view, an UPDATE of one row) is planned once, not at every post. The first
// run prepares and runs in one pipeline, so every run is one round trip. The statements live as
// long as the driver of the connection (a reopened connection has a new one).
class PostgresStatements : public QObject
{
    Q_OBJECT
public:
    // The kept statements of the database's connection; null when it is not a PostgreSQL one.
    static PostgresStatements *of(const QSqlDatabase &db);

    pg_conn *connection() const { return m_conn; }
    // Runs `sql` ($1, $2 … placeholders; the server reads the types from where they stand) with
    // the values as text, a null pointer for NULL. The result, whatever its status, is the
    // caller's to free (PQclear).
    pg_result *exec(const QByteArray &sql, int count, const char *const *values);
    struct Call
    {
        QByteArray sql;
        int count;
        const char *const *values;
    };
    // The statements in one request and one transaction (the open one, else their own: a failure
    // undoes them all); a result for each, the ones after a failure PGRES_PIPELINE_ABORTED.
    std::vector<pg_result *> exec(const std::vector<Call> &calls);
    // The first row of a SELECT with the values bound ($1, $2 …); empty when there is none; false
    // when a value or a column is of a type only the driver handles. Throws EDatabaseError.
    bool firstRow(const QByteArray &sql, const QVariantList &values, QVariantList *row);
    // Prepares the text now, so that a fault in it shows before its first run. Throws EDatabaseError.
    void prepare(const QByteArray &sql, int count);

    // A cell as the driver reads it (null for NULL); false for a type only the driver reads.
    static bool value(const pg_result *r, int row, int column, QVariant *out);

    // Texts kept prepared now.
    int size() const { return int(m_names.size()); }

private:
    explicit PostgresStatements(pg_conn *conn, QObject *driver);
    std::vector<pg_result *> run(const std::vector<Call> &calls);
    void keep(const QByteArray &sql, const QByteArray &name);
    // Drops the text, on the server too when `deallocate` (and no transaction runs).
    void forget(const QByteArray &sql, bool deallocate);

    struct Kept
    {
        QByteArray name;
        std::list<QByteArray>::iterator use;
    };
    pg_conn *m_conn;
    QHash<QByteArray, Kept> m_names;
    std::list<QByteArray> m_recent; // texts, the last used first
    int m_counter = 0;
};
