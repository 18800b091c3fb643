#include "data/PravaReferenta.h"

#include "data/backend/EDatabaseError.h"
#include "data/backend/SqlBackend.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

namespace {

QSqlQuery provest(SqlBackend &backend, const QString &sql)
{
    QSqlQuery q(backend.database());
    if (!q.exec(sql))
        throw EDatabaseError(QStringLiteral("Zjištění oprávnění referenta: %1").arg(q.lastError().text()));
    return q;
}

// int4multirange as text: {[512201,512202),[600000,700000)}, every range half-open.
QList<QPair<int, int>> rozsahy(const QString &text)
{
    static const QRegularExpression range(QStringLiteral("\\[(-?\\d+),(-?\\d+)\\)"));
    QList<QPair<int, int>> out;
    for (auto it = range.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out.append({m.captured(1).toInt(), m.captured(2).toInt() - 1});
    }
    return out;
}

} // namespace

PravaReferenta PravaReferenta::nacist(SqlBackend &backend)
{
    PravaReferenta p;
    QSqlQuery q =
        provest(backend,
                QStringLiteral("SELECT session_user::text, pg_catalog.pg_has_role(session_user, n.nspowner, 'USAGE') "
                               "FROM pg_catalog.pg_namespace n WHERE n.nspname = 'dbo'"));
    if (q.next()) {
        p.Role = q.value(0).toString();
        p.VlastnikKnihy = q.value(1).toBool();
    }
    if (p.VlastnikKnihy)
        return p;
    q = provest(
        backend,
        QStringLiteral("SELECT \"Osc\", \"Zapis\", \"Odesilani\", \"Strediska\"::text FROM dbo.\"FReferent\"()"));
    if (q.next()) {
        p.Referent = true;
        p.Osc = q.value(0).toInt();
        p.Zapis = q.value(1).toBool();
        p.Odesilani = q.value(2).toBool();
        p.Strediska = rozsahy(q.value(3).toString());
    }
    return p;
}

bool PravaReferenta::PovolujeStredisko(int stredisko) const
{
    for (const auto &[od, po] : Strediska)
        if (stredisko >= od && stredisko <= po)
            return true;
    return false;
}
