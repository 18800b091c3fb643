#include "data/SkenyFaktury.h"

#include "app/Exception.h"
#include "data/ObsahSkenu.h"
#include "data/backend/EDatabaseError.h"
#include "data/backend/SqlBackend.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace {

QSqlQuery provest(SqlBackend &backend, const QString &sql, const QVariantList &values)
{
    QSqlQuery q(backend.database());
    q.prepare(sql);
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec())
        throw EDatabaseError(QStringLiteral("Skeny faktury: %1").arg(q.lastError().text()));
    return q;
}

} // namespace

QString SkenyFaktury::TypObsahu(const QByteArray &data)
{
    static const QStringList povolene{QStringLiteral("application/pdf"), QStringLiteral("image/png"),
                                      QStringLiteral("image/jpeg"), QStringLiteral("image/tiff")};
    const QString typ = ObsahSkenu::typ(data);
    return povolene.contains(typ) ? typ : QString();
}

SkenyFaktury::Soubor SkenyFaktury::Overit(const QString &cesta, qint64 limit)
{
    return Overit(QFileInfo(cesta).fileName(), ObsahSkenu::precist(cesta, limit, QStringLiteral("přiložit lze sken")), limit);
}

SkenyFaktury::Soubor SkenyFaktury::Overit(const QString &nazev, const QByteArray &data, qint64 limit)
{
    Soubor s;
    s.nazev = nazev;
    s.data = data;
    if (s.data.size() > limit)
        throw Exception(QStringLiteral("Soubor %1 je větší než povolených %2 MB.").arg(nazev, ObsahSkenu::megabajty(limit)));
    s.typ = TypObsahu(s.data);
    if (s.typ.isEmpty())
        throw Exception(QStringLiteral("Soubor %1 není sken ve formátu PDF, PNG, JPEG ani TIFF (podle obsahu je to %2).")
                            .arg(nazev, QMimeDatabase().mimeTypeForData(s.data).comment()));
    s.sha256 = QString::fromLatin1(QCryptographicHash::hash(s.data, QCryptographicHash::Sha256).toHex());
    return s;
}

QStringList SkenyFaktury::JinaFakturaSeStejnym(const QString &sha256, const QString &fakturaGuid) const
{
    QSqlQuery q = provest(m_backend,
                          QStringLiteral("SELECT DISTINCT f.\"EvidencniCisloFaktury\" FROM \"DfpFakturySkeny\" s "
                                         "JOIN \"DfpFaktury\" f ON f.\"FakturaGuid\" = s.\"FakturaGuid\" "
                                         "WHERE s.\"Sha256\" = ? AND s.\"FakturaGuid\" <> ? ORDER BY 1"),
                          {sha256, fakturaGuid});
    QStringList out;
    while (q.next())
        out << q.value(0).toString();
    return out;
}

qint64 SkenyFaktury::Ulozit(const QString &fakturaGuid, const Soubor &soubor, int osc)
{
    const bool sqlite = m_backend.engine() == SqlBackend::Engine::Sqlite;
    QSqlQuery q = provest(
        m_backend,
        QStringLiteral("INSERT INTO \"DfpFakturySkeny\" (\"FakturaGuid\", \"NazevSouboru\", \"Typ\", \"Velikost\", "
                       "\"Sha256\", \"Osc\", \"Cas\", \"Data\") VALUES (?, ?, ?, ?, ?, ?, ?, ?) RETURNING \"SkenId\""),
        {fakturaGuid, soubor.nazev.left(260), soubor.typ, qint64(soubor.data.size()), soubor.sha256, osc,
         sqlite ? QVariant(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")))
                : QVariant(QDateTime::currentDateTime()),
         soubor.data});
    return q.next() ? q.value(0).toLongLong() : 0;
}

namespace {

const QString sloupceSkenu = QStringLiteral("SELECT \"SkenId\", \"NazevSouboru\", \"Typ\", \"Sha256\", \"Velikost\", \"Osc\", "
                                            "\"Cas\", \"Smazano\", \"EvidencniCisloFaktury\" FROM \"DfpFakturySkeny\" ");

QList<SkenyFaktury::Sken> skeny(QSqlQuery q)
{
    QList<SkenyFaktury::Sken> out;
    while (q.next()) {
        SkenyFaktury::Sken s;
        s.id = q.value(0).toLongLong();
        s.nazev = q.value(1).toString();
        s.typ = q.value(2).toString();
        s.sha256 = q.value(3).toString();
        s.velikost = q.value(4).toLongLong();
        s.osc = q.value(5);
        s.cas = q.value(6).toDateTime();
        s.smazano = q.value(7).toDateTime();
        s.evidencniCislo = q.value(8).toString();
        out << s;
    }
    return out;
}

} // namespace

QList<SkenyFaktury::Sken> SkenyFaktury::Seznam(const QString &fakturaGuid) const
{
    return skeny(provest(m_backend, sloupceSkenu + QStringLiteral("WHERE \"FakturaGuid\" = ? AND \"Smazano\" IS NULL ORDER BY \"SkenId\""),
                         {fakturaGuid}));
}

QList<SkenyFaktury::Sken> SkenyFaktury::SeznamSmazanych() const
{
    return skeny(provest(m_backend,
                         sloupceSkenu + QStringLiteral("WHERE \"Smazano\" IS NOT NULL ORDER BY \"Smazano\" DESC, \"SkenId\""), {}));
}

QByteArray SkenyFaktury::Data(qint64 id) const
{
    QSqlQuery q = provest(m_backend, QStringLiteral("SELECT \"Data\" FROM \"DfpFakturySkeny\" WHERE \"SkenId\" = ?"), {id});
    return q.next() ? q.value(0).toByteArray() : QByteArray();
}
