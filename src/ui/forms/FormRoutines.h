#pragma once

#include <QColor>
#include <QString>
#include <QStringList>
#include <Qt>
#include <array>

#include "ui/forms/TFDialogNajdi.h"

class QWidget;
class TDataSet;
class TDBGrid;

// The registry key the form routines use; the main window sets it to its placement's key.
extern QString PrgRegKlic;

// Sorts the grid's dataset by the selected column (the loaded rows; the current row is kept) and
// marks the column.
void ASetridit(TDBGrid *grid, bool descending);

// Searches the given column of the grid with the search dialog (whole value, start of the value,
// letter case); the found row becomes current. A found search is kept in *hledani.
void ANajdi(QWidget *owner, TDBGrid *grid, int column, TFDialogNajdi::Hledani *hledani = nullptr);
// Continues the kept search after the current row (F3); without one, ANajdi on the selected column.
void ANajdiDalsi(QWidget *owner, TDBGrid *grid, TFDialogNajdi::Hledani &hledani);

// Marks the grid's sort column from the ORDER BY of the query text (its first column); without
// one, from the dataset's own sort; otherwise no mark.
void SetSortMarked(TDBGrid *grid, const QStringList &sqlLines);
// The first ORDER BY column of a query text and whether it is descending; empty when none.
QString OrderByColumn(const QString &sql, bool *descending = nullptr);

// Places a window at a control: under it (above when there is no room), aligned to its left edge
// (right edge for Qt::AlignRight), kept on the screen with its frame (made smaller where it is
// larger than the screen).
void SetFormXY(QWidget *control, QWidget *window, Qt::Alignment alignment = Qt::AlignLeft);
// The rectangle SetFormXY gives a window of `size` (frame included) at the control's rectangle
// `control` on the work area `area` (all in screen coordinates).
QRect PolohaUOvladace(const QRect &control, const QSize &size, const QRect &area,
                      Qt::Alignment alignment = Qt::AlignLeft);

// Colour pair per tag 0 and 1: [editable, not editable], from the preferences.
std::array<std::array<QColor, 2>, 2> PoleColor();
// Recolours the container's data controls (all descendants) bound to the dataset for its state.
void ChangeColorDBControls(QWidget *container, TDataSet *dataSet);
