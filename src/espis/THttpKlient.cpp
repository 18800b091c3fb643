#include "espis/THttpKlient.h"

#include "app/SiteSettings.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTcpSocket>
#include <QTimer>

THttpKlient::THttpKlient(QObject *parent) : QObject(parent), m_nam(new QNetworkAccessManager(this))
{
    m_nam->setProxy(QNetworkProxy::NoProxy);
    ConnectTimeoutMs = siteSettings().ConnectTimeout * 1000;
}

void THttpKlient::Clear()
{
    Document.clear();
    MimeType.clear();
    UserName.clear();
    Password.clear();
    ResultCode = 0;
    Odpoved.clear();
    Chyba.clear();
    OdpovedPrilisVelka = false;
}

bool THttpKlient::HTTPMethod(const QString &method, const QString &urlText)
{
    ResultCode = 0;
    Odpoved.clear();
    Chyba.clear();
    OdpovedPrilisVelka = false;

    if (!m_adresaZnama || urlText != m_adresaText) {
        m_adresa = QUrl(urlText.trimmed(), QUrl::StrictMode);
        m_adresaText = urlText;
        m_adresaHost = m_adresa.host();
        m_adresaSchema = m_adresa.scheme().toLower();
        m_hlavaZacatek.clear();
        m_adresaZnama = true;
    }
    const QUrl &url = m_adresa;
    const QString &scheme = m_adresaSchema;
    if (!url.isValid() || m_adresaHost.isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        Chyba = QStringLiteral("Adresa „%1“ není platná adresa HTTP.").arg(urlText);
        return false;
    }

    if (scheme == QLatin1String("http"))
        return httpPrimo(method, url);
    return httpPresNam(method, url);
}

QByteArray THttpKlient::pozadavek(const QString &method, const QUrl &url)
{
    if (m_hlavaZacatek.isEmpty() || method != m_hlavaMetoda) {
        QByteArray cil = url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
        if (!cil.startsWith('/'))
            cil.prepend('/');
        m_hlavaZacatek = method.toLatin1() + ' ' + cil + " HTTP/1.1\r\nHost: "
            + url.toEncoded(QUrl::RemoveScheme | QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment
                            | QUrl::RemoveUserInfo)
                  .mid(2);
        m_hlavaMetoda = method;
    }
    QByteArray h;
    h.reserve(m_hlavaZacatek.size() + MimeType.size() + 64 + Document.size());
    h += m_hlavaZacatek;
    if (!MimeType.isEmpty()) {
        h += "\r\nContent-Type: ";
        h += MimeType.toLatin1();
    }
    if (!UserName.isEmpty() || !Password.isEmpty()) {
        h += "\r\nAuthorization: Basic ";
        h += (UserName + QLatin1Char(':') + Password).toUtf8().toBase64();
    }
    h += "\r\nContent-Length: ";
    h += QByteArray::number(Document.size());
    h += "\r\nConnection: keep-alive\r\n\r\n";
    h += Document;
    return h;
}

