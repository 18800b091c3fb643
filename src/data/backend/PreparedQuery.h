#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <memory>
#include <unordered_map>
#include <vector>

// A SELECT prepared once on the engine of a connection and run again with new values through the
// engine's C API (sqlite3 / libpq), past the Qt driver: the short lookups made at every key or
// save. Its placeholders are :name ones; the values bind to the distinct names in the order they
// first occur.
class PreparedQuery
{
public:
    virtual ~PreparedQuery() = default;
    // Every row of the result, each as its columns' values (integers as qlonglong, texts as
    // QString, SQLite's dates as their text, PostgreSQL's as QDateTime). Throws EDatabaseError.
    virtual QList<QVariantList> rows(const QVariantList &values) = 0;

    struct Run
    {
        PreparedQuery *query;
        QVariantList values;
    };
    // The rows of each run, in their order: queries of one PostgreSQL connection in one request,
    // otherwise one after another. Throws EDatabaseError (of the first run that failed).
    static std::vector<QList<QVariantList>> rowsOfEach(const std::vector<Run> &runs);
};

// The prepared queries of one connection by their text (the texts carry no values, so they are
// few). The owner clears them before the connection closes: an SQLite connection with
// unfinalized statements does not close.
class PreparedQueries
{
public:
    explicit PreparedQueries(QString connectionName) : m_connectionName(std::move(connectionName)) {}

    // The query of `sql`, prepared at its first use. Throws EDatabaseError.
    PreparedQuery &get(const QString &sql);
    void clear() { m_queries.clear(); }

private:
    QString m_connectionName;
    std::unordered_map<QString, std::unique_ptr<PreparedQuery>> m_queries;
};
