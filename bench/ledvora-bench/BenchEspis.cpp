// eSpis client measures: one command's round trip against a plain blocking socket, and the cost of
// a failing first URL.
#include "Measure.h"

#include "support/EspisSimulator.h"
#include "app/Exception.h"
#include "espis/EspisXml.h"
#include "espis/NacistSeznamServeru.h"
#include "espis/TESpis.h"
#include "espis/THttpKlient.h"

#include <QDomDocument>

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <QXmlStreamReader>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>

namespace {

constexpr qint64 kDokument = 40001; // a document of the seed's demo worker

void nastavitKlienta(TESpis &espis, THttpKlient &http, const TURLArray &urls)
{
    espis.HttpKlient = &http;
    espis.Urls = urls;
    espis.PrihlasovaciJmeno = QStringLiteral("uzivatel");
    espis.FunkcniMisto.kod = QStringLiteral("FM_UCTARNA_PHA");
}

// The program's search by sid: is the document still valid, and its number.
bool najit(TESpis &espis)
{
    int pocet = 0;
    QString cislo;
    return espis.JePisemnostPlatna(kDokument, pocet, cislo) && pocet == 1 && !cislo.isEmpty();
}

// One keep-alive HTTP/1.1 connection driven with the blocking waitFor… calls; the request head is
// the one THttpKlient writes, the reply is taken by its Content-Length and the values the command
// uses are read from it with a QXmlStreamReader, as a plain client would.
class RawKlient
{
public:
    explicit RawKlient(const QUrl &url) : m_url(url) {}

    // cist false: the reply is taken whole but its values are not read.
    bool post(const QByteArray &telo, bool cist = true)
    {
        if (m_socket.state() != QAbstractSocket::ConnectedState) {
            m_socket.connectToHost(m_url.host(), quint16(m_url.port()));
            if (!m_socket.waitForConnected(5000))
                return false;
        }
        m_socket.write("POST " + m_url.path().toLatin1() + " HTTP/1.1\r\nHost: " + m_url.host().toLatin1() + ':'
                       + QByteArray::number(m_url.port()) + "\r\nContent-Type: text/xml\r\nContent-Length: "
                       + QByteArray::number(telo.size()) + "\r\nConnection: keep-alive\r\n\r\n" + telo);
        if (!m_socket.waitForBytesWritten(5000))
            return false;
        QByteArray data;
        qsizetype konecHlavicky = -1;
        qint64 delka = -1;
        while (true) {
            if (konecHlavicky < 0) {
                konecHlavicky = data.indexOf("\r\n\r\n");
                if (konecHlavicky >= 0) {
                    const QByteArray hlavicka = data.left(konecHlavicky).toLower();
                    const qsizetype i = hlavicka.indexOf("content-length:");
                    if (i < 0)
                        return false;
                    delka = hlavicka.mid(i + 15, hlavicka.indexOf('\r', i) - i - 15).trimmed().toLongLong();
                }
            }
            if (konecHlavicky >= 0 && data.size() >= konecHlavicky + 4 + delka)
                break;
            if (!m_socket.waitForReadyRead(5000))
                return false;
            data += m_socket.readAll();
        }
        odpoved = data.mid(konecHlavicky + 4, delka);
        return cist ? precist() : odpoved.contains("ok=\"yes\"");
    }

    QByteArray odpoved;
    // The values of the last reply: ok, the count, the first document's state and number.
    bool ok = false;
    qint64 pocet = 0;
    QString stav, cislo;

private:
    // The whole reply read; the first of each value below <ret> taken.
    bool precist()
    {
        ok = false;
        pocet = 0;
        stav.clear();
        cislo.clear();
        m_xml.clear();
        m_xml.addData(odpoved);
        QString *cil = nullptr;
        while (!m_xml.atEnd()) {
            switch (m_xml.readNext()) {
            case QXmlStreamReader::StartElement: {
                const QStringView jmeno = m_xml.name();
                cil = nullptr;
                if (jmeno == QLatin1StringView("ret"))
                    ok = m_xml.attributes().value(QLatin1StringView("ok")) == QLatin1StringView("yes");
                else if (jmeno == QLatin1StringView("objektysps"))
                    pocet = m_xml.attributes().value(QLatin1StringView("count")).toLongLong();
                else if (jmeno == QLatin1StringView("id_stavu_aktivity") && stav.isEmpty())
                    cil = &stav;
                else if (jmeno == QLatin1StringView("evidencni_cislo") && cislo.isEmpty())
                    cil = &cislo;
                break;
            }
            case QXmlStreamReader::Characters:
                if (cil)
                    *cil += m_xml.text();
                break;
            case QXmlStreamReader::EndElement:
                cil = nullptr;
                break;
            default:
                break;
            }
        }
        return !m_xml.hasError() && ok && pocet == 1 && !cislo.isEmpty() && !stav.isEmpty();
    }

