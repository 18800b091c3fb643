#pragma once

#include "data/condition/ConditionRow.h"

#include <QVariantHash>

// A row held as a hash of column name → value.
class ConditionRowMap : public ConditionRow
{
public:
    ConditionRowMap() = default;
    explicit ConditionRowMap(QVariantHash values) : m_values(std::move(values)) {}
    QVariant value(const QString &column) const override { return m_values.value(column); }
    void set(const QString &column, const QVariant &value) { m_values.insert(column, value); }

private:
    QVariantHash m_values;
};
