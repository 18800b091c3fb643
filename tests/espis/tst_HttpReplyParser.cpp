/*
 * Feeds literal HTTP replies to HttpReplyParser and compares everything it reports in one go. A
 * table row goes through parse(), which starts a parser with a small body cap, feeds the pieces,
 * may announce the close, and collects the answers into an Outcome. The same reply is cut up in
 * different ways, because a network read can end at any byte and the outcome must depend on the
 * bytes alone. A separate test starts one parser twice to show that nothing carries over.
 */
#include "espis/HttpReplyParser.h"

#include <QTest>

using Result = HttpReplyParser::Result;
using Fault = HttpReplyParser::Fault;

// Qt Test stores column values as meta types, so both enums have to be declared, at global scope,
// before addColumn and QFETCH use them.
Q_DECLARE_METATYPE(HttpReplyParser::Result)
Q_DECLARE_METATYPE(HttpReplyParser::Fault)

namespace {

constexpr qint64 Cap = 16; // body cap of these cases

// Holding all the answers in one value lets a single QCOMPARE check them and print them together.
struct Outcome
{
    Result result;
    Fault fault;
    int status;
    QByteArray body;
    bool tooBig;
    bool keepAlive;
    bool headSeen;
    bool operator==(const Outcome &o) const
    {
        return result == o.result && fault == o.fault && status == o.status && body == o.body && tooBig == o.tooBig
            && keepAlive == o.keepAlive && headSeen == o.headSeen;
    }
};

// QCOMPARE finds this overload through the namespace of Outcome and prints both sides with it. Qt
// Test frees the text with delete[], so it has to come from qstrdup.
char *toString(const Outcome &o)
{
    return qstrdup(QStringLiteral("result=%1 fault=%2 status=%3 body=\"%4\" tooBig=%5 keepAlive=%6 headSeen=%7")
                       .arg(int(o.result)).arg(int(o.fault)).arg(o.status).arg(QString::fromLatin1(o.body))
                       .arg(o.tooBig).arg(o.keepAlive).arg(o.headSeen)
                       .toLatin1()
                       .constData());
}

// Feeds the pieces, then the close when asked; stops early once the parser has decided.
Outcome parse(const QList<QByteArray> &pieces, bool head, bool close)
{
    HttpReplyParser p(Cap);
    // The parser must know beforehand that the request was HEAD, because the reply may announce a
    // length and still carry no body.
    p.start(head);
    // The value returned by feed is not looked at, so pieces go in even after a decision. The row
    // with stray bytes depends on this when fed byte by byte: what follows the fifth body byte
    // turns keepAlive off.
    for (const QByteArray &piece : pieces)
        p.feed(piece);
    // The close completes a body that has no other end, and turns an unfinished reply into
    // CutShort.
    if (close)
        p.closed();
    // The status is reported as 0 until the head has been accepted, so that value marks a missing
    // head in the tables.
    return {p.result(), p.fault(), p.headSeen() ? p.status() : 0, p.body(), p.bodyTooBig(), p.keepAlive(),
            p.headSeen()};
}

const QByteArray Ok = "HTTP/1.1 200 OK\r\n";

} // namespace

class tst_HttpReplyParser : public QObject
{
    Q_OBJECT
private slots:
    void replies_data();
    void replies();
    void parserIsReusable();
};

