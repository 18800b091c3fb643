#include "data/condition/Condition.h"

#include "data/condition/ConditionEvaluator.h"
#include "data/condition/ConditionNode.h"
#include "data/condition/ConditionParser.h"
#include "data/condition/ConditionSqlRenderer.h"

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
        for (auto it = n->children.rbegin(); it != n->children.rend(); ++it)
            stack.push_back(it->get());
    }
    return out;
}

SqlCondition Condition::toSql(SqlEngine engine, const QString &placeholderPrefix, int firstIndex) const
{
    if (!m_root)
        return {};
    return ConditionSqlRenderer(engine, placeholderPrefix, firstIndex).render(*m_root);
}

bool Condition::matches(const ConditionRow &row) const
{
    return !m_root || ConditionEvaluator(row).truth(*m_root) == ConditionEvaluator::Truth::True;
}
