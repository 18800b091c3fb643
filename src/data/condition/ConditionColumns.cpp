/*
 * Keeps columns under their lower-cased names, so adding "Stav" after "stav" replaces it; a
 * pointer from find() holds only until the set changes.
 */
#include "data/condition/ConditionColumns.h"

ConditionColumns::ConditionColumns(std::initializer_list<Column> columns)
{
    for (const Column &c : columns)
        add(c.name, c.type);
}

void ConditionColumns::add(const QString &name, ColumnType type)
{
    m_columns.insert(name.toLower(), Column{name, type});
}

const ConditionColumns::Column *ConditionColumns::find(const QString &name) const
{
    auto it = m_columns.constFind(name.toLower());
    return it == m_columns.constEnd() ? nullptr : &it.value();
}
