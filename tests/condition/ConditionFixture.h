#pragma once

#include "data/condition/ConditionColumns.h"
#include "data/condition/ConditionRowMap.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

// A small invoice-like table: the columns the program's conditions name and seven rows with
// nulls, Czech letters, quotes, wildcard characters and times of day.
namespace ConditionFixture {

ConditionColumns columns();

// Creates and fills table "T" (column "Id" is the row number 1…7). False with the reason.
bool create(QSqlDatabase db, bool postgres, QString *error);

// Rows as the database returns them: Id → row.
QList<ConditionRowMap> rows(QSqlDatabase db, QString *error);

} // namespace ConditionFixture
