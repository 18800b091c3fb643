/*
 * Sends one HTTP request at a time and holds the caller until an answer, a failure or a time-out.
 * HTTPMethod resets the answer fields, checks the address and hands plain http to httpPrimo and
 * https to httpPresNam. On the plain path the socket's signals run odeslat, prijmout and skoncit,
 * which leave the outcome in m_konec, while cekat waits for it first on the socket and then in an
 * event loop; httpPrimo turns that outcome into the answer fields. The request fields must be set
 * before the call, and the answer is to be read before the next call or Clear.
 */
#include "espis/THttpKlient.h"

#include "app/SiteSettings.h"

#include <QAbstractEventDispatcher>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QScopedValueRollback>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <limits>

namespace {

// A time-out for QTimer, which counts in int.
int casovacMs(qint64 ms) { return int(std::clamp<qint64>(ms, 0, std::numeric_limits<int>::max())); }

} // namespace

THttpKlient::THttpKlient(QObject *parent) : QObject(parent), m_nam(new QNetworkAccessManager(this))
{
    m_nam->setProxy(QNetworkProxy::NoProxy);
    ConnectTimeoutMs = timeoutMsFromSeconds(siteSettings().ConnectTimeout);
    // The thread's event loop, about to wait, has handled everything the windows had queued.
    if (QAbstractEventDispatcher *d = QAbstractEventDispatcher::instance(thread()))
        QObject::connect(d, &QAbstractEventDispatcher::aboutToBlock, this, [this] { m_udalosti.start(); });
}

// The clamp comes before the multiplication, so a huge setting cannot overflow: 0 gives 1000 ms
// and 900 gives 600000 ms.
qint64 THttpKlient::timeoutMsFromSeconds(qint64 seconds) { return std::clamp<qint64>(seconds, 1, 600) * 1000; }

void THttpKlient::Clear()
{
    Document.clear();
    MimeType.clear();
    UserName.clear();
    Password.clear();
    // A request that must not be repeated has to set this to false after Clear, not before. The
    // time-outs and the kept connection are not touched by Clear.
    Opakovatelny = true;
    ResultCode = 0;
    Odpoved.clear();
    Chyba.clear();
    OdpovedPrilisVelka = false;
}

bool THttpKlient::HTTPMethod(const QString &method, const QString &urlText)
{
    // A call from an event of this client's own wait would take over the exchange under way.
    if (m_vyrizuje) {
        // Only the error text is written; the status and body belong to the exchange still running
        // further down the stack.
        Chyba = QStringLiteral("Předchozí požadavek HTTP ještě nebyl vyřízen.");
        return false;
    }
    // The flag returns to false on every way out, including the early returns below.
    const QScopedValueRollback<bool> vyrizuje(m_vyrizuje, true);
    ResultCode = 0;
    Odpoved.clear();
    Chyba.clear();
    OdpovedPrilisVelka = false;
    MoznaDoruceno = false;

    // The address is compared as raw text and parsed only when it changes. m_adresaZnama covers
    // the first call, when an empty address would already equal the stored text. The cached
    // request line must go with the old address, or the request would name the wrong target and
    // host.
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
    // A malformed or relative address or another scheme ends here, before any network use, so
    // MoznaDoruceno stays false.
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
        // The target is the encoded path and query; an address without a path still needs the
        // leading slash, so "?b=1" becomes "/?b=1".
        QByteArray cil = url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
        if (!cil.startsWith('/'))
            cil.prepend('/');
        // What remains of the address is "//host:port", and mid(2) drops the two slashes.
        // Credentials written in the address are removed so that they do not end up in Host.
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
    // Either field alone is enough for the header; user "a" without a password is encoded from
    // "a:".
    if (!UserName.isEmpty() || !Password.isEmpty()) {
        h += "\r\nAuthorization: Basic ";
        h += (UserName + QLatin1Char(':') + Password).toUtf8().toBase64();
    }
    // The length counts bytes and is sent even for an empty body, so the server can tell where the
    // request ends on a connection that stays open.
    h += "\r\nContent-Length: ";
    h += QByteArray::number(Document.size());
    h += "\r\nConnection: keep-alive\r\n\r\n";
    h += Document;
    return h;
}

