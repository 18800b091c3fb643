#pragma once

#include "data/condition/ConditionNode.h"
#include "data/condition/ConditionRow.h"

#include <optional>

// Evaluates a parsed condition on one row with the three-valued logic of SQL: a comparison with a
// null is unknown, and only a true condition lets the row through.
class ConditionEvaluator
{
public:
    enum class Truth { False, True, Unknown };

    explicit ConditionEvaluator(const ConditionRow &row) : m_row(row) {}
    Truth truth(const ConditionNode &n) const;

    // A row value converted to a condition type; null when absent or not convertible.
    static QVariant normalized(const QVariant &v, ValueType type);

private:
    QVariant value(const ConditionNode &n) const;
    // <0, 0, >0; empty when either side is null. Exact: text with its letter case.
    static std::optional<int> compare(const QVariant &a, const QVariant &b, ValueType as, bool exact = false);

    const ConditionRow &m_row;
};