    QUrl m_url;
    QTcpSocket m_socket;
    QXmlStreamReader m_xml;
};

// A loopback port whose accept queue is full: the kernel drops further SYNs, so connects never complete.
class CernaDira
{
public:
    CernaDira()
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (m_listen < 0 || ::bind(m_listen, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0
            || ::listen(m_listen, 0) != 0 || ::getsockname(m_listen, reinterpret_cast<sockaddr *>(&a), &len) != 0)
            return;
        m_port = ntohs(a.sin_port);
        for (int i = 0; i < 4; ++i) {
            const int c = ::socket(AF_INET, SOCK_STREAM, 0);
            ::fcntl(c, F_SETFL, O_NONBLOCK);
            ::connect(c, reinterpret_cast<sockaddr *>(&a), sizeof a);
            m_plnici.push_back(c);
        }
        ::usleep(50000);
        // Check that one more connect hangs.
        QTcpSocket zkouska;
        zkouska.connectToHost(QStringLiteral("127.0.0.1"), m_port);
        m_funguje = !zkouska.waitForConnected(300);
    }
    ~CernaDira()
    {
        for (int c : m_plnici)
            ::close(c);
        if (m_listen >= 0)
            ::close(m_listen);
    }
    bool funguje() const { return m_funguje; }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/prod/xervlet/api/sps_interface").arg(m_port); }

private:
    int m_listen = -1;
    quint16 m_port = 0;
    bool m_funguje = false;
    std::vector<int> m_plnici;
};

// Milliseconds per call of `krok` over `n` calls.
template <typename F>
double naVolani(int n, F &&krok)
{
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < n; ++i)
        if (!krok())
            return -1;
    return double(t.nsecsElapsed()) / 1e6 / n;
}

QString ms(double v)
{
    return QString::number(v, 'f', 2) + QStringLiteral("ms");
}

static RegisterMeasure roundtrip{"espis-roundtrip", "one eSpis command's round trip, against a plain blocking socket", [] {
    EspisSimulator sim;
    if (!sim.start(1)) {
        reportLine(QStringLiteral("espis-roundtrip"), QStringLiteral("skipped: ") + sim.errorString());
        return;
    }
    THttpKlient http;
    TESpis espis;
    nastavitKlienta(espis, http, {sim.apiUrl(1)});
    int pocet = 0;
    QString cislo;
    if (!espis.JePisemnostPlatna(kDokument, pocet, cislo) || pocet != 1) {
        reportLine(QStringLiteral("espis-roundtrip"), QStringLiteral("skipped: the search failed"));
        return;
    }
    const QList<QByteArray> poslane = sim.requests();
    RawKlient raw{QUrl(sim.apiUrl(1))};
    if (poslane.isEmpty() || !raw.post(poslane.last()) || raw.cislo != cislo || TESpis::JeStavUzavreny(raw.stav)) {
        reportLine(QStringLiteral("espis-roundtrip"), QStringLiteral("skipped: the raw client failed"));
        return;
    }
    const QByteArray telo = poslane.last();

    // The transport alone: the same bytes through the client's HTTP layer.
    const auto jenHttp = [&] {
        http.Clear();
        http.Document = telo;
        http.MimeType = QStringLiteral("text/xml");
        return http.HTTPMethod(QStringLiteral("POST"), sim.apiUrl(1)) && http.ResultCode == 200;
    };

    constexpr int kKolo = 100, kKol = 15;
    double ours = 1e9, rawMs = 1e9, httpMs = 1e9, bezHodnotMs = 1e9;
    for (int k = 0; k < kKol; ++k) { // best of several rounds, alternating
        ours = qMin(ours, naVolani(kKolo, [&] { return najit(espis); }));
        httpMs = qMin(httpMs, naVolani(kKolo, jenHttp));
        rawMs = qMin(rawMs, naVolani(kKolo, [&] { return raw.post(telo); }));
        bezHodnotMs = qMin(bezHodnotMs, naVolani(kKolo, [&] { return raw.post(telo, false); }));
    }
    // Totals of the best round of kKolo calls.
    report(QStringLiteral("espis-roundtrip"), ours * kKolo, rawMs * kKolo,
           QStringLiteral("command=najitPisemnosti (JePisemnostPlatna) http-layer=%1ms raw-without-values=%2ms "
                          "(ratio %3) per-call ours=%4 raw=%5 body=%6B rounds=%7x%8 goal<=1.1")
               .arg(httpMs * kKolo, 0, 'f', 1)
               .arg(bezHodnotMs * kKolo, 0, 'f', 1)
               .arg(ours / bezHodnotMs, 0, 'f', 2)
               .arg(ms(ours), ms(rawMs))
               .arg(telo.size())
               .arg(kKol)
               .arg(kKolo));
}};

