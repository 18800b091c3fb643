#pragma once

#include "espis/HttpReplyParser.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QUrl>

class QEventLoop;
class QNetworkAccessManager;
class QTcpSocket;
class QTimer;

// Synchronous HTTP client of the eSpis wire. A call blocks its caller; an answer that takes
// longer than PrekresleniMs is awaited in a local event loop (user input excluded), so windows
// repaint and the wait window animates meanwhile. A quick answer over a kept-alive connection is
// awaited on the socket alone, as long as the windows had their events within PrekresleniMs.
// Only http and https; no proxy; redirects are not followed; the reply body is capped.
// Plain http runs on this thread over one kept-alive connection; https goes through Qt's network
// access manager.
class THttpKlient : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 MaxVelikostOdpovedi = 32 * 1024 * 1024;
    static constexpr qint64 VychoziTimeoutMs = 90000;
    // Longest time the windows go without their events while a call waits.
    static constexpr qint64 PrekresleniMs = 20;

    explicit THttpKlient(QObject *parent = nullptr);

    // Clears the request headers, body and credentials and the previous answer.
    void Clear();

    // Request.
    QByteArray Document;  // body to send
    QString MimeType;     // Content-Type
    QString UserName;     // with Password: basic authentication sent with the first request
    QString Password;
    // False for a request that must not reach the server twice (a document being created): it
    // goes out once on a fresh connection and is never sent again by the client itself.
    bool Opakovatelny = true;

    // Time-outs in milliseconds: reaching the server, and the exchange after that, from the
    // request to the whole reply however slowly it comes.
    qint64 ConnectTimeoutMs = 10000;
    qint64 TimeoutMs = VychoziTimeoutMs;
    // A time-out setting in seconds as milliseconds, held to 1 s .. 10 min.
    static qint64 timeoutMsFromSeconds(qint64 seconds);

    // Sends the request; true when an HTTP answer was received (any status), false when no
    // connection or exchange was possible, or when called while this client waits for an answer.
    bool HTTPMethod(const QString &method, const QString &url);

    // Answer of the last call.
    int ResultCode = 0;
    QByteArray Odpoved;        // reply body
    QString Chyba;             // why there was no answer (false result)
    bool OdpovedPrilisVelka = false; // an answer came but its body exceeded MaxVelikostOdpovedi
    // No answer, but the request may have reached the server (it was being sent or awaited its
    // reply); false when the server was never reached.
    bool MoznaDoruceno = false;

private:
    enum class Konec { Ne, Prislo, Zavreno, SelhaloSpojeni, ConnectVyprsel, Vyprselo };

    bool httpPrimo(const QString &method, const QUrl &url);
    QTcpSocket *noveSpojeni();
    // The exchange on m_spojeni until it ends.
    void cekat();
    void odeslat();
    void prijmout();
    void skoncit(Konec konec);
    bool httpPresNam(const QString &method, const QUrl &url);
    // Request head and body; the request line and Host are kept for the next call to the same address.
    QByteArray pozadavek(const QString &method, const QUrl &url);

    QNetworkAccessManager *m_nam;
    HttpReplyParser m_odpoved{MaxVelikostOdpovedi};
    QTcpSocket *m_spojeni = nullptr; // kept-alive plain http connection
    QString m_spojeniHost;
    int m_spojeniPort = 0;

    bool m_vyrizuje = false; // a call is under way
    // The running exchange over m_spojeni.
    bool m_probiha = false;
    bool m_blokuje = false;  // waiting on the socket itself (its time-outs are not failures)
    bool m_pripojeno = false;
    Konec m_konec = Konec::Ne;
    QByteArray m_pozadavek;
    QDeadlineTimer m_limit; // the connect time-out, then the exchange time-out
    QEventLoop *m_smycka = nullptr;
    QTimer *m_casovac = nullptr;
    QElapsedTimer m_udalosti; // since the windows last had their events

    // The address of the last call, parsed once.
    bool m_adresaZnama = false;
    QString m_adresaText;
    QUrl m_adresa;
    QString m_adresaHost;
    QString m_adresaSchema; // lower case
    QString m_hlavaMetoda;  // method of m_hlavaZacatek
    QByteArray m_hlavaZacatek;
};