bool THttpKlient::httpPrimo(const QString &method, const QUrl &url)
{
    const int port = url.port(80);
    const QString &host = m_adresaHost;
    const QByteArray pozadavek = this->pozadavek(method, url);
    const bool hlava = method.compare(QLatin1String("HEAD"), Qt::CaseInsensitive) == 0;

    // A kept-alive connection that the server closed meanwhile gets one fresh attempt.
    for (int pokus = 0; pokus < 2; ++pokus) {
        const bool znovu = m_spojeni && m_spojeni->state() == QAbstractSocket::ConnectedState
            && m_spojeniHost == host && m_spojeniPort == port;
        if (!znovu) {
            delete m_spojeni;
            m_spojeni = new QTcpSocket(this);
            m_spojeni->setProxy(QNetworkProxy::NoProxy);
            m_spojeniHost = host;
            m_spojeniPort = port;
        }
        QTcpSocket *sock = m_spojeni;

        enum class Stav { Pripojuji, Cekam, Hotovo, Selhani } stav = znovu ? Stav::Cekam : Stav::Pripojuji;
        bool connectVyprsel = false, necinnost = false, tooBig = false, zavrit = false;
        QByteArray data;            // received, not yet consumed
        qsizetype konecHlavicky = -1;
        qint64 delka = -1;          // Content-Length; -1: until close
        bool chunked = false;
        QByteArray telo;

        QEventLoop loop;
        QTimer casovac;
        casovac.setSingleShot(true);
        const auto skoncit = [&](Stav s) {
            stav = s;
            loop.quit();
        };
        // Parses what has arrived; true when the answer is complete.
        const auto zpracovat = [&]() -> bool {
            if (konecHlavicky < 0) {
                konecHlavicky = data.indexOf("\r\n\r\n");
                if (konecHlavicky < 0)
                    return false;
                const QByteArrayView hlavicka(data.constData(), konecHlavicky);
                qsizetype konecRadku = hlavicka.indexOf('\n');
                const QByteArrayView prvni = (konecRadku < 0 ? hlavicka : hlavicka.first(konecRadku)).trimmed();
                const qsizetype mezera = prvni.indexOf(' ');
                if (mezera < 0 || !prvni.startsWith("HTTP/1.")) {
                    Chyba = QStringLiteral("Server %1 neodpověděl protokolem HTTP.").arg(host);
                    skoncit(Stav::Selhani);
                    return false;
                }
                const QByteArrayView verze = prvni.first(mezera);
                const qsizetype mezera2 = prvni.indexOf(' ', mezera + 1);
                ResultCode = prvni.sliced(mezera + 1, (mezera2 < 0 ? prvni.size() : mezera2) - mezera - 1).toInt();
                zavrit = verze == "HTTP/1.0";
                while (konecRadku >= 0) {
                    const qsizetype zacatek = konecRadku + 1;
                    konecRadku = hlavicka.indexOf('\n', zacatek);
                    const QByteArrayView r =
                        hlavicka.sliced(zacatek, (konecRadku < 0 ? hlavicka.size() : konecRadku) - zacatek).trimmed();
                    const qsizetype d = r.indexOf(':');
                    if (d <= 0)
                        continue;
                    const QByteArrayView jmeno = r.first(d).trimmed(), hodnota = r.sliced(d + 1).trimmed();
                    const auto je = [&](QByteArrayView nazev) { return jmeno.compare(nazev, Qt::CaseInsensitive) == 0; };
                    if (je("content-length")) {
                        delka = hodnota.toLongLong();
                    } else if (je("transfer-encoding")) {
                        if (hodnota.toByteArray().toLower().contains("chunked"))
                            chunked = true;
                    } else if (je("connection")) {
                        const QByteArray h = hodnota.toByteArray().toLower();
                        zavrit = h.contains("close") || (zavrit && !h.contains("keep-alive"));
                    }
                }
                data.remove(0, konecHlavicky + 4);
                if (hlava || ResultCode == 204 || ResultCode == 304 || (ResultCode >= 100 && ResultCode < 200))
                    delka = 0;
                if (delka > MaxVelikostOdpovedi)
                    tooBig = true;
            }
            if (tooBig)
                return true;
            if (chunked) {
                for (;;) {
                    const qsizetype eol = data.indexOf("\r\n");
                    if (eol < 0)
                        return false;
                    bool ok = false;
                    const qint64 n = data.left(eol).split(';').first().trimmed().toLongLong(&ok, 16);
                    if (!ok || n < 0) {
                        Chyba = QStringLiteral("Server %1 poslal chybný blok odpovědi.").arg(url.host());
                        skoncit(Stav::Selhani);
                        return false;
                    }
                    if (n == 0) {
                        zavrit = zavrit || data.indexOf("\r\n\r\n", eol) < 0;
                        return true;
                    }
                    if (data.size() < eol + 2 + n + 2)
                        return false;
                    telo += data.mid(eol + 2, n);
                    data.remove(0, eol + 2 + n + 2);
                    if (telo.size() > MaxVelikostOdpovedi) {
                        tooBig = true;
                        return true;
                    }
                }
            }
            if (delka >= 0) {
                if (data.size() < delka)
                    return false;
                telo = data.left(delka);
                return true;
            }
            telo = data;
            if (telo.size() > MaxVelikostOdpovedi) {
                tooBig = true;
                return true;
            }
            return false; // until the server closes
        };

        QObject::connect(&casovac, &QTimer::timeout, &loop, [&] {
            if (stav == Stav::Pripojuji)
                connectVyprsel = true;
            else
                necinnost = true;
            skoncit(Stav::Selhani);
        });
        QObject::connect(sock, &QTcpSocket::connected, &loop, [&] {
            stav = Stav::Cekam;
            casovac.start(TimeoutMs);
            sock->write(pozadavek);
        });
        QObject::connect(sock, &QTcpSocket::bytesWritten, &loop, [&] { casovac.start(TimeoutMs); });
        QObject::connect(sock, &QTcpSocket::readyRead, &loop, [&] {
            casovac.start(TimeoutMs);
            data += sock->readAll();
            if (zpracovat())
                skoncit(Stav::Hotovo);
        });
        QObject::connect(sock, &QTcpSocket::disconnected, &loop, [&] {
            data += sock->readAll();
            if (stav == Stav::Hotovo || stav == Stav::Selhani)
                return;
            zavrit = true;
            if (zpracovat() || (konecHlavicky >= 0 && !chunked && delka < 0))
                skoncit(Stav::Hotovo);
            else
                skoncit(Stav::Selhani);
        });
        QObject::connect(sock, &QTcpSocket::errorOccurred, &loop, [&](QAbstractSocket::SocketError e) {
            if (e == QAbstractSocket::RemoteHostClosedError || stav == Stav::Hotovo || stav == Stav::Selhani)
                return; // disconnected() decides
            Chyba = sock->errorString();
            skoncit(Stav::Selhani);
        });

        if (znovu) {
            casovac.start(TimeoutMs);
            sock->write(pozadavek);
        } else {
            casovac.start(ConnectTimeoutMs);
            sock->connectToHost(host, quint16(port));
        }
        if (stav != Stav::Hotovo && stav != Stav::Selhani)
            loop.exec(QEventLoop::ExcludeUserInputEvents);
        casovac.stop();
        QObject::disconnect(sock, nullptr, &loop, nullptr);

        const bool odpoved = konecHlavicky >= 0;
        if (stav == Stav::Hotovo && !zavrit && !tooBig) {
            Odpoved = telo;
            return true;
        }
        // The connection is not reused after anything but a complete answer.
        m_spojeni = nullptr;
        sock->abort();
        sock->deleteLater();
        if (odpoved) {
            // An answer came, even if cut short: the status counts, as with any HTTP client.
            if (tooBig)
                OdpovedPrilisVelka = true;
            else
                Odpoved = stav == Stav::Hotovo || !telo.isEmpty() ? telo : data;
            Chyba.clear();
            return true;
        }
        ResultCode = 0;
        if (znovu && !connectVyprsel && !necinnost && data.isEmpty()) {
            Chyba.clear();
            continue; // closed while idle: once more on a new connection
        }
        if (connectVyprsel)
            Chyba = QStringLiteral("Server %1 neodpověděl do %2 ms.").arg(url.host()).arg(ConnectTimeoutMs);
        else if (necinnost)
            Chyba = QStringLiteral("Server %1 neodpověděl do %2 ms.").arg(url.host()).arg(TimeoutMs);
        else if (Chyba.isEmpty())
            Chyba = QStringLiteral("Server %1 ukončil spojení bez odpovědi.").arg(url.host());
        return false;
    }
    return false;
}

