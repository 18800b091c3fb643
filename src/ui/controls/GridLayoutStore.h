#pragma once

#include <QString>

class QSettings;
class TDBGrid;

// The layout of a grid in a settings section: the columns in their visual order, each by its field
// with its width and visibility, and the row height. Columns are found by field name, so a layout
// saved before a column was added still applies; stored fields the grid no longer has are skipped.
namespace GridLayoutStore {

bool Exists(QSettings &storage, const QString &section);
// Replaces the section's content with the grid's current layout.
void Save(QSettings &storage, const QString &section, const TDBGrid &grid);
// False (grid unchanged) when the section holds no layout.
bool Restore(QSettings &storage, const QString &section, TDBGrid &grid);

} // namespace GridLayoutStore
