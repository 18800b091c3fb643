#pragma once

#include "data/condition/ConditionColumns.h"
#include "data/condition/ConditionRow.h"
#include "data/condition/ConditionTypes.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <memory>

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

    bool isEmpty() const { return !m_root; }
    // The column names the condition refers to, each once.
    QStringList columns() const;

    // placeholderPrefix "c" and firstIndex 1 give ":c1", ":c2", …
    SqlCondition toSql(SqlEngine engine, const QString &placeholderPrefix = QStringLiteral("c"),
                       int firstIndex = 1) const;

    // True when the row meets the condition (a condition that is unknown because of nulls does not).
    bool matches(const ConditionRow &row) const;

    // Longest accepted text and deepest nesting of parentheses, NOTs and functions. SQLite's parser
    // refuses much deeper nesting of the rendered SQL.
    static constexpr int MaxLength = 200000;
    static constexpr int MaxDepth = 16;

private:
    std::unique_ptr<ConditionNode> m_root;
};
