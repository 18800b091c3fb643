#include "data/backend/PreparedQuery.h"

#include "data/backend/DirectSql.h"
#include "data/backend/EDatabaseError.h"
#include "data/backend/PostgresStatements.h"

#include <QPointer>
#include <QSqlDriver>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <vector>

namespace {

class SqliteQuery final : public PreparedQuery
{
public:
    SqliteQuery(sqlite3 *conn, const QString &sql) : m_conn(conn)
    {
        if (sqlite3_prepare16_v3(conn, sql.utf16(), int(sql.size() * sizeof(char16_t)), SQLITE_PREPARE_PERSISTENT, &m_st,
                                 nullptr)
            != SQLITE_OK)
            EDatabaseError::raise(EDatabaseError::fromSqlite(conn));
    }
    ~SqliteQuery() override { sqlite3_finalize(m_st); }

    QList<QVariantList> rows(const QVariantList &values) override
    {
        // Reset at once, whatever happens: a statement left stepping keeps its read open.
        struct Reset
        {
            sqlite3_stmt *st;
            ~Reset() { sqlite3_reset(st); }
        } reset{m_st};
        sqlite3_clear_bindings(m_st);
        for (qsizetype i = 0; i < values.size(); ++i)
            if (DirectSql::bindSqlite(m_st, int(i + 1), values[i]) != SQLITE_OK)
                EDatabaseError::raise(EDatabaseError::fromSqlite(m_conn));
        QList<QVariantList> out;
        const int columns = sqlite3_column_count(m_st);
        int rc;
        while ((rc = sqlite3_step(m_st)) == SQLITE_ROW) {
            QVariantList &row = out.emplace_back();
            row.reserve(columns);
            for (int c = 0; c < columns; ++c) {
                switch (sqlite3_column_type(m_st, c)) {
                case SQLITE_NULL: row.append(QVariant()); break;
                case SQLITE_INTEGER: row.append(qlonglong(sqlite3_column_int64(m_st, c))); break;
                case SQLITE_FLOAT: row.append(sqlite3_column_double(m_st, c)); break;
                case SQLITE_BLOB:
                    row.append(QByteArray(static_cast<const char *>(sqlite3_column_blob(m_st, c)), sqlite3_column_bytes(m_st, c)));
                    break;
                default: {
                    const auto *text = static_cast<const QChar *>(sqlite3_column_text16(m_st, c));
                    row.append(QString(text, sqlite3_column_bytes16(m_st, c) / qsizetype(sizeof(char16_t))));
                    break;
                }
                }
            }
        }
        if (rc != SQLITE_DONE)
            EDatabaseError::raise(EDatabaseError::fromSqlite(m_conn));
        return out;
    }

private:
    sqlite3 *m_conn;
    sqlite3_stmt *m_st = nullptr;
};

struct ResultCloser
{
    PGresult *r;
    ~ResultCloser() { PQclear(r); }
};

// Through the connection's kept statements: prepared at the first run in the same round trip.
class PostgresQuery final : public PreparedQuery
{
public:
    PostgresQuery(PostgresStatements *statements, const QString &sql) : m_statements(statements)
    {
        QString positional;
        m_parameters = int(DirectSql::scanPlaceholders(sql, &positional).size());
        m_text = positional.toUtf8();
        statements->prepare(m_text, m_parameters);
    }

    QList<QVariantList> rows(const QVariantList &values) override
    {
        const size_t count = size_t(m_parameters);
        std::vector<QByteArray> texts(count);
        std::vector<const char *> pointers(count, nullptr);
        for (int i = 0; i < m_parameters && i < values.size(); ++i) {
            if (!DirectSql::postgresText(values[i], &texts[size_t(i)]))
                throw EDatabaseError(QStringLiteral("Hodnotu typu %1 nelze databázi předat.").arg(QString::fromLatin1(values[i].typeName())));
            pointers[size_t(i)] = texts[size_t(i)].isNull() ? nullptr : texts[size_t(i)].constData();
        }
        if (!m_statements) // the connection was opened again since
            throw EDatabaseError(QStringLiteral("Databáze není připojena."));
        PGresult *r = m_statements->exec(m_text, m_parameters, pointers.data());
        const ResultCloser closer{r};
        if (PQresultStatus(r) != PGRES_TUPLES_OK)
            EDatabaseError::raise(EDatabaseError::fromPostgres(r, m_statements->connection()));
        QList<QVariantList> out;
        const int columns = PQnfields(r);
        for (int n = 0; n < PQntuples(r); ++n) {
            QVariantList &row = out.emplace_back();
            row.reserve(columns);
            for (int c = 0; c < columns; ++c) {
                if (PQgetisnull(r, n, c)) {
                    row.append(QVariant());
                    continue;
                }
                QVariant v = DirectSql::postgresValue(PQftype(r, c), PQgetvalue(r, n, c), PQgetlength(r, n, c));
                row.append(v.isValid() ? v : QVariant(QString::fromUtf8(PQgetvalue(r, n, c), PQgetlength(r, n, c))));
            }
        }
        return out;
    }

private:
    QPointer<PostgresStatements> m_statements;
    QByteArray m_text;
    int m_parameters = 0;
};

} // namespace

PreparedQuery &PreparedQueries::get(const QString &sql)
{
    if (const auto it = m_queries.find(sql); it != m_queries.end())
        return *it->second;
    const QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    const QVariant handle = db.driver()->handle();
    std::unique_ptr<PreparedQuery> query;
    if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0 && *static_cast<sqlite3 *const *>(handle.constData()))
        query = std::make_unique<SqliteQuery>(*static_cast<sqlite3 *const *>(handle.constData()), sql);
    else if (PostgresStatements *statements = PostgresStatements::of(db))
        query = std::make_unique<PostgresQuery>(statements, sql);
    else
        throw EDatabaseError(QStringLiteral("Databáze není připojena."));
    return *m_queries.emplace(sql, std::move(query)).first->second;
}