QTcpSocket *THttpKlient::noveSpojeni()
{
    // The client is the parent, so a socket still held when the client is destroyed goes with it.
    // Each handler below first asks tato(), which also silences a replaced socket that is waiting
    // for deletion.
    auto *s = new QTcpSocket(this);
    s->setProxy(QNetworkProxy::NoProxy);
    // Outside an exchange the connection is left alone; a close while idle shows in its state.
    const auto tato = [this, s] { return m_probiha && s == m_spojeni; };
    QObject::connect(s, &QTcpSocket::connected, this, [this, tato] {
        if (tato())
            odeslat();
    });
    QObject::connect(s, &QTcpSocket::readyRead, this, [this, tato] {
        if (tato())
            prijmout();
    });
    QObject::connect(s, &QTcpSocket::disconnected, this, [this, tato] {
        if (!tato())
            return;
        // Bytes that came just before the close are read first, as they may complete the reply.
        // Only if they do not is the parser told that nothing more will come.
        prijmout();
        if (m_konec == Konec::Ne) {
            m_odpoved.closed();
            skoncit(Konec::Zavreno);
        }
    });
    QObject::connect(s, &QTcpSocket::errorOccurred, this, [this, s, tato](QAbstractSocket::SocketError e) {
        if (!tato() || e == QAbstractSocket::RemoteHostClosedError || m_konec != Konec::Ne)
            return; // disconnected() decides
        if (e == QAbstractSocket::SocketTimeoutError && m_blokuje)
            return; // the wait on the socket gave up its share of the time
        // Stored before the exchange ends, because httpPrimo adds no text of its own for
        // SelhaloSpojeni.
        Chyba = s->errorString();
        skoncit(Konec::SelhaloSpojeni);
    });
    return s;
}

void THttpKlient::skoncit(Konec konec)
{
    // The first outcome wins, so a close or time-out that follows a finished reply cannot replace
    // it. Without a running event loop, the socket wait in cekat notices the change through its
    // loop condition.
    if (m_konec != Konec::Ne)
        return;
    m_konec = konec;
    if (m_smycka)
        m_smycka->quit();
}

// The exchange time-out runs from the request on and is not restarted by what arrives.
void THttpKlient::odeslat()
{
    // Marks the change from connecting to exchanging: from here a time-out is reported as Vyprselo
    // and a failure sets MoznaDoruceno.
    m_pripojeno = true;
    m_limit = QDeadlineTimer(TimeoutMs);
    // If the connection came up inside the event loop, the timer is still counting the connect
    // time-out and must be restarted. On a reused connection it is not running yet, and cekat
    // starts it from m_limit.
    if (m_casovac && m_casovac->isActive())
        m_casovac->start(casovacMs(TimeoutMs));
    m_spojeni->write(m_pozadavek);
    // Pushes the buffered request out at once, as far as the system takes it, without waiting for
    // the event loop.
    m_spojeni->flush();
}

void THttpKlient::prijmout()
{
    // Any result but NeedMore ends the exchange as Prislo, a malformed reply too; httpPrimo tells
    // them apart by the parser's result. After the end no more bytes are fed in.
    if (m_konec == Konec::Ne && m_odpoved.feed(m_spojeni->readAll()) != HttpReplyParser::Result::NeedMore)
        skoncit(Konec::Prislo);
}

void THttpKlient::cekat()
{
    QTcpSocket *sock = m_spojeni;
    // On a connection that is up, a quick answer is awaited on the socket, within what is left
    // of the windows' share of time.
    while (m_konec == Konec::Ne && sock->state() == QAbstractSocket::ConnectedState) {
        // With 60 s of the time-out left and the last window events 5 ms ago, the wait is 20 - 5 =
        // 15 ms. If the clock of window events has never started, the share is 0 and the event
        // loop is used straight away.
        const qint64 zbyva =
            std::min(m_limit.remainingTime(), m_udalosti.isValid() ? PrekresleniMs - m_udalosti.elapsed() : 0);
        if (zbyva <= 0)
            break;
        // The flag lets the error handler ignore the socket's own time-out here. The return value
        // is not needed: readyRead is emitted from inside the wait, so prijmout runs there and the
        // loop condition sees its outcome.
        m_blokuje = true;
        sock->waitForReadyRead(int(zbyva));
        m_blokuje = false;
    }
    // The limit may have run out during the socket wait, in which case the event loop must not be
    // entered.
    if (m_konec == Konec::Ne && m_limit.hasExpired())
        skoncit(m_pripojeno ? Konec::Vyprselo : Konec::ConnectVyprsel);
    if (m_konec != Konec::Ne)
        return;

    // One timer serves all exchanges; its handler reads m_pripojeno when it fires, so it names the
    // right time-out even if restarted by odeslat.
    if (!m_casovac) {
        m_casovac = new QTimer(this);
        m_casovac->setSingleShot(true);
        QObject::connect(m_casovac, &QTimer::timeout, this,
                         [this] { skoncit(m_pripojeno ? Konec::Vyprselo : Konec::ConnectVyprsel); });
    }
    QEventLoop loop;
    // Lets skoncit end the loop. The pointer must be cleared after exec, because the loop is a
    // local object.
    m_smycka = &loop;
    m_casovac->start(casovacMs(m_limit.remainingTime()));
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    m_casovac->stop();
    m_smycka = nullptr;
    // The loop has just served the windows, so their share of time starts anew.
    m_udalosti.start();
}

