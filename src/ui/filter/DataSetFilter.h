#pragma once

#include "data/condition/Condition.h"

class TDataSet;

// Conditions over a dataset's fields.
namespace DataSetFilter {

// The fields a condition may name: data fields only (server), or every field (local).
ConditionColumns ColumnsOf(const TDataSet &dataSet, bool dataFieldsOnly);

// Sets the dataset's local filter (predicate and text) to the condition and switches filtering on,
// or off with on = false. Throws EConditionError (nothing changed) when the text is not a
// condition over the fields.
void SetLocalFilter(TDataSet &dataSet, const QString &text, ConditionDialect dialect, bool on = true);
// Switches the local filter off.
void ClearLocalFilter(TDataSet &dataSet);

} // namespace DataSetFilter
