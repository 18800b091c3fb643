#include "import/RegistrSubjektu.h"

#include "app/Exception.h"
#include "import/KontrolaIco.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrl>

namespace {

QString text(const QJsonObject &o, const char *key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isDouble())
        return QString::number(qint64(v.toDouble()));
    return v.toString().trimmed();
}

} // namespace

DokladFaktury RegistrSubjektu::zJson(const QByteArray &json)
{
    QJsonParseError e;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &e);
    if (e.error != QJsonParseError::NoError || !doc.isObject())
        throw Exception(QStringLiteral("Registr ekonomických subjektů odpověděl v neznámém tvaru."));
    const QJsonObject o = doc.object();
    const QJsonObject sidlo = o.value(QLatin1String("sidlo")).toObject();
    DokladFaktury d;
    d.ico = text(o, "ico");
    d.dodavatel = text(o, "obchodniJmeno");
    QString ulice = text(sidlo, "nazevUlice");
    if (ulice.isEmpty())
        ulice = text(sidlo, "nazevCastiObce");
    QString cislo = text(sidlo, "cisloDomovni");
    const QString orientacni = text(sidlo, "cisloOrientacni") + text(sidlo, "cisloOrientacniPismeno");
    if (!orientacni.isEmpty())
        cislo += QLatin1Char('/') + orientacni;
    d.ulice = (ulice + QLatin1Char(' ') + cislo).trimmed();
    d.mesto = text(sidlo, "nazevObce");
    d.psc = text(sidlo, "psc");
    if (!d.psc.isEmpty())
        d.psc = d.psc.rightJustified(5, QLatin1Char('0'));
    if (d.dodavatel.isEmpty())
        throw Exception(QStringLiteral("Registr ekonomických subjektů neuvádí název subjektu."));
    return d;
}

DokladFaktury RegistrSubjektu::dodavatel(const QString &vstup) const
{
    const QString ico = vstup.trimmed();
    if (KontrolaIco::ico(ico) != KontrolaIco::Vysledek::Platne)
        throw Exception(QStringLiteral("„%1” není platné IČ; v registru lze hledat jen platné osmimístné IČ.").arg(ico));
    QUrl url(m_url.endsWith(QLatin1Char('/')) ? m_url + ico : m_url + QLatin1Char('/') + ico);
    QNetworkAccessManager nam;
    QNetworkRequest request(url);
    request.setRawHeader("Accept", "application/json");
    request.setTransferTimeout(m_timeout * 1000);
    QNetworkReply *reply = nam.get(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status == 404)
        throw Exception(QStringLiteral("Subjekt s IČ %1 není v registru ekonomických subjektů.").arg(ico));
    if (reply->error() != QNetworkReply::NoError)
        throw Exception(QStringLiteral("Registr ekonomických subjektů neodpověděl: %1").arg(reply->errorString()));
    DokladFaktury d = zJson(reply->readAll());
    if (d.ico.isEmpty())
        d.ico = ico;
    if (d.ico != ico)
        throw Exception(QStringLiteral("Registr ekonomických subjektů odpověděl na jiné IČ (%1).").arg(d.ico));
    return d;
}
