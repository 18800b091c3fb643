#include "ui/main/FakturyDotaz.h"

namespace FakturyDotaz {

Condition Rok(int rok)
{
    return Condition::dayRange(QStringLiteral("DatumPrijeti"), QDate(rok, 1, 1), QDate(rok + 1, 1, 1));
}

QString DatumText(const QDate &d)
{
    return d.toString(QStringLiteral("d.M.yyyy"));
}

QString IntervalPodminka(const QString &odText, const QString &doText)
{
    return QStringLiteral("((DatumPrijeti >= #%1#) AND (DatumPrijeti <= #%2#)) or ((DatumOdeslani >= #%1#) AND "
                          "(DatumOdeslani <= #%2#))")
        .arg(odText, doText);
}

} // namespace FakturyDotaz