bool THttpKlient::httpPresNam(const QString &method, const QUrl &url)
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    request.setTransferTimeout(TimeoutMs);
    if (!MimeType.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader, MimeType);
    if (!UserName.isEmpty() || !Password.isEmpty()) {
        // Sent with the first request; a 401 challenge is not awaited.
        const QByteArray credentials = (UserName + QLatin1Char(':') + Password).toUtf8();
        request.setRawHeader("Authorization", "Basic " + credentials.toBase64());
    }

    QNetworkReply *reply = m_nam->sendCustomRequest(request, method.toLatin1(), Document);

    bool connectTimedOut = false;
    bool tooBig = false;
    QTimer connectTimer;
    connectTimer.setSingleShot(true);
    connectTimer.setInterval(ConnectTimeoutMs);
    QObject::connect(&connectTimer, &QTimer::timeout, reply, [&] {
        connectTimedOut = true;
        reply->abort();
    });
    const auto reached = [&] { connectTimer.stop(); };
    QObject::connect(reply, &QNetworkReply::requestSent, &connectTimer, reached);
    QObject::connect(reply, &QNetworkReply::uploadProgress, &connectTimer, [&](qint64 sent, qint64) {
        if (sent > 0)
            reached();
    });
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &connectTimer, [&] {
        reached();
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > MaxVelikostOdpovedi) {
            tooBig = true;
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::readyRead, &connectTimer, [&] {
        reached();
        if (tooBig)
            return;
        Odpoved += reply->readAll();
        if (Odpoved.size() > MaxVelikostOdpovedi) {
            tooBig = true;
            Odpoved.clear();
            reply->abort();
        }
    });

    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    connectTimer.start();
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    connectTimer.stop();

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    bool answered = status.isValid();
    if (answered) {
        ResultCode = status.toInt();
        if (tooBig) {
            OdpovedPrilisVelka = true;
            Odpoved.clear();
        } else {
            Odpoved += reply->readAll();
        }
    } else if (connectTimedOut) {
        Chyba = QStringLiteral("Server %1 neodpověděl do %2 ms.").arg(url.host()).arg(ConnectTimeoutMs);
    } else {
        Chyba = reply->errorString();
    }
    delete reply;
    return answered;
}
