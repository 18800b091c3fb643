#pragma once

#include "data/condition/ConditionTypes.h"
#include "data/condition/LikePattern.h"

#include <QString>
#include <QVariant>
#include <memory>
#include <vector>

// Type of a value in a parsed condition.
enum class ValueType { Null, String, Integer, Money, DateTime, Boolean };

// One node of a parsed condition. Value nodes: Column, Literal, DateDiff. Predicates: the rest.
struct ConditionNode
{
    enum class Kind { Column, Literal, DateDiff, Compare, Like, IsNull, Between, In, And, Or, Not };
    enum class Op { Eq, Ne, Lt, Le, Gt, Ge };

    explicit ConditionNode(Kind k) : kind(k) {}

    Kind kind;
    ValueType type = ValueType::Null; // value nodes
    QString column;                   // Column: the name as the column set spells it
    QVariant value;                   // Literal: QString, qlonglong, Currency, QDateTime, bool; null
    Op op = Op::Eq;                   // Compare
    bool negated = false;             // Like, IsNull, Between, In
    // Compare built by the program (Condition::equal, dayRange): text with its letter case, the
    // column bare; dates only as day bounds (>= or < a midnight).
    bool exact = false;
    // Exact text compare in code-point order on every engine (Condition::beginsWith).
    bool codePoint = false;
    LikePattern pattern;              // Like
    std::vector<std::unique_ptr<ConditionNode>> children;
    int position = 0; // where the node starts in the text
    QString source;   // Literal: the text as written

    // Compare, Between and In: how their values are compared.
    ValueType compareType() const;
};

inline bool isNumeric(ValueType t) { return t == ValueType::Integer || t == ValueType::Money; }

inline ValueType valueTypeOf(ColumnType t)
{
    switch (t) {
    case ColumnType::String: return ValueType::String;
    case ColumnType::Integer: return ValueType::Integer;
    case ColumnType::Money: return ValueType::Money;
    case ColumnType::DateTime: return ValueType::DateTime;
    case ColumnType::Boolean: return ValueType::Boolean;
    }
    return ValueType::String;
}

inline ValueType ConditionNode::compareType() const
{
    ValueType t = ValueType::Null;
    for (const auto &c : children) {
        if (c->type == ValueType::Null)
            continue;
        if (t == ValueType::Null || (isNumeric(t) && c->type == ValueType::Money))
            t = c->type;
    }
    return t;
}
