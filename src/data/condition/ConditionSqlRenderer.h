#pragma once

#include "data/condition/Condition.h"
#include "data/condition/ConditionNode.h"
#include "data/condition/OrderColumn.h"

#include <QDateTime>

// Writes a parsed condition as SQL of one engine with bound parameters.
//
// Values: integers as qlonglong, money as decimal text, dates as "yyyy-MM-dd HH:mm:ss", booleans
// as 1/0 (SQLite) or bool (PostgreSQL, where boolean columns are of type boolean). On PostgreSQL
// every parameter is cast to its type, so that its type never depends on the driver. SQLite stores
// dates as "yyyy-MM-ddTHH:mm:ss.zzz": a date column against date literals is a range on the bare
// column, to the second as datetime() would compare it; other date comparisons go through datetime().
//
// Text is compared after folding letter case on both sides: lower() with the Czech, Slovak and
// German capitals mapped to small letters by replace() (SQLite, whose lower() and LIKE know only
// ASCII; only the capitals whose small letters occur in the values, which is exact for =, <>,
// LIKE and IN) or translate() (PostgreSQL, whose lower() depends on the database's locale).
//
// Exact comparisons (built by the program, not typed) name the column bare and bind text as it
// is; their dates are day bounds, bound on SQLite as "yyyy-MM-dd", which sorts before every stored
// time of that day whether written with " " or "T".
class ConditionSqlRenderer
{
public:
    // columnSql: columns that stand for an SQL expression (written in parentheses).
    // lookups: columns looked up through a key column; a comparison of one outside any NOT is
    // rendered on the key (ColumnLookup), elsewhere as its expression in columnSql.
    ConditionSqlRenderer(SqlEngine engine, QString placeholderPrefix, int firstIndex,
                         QHash<QString, QString> columnSql = {}, QHash<QString, ColumnLookup> lookups = {});
    // Throws EConditionError when the SQL would nest deeper than SQLite's parser takes.
    SqlCondition render(const ConditionNode &root);

    // SQLite 3.40 parses with a fixed stack of 100 entries and refuses deeper SQL ("parser stack
    // overflow"). Measured: a nested call or AND/OR group takes about 3.3 entries, a NOT about 2.2.
    // The budget, in tenths of entries, leaves room for the query the condition goes into.
    static constexpr int SqliteStackBudget = 900;
    // The stack the SQL takes on SQLite's parser, in tenths of entries.
    static int sqliteStackUse(const QString &sql);
    // "ORDER BY "A", "B" DESC"; empty for no columns.
    static QString orderBy(const QList<OrderColumn> &order, const QHash<QString, QString> &columnSql = {});

    // The folding applied to text values bound for SQLite (the same as the SQL side's).
    static QString sqliteFold(const QString &text);

private:
    QString predicate(const ConditionNode &n);
    QString value(const ConditionNode &n, ValueType as);
    QString column(const ConditionNode &n, bool raw);
    QString columnName(const QString &column) const; // quoted, or its expression
    QString sqliteDateRange(const ConditionNode &n);
    QString sqliteDateParameter(const QDateTime &d);
    QString parameter(const QVariant &v, ValueType type);
    QString foldSql(const QString &expr) const;
    void collectFoldLetters(const ConditionNode &n);

    SqlEngine m_engine;
    QString m_prefix;
    QHash<QString, QString> m_columnSql;
    QHash<QString, ColumnLookup> m_lookups;
    int m_nots = 0; // NOTs around the node rendered
    QString lookedUp(const ConditionNode &n);
    int m_next;
    SqlCondition m_out;
    QString m_foldLetters; // SQLite: small letters of the values of the current comparison
    bool m_foldAll = false;
    bool m_exact = false; // rendering an exact comparison
};
