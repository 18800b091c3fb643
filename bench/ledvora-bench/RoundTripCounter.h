#pragma once

#include <QSqlDatabase>
#include <QStringList>
#include <cstdio>

struct pg_conn;
struct sqlite3;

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
