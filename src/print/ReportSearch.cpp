#include "print/ReportSearch.h"

namespace {

bool holds(const ReportItem &it, const QString &text)
{
    if (it.qr)
        return false;
    return it.lines.join(QLatin1Char(' ')).contains(text, Qt::CaseInsensitive);
}

} // namespace

std::optional<ReportSearch::Hit> ReportSearch::find(const ReportDocument &doc, const QString &text,
                                                    std::optional<Hit> from, bool backward)
{
    const QString what = text.simplified();
    if (what.isEmpty())
        return {};
    // Every object in reading order, as one sequence.
    QList<Hit> all;
    for (int p = 0; p < doc.pages.size(); ++p)
        for (int i = 0; i < doc.pages[p].items.size(); ++i)
            all.append({p, i});
    const qsizetype n = all.size();
    if (n == 0)
        return {};
    qsizetype start = backward ? n - 1 : 0;
    if (from) {
        const qsizetype at = all.indexOf(*from);
        if (at >= 0)
            start = backward ? at - 1 : at + 1;
    }
    for (qsizetype k = 0; k < n; ++k) {
        const qsizetype i = ((backward ? start - k : start + k) % n + n) % n;
        const Hit &h = all[i];
        if (holds(doc.pages[h.page].items[h.item], what))
            return h;
    }
    return {};
}
