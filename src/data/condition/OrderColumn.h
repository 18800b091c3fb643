#pragma once

#include <QString>
#include <Qt>

// One column of an ORDER BY.
struct OrderColumn
{
    QString column;
    Qt::SortOrder order = Qt::AscendingOrder;
};
