#pragma once

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QStringList>
#include <QVariant>
#include <cstdio>

struct pg_conn;
struct sqlite3;

// The engine's handle behind a Qt connection (its driver's type name or the alias); fatal when
// the connection has another.
template<typename Handle>
Handle driverHandle(const QSqlDatabase &db, const char *typeName, const char *alias = "")
{
    const QVariant h = db.driver()->handle();
    if (!h.isValid() || (qstrcmp(h.typeName(), typeName) != 0 && qstrcmp(h.typeName(), alias) != 0))
        qFatal("no %s behind the connection (%s)", typeName, h.typeName());
    return *static_cast<const Handle *>(h.constData());
}

// Statements the engine runs: SQLite's statement trace, or the requests libpq sends (each simple
// query, and each extended-protocol exchange ended by Sync, is one round trip).
class RoundTripCounter
{
public:
    explicit RoundTripCounter(const QSqlDatabase &db);
    ~RoundTripCounter() { stop(); }
    RoundTripCounter(const RoundTripCounter &) = delete;
    RoundTripCounter &operator=(const RoundTripCounter &) = delete;

    // Stops counting; the statements seen, in order.
    QStringList stop();

private:
    static int onStatement(unsigned, void *self, void *, void *text);
    sqlite3 *m_sqlite = nullptr;
    pg_conn *m_pg = nullptr;
    FILE *m_trace = nullptr;
    QStringList m_statements;
};