static RegisterMeasure failover{"espis-failover", "the cost of a first eSpis address that does not answer", [] {
    EspisSimulator sim;
    if (!sim.start(1)) {
        reportLine(QStringLiteral("espis-failover"), QStringLiteral("skipped: ") + sim.errorString());
        return;
    }
    THttpKlient http;
    http.ConnectTimeoutMs = 1000;
    TESpis espis;
    const QString dobra = sim.apiUrl(1);
    nastavitKlienta(espis, http, {dobra});
    najit(espis);

    // Refused: a port nobody listens on.
    QTcpServer volny;
    volny.listen(QHostAddress::LocalHost);
    const QString odmitnuta =
        QStringLiteral("http://127.0.0.1:%1/prod/xervlet/api/sps_interface").arg(volny.serverPort());
    volny.close();

    constexpr int kN = 100;
    const double primo = naVolani(kN, [&] {
        espis.Urls = {dobra};
        return najit(espis);
    });
    const double presOdmitnutou = naVolani(kN, [&] {
        espis.Urls = {odmitnuta, dobra};
        return najit(espis);
    });
    report(QStringLiteral("espis-failover"), presOdmitnutou, primo,
           QStringLiteral("first-url=refused (per call) extra=%1 per call over %2 calls goal<50ms")
               .arg(ms(presOdmitnutou - primo))
               .arg(kN));

    CernaDira dira;
    if (!dira.funguje()) {
        reportLine(QStringLiteral("espis-failover"),
                   QStringLiteral("first-url=no-connect skipped: connects to a full accept queue complete here"));
        return;
    }
    constexpr int kM = 3;
    const double presDiru = naVolani(kM, [&] {
        espis.Urls = {dira.url(), dobra};
        return najit(espis);
    });
    report(QStringLiteral("espis-failover"), presDiru, primo,
           QStringLiteral("first-url=no-connect (per call) ConnectTimeout=%1ms extra=%2 per call over %3 calls goal<=%4ms")
               .arg(http.ConnectTimeoutMs)
               .arg(ms(presDiru - primo))
               .arg(kM)
               .arg(http.ConnectTimeoutMs + 1000));
}};

// Answers every request on a loopback port with one fixed body and closes.
class PevnaOdpoved
{
public:
    explicit PevnaOdpoved(const QByteArray &telo)
        : m_odpoved("HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nConnection: close\r\nContent-Length: "
                    + QByteArray::number(telo.size()) + "\r\n\r\n" + telo)
    {
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            while (QTcpSocket *s = m_server.nextPendingConnection()) {
                QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
                QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    if (!s->readAll().contains("\r\n\r\n"))
                        return; // the requests here are all small
                    s->write(m_odpoved);
                    s->disconnectFromHost();
                });
            }
        });
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/getServers").arg(m_server.serverPort()); }

private:
    QByteArray m_odpoved;
    QTcpServer m_server;
};

QByteArray vnoreny(const QByteArray &jmeno, int hloubka)
{
    return ("<" + jmeno + ">").repeated(hloubka) + "x" + ("</" + jmeno + ">").repeated(hloubka);
}

// A reply nested 100000 deep: the server-list fetch refuses it, against the bare transfer of it.
static RegisterMeasure deep{"espis-deep-reply", "a reply nested 100,000 deep refused by the server-list fetch, against its bare transfer", [] {
    constexpr int kHloubka = 100000;
    PevnaOdpoved server("<ArrayOfString>" + vnoreny("string", kHloubka) + "</ArrayOfString>");
    QElapsedTimer t;
    t.start();
    TURLArray skol, prod;
    bool odmitnuto = false;
    try {
        NacistSeznamServeru(nullptr, server.url(), QStringLiteral("espisapi"), QStringLiteral("x"), skol, prod);
    } catch (const EAbort &) {
        odmitnuto = true;
    }
    const double seznam = double(t.nsecsElapsed()) / 1e6;
    THttpKlient http;
    t.restart();
    const bool prenos = http.HTTPMethod(QStringLiteral("GET"), server.url());
    const double jenPrenos = double(t.nsecsElapsed()) / 1e6;
    if (!odmitnuto || !prenos) {
        reportLine(QStringLiteral("espis-deep-reply"), QStringLiteral("skipped: the fetch was not refused"));
        return;
    }

    // The eSpis reply reader alone, and QDom on a tenth of the depth for comparison.
    const QByteArray odpoved = vnoreny("a", kHloubka);
    QDomDocument doc;
    t.restart();
    EspisXml::parse(odpoved, doc);
    const double cteni = double(t.nsecsElapsed()) / 1e6;
    t.restart();
    doc.setContent(vnoreny("a", kHloubka / 10));
    const double qdom = double(t.nsecsElapsed()) / 1e6;
    report(QStringLiteral("espis-deep-reply"), seznam, jenPrenos,
           QStringLiteral("depth=%1 server-list refused in %2 (raw=transfer alone) reply-reader=%3 "
                          "QDom-setContent-depth-%4=%5 goal<1000ms")
               .arg(kHloubka)
               .arg(ms(seznam), ms(cteni))
               .arg(kHloubka / 10)
               .arg(ms(qdom)));
}};

} // namespace
