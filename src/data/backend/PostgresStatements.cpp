#include "data/backend/PostgresStatements.h"

#include "data/backend/DirectSql.h"
#include "data/backend/EDatabaseError.h"

#include <QDateTime>
#include <QSqlDriver>
#include <QVariant>
#include <libpq-fe.h>
#include <utility>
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
    PGconn *conn = DirectSql::postgresHandle(db);
    if (!conn)
        return nullptr;
    QSqlDriver *driver = db.driver();
    auto *kept = driver->findChild<PostgresStatements *>(QString(), Qt::FindDirectChildrenOnly);
    if (kept && kept->m_conn == conn)
        return kept;
    delete kept; // the driver opened a new connection: its statements are gone with the old one
    return new PostgresStatements(conn, driver);
}

PGresult *PostgresStatements::exec(const QByteArray &sql, int count, const char *const *values)
{
    return exec({Call{sql, count, values}}).front();
}

std::vector<PGresult *> PostgresStatements::exec(const std::vector<Call> &calls)
{
    std::vector<PGresult *> out = run(calls);
    // Gone from the server (DISCARD) or planned for columns a table no longer has: prepared again.
    bool stale = false;
    for (size_t i = 0; i < calls.size(); ++i) {
        const QByteArray state = stateOf(out[i]);
        if (isStatus(out[i], PGRES_FATAL_ERROR) && (state == "26000" || state == "0A000")) {
            forget(calls[i].sql, state == "0A000");
            stale = true;
        }
    }
    if (!stale || PQtransactionStatus(m_conn) != PQTRANS_IDLE)
        return out; // within a transaction it is aborted now; the caller tells the error
    for (PGresult *r : out)
        PQclear(r);
    return run(calls);
}

std::vector<PGresult *> PostgresStatements::run(const std::vector<Call> &calls)
{
    // The texts kept already are the recent ones now, before any other makes room.
    // A new text twice in the calls is prepared once, by the first.
    std::vector<QByteArray> names;
    std::vector<bool> fresh;
    QHash<QByteArray, QByteArray> preparedHere;
    for (const Call &c : calls) {
        const auto it = m_names.find(c.sql);
        const auto here = preparedHere.constFind(c.sql);
        fresh.push_back(it == m_names.end() && here == preparedHere.cend());
        if (it != m_names.end())
            m_recent.splice(m_recent.begin(), m_recent, it->use);
        names.push_back(it != m_names.end() ? it->name
                        : here != preparedHere.cend() ? *here
                                                      : "ledvora_k" + QByteArray::number(++m_counter));
        if (fresh.back())
            preparedHere.insert(c.sql, names.back());
    }
    std::vector<PGresult *> out(calls.size(), nullptr);
    if (PQpipelineStatus(m_conn) != PQ_PIPELINE_OFF || !PQenterPipelineMode(m_conn)) {
        // One statement after another, a round trip each.
        for (size_t i = 0; i < calls.size() && (i == 0 || isStatus(out[i - 1], PGRES_COMMAND_OK) || isStatus(out[i - 1], PGRES_TUPLES_OK)); ++i) {
            if (fresh[i]) {
                PGresult *p = PQprepare(m_conn, names[i].constData(), calls[i].sql.constData(), calls[i].count, nullptr);
                if (!isStatus(p, PGRES_COMMAND_OK)) {
                    out[i] = p;
                    continue;
                }
                PQclear(p);
                keep(calls[i].sql, names[i]);
            }
            out[i] = PQexecPrepared(m_conn, names[i].constData(), calls[i].count, calls[i].values, nullptr, nullptr, 0);
        }
    } else {
        // Parse (for a new text), Bind and Execute of every statement and one Sync: one request, one
        // implicit transaction. Each command's result is followed by a null, the last by the sync.
        bool sent = true;
        for (size_t i = 0; i < calls.size() && sent; ++i)
            sent = (!fresh[i] || PQsendPrepare(m_conn, names[i].constData(), calls[i].sql.constData(), calls[i].count, nullptr))
                && PQsendQueryPrepared(m_conn, names[i].constData(), calls[i].count, calls[i].values, nullptr, nullptr, 0);
        std::vector<PGresult *> results;
        if (sent && PQpipelineSync(m_conn)) {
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
        size_t next = 0;
        const auto take = [&]() -> PGresult * { return next < results.size() ? std::exchange(results[next++], nullptr) : nullptr; };
        for (size_t i = 0; i < calls.size(); ++i) {
            if (fresh[i]) {
                PGresult *p = take();
                if (!isStatus(p, PGRES_COMMAND_OK)) {
                    out[i] = p; // the prepare's error; its run was skipped
                    PQclear(take());
                    continue;
                }
                PQclear(p);
                keep(calls[i].sql, names[i]);
            }
            out[i] = take();
        }
        for (PGresult *r : results)
            PQclear(r);
    }
    for (PGresult *&r : out)
        if (!r)
            r = PQmakeEmptyPGresult(m_conn, PGRES_FATAL_ERROR); // with the connection's error
    return out;
}

void PostgresStatements::prepare(const QByteArray &sql, int count)
{
    if (m_names.contains(sql))
        return;
    const QByteArray name = "ledvora_k" + QByteArray::number(++m_counter);
    PGresult *p = PQprepare(m_conn, name.constData(), sql.constData(), count, nullptr);
    if (!isStatus(p, PGRES_COMMAND_OK)) {
        const EDatabaseError e = EDatabaseError::fromPostgres(p, m_conn);
        PQclear(p);
        EDatabaseError::raise(e);
    }
    PQclear(p);
    keep(sql, name);
}

void PostgresStatements::keep(const QByteArray &sql, const QByteArray &name)
{
    if (int(m_names.size()) >= kKeptTexts)
        forget(m_recent.back(), PQtransactionStatus(m_conn) == PQTRANS_IDLE);
    m_recent.push_front(sql);
    m_names.insert(sql, Kept{name, m_recent.begin()});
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

bool PostgresStatements::value(const pg_result *r, int row, int column, QVariant *out)
{
    if (PQgetisnull(r, row, column)) {
        *out = QVariant();
        return true;
    }
    *out = DirectSql::postgresValue(PQftype(r, column), PQgetvalue(r, row, column), PQgetlength(r, row, column));
    return out->isValid();
}

bool PostgresStatements::firstRow(const QByteArray &sql, const QVariantList &values, QVariantList *row)
{
    std::vector<QByteArray> texts(size_t(values.size()));
    std::vector<const char *> pointers;
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (!DirectSql::postgresText(values[i], &texts[size_t(i)]))
            return false;
        pointers.push_back(texts[size_t(i)].isNull() ? nullptr : texts[size_t(i)].constData());
    }
    PGresult *r = exec(sql, int(pointers.size()), pointers.data());
    if (!isStatus(r, PGRES_TUPLES_OK)) {
        const EDatabaseError e = EDatabaseError::fromPostgres(r, m_conn);
        PQclear(r);
        EDatabaseError::raise(e);
    }
    QVariantList out;
    for (int c = 0; PQntuples(r) > 0 && c < PQnfields(r); ++c) {
        QVariant v;
        if (!value(r, 0, c, &v)) {
            PQclear(r);
            return false;
        }
        out << v;
    }
    PQclear(r);
    *row = out;
    return true;
}