void tst_HttpReplyParser::replies_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("head");  // answer to a HEAD request
    QTest::addColumn<bool>("close"); // the server closes after the bytes
    QTest::addColumn<Result>("result");
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("tooBig");
    QTest::addColumn<bool>("keepAlive");

    // A complete reply within the cap; the defaults describe the common case, a 200 that leaves
    // the connection usable.
    const auto ok = [](const char *name, const QByteArray &reply, const QByteArray &body, bool keepAlive = true,
                       bool close = false, bool head = false, int status = 200) {
        QTest::newRow(name) << reply << head << close << Result::Complete << Fault::None << status << body << false
                            << keepAlive;
    };
    // A body over the cap is a completed reply, not an error, but its bytes are dropped and the
    // connection cannot be used again.
    const auto big = [](const char *name, const QByteArray &reply, bool close = false) {
        QTest::newRow(name) << reply << false << close << Result::Complete << Fault::None << 200 << QByteArray()
                            << true << false;
    };
    // Errors end the connection too. Status 0 means that the fault came before the head was
    // accepted, which is why a bad length reports no status even after a valid status line.
    const auto bad = [](const char *name, const QByteArray &reply, Fault fault, int status = 0,
                        const QByteArray &body = {}, bool close = false) {
        QTest::newRow(name) << reply << false << close << Result::Error << fault << status << body << false << false;
    };

    ok("length", Ok + "Content-Length: 5\r\n\r\nhello", "hello");
    ok("length zero", Ok + "Content-Length: 0\r\n\r\n", "");
    ok("header names any case", Ok + "content-LENGTH:5 \r\n\r\nhello", "hello");
    ok("same length twice", Ok + "Content-Length: 5\r\nContent-Length: 5\r\n\r\nhello", "hello");
    // Chunk sizes are hexadecimal, and what follows a semicolon is ignored: the size 6 covers the
    // space and the word after it.
    ok("chunked", Ok + "Transfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n6;x=1\r\n world\r\n0\r\n\r\n", "hello world");
    ok("chunked with trailer", Ok + "Transfer-Encoding: chunked\r\n\r\n2\r\nab\r\n0\r\nX-T: 1\r\n\r\n", "ab");
    // Leading zeros are allowed, and 00A means ten bytes.
    ok("chunked size in upper case and zeros", Ok + "Transfer-Encoding: chunked\r\n\r\n00A\r\n0123456789\r\n0\r\n\r\n",
       "0123456789");
    // If the length counted, 99 would be over the cap and the reply would be reported as too big.
    ok("chunked beats a length", Ok + "Content-Length: 99\r\nTransfer-Encoding: chunked\r\n\r\n1\r\nx\r\n0\r\n\r\n", "x");
    ok("interim 100 skipped", "HTTP/1.1 100 Continue\r\n\r\n" + Ok + "Content-Length: 2\r\n\r\nok", "ok");
    ok("204 has no body", "HTTP/1.1 204 No Content\r\n\r\n", "", true, false, false, 204);
    ok("HEAD reply has no body", Ok + "Content-Length: 5\r\n\r\n", "", true, false, true);
    ok("status without reason", "HTTP/1.1 500\r\nContent-Length: 1\r\n\r\nx", "x", true, false, false, 500);
    ok("HTTP/1.0 until close", "HTTP/1.0 200 OK\r\n\r\nbody", "body", false, true);
    ok("HTTP/1.0 with length closes", "HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nab", "ab", false);
    ok("HTTP/1.0 keep-alive", "HTTP/1.0 200 OK\r\nConnection: keep-alive\r\nContent-Length: 2\r\n\r\nab", "ab");
    ok("Connection close", Ok + "Connection: close\r\nContent-Length: 2\r\n\r\nab", "ab", false);
    // With a transfer coding other than chunked, the length is ignored as well: all three bytes
    // are body although the header says 1, and just the close ends it.
    ok("other transfer coding until close", Ok + "Transfer-Encoding: gzip\r\nContent-Length: 1\r\n\r\nabc", "abc", false,
       true);
    ok("stray bytes after the reply", Ok + "Content-Length: 5\r\n\r\nhelloEXTRA", "hello", false);
    ok("body exactly the cap", Ok + "Content-Length: 16\r\n\r\n0123456789abcdef", "0123456789abcdef");

    // The head alone decides this, without waiting for body bytes.
    big("length over the cap", Ok + "Content-Length: 17\r\n\r\n");
    // A number too large for 64 bits is still made of digits, so it counts as too big and not as
    // BadLength.
    big("length of 30 digits", Ok + "Content-Length: 999999999999999999999999999999\r\n\r\n");
    // This size is 15 below the largest qint64, so adding anything more to it could overflow.
    big("chunk size near INT64_MAX", Ok + "Transfer-Encoding: chunked\r\n\r\n7ffffffffffffff0\r\n");
    big("chunk size beyond 64 bits", Ok + "Transfer-Encoding: chunked\r\n\r\nffffffffffffffffffffffff\r\n");
    // The sum 9 + 8 = 17 passes the cap of 16 as soon as the second size line is read, and the
    // nine bytes already stored are dropped.
    big("chunks adding up over the cap", Ok + "Transfer-Encoding: chunked\r\n\r\n9\r\n123456789\r\n8\r\n");
    // The 17th byte settles the matter, so no close is needed.
    big("until close over the cap", "HTTP/1.0 200 OK\r\n\r\n0123456789abcdefg");

    const QByteArray chunked = Ok + "Transfer-Encoding: chunked\r\n\r\n";
    // A general conversion such as strtol accepts a sign and, for base 16, a 0x prefix. Neither is
    // allowed in a chunk size.
    bad("negative chunk size", chunked + "-1\r\n", Fault::BadChunk, 200);
    bad("non-hex chunk size", chunked + "zz\r\n", Fault::BadChunk, 200);
    bad("0x chunk size", chunked + "0x10\r\n", Fault::BadChunk, 200);
    bad("empty chunk size", chunked + "\r\n", Fault::BadChunk, 200);
    // Zeros alone are valid digits, so what is refused here is the length of the line. Without a
    // limit the parser would wait and store for ever.
    bad("chunk size line without end", chunked + QByteArray(2000, '0'), Fault::BadChunk, 200);
    // Bytes delivered before the fault remain in the body, as they do in the rows for a body or
    // chunk cut short.
    bad("chunk not ended by CRLF", chunked + "5\r\nhelloXY0\r\n\r\n", Fault::BadChunk, 200, "hello");
    bad("negative length", Ok + "Content-Length: -5\r\n\r\nhello", Fault::BadLength);
    bad("length not a number", Ok + "Content-Length: 5x\r\n\r\nhello", Fault::BadLength);
    bad("empty length", Ok + "Content-Length:\r\n\r\n", Fault::BadLength);
    // A repeated length is accepted only when the values agree; a list in one header is refused
    // even when they do.
    bad("two different lengths", Ok + "Content-Length: 5\r\nContent-Length: 6\r\n\r\nhello!", Fault::BadLength);
    bad("length list", Ok + "Content-Length: 5, 5\r\n\r\nhello", Fault::BadLength);
    bad("missing blank line", Ok + "Content-Length: 5\r\nhello", Fault::CutShort, 0, {}, true);
    bad("cut short body", Ok + "Content-Length: 10\r\n\r\nhello", Fault::CutShort, 200, "hello", true);
    bad("cut short chunk", chunked + "5\r\nhel", Fault::CutShort, 200, "hel", true);
    bad("closed before anything", "", Fault::CutShort, 0, {}, true);
    bad("not HTTP", "<html><body>Error</body></html>\r\n\r\n", Fault::NotHttp);
    bad("HTTP/2 status line", "HTTP/2 200 OK\r\n\r\n", Fault::NotHttp);
    bad("two-digit status", "HTTP/1.1 20 OK\r\n\r\n", Fault::NotHttp);
    bad("status not a number", "HTTP/1.1 abc OK\r\n\r\n", Fault::NotHttp);
    bad("head without end", Ok + "X-Long: " + QByteArray(70 * 1024, 'a'), Fault::HeadTooLong);
    // The trailer is bounded like the head, but by then the head was accepted, so the status is
    // 200.
    bad("trailer without end", chunked + "0\r\n" + QByteArray(70 * 1024, 'a'), Fault::HeadTooLong, 200);
}

