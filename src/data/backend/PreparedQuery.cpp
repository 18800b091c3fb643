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

    // The values as libpq's texts; `pointers` into `texts`, null for NULL.
    struct Bound
    {
        std::vector<QByteArray> texts;
        std::vector<const char *> pointers;
    };
    Bound bind(const QVariantList &values) const
    {
        const size_t count = size_t(m_parameters);
        Bound b{std::vector<QByteArray>(count), std::vector<const char *>(count, nullptr)};
        for (int i = 0; i < m_parameters && i < values.size(); ++i) {
            if (!DirectSql::postgresText(values[i], &b.texts[size_t(i)]))
                throw EDatabaseError(QStringLiteral("Hodnotu typu %1 nelze databázi předat.").arg(QString::fromLatin1(values[i].typeName())));
            b.pointers[size_t(i)] = b.texts[size_t(i)].isNull() ? nullptr : b.texts[size_t(i)].constData();
        }
        return b;
    }
    PostgresStatements &statements() const
    {
        if (!m_statements) // the connection was opened again since
            throw EDatabaseError(QStringLiteral("Databáze není připojena."));
        return *m_statements;
    }
    PostgresStatements::Call call(const Bound &b) const { return {m_text, m_parameters, b.pointers.data()}; }

    QList<QVariantList> rows(const QVariantList &values) override
    {
        const Bound b = bind(values);
        PGresult *r = statements().exec(m_text, m_parameters, b.pointers.data());
        const DirectSql::ResultCloser closer{r};
        return read(r);
    }

    // The rows of a result of the statement; throws its error.
    QList<QVariantList> read(const PGresult *r) const
    {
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

    bool sameConnection(const PostgresQuery &other) const { return m_statements == other.m_statements; }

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
    std::unique_ptr<PreparedQuery> query;
    if (sqlite3 *conn = DirectSql::sqliteHandle(db))
        query = std::make_unique<SqliteQuery>(conn, sql);
    else if (PostgresStatements *statements = PostgresStatements::of(db))
        query = std::make_unique<PostgresQuery>(statements, sql);
    else
        throw EDatabaseError(QStringLiteral("Databáze není připojena."));
    return *m_queries.emplace(sql, std::move(query)).first->second;
}

std::vector<QList<QVariantList>> PreparedQuery::rowsOfEach(const std::vector<Run> &runs)
{
    std::vector<const PostgresQuery *> pg;
    for (const Run &run : runs) {
        const auto *q = dynamic_cast<const PostgresQuery *>(run.query);
        if (!q || (!pg.empty() && !q->sameConnection(*pg.front())))
            break;
        pg.push_back(q);
    }
    std::vector<QList<QVariantList>> out;
    out.reserve(runs.size());
    if (pg.size() < 2 || pg.size() != runs.size()) {
        for (const Run &run : runs)
            out.push_back(run.query->rows(run.values));
        return out;
    }
    std::vector<PostgresQuery::Bound> bound; // the calls point into it
    std::vector<PostgresStatements::Call> calls;
    bound.reserve(runs.size());
    for (size_t i = 0; i < runs.size(); ++i)
        calls.push_back(pg[i]->call(bound.emplace_back(pg[i]->bind(runs[i].values))));
    std::vector<std::unique_ptr<PGresult, void (*)(PGresult *)>> results;
    for (PGresult *r : pg.front()->statements().exec(calls))
        results.emplace_back(r, &PQclear);
    for (size_t i = 0; i < runs.size(); ++i)
        out.push_back(pg[i]->read(results[i].get()));
    return out;
}
