#include "data/backend/PostgresStatements.h"

#include <QSqlDriver>
#include <QVariant>
#include <libpq-fe.h>
#include <vector>

namespace {
// Texts kept at most; the least recently used one goes first.
constexpr int kKeptTexts = 200;

bool isStatus(const PGresult *r, ExecStatusType status) { return r && PQresultStatus(r) == status; }

QByteArray stateOf(const PGresult *r)
{
    const char *state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
    return state ? QByteArray(state) : QByteArray();
}
} // namespace

PostgresStatements::PostgresStatements(pg_conn *conn, QObject *driver) : QObject(driver), m_conn(conn) {}

PostgresStatements *PostgresStatements::of(const QSqlDatabase &db)
{
    QSqlDriver *driver = db.driver();
    const QVariant handle = driver ? driver->handle() : QVariant();
    if (!handle.isValid() || (qstrcmp(handle.typeName(), "PGconn*") != 0 && qstrcmp(handle.typeName(), "pg_conn*") != 0))
        return nullptr;
    PGconn *conn = *static_cast<PGconn *const *>(handle.constData());
    if (!conn)
        return nullptr;
    auto *kept = driver->findChild<PostgresStatements *>(QString(), Qt::FindDirectChildrenOnly);
    if (kept && kept->m_conn == conn)
        return kept;
    delete kept; // the driver opened a new connection: its statements are gone with the old one
    return new PostgresStatements(conn, driver);
}

PGresult *PostgresStatements::exec(const QByteArray &sql, int count, const char *const *values)
{
    if (const auto it = m_names.find(sql); it != m_names.end()) {
        m_recent.splice(m_recent.begin(), m_recent, it->use);
        PGresult *r = PQexecPrepared(m_conn, it->name.constData(), count, values, nullptr, nullptr, 0);
        // Gone from the server (DISCARD) or planned for columns a table no longer has: prepared again.
        const QByteArray state = stateOf(r);
        if (!isStatus(r, PGRES_FATAL_ERROR) || (state != "26000" && state != "0A000"))
            return r;
        forget(sql, state == "0A000");
        if (PQtransactionStatus(m_conn) != PQTRANS_IDLE)
            return r; // the transaction is aborted; the caller tells the error
        PQclear(r);
    }
    if (int(m_names.size()) >= kKeptTexts)
        forget(m_recent.back(), PQtransactionStatus(m_conn) == PQTRANS_IDLE);
    const QByteArray name = "ledvora_k" + QByteArray::number(++m_counter);
    bool prepared = false;
    PGresult *r = prepareAndRun(name, sql, count, values, &prepared);
    if (prepared) {
        m_recent.push_front(sql);
        m_names.insert(sql, Kept{name, m_recent.begin()});
    }
    return r;
}

PGresult *PostgresStatements::prepareAndRun(const QByteArray &name, const QByteArray &sql, int count,
                                            const char *const *values, bool *prepared)
{
    if (PQpipelineStatus(m_conn) != PQ_PIPELINE_OFF || !PQenterPipelineMode(m_conn)) {
        PGresult *p = PQprepare(m_conn, name.constData(), sql.constData(), count, nullptr);
        if (!isStatus(p, PGRES_COMMAND_OK))
            return p;
        PQclear(p);
        *prepared = true;
        return PQexecPrepared(m_conn, name.constData(), count, values, nullptr, nullptr, 0);
    }
    // Parse, Bind, Execute and Sync in one request: [prepare result] null [run result] null [sync].
    std::vector<PGresult *> results;
    if (PQsendPrepare(m_conn, name.constData(), sql.constData(), count, nullptr)
        && PQsendQueryPrepared(m_conn, name.constData(), count, values, nullptr, nullptr, 0) && PQpipelineSync(m_conn)) {
        for (int nulls = 0; nulls < 3 && PQstatus(m_conn) == CONNECTION_OK;) {
            PGresult *r = PQgetResult(m_conn);
            if (!r) {
                ++nulls;
                continue;
            }
            nulls = 0;
            if (PQresultStatus(r) == PGRES_PIPELINE_SYNC) {
                PQclear(r);
                break;
            }
            results.push_back(r);
        }
    }
    PQexitPipelineMode(m_conn);
    PGresult *out = nullptr;
    if (results.size() >= 2 && isStatus(results[0], PGRES_COMMAND_OK)) {
        *prepared = true;
        out = results[1];
        results[1] = nullptr;
    } else if (!results.empty() && !isStatus(results[0], PGRES_COMMAND_OK)) {
        out = results[0]; // the prepare failed: its error
        results[0] = nullptr;
    }
    for (PGresult *r : results)
        PQclear(r);
    return out ? out : PQmakeEmptyPGresult(m_conn, PGRES_FATAL_ERROR); // with the connection's error
}

void PostgresStatements::forget(const QByteArray &sql, bool deallocate)
{
    const auto it = m_names.find(sql);
    if (it == m_names.end())
        return;
    // Not within a transaction, whose failure the DEALLOCATE could cause or meet.
    if (deallocate && PQtransactionStatus(m_conn) == PQTRANS_IDLE)
        PQclear(PQexec(m_conn, "DEALLOCATE " + it->name));
    m_recent.erase(it->use);
    m_names.erase(it);
}
