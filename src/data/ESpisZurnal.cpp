#include "data/ESpisZurnal.h"

#include "data/backend/EDatabaseError.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

void ESpisZurnal::Selhani(const QSqlQuery &q) const
{
    // The engine's refusal in a Czech sentence, its own text (not the driver's) after it.
    EDatabaseError e = EDatabaseError::fromSql(q.lastError(), m_db);
    if (e.kind() == EDatabaseError::Kind::Other)
        e = EDatabaseError(QStringLiteral("Zápis do databáze faktur se nezdařil.")
                               + (e.EngineText().isEmpty()
                                      ? QString()
                                      : QStringLiteral("\r\n\r\nHlášení databáze: ") + e.EngineText()),
                           e.kind(), e.EngineText());
    EDatabaseError::raise(e);
}

int ESpisZurnal::Provest(const QString &sql, const QVariantList &values)
{
    QSqlQuery q(m_db);
    if (!q.prepare(sql))
        Selhani(q);
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec())
        Selhani(q);
    return q.numRowsAffected();
}

bool ESpisZurnal::Oznacit(const QString &operace, const QString &guid, const QString &server, int osc,
                          const QVariant &verze, bool bezZnacky)
{
    QString sql = QStringLiteral("UPDATE \"DfpFaktury\" SET \"ESpisOperace\" = ?, \"ESpisOperaceCas\" = ?, "
                                 "\"ESpisOperaceServer\" = ?, \"ZmenilOSC\" = ? WHERE \"FakturaGuid\" = ?");
    QVariantList values{operace, QDateTime::currentDateTime(), server.left(300), osc, guid};
    if (verze.isValid()) {
        sql += QStringLiteral(" AND \"Verze\" = ?");
        values << verze;
    }
    if (bezZnacky)
        sql += QStringLiteral(" AND \"ESpisOperace\" IS NULL");
    return Provest(sql, values) == 1;
}

bool ESpisZurnal::OznacitZalozeni(const QString &guid, const QString &server, int osc, const QVariant &verze)
{
    return Oznacit(Zalozeni, guid, server, osc, verze, true);
}

bool ESpisZurnal::OznacitZruseni(const QString &guid, const QString &server, int osc, const QVariant &verze)
{
    if (Oznacit(Zruseni, guid, server, osc, verze, false))
        return true;
    if (verze.isValid())
        return false;
    throw EDatabaseError(QStringLiteral("Fakturu se nepodařilo označit ke zrušení v eSpisu: v databázi už není."));
}

bool ESpisZurnal::ZrusitOznaceni(const QString &guid, const QString &operace)
{
    return Provest(QStringLiteral("UPDATE \"DfpFaktury\" SET \"ESpisOperace\" = NULL, \"ESpisOperaceCas\" = NULL, "
                                  "\"ESpisOperaceServer\" = NULL WHERE \"FakturaGuid\" = ? AND \"ESpisOperace\" = ?"),
                   {guid, operace})
        == 1;
}

QList<ESpisZurnal::Cekajici> ESpisZurnal::CekajiciFaktury(int stredisko)
{
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    if (!q.prepare(QStringLiteral("SELECT * FROM \"DfpFaktury\" WHERE \"ESpisOperace\" IS NOT NULL "
                                  "AND \"StrediskoCislo\" = ? ORDER BY \"ESpisOperaceCas\", \"FakturaGuid\"")))
        Selhani(q);
    q.addBindValue(stredisko);
    if (!q.exec())
        Selhani(q);
    QList<Cekajici> out;
    while (q.next()) {
        Cekajici c;
        const QSqlRecord r = q.record();
        for (int i = 0; i < r.count(); ++i)
            c.radek.insert(r.fieldName(i), q.value(i));
        out.append(c);
    }
    return out;
}

bool ESpisZurnal::ZapsatCisla(const QString &guid, qint64 sid, const QString &cisloJednaci, const QString &uid, int osc)
{
    return Provest(QStringLiteral("UPDATE \"DfpFaktury\" SET \"CisloJednaciPosty\" = ?, \"DokumentSID\" = ?, "
                                  "\"DokumentUID\" = ?, \"ZmenilOSC\" = ?, \"ESpisOperace\" = NULL, "
                                  "\"ESpisOperaceCas\" = NULL, \"ESpisOperaceServer\" = NULL "
                                  "WHERE \"FakturaGuid\" = ? AND \"ESpisOperace\" = ?"),
                   {cisloJednaci, sid, uid, osc, guid, Zalozeni})
        == 1;
}

bool ESpisZurnal::SmazatFakturu(const QString &guid)
{
    return Provest(QStringLiteral("DELETE FROM \"DfpFaktury\" WHERE \"FakturaGuid\" = ? AND \"ESpisOperace\" = ?"),
                   {guid, Zruseni})
        == 1;
}
