#include "espis/THttpKlient.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

// Plain http answers of several shapes, and reuse of the kept-alive connection.
class tst_HttpSpojeni : public QObject
{
    Q_OBJECT
private slots:
    void answerShapes_data();
    void answerShapes();
    void idleCloseIsRetriedOnce();
};

namespace {

// Answers every request (headers and Content-Length body read) with `odpoved`; closes after it when asked.
class Server : public QTcpServer
{
public:
    QByteArray odpoved;
    bool zavritPoOdpovedi = false;
    int spojeni = 0;
    QList<QByteArray> pozadavky;

    Server()
    {
        listen(QHostAddress::LocalHost);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = nextPendingConnection()) {
                ++spojeni;
                auto *buf = new QByteArray;
                connect(s, &QTcpSocket::disconnected, s, [s, buf] { delete buf; s->deleteLater(); });
                connect(s, &QTcpSocket::readyRead, s, [this, s, buf] {
                    *buf += s->readAll();
                    const qsizetype h = buf->indexOf("\r\n\r\n");
                    if (h < 0)
                        return;
                    const qsizetype i = buf->indexOf("Content-Length: ");
                    const qint64 n = buf->mid(i + 16, buf->indexOf('\r', i) - i - 16).toLongLong();
                    if (buf->size() < h + 4 + n)
                        return;
                    pozadavky.append(buf->left(h + 4 + n));
                    buf->remove(0, h + 4 + n);
                    s->write(odpoved);
                    if (zavritPoOdpovedi)
                        s->disconnectFromHost();
                });
            }
        });
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/a/b?x=1").arg(serverPort()); }
};

} // namespace

void tst_HttpSpojeni::answerShapes_data()
{
    QTest::addColumn<QByteArray>("odpoved");
    QTest::addColumn<bool>("zavrit");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("telo");
    QTest::addColumn<int>("spojeni"); // connections used by two requests
    QTest::newRow("length, kept alive") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello") << false << 200
                                        << QByteArray("hello") << 1;
    QTest::newRow("chunked") << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                                           "3\r\nhel\r\n2;x=y\r\nlo\r\n0\r\n\r\n")
                             << false << 200 << QByteArray("hello") << 1;
    QTest::newRow("connection close") << QByteArray("HTTP/1.1 401 Unauthorized\r\nConnection: close\r\nContent-Length: 2\r\n\r\nno")
                                      << true << 401 << QByteArray("no") << 2;
    QTest::newRow("until close") << QByteArray("HTTP/1.0 200 OK\r\n\r\n<html/>") << true << 200 << QByteArray("<html/>") << 2;
    QTest::newRow("no content") << QByteArray("HTTP/1.1 204 No Content\r\n\r\n") << false << 204 << QByteArray() << 1;
}

void tst_HttpSpojeni::answerShapes()
{
    QFETCH(QByteArray, odpoved);
    QFETCH(bool, zavrit);
    QFETCH(int, status);
    QFETCH(QByteArray, telo);
    QFETCH(int, spojeni);
    Server server;
    server.odpoved = odpoved;
    server.zavritPoOdpovedi = zavrit;
    THttpKlient http;
    for (int i = 0; i < 2; ++i) {
        http.Clear();
        http.Document = "<x/>";
        http.MimeType = QStringLiteral("text/xml");
        http.UserName = QStringLiteral("espisapi");
        http.Password = QStringLiteral("tajne");
        QVERIFY2(http.HTTPMethod(QStringLiteral("POST"), server.url()), qPrintable(http.Chyba));
        QCOMPARE(http.ResultCode, status);
        QCOMPARE(http.Odpoved, telo);
    }
    QCOMPARE(server.spojeni, spojeni);
    const QByteArray &p = server.pozadavky.first();
    QVERIFY(p.startsWith("POST /a/b?x=1 HTTP/1.1\r\n"));
    QVERIFY(p.contains("\r\nAuthorization: Basic " + QByteArray("espisapi:tajne").toBase64() + "\r\n"));
    QVERIFY(p.contains("\r\nContent-Type: text/xml\r\n"));
    QVERIFY(p.endsWith("\r\n\r\n<x/>"));
}

void tst_HttpSpojeni::idleCloseIsRetriedOnce()
{
    Server server;
    server.odpoved = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";
    THttpKlient http;
    QVERIFY(http.HTTPMethod(QStringLiteral("GET"), server.url()));
    // The server drops the idle connection without telling in the answer.
    for (QTcpSocket *s : server.findChildren<QTcpSocket *>())
        s->disconnectFromHost();
    QVERIFY2(http.HTTPMethod(QStringLiteral("GET"), server.url()), qPrintable(http.Chyba));
    QCOMPARE(http.Odpoved, QByteArray("ok"));
    QCOMPARE(server.spojeni, 2);
}

QTEST_GUILESS_MAIN(tst_HttpSpojeni)
#include "tst_HttpSpojeni.moc"
