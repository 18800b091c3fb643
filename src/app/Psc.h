#pragma once

#include <QString>

// The two forms of a Czech postal code: stored as five digits ("33701", as the postal-code table
// has it), shown as usually written ("337 01"). Text that is no postal code passes unchanged.
namespace Psc {

// The five digits of a postal code typed with or without spaces ("337 01", " 337  01 "); other
// text trimmed only.
QString ulozene(const QString &text);
// Whether the text is a postal code in either form.
bool platne(const QString &text);
// "337 01" for a postal code in either form; other text unchanged.
QString zobrazene(const QString &text);

} // namespace Psc
