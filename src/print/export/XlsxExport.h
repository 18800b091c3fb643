#pragma once

#include <QList>
#include <QString>
#include <functional>

class TDataSet;

// The rows a dataset shows, saved as an Excel workbook (XLSX) with typed cells: one sheet, a bold
// title row with the given titles, then one row per dataset row. Dates are date cells
// ("d.m.yyyy", with the time when a value has one), money numbers with two decimals, other
// numbers numbers, yes/no fields booleans, text text; a null leaves the cell empty.
namespace XlsxExport {

struct Column
{
    QString fieldName;
    QString title; // empty: the field's label
};

// Told every 1000 rows and at the end; may throw (EAbort) to stop.
using Progress = std::function<void(int done, int total)>;

// Writes the workbook to path (the old file stays when anything fails; file errors throw
// EExportFile). Columns whose field the dataset lacks are left out.
void write(const TDataSet &ds, const QList<Column> &columns, const QString &sheetName, const QString &path,
           const Progress &progress = {});

} // namespace XlsxExport