bool THttpKlient::httpPrimo(const QString &method, const QUrl &url)
{
    const int port = url.port(80);
    const QString &host = m_adresaHost;
    // Built once, so a second attempt sends the same bytes.
    m_pozadavek = pozadavek(method, url);
    HttpReplyParser &odpoved = m_odpoved;

    // A kept-alive connection that the server closed meanwhile gets one fresh attempt; a request
    // that must not be repeated takes a fresh connection and has no second attempt.
    for (int pokus = 0; pokus < (Opakovatelny ? 2 : 1); ++pokus) {
        // Reuse needs a live connection to the same host and port, and a request that may be
        // repeated.
        const bool znovu = Opakovatelny && m_spojeni && m_spojeni->state() == QAbstractSocket::ConnectedState
            && m_spojeniHost == host && m_spojeniPort == port;
        if (!znovu) {
            // Null on the first call, which delete accepts. m_probiha is false here, so signals
            // from the closing socket are ignored.
            delete m_spojeni;
            m_spojeni = noveSpojeni();
            m_spojeniHost = host;
            m_spojeniPort = port;
        }
        QTcpSocket *sock = m_spojeni;
        // The parser has to know about HEAD, since its reply carries no body even when the headers
        // state a length.
        odpoved.start(method.compare(QLatin1String("HEAD"), Qt::CaseInsensitive) == 0);

        // The exchange state is set before sending or connecting, as the handlers act only while
        // m_probiha is true and m_konec is still Ne.
        m_konec = Konec::Ne;
        m_pripojeno = false;
        m_probiha = true;
        if (znovu) {
            odeslat();
        } else {
            m_limit = QDeadlineTimer(ConnectTimeoutMs);
            sock->connectToHost(host, quint16(port));
        }
        cekat();
        // From here on the handlers ignore the socket, so the abort below cannot alter the
        // outcome.
        m_probiha = false;
        const Konec konec = m_konec;
        const bool pripojeno = m_pripojeno;

        // A close also counts as answered, since a reply may end that way; the parser decides
        // whether it was complete.
        const bool odpovezeno = konec == Konec::Prislo || konec == Konec::Zavreno;
        const bool uplna = odpovezeno && odpoved.result() == HttpReplyParser::Result::Complete;
        // An answer came, even if cut short: the status counts, as with any HTTP client.
        const bool zkracena =
            odpovezeno && odpoved.fault() == HttpReplyParser::Fault::CutShort && odpoved.headSeen();
        if (uplna || zkracena) {
            ResultCode = odpoved.status();
            // A body over the limit is reported by the flag alone: the status is kept and Odpoved
            // stays empty.
            if (odpoved.bodyTooBig())
                OdpovedPrilisVelka = true;
            else
                Odpoved = odpoved.takeBody();
            Chyba.clear();
            // The only way out that keeps m_spojeni for the next call: a complete reply, a server
            // willing to keep the connection, and no close so far.
            if (uplna && odpoved.keepAlive() && konec == Konec::Prislo)
                return true;
        }
        // The connection is not reused after anything but a complete answer.
        m_spojeni = nullptr;
        sock->abort();
        sock->deleteLater();
        if (uplna || zkracena)
            return true;

        ResultCode = 0;
        MoznaDoruceno = pripojeno;
        // Repeats only when a reused connection failed before a single byte of reply; a time-out
        // is not repeated. The next pass finds m_spojeni null and opens a new connection, so znovu
        // is false and there is no third attempt.
        if (znovu && (konec == Konec::Zavreno || konec == Konec::SelhaloSpojeni) && odpoved.received() == 0) {
            Chyba.clear();
            continue; // closed while idle: once more on a new connection
        }
        switch (konec) {
        case Konec::ConnectVyprsel:
            Chyba = QStringLiteral("Server %1 neodpověděl do %2 ms.").arg(host).arg(ConnectTimeoutMs);
            break;
        case Konec::Vyprselo:
            Chyba = QStringLiteral("Server %1 neodpověděl do %2 ms.").arg(host).arg(TimeoutMs);
            break;
        // The socket's error handler has already set the text.
        case Konec::SelhaloSpojeni:
            break;
        // Left are replies the parser refused and connections closed before a usable head, told
        // apart by the parser's fault.
        default:
            switch (odpoved.fault()) {
            case HttpReplyParser::Fault::NotHttp:
                Chyba = QStringLiteral("Server %1 neodpověděl protokolem HTTP.").arg(host);
                break;
            case HttpReplyParser::Fault::BadChunk:
                Chyba = QStringLiteral("Server %1 poslal chybný blok odpovědi.").arg(host);
                break;
            case HttpReplyParser::Fault::BadLength:
                Chyba = QStringLiteral("Server %1 poslal chybnou délku odpovědi.").arg(host);
                break;
            case HttpReplyParser::Fault::HeadTooLong:
                Chyba = QStringLiteral("Server %1 poslal příliš dlouhou hlavičku odpovědi.").arg(host);
                break;
            default:
                Chyba = QStringLiteral("Server %1 ukončil spojení bez odpovědi.").arg(host);
            }
        }
        return false;
    }
    return false;
}