// Every reply gives the same outcome whole, split in two at any byte, and byte by byte.
void tst_HttpReplyParser::replies()
{
    QFETCH(QByteArray, reply);
    QFETCH(bool, head);
    QFETCH(bool, close);
    QFETCH(Result, result);
    QFETCH(Fault, fault);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, tooBig);
    QFETCH(bool, keepAlive);
    const bool headSeen = status != 0;
    const Outcome expected{result, fault, status, body, tooBig, keepAlive, headSeen};

    QCOMPARE(parse({reply}, head, close), expected);
    // Trying each split costs time with the square of the size. The rows of 2000 bytes and more
    // are therefore tested just whole and byte by byte.
    if (reply.size() < 1024) {
        for (qsizetype i = 1; i < reply.size(); ++i)
            QCOMPARE(parse({reply.left(i), reply.mid(i)}, head, close), expected);
    }
    // For the empty reply this list stays empty, so closed is then called with no feed before it.
    QList<QByteArray> bytes;
    for (char c : reply)
        bytes.append(QByteArray(1, c));
    QCOMPARE(parse(bytes, head, close), expected);
}

void tst_HttpReplyParser::parserIsReusable()
{
    HttpReplyParser p(Cap);
    p.start(false);
    // The first reply leaves the parser with the too-big mark set and the connection unusable. The
    // second start has to clear both, or the small reply would inherit them.
    QCOMPARE(p.feed(Ok + "Content-Length: 17\r\n\r\n"), Result::Complete);
    QVERIFY(p.bodyTooBig());
    p.start(false);
    QCOMPARE(p.feed(Ok + "Content-Length: 2\r\n\r\nab"), Result::Complete);
    QVERIFY(!p.bodyTooBig());
    QCOMPARE(p.takeBody(), QByteArray("ab"));
    QVERIFY(p.keepAlive());
}

QTEST_GUILESS_MAIN(tst_HttpReplyParser)
#include "tst_HttpReplyParser.moc"
