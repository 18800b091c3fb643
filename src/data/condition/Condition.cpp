/*
 * Builds, combines and hands on filter conditions held as a tree of nodes. A tree comes either
 * from the parser, for typed text, or from the factories, which assemble exact comparisons
 * directly. From there it is rendered to SQL with placeholders or evaluated against a row in
 * memory, both from the same root. A null root stands for no restriction, and each method that
 * reads the tree tests for it first. Conditions own their trees, so combining two moves nodes
 * instead of copying them.
 */
#include "data/condition/Condition.h"

#include "data/condition/ConditionEvaluator.h"
#include "data/condition/ConditionNode.h"
#include "data/condition/ConditionParser.h"
#include "data/condition/ConditionSqlRenderer.h"
#include "data/condition/EConditionError.h"

#include "app/Currency.h"

#include <QDateTime>

namespace {

std::unique_ptr<ConditionNode> columnNode(const QString &column, ColumnType type)
{
    auto col = std::make_unique<ConditionNode>(ConditionNode::Kind::Column);
    col->column = column;
    col->type = valueTypeOf(type);
    return col;
}

// A null value leaves the literal without type and value, which is how a comparison with it comes
// to match no row. Other values are converted to the column's type, so the literal agrees with the
// column it is compared with.
std::unique_ptr<ConditionNode> literalNode(ColumnType type, const QVariant &value)
{
    auto lit = std::make_unique<ConditionNode>(ConditionNode::Kind::Literal);
    if (!value.isNull()) {
        lit->type = valueTypeOf(type);
        switch (type) {
        case ColumnType::String: lit->value = value.toString(); break;
        case ColumnType::Integer: lit->value = value.toLongLong(); break;
        case ColumnType::Money: lit->value = QVariant::fromValue(Currency::fromVariant(value)); break;
        case ColumnType::DateTime: lit->value = value.toDateTime(); break;
        case ColumnType::Boolean: lit->value = value.toBool(); break;
        }
    }
    return lit;
}

// The column is the first child and the literal the second; for Ge and Lt this order decides the
// meaning.
std::unique_ptr<ConditionNode> exactCompare(const QString &column, ColumnType type, ConditionNode::Op op,
                                            const QVariant &value)
{
    auto col = columnNode(column, type);
    auto lit = literalNode(type, value);
    auto cmp = std::make_unique<ConditionNode>(ConditionNode::Kind::Compare);
    cmp->op = op;
    cmp->exact = true;
    cmp->children.push_back(std::move(col));
    cmp->children.push_back(std::move(lit));
    return cmp;
}

} // namespace

// These are defaulted here and not in the header because unique_ptr needs the complete
// ConditionNode to destroy it.
Condition::Condition() = default;
Condition::~Condition() = default;
Condition::Condition(Condition &&) noexcept = default;
Condition &Condition::operator=(Condition &&) noexcept = default;

Condition Condition::parse(const QString &text, const ConditionColumns &columns, ConditionDialect dialect)
{
    Condition c;
    c.m_root = ConditionParser(text, columns, dialect, {MaxLength, MaxDepth, MaxTerms, MaxInValues, MaxPatternLength}).parse();
    return c;
}

Condition Condition::equal(const QString &column, ColumnType type, const QVariant &value)
{
    Condition c;
    c.m_root = exactCompare(column, type, ConditionNode::Op::Eq, value);
    return c;
}

Condition Condition::notEqual(const QString &column, ColumnType type, const QVariant &value)
{
    Condition c;
    c.m_root = exactCompare(column, type, ConditionNode::Op::Ne, value);
    return c;
}

Condition Condition::in(const QString &column, ColumnType type, const QVariantList &values)
{
    if (values.isEmpty())
        return equal(column, type, QVariant()); // a null value matches no row
    // Division rounded up: 2500 values give (2500 + 999) / 1000 = 3 lists, of 1000, 1000 and 500
    // values. 30,001 values would need 31 lists and are refused before any node is built.
    const qsizetype lists = (values.size() + MaxInValues - 1) / MaxInValues;
    if (lists > MaxInLists)
        throw EConditionError(QStringLiteral("Podmínka na sloupec %1 by měla %2 hodnot, nejvýše lze %3.")
                                  .arg(column)
                                  .arg(values.size())
                                  .arg(MaxInValues * MaxInLists),
                              0, QString());
    auto any = std::make_unique<ConditionNode>(ConditionNode::Kind::Or);
    for (qsizetype from = 0; from < values.size(); from += MaxInValues) {
        auto list = std::make_unique<ConditionNode>(ConditionNode::Kind::In);
        list->exact = true;
        // The first child of an In node is the column and the values follow it, so each list needs
        // a column node of its own.
        list->children.push_back(columnNode(column, type));
        for (qsizetype i = from; i < qMin(values.size(), from + MaxInValues); ++i)
            list->children.push_back(literalNode(type, values[i]));
        any->children.push_back(std::move(list));
    }
    Condition c;
    // A single list becomes the root itself, without an Or around it that would add a level of
    // nesting.
    c.m_root = any->children.size() == 1 ? std::move(any->children.front()) : std::move(any);
    return c;
}

