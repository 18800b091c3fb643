#include "import/RegistrSubjektu.h"

#include "app/Exception.h"
#include "app/ProgressWindow.h"
#include "import/KontrolaIco.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <cmath>

namespace {

const QString kRegistr = QStringLiteral("Registr ekonomických subjektů");

[[noreturn]] void chybnyUdaj(const char *key, const QString &proc)
{
    throw Exception(QStringLiteral("%1 poslal v údaji „%2” %3; nepřevzato nic.").arg(kRegistr, QLatin1String(key), proc));
}

QString text(const QJsonObject &o, const char *key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isDouble()) {
        // House numbers and the postal code: whole numbers of at most five digits.
        const double d = v.toDouble();
        if (!(d >= 0 && d <= 99999) || std::floor(d) != d)
            chybnyUdaj(key, QStringLiteral("neplatné číslo"));
        return QString::number(qint64(d));
    }
    const QString s = v.toString().trimmed();
    if (std::any_of(s.begin(), s.end(), [](QChar c) { return c.category() == QChar::Other_Control; }))
        chybnyUdaj(key, QStringLiteral("řídicí znaky"));
    if (s.size() > RegistrSubjektu::NejdelsiText)
        chybnyUdaj(key, QStringLiteral("text o %1 znacích").arg(s.size()));
    return s;
}

bool mistni(const QUrl &url)
{
    const QString host = url.host();
    return host == QLatin1String("localhost") || QHostAddress(host).isLoopback();
}

// Qt's errors in Czech (its own texts are English).
QString chybaSite(QNetworkReply::NetworkError e, int status)
{
    switch (e) {
    case QNetworkReply::ConnectionRefusedError:
        return QStringLiteral("server odmítl spojení.");
    case QNetworkReply::RemoteHostClosedError:
        return QStringLiteral("server ukončil spojení dřív, než odpověděl.");
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("server nebyl nalezen.");
    case QNetworkReply::SslHandshakeFailedError:
        return QStringLiteral("zabezpečené spojení se nepodařilo navázat (certifikát serveru neplatí).");
    case QNetworkReply::TooManyRedirectsError:
    case QNetworkReply::InsecureRedirectError:
        return QStringLiteral("server dotaz přesměroval nepřípustně.");
    default:
        return status > 0 ? QStringLiteral("server odpověděl chybou HTTP %1.").arg(status)
                          : QStringLiteral("spojení se nepodařilo (chyba sítě %1).").arg(int(e));
    }
}

} // namespace

DokladFaktury RegistrSubjektu::zJson(const QByteArray &json)
{
    QJsonParseError e;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &e);
    if (e.error != QJsonParseError::NoError || !doc.isObject())
        throw Exception(QStringLiteral("%1 odpověděl v neznámém tvaru.").arg(kRegistr));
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
    static const QRegularExpression psc(QStringLiteral("^\\d{5}$"));
    if (!d.psc.isEmpty() && !psc.match(d.psc).hasMatch())
        chybnyUdaj("psc", QStringLiteral("neplatné PSČ"));
    if (d.dodavatel.isEmpty())
        throw Exception(QStringLiteral("%1 neuvádí název subjektu.").arg(kRegistr));
    return d;
}

