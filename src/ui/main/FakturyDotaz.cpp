#include "ui/main/FakturyDotaz.h"

namespace FakturyDotaz {

QString TailRok(SqlBackend::Engine engine)
{
    if (engine == SqlBackend::Engine::PostgreSql)
        return QStringLiteral(" WHERE (EXTRACT(YEAR FROM \"DatumPrijeti\") = :Rok)");
    return QStringLiteral(" WHERE (CAST(strftime('%Y', \"DatumPrijeti\") AS INTEGER) = :Rok)");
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