Condition Condition::beginsWith(const QString &column, const QString &prefix)
{
    if (prefix.isEmpty())
        return {};
    Condition lower, upper;
    lower.m_root = exactCompare(column, ColumnType::String, ConditionNode::Op::Ge, prefix);
    // The highest code point: every text that begins with the prefix sorts below this bound.
    upper.m_root = exactCompare(column, ColumnType::String, ConditionNode::Op::Lt, prefix + QString::fromUcs4(U"\U0010FFFF"));
    // Both bounds carry the flag, since the range holds only in code point order. For "Ab" the
    // bounds take in "Ab" and "Abc" but leave out "Ac"; a language's collation could sort letters
    // differently.
    lower.m_root->codePoint = upper.m_root->codePoint = true;
    return all(std::move(lower), std::move(upper));
}

Condition Condition::dayRange(const QString &column, const QDate &from, const QDate &until)
{
    Condition lower, upper;
    // Midnight is taken in UTC, where every day has one; local time may skip it at a clock change.
    // For the single day 1 March, pass 1 March and 2 March; equal dates give an empty range.
    lower.m_root = exactCompare(column, ColumnType::DateTime, ConditionNode::Op::Ge, QDateTime(from, QTime(0, 0), Qt::UTC));
    upper.m_root = exactCompare(column, ColumnType::DateTime, ConditionNode::Op::Lt, QDateTime(until, QTime(0, 0), Qt::UTC));
    return all(std::move(lower), std::move(upper));
}

Condition Condition::range(const QString &column, ColumnType type, const QVariant &from, const QVariant &until)
{
    Condition lower, upper;
    lower.m_root = exactCompare(column, type, ConditionNode::Op::Ge, from);
    upper.m_root = exactCompare(column, type, ConditionNode::Op::Lt, until);
    return all(std::move(lower), std::move(upper));
}

// Takes over the other tree. Joining a, b and c in turn gives one And with three children, not an
// And inside an And, so long chains built by all() stay shallow. If the other root is itself an
// And, it is added whole as one child.
void Condition::andWith(Condition other)
{
    if (!other.m_root)
        return;
    if (!m_root) {
        m_root = std::move(other.m_root);
        return;
    }
    // An existing root of another kind, such as an Or, must become a child first; appending to it
    // directly would change its meaning.
    if (m_root->kind != ConditionNode::Kind::And) {
        auto both = std::make_unique<ConditionNode>(ConditionNode::Kind::And);
        both->children.push_back(std::move(m_root));
        m_root = std::move(both);
    }
    m_root->children.push_back(std::move(other.m_root));
}

// Walks the tree with its own stack instead of recursion.
QStringList Condition::columns() const
{
    QStringList out;
    std::vector<const ConditionNode *> stack;
    if (m_root)
        stack.push_back(m_root.get());
    while (!stack.empty()) {
        const ConditionNode *n = stack.back();
        stack.pop_back();
        if (n->kind == ConditionNode::Kind::Column && !out.contains(n->column))
            out << n->column;
        // Children are pushed last to first, so the leftmost is popped next and the names come out
        // in the order of the condition.
        for (auto it = n->children.rbegin(); it != n->children.rend(); ++it)
            stack.push_back(it->get());
    }
    return out;
}

SqlCondition Condition::toSql(SqlEngine engine, const QString &placeholderPrefix, int firstIndex,
                              const QHash<QString, QString> &columnSql, const QHash<QString, ColumnLookup> &lookups) const
{
    if (!m_root)
        return {};
    return ConditionSqlRenderer(engine, placeholderPrefix, firstIndex, columnSql, lookups).render(*m_root);
}

bool Condition::matches(const ConditionRow &row) const
{
    // The evaluator's result is compared with True explicitly, because an unknown result must
    // reject the row just as a false one does.
    return !m_root || ConditionEvaluator(row).truth(*m_root) == ConditionEvaluator::Truth::True;
}
