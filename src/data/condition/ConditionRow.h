#pragma once

#include <QString>
#include <QVariant>

// One loaded row as a local filter sees it. The condition asks for columns by the exact names of
// its ConditionColumns. Values may be null, QString, integers, double, Currency, bool, QDate,
// QDateTime or date text as SQLite returns it ("yyyy-MM-dd HH:mm:ss", ISO forms).
class ConditionRow
{
public:
    virtual ~ConditionRow() = default;
    virtual QVariant value(const QString &column) const = 0;
};
