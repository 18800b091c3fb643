#pragma once

#include "data/condition/ConditionColumns.h"
#include "data/condition/ConditionRow.h"
#include "data/condition/ConditionTypes.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <memory>
#include <utility>

struct ConditionNode;

// A condition rendered for an engine: SQL text with named placeholders (":c1", ":c2", …) and the
// values to bind to them, in order. The text names only columns (double-quoted, exact case) and
// placeholders; nothing of the typed text reaches it otherwise.
struct SqlCondition
{
    QString sql;             // empty for an empty condition
    QStringList placeholders; // ":c1", ":c2", …
    QVariantList values;      // values[i] binds to placeholders[i]
};

// A parsed filter condition. Parsing throws EConditionError for anything that is not a condition
// over the given columns. An empty (blank) text is the empty condition: no restriction.
//
// String comparisons (=, <>, <, >, LIKE, IN, BETWEEN) ignore letter case, Czech letters included,
// on both engines and in matches(); "<" and ">" on strings order by code point after folding.
class Condition
{
public:
    Condition();
    ~Condition();
    Condition(Condition &&) noexcept;
    Condition &operator=(Condition &&) noexcept;

    static Condition parse(const QString &text, const ConditionColumns &columns,
                           ConditionDialect dialect = ConditionDialect::Server);

    // Conditions the program builds itself. Their comparisons are exact: text with its letter
    // case, the column bare so that an index serves it. A null value matches no row.
    static Condition equal(const QString &column, ColumnType type, const QVariant &value);
    static Condition notEqual(const QString &column, ColumnType type, const QVariant &value);
    // Rows whose column holds one of the values, compared exactly: one IN list per MaxInValues
    // values, several joined by OR. More than MaxInLists lists throw EConditionError; no values
    // match no row.
    static Condition in(const QString &column, ColumnType type, const QVariantList &values);
    // Text columns that begin with `prefix`, letter case as given: a range of code points, so
    // that an index on the column (in the "C" collation on PostgreSQL) serves it. An empty
    // prefix restricts nothing.
    static Condition beginsWith(const QString &column, const QString &prefix);
    // Rows whose date column falls on a day of [from, until): from the midnight of `from` up to,
    // not including, the midnight of `until`. SQLite compares the stored text with date-only
    // bounds, right for "yyyy-MM-dd", "yyyy-MM-dd HH:mm:ss" and "yyyy-MM-ddTHH:mm:ss" alike.
    static Condition dayRange(const QString &column, const QDate &from, const QDate &until);
    // Rows whose column lies in [from, until), compared exactly as equal() does.
    static Condition range(const QString &column, ColumnType type, const QVariant &from, const QVariant &until);
    // All of the conditions; empty ones restrict nothing.
    template <typename... More>
    static Condition all(Condition first, More &&...more)
    {
        (first.andWith(std::forward<More>(more)), ...);
        return first;
    }

    bool isEmpty() const { return !m_root; }
    // The column names the condition refers to, each once.
    QStringList columns() const;

    // placeholderPrefix "c" and firstIndex 1 give ":c1", ":c2", …; columnSql names the columns
    // (by their names here) that stand for an SQL expression rather than a column of the query.
    // lookups: of those, the ones looked up through a key column (see ColumnLookup).
    SqlCondition toSql(SqlEngine engine, const QString &placeholderPrefix = QStringLiteral("c"),
                       int firstIndex = 1, const QHash<QString, QString> &columnSql = {},
                       const QHash<QString, ColumnLookup> &lookups = {}) const;

    // True when the row meets the condition (a condition that is unknown because of nulls does not).
    bool matches(const ConditionRow &row) const;

    // Bounds of an accepted text, checked before anything reaches an engine. All of them are far
    // above what the program builds itself (nesting 3, a few comparisons, short patterns).
    // Longest text.
    static constexpr int MaxLength = 200000;
    // Deepest nesting of parentheses, NOTs and functions. SQLite's parser stack (100 entries in
    // 3.40) overflows at about 28 nested AND/OR levels, fewer with folded Czech letters; the
    // renderer refuses what would still not fit (ConditionSqlRenderer::MaxSqliteNesting).
    static constexpr int MaxDepth = 16;
    // Comparisons (=, LIKE, IS NULL, BETWEEN, IN, …) in the whole text. SQLite counts a chain of
    // n ANDs or ORs as n levels of its expression tree (at most 1000); 500 terms with the nesting
    // and the folding of text stay well below.
    static constexpr int MaxTerms = 500;
    // Values in all IN lists together: one IN list is one level on SQLite, but thousands of values
    // take seconds on both engines with the window waiting.
    static constexpr int MaxInValues = 1000;
    // IN lists of a condition the program builds (Condition::in): 30,000 values stay below the
    // bound parameters of both engines (32,766 on SQLite, 65,535 on PostgreSQL).
    static constexpr int MaxInLists = 30;
    // Characters of one LIKE pattern. SQLite refuses patterns over 50,000 bytes; escaped and in
    // UTF-8 a pattern of 1,000 characters has at most 6,000.
    static constexpr int MaxPatternLength = 1000;

private:
    void andWith(Condition other);

    std::unique_ptr<ConditionNode> m_root;
};