bool THttpKlient::httpPresNam(const QString &method, const QUrl &url)
{
    QNetworkRequest request(url);
    // Redirects, cache, cookies and remembered credentials are all turned off, so the request
    // carries only what the fields hold and a 3xx status reaches the caller as it is.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    if (!MimeType.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader, MimeType);
    if (!UserName.isEmpty() || !Password.isEmpty()) {
        // Sent with the first request; a 401 challenge is not awaited.
        const QByteArray credentials = (UserName + QLatin1Char(':') + Password).toUtf8();
        request.setRawHeader("Authorization", "Basic " + credentials.toBase64());
    }

    // Qt resends a request itself when a reused connection turns out closed: not this one.
    if (!Opakovatelny)
        m_nam->clearConnectionCache();
    QNetworkReply *reply = m_nam->sendCustomRequest(request, method.toLatin1(), Document);

    // The connect time-out until the request is out, then the exchange time-out to the whole reply.
    bool reached = false, timedOut = false;
    bool tooBig = false;
    QTimer timer;
    timer.setSingleShot(true);
    // Aborting makes the reply emit finished, which ends the loop below; timedOut distinguishes
    // this from other failures.
    QObject::connect(&timer, &QTimer::timeout, reply, [&] {
        timedOut = true;
        reply->abort();
    });
    // Run at each sign that the request has left, but only the first switches the timer to the
    // exchange time-out, so slow progress does not extend it.
    const auto reach = [&] {
        if (reached)
            return;
        reached = true;
        timer.start(casovacMs(TimeoutMs));
    };
    QObject::connect(reply, &QNetworkReply::requestSent, &timer, reach);
    QObject::connect(reply, &QNetworkReply::uploadProgress, &timer, [&](qint64 sent, qint64) {
        // Progress reported with nothing sent yet does not prove that the server was reached.
        if (sent > 0)
            reach();
    });
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &timer, [&] {
        reach();
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        // A declared length over the limit stops the transfer before the body is collected:
        // 33554432 bytes pass, one more does not.
        if (length.isValid() && length.toLongLong() > MaxVelikostOdpovedi) {
            tooBig = true;
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::readyRead, &timer, [&] {
        reach();
        if (tooBig)
            return;
        Odpoved += reply->readAll();
        // Counts what really arrives, for replies that declare no length or a wrong one.
        if (Odpoved.size() > MaxVelikostOdpovedi) {
            tooBig = true;
            Odpoved.clear();
            reply->abort();
        }
    });

    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    timer.start(casovacMs(ConnectTimeoutMs));
    // A reply that has already finished would not signal again, and the loop would wait for
    // nothing.
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    timer.stop();

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // A status counts as an answer even if the body was stopped for its size, but not after a
    // time-out, when the partial reply is thrown away.
    const bool answered = status.isValid() && !timedOut;
    if (answered) {
        ResultCode = status.toInt();
        if (tooBig) {
            OdpovedPrilisVelka = true;
            Odpoved.clear();
        } else {
            // Collects the bytes that readyRead has not handed over yet.
            Odpoved += reply->readAll();
        }
    } else if (timedOut) {
        MoznaDoruceno = reached;
        Odpoved.clear();
        Chyba = QStringLiteral("Server %1 neodpověděl do %2 ms.").arg(url.host()).arg(reached ? TimeoutMs : ConnectTimeoutMs);
    } else {
        Chyba = reply->errorString();
        const QNetworkReply::NetworkError e = reply->error();
        // A refused connection or an unknown host means the server was not reached; any other
        // error is taken as possibly delivered, the cautious choice for a request that must not be
        // doubled.
        MoznaDoruceno = reached || (e != QNetworkReply::ConnectionRefusedError && e != QNetworkReply::HostNotFoundError);
    }
    // Deleted at once, while the local variables its handlers refer to still exist.
    delete reply;
    return answered;
}
