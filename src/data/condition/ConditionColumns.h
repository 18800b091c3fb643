#pragma once

#include "data/condition/ConditionTypes.h"

#include <QHash>
#include <QString>
#include <QStringList>

// The columns a condition may name, with their types. Names are looked up without regard to
// letter case; a condition always refers to a column by the name given here.
class ConditionColumns
{
public:
    struct Column
    {
        QString name;
        ColumnType type = ColumnType::String;
    };

    ConditionColumns() = default;
    ConditionColumns(std::initializer_list<Column> columns);

    void add(const QString &name, ColumnType type);
    const Column *find(const QString &name) const;
    bool isEmpty() const { return m_columns.isEmpty(); }

private:
    QHash<QString, Column> m_columns; // key: name folded to lower case
};
