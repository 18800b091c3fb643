/*
 * Downloads an XML list of server addresses and derives from each address a school URL and a
 * production URL. NacistSeznamServeru fetches and parses the list, and the two URL functions build
 * the entries. Both arrays are filled in step, so the same index means the same server; failures
 * are thrown as EAbort with a message for the connection, the document or the root element.
 */
#include "espis/NacistSeznamServeru.h"

#include "app/Exception.h"
#include "espis/EspisXml.h"
#include "espis/THttpKlient.h"

#include <QDomDocument>
#include <QObject>

namespace {

// Cuts spaces and control characters from the end only; leading ones stay.
QString trimRight(const QString &s)
{
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1).unicode() <= ' ')
        --n;
    return s.left(n);
}

} // namespace

QString SkolniUrlServeru(const QString &adresa)
{
    // Words are the runs between colons: scheme, "//host", "port/".
    const QStringList slova = trimRight(adresa).split(QLatin1Char(':'), Qt::SkipEmptyParts);
    QString host = slova.value(0) + QLatin1Char(':') + slova.value(1);
    if (slova.size() < 3) {
        // No port: keep scheme and host, drop the path.
        const qsizetype lomitko = host.indexOf(QLatin1Char('/'), host.indexOf(QLatin1String("//")) + 2);
        if (host.contains(QLatin1String("//")) && lomitko > 0)
            host.truncate(lomitko);
    }
    return QStringLiteral("%1:7080/skol/xervlet/api/sps_interface").arg(host);
}

// Unlike the school URL, this one keeps the address's own port and path.
QString ProdukcniUrlServeru(const QString &adresa)
{
    QString url = trimRight(adresa);
    if (!url.endsWith(QLatin1Char('/')))
        url += QLatin1Char('/');
    return url + QStringLiteral("prod/xervlet/api/sps_interface");
}

void NacistSeznamServeru(QObject *owner, const QString &url, const QString &uzivatel, const QString &heslo,
                         TURLArray &skolniUrls, TURLArray &produkcniUrls, qint64 timeoutMs)
{
    // Cleared first, so a failed download leaves no entries from an earlier call.
    skolniUrls.clear();
    produkcniUrls.clear();

    THttpKlient klient(owner);
    klient.TimeoutMs = timeoutMs;
    klient.Clear();
    klient.MimeType = QStringLiteral("text/xml");
    klient.UserName = uzivatel;
    klient.Password = heslo;
    if (!klient.HTTPMethod(QStringLiteral("GET"), url))
        throw EAbort(SeznamServeru::ChybaPripojeni);
    if (klient.OdpovedPrilisVelka)
        throw EAbort(SeznamServeru::ChybaDokumentu);

    QDomDocument doc;
    if (!EspisXml::parse(klient.Odpoved, doc))
        throw EAbort(SeznamServeru::ChybaDokumentu);
    const QDomElement koren = doc.documentElement();
    if (koren.isNull())
        throw EAbort(SeznamServeru::ChybaKorene);

    for (QDomElement e = koren.firstChildElement(QStringLiteral("string")); !e.isNull(); e = e.nextSiblingElement()) {
        const QString adresa = trimRight(e.text());
        if (adresa.trimmed().isEmpty())
            continue;
        skolniUrls.append(SkolniUrlServeru(adresa));
        produkcniUrls.append(ProdukcniUrlServeru(adresa));
    }
}
