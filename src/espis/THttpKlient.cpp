#include "espis/THttpKlient.h"

#include "app/SiteSettings.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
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

    const QUrl url(urlText.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        Chyba = QStringLiteral("Adresa „%1“ není platná adresa HTTP.").arg(urlText);
        return false;
    }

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
