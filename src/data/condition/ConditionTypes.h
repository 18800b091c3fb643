#pragma once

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
