#pragma once

#include <QString>

// Type of a dataset column as the condition language sees it. Float, BCD and currency columns are
// all Money (fixed point, four decimals).
enum class ColumnType { String, Integer, Money, DateTime, Boolean };

// Where a condition text comes from.
// Server: typed into the filter window or built for the invoice query; dates "#d.M.yyyy#".
// Local: filter of a loaded dataset (recordset filter form); dates "#MM/dd/yyyy hh:mm:ss#",
// "*" is a LIKE wildcard besides "%".
enum class ConditionDialect { Server, Local };

// Database engine the condition is rendered for.
enum class SqlEngine { Sqlite, PostgreSql };

// A column that stands for a value looked up through a key column of the row: `result` of the
// row of `table` whose `tableKey` (unique there) equals the row's `key` (the staff names of the
// invoices). A comparison of it is rendered as `key IN (SELECT tableKey FROM table WHERE …)`, which
// the server answers from the few matching keys instead of a sub-query per row.
struct ColumnLookup
{
    QString key, table, tableKey, result;
};