DokladFaktury RegistrSubjektu::dodavatel(const QString &vstup, ProgressWindow *okno) const
{
    const QString ico = vstup.trimmed();
    if (KontrolaIco::ico(ico) != KontrolaIco::Vysledek::Platne)
        throw Exception(QStringLiteral("„%1” není platné IČ; v registru lze hledat jen platné osmimístné IČ.").arg(ico));
    const QUrl url(m_url.endsWith(QLatin1Char('/')) ? m_url + ico : m_url + QLatin1Char('/') + ico);
    if (url.scheme() != QLatin1String("https") && !(url.scheme() == QLatin1String("http") && mistni(url)))
        throw Exception(QStringLiteral("Adresa registru ekonomických subjektů „%1” nepoužívá zabezpečené spojení https; dotaz "
                                       "se neposílá. Adresu v nastavení programu je třeba opravit na https://…")
                            .arg(m_url));

    QNetworkAccessManager nam;
    QNetworkRequest request(url);
    request.setRawHeader("Accept", "application/json");
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(3);
    QNetworkReply *reply = nam.get(request);
    reply->setReadBufferSize(64 * 1024);

    enum class Konec { Odpoved, Cas, Velikost, Presmerovani, Storno } konec = Konec::Odpoved;
    QByteArray telo;
    QString jinam;
    const auto ukoncit = [&](Konec k) {
        if (konec == Konec::Odpoved)
            konec = k;
        reply->abort();
    };
    QObject::connect(reply, &QNetworkReply::redirected, reply, [&](const QUrl &cil) {
        const QUrl plny = url.resolved(cil);
        if (plny.host() == url.host() && plny.port() == url.port() && plny.scheme() == url.scheme()) {
            emit reply->redirectAllowed();
        } else {
            jinam = plny.host();
            ukoncit(Konec::Presmerovani);
        }
    });
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [&] {
        if (reply->header(QNetworkRequest::ContentLengthHeader).toLongLong() > NejvetsiOdpoved)
            ukoncit(Konec::Velikost);
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [&] {
        telo += reply->read(NejvetsiOdpoved + 1 - telo.size());
        if (telo.size() > NejvetsiOdpoved)
            ukoncit(Konec::Velikost);
    });
    // One deadline for the whole exchange, however the server trickles; Storno looked at meanwhile.
    const QDeadlineTimer limit(qint64(qMax(1, m_timeout)) * 1000);
    QTimer hlidac;
    QObject::connect(&hlidac, &QTimer::timeout, reply, [&] {
        if (okno && okno->cancelRequested())
            ukoncit(Konec::Storno);
        else if (limit.hasExpired())
            ukoncit(Konec::Cas);
    });
    hlidac.start(50);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (okno) {
        okno->setText(QStringLiteral("Hledá se IČ %1 v registru ekonomických subjektů…").arg(ico));
        okno->setCancelable(true);
        okno->showAndPaint();
    }
    if (!reply->isFinished())
        loop.exec(okno ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    hlidac.stop();
    if (okno)
        okno->hide();
    reply->deleteLater();
    if (konec == Konec::Odpoved && reply->error() == QNetworkReply::NoError)
        telo += reply->read(NejvetsiOdpoved + 1 - telo.size());
    if (konec == Konec::Odpoved && telo.size() > NejvetsiOdpoved)
        konec = Konec::Velikost;
    switch (konec) {
    case Konec::Storno:
        throw Exception(QStringLiteral("Hledání v registru ekonomických subjektů bylo přerušeno."));
    case Konec::Cas:
        throw Exception(QStringLiteral("%1 neodpověděl do %2 s.").arg(kRegistr).arg(m_timeout));
    case Konec::Velikost:
        throw Exception(QStringLiteral("%1 poslal odpověď větší než %2 kB; nepřevzato nic.").arg(kRegistr).arg(NejvetsiOdpoved / 1024));
    case Konec::Presmerovani:
        throw Exception(QStringLiteral("%1 přesměroval dotaz na jiný server (%2); tam se dotaz neposílá.").arg(kRegistr, jinam));
    case Konec::Odpoved:
        break;
    }
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status == 404)
        throw Exception(QStringLiteral("Subjekt s IČ %1 není v registru ekonomických subjektů.").arg(ico));
    if (reply->error() != QNetworkReply::NoError)
        throw Exception(QStringLiteral("%1 neodpověděl: %2").arg(kRegistr, chybaSite(reply->error(), status)));
    DokladFaktury d = zJson(telo);
    if (d.ico.isEmpty())
        d.ico = ico;
    if (d.ico != ico)
        throw Exception(QStringLiteral("%1 odpověděl na jiné IČ (%2).").arg(kRegistr, d.ico.left(20)));
    return d;
}
