#pragma once

#include "print/ReportDocument.h"

#include <optional>

// Finds a text in the pages of a laid-out report, as the preview's find does: letter case ignored,
// the lines of an object read as one text (a word wrapped to the next line still matches).
namespace ReportSearch {

struct Hit
{
    int page = 0;
    int item = 0; // index into the page's items
    bool operator==(const Hit &) const = default;
};

// The next object holding `text` after `from` (before it when `backward`), wrapping round the
// document once; from the start (or the end) when `from` is empty. `from` itself is found again
// only when it is the one object holding the text. Nothing for an empty text.
std::optional<Hit> find(const ReportDocument &doc, const QString &text, std::optional<Hit> from = {},
                        bool backward = false);

} // namespace ReportSearch
