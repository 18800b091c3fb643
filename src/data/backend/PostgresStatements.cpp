#include "data/backend/PostgresStatements.h"

#include "data/backend/EDatabaseError.h"

#include <QDateTime>
#include <QSqlDriver>
#include <QVariant>
#include <libpq-fe.h>
#include <vector>

namespace {
// Texts kept at most; the least recently used one goes first.
constexpr int kKeptTexts = 200;

// Column types read as text without the driver.
enum : Oid { BoolOid = 16, Int8Oid = 20, Int2Oid = 21, Int4Oid = 23, TextOid = 25, Float4Oid = 700, Float8Oid = 701,
             BpcharOid = 1042, VarcharOid = 1043, DateOid = 1082, TimestampOid = 1114, NumericOid = 1700 };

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

bool PostgresStatements::text(const QVariant &v, QByteArray *out)
{
    switch (!v.isValid() || v.isNull() ? QMetaType::UnknownType : v.typeId()) {
    case QMetaType::UnknownType: *out = QByteArray(); return true;
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::Short: case QMetaType::UShort:
    case QMetaType::LongLong: case QMetaType::ULongLong: *out = v.toString().toUtf8(); break;
    case QMetaType::Double: *out = QByteArray::number(v.toDouble(), 'g', 17); break;
    case QMetaType::Bool: *out = v.toBool() ? "true" : "false"; break;
    case QMetaType::QString: *out = v.toString().toUtf8(); break;
    case QMetaType::QDate: *out = v.toDate().toString(QStringLiteral("yyyy-MM-dd")).toLatin1(); break;
    case QMetaType::QDateTime: *out = v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toLatin1(); break;
    default: return false;
    }
    if (out->isNull())
        *out = QByteArray(""); // an empty text is a value
    return true;
}

bool PostgresStatements::value(const pg_result *r, int row, int column, QVariant *out)
{
    if (PQgetisnull(r, row, column)) {
        *out = QVariant();
        return true;
    }
    const QString cell = QString::fromUtf8(PQgetvalue(r, row, column), PQgetlength(r, row, column));
    switch (PQftype(r, column)) {
    case BoolOid: *out = cell == QLatin1String("t"); break;
    case Int2Oid: case Int4Oid: *out = cell.toInt(); break;
    case Int8Oid: *out = cell.toLongLong(); break;
    case Float4Oid: case Float8Oid: *out = cell.toDouble(); break;
    case NumericOid: case TextOid: case BpcharOid: case VarcharOid: *out = cell; break;
    case DateOid: *out = QDate::fromString(cell, Qt::ISODate); break;
    case TimestampOid: *out = QDateTime::fromString(QString(cell).replace(QLatin1Char(' '), QLatin1Char('T')), Qt::ISODateWithMs); break;
    default: return false;
    }
    return true;
}

bool PostgresStatements::firstRow(const QByteArray &sql, const QVariantList &values, QVariantList *row)
{
    std::vector<QByteArray> texts(size_t(values.size()));
    std::vector<const char *> pointers;
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (!text(values[i], &texts[size_t(i)]))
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
