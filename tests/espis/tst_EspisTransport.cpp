/*
 * Tests how a command travels to the service and what is made of the answer. The upper layer adds
 * the XML declaration, tries the URLs in order, rotates the list on failure and asks the user once
 * no URL has given a usable reply; refusal ends in EProxyHTTPSend. Below it THttpKlient does one
 * exchange at a time and leaves status, body, error text and flags in its fields. EspisTestClient
 * joins the two as c.espis and c.http, while the tests of HTTP itself use a bare THttpKlient.
 */
#include "CannedHttpServer.h"
#include "EspisTestClient.h"
#include "support/ScriptedDialogs.h"
#include "espis/EspisXml.h"

#include <QElapsedTimer>
#include <QTimer>

using Answer = Dialogs::Answer;

namespace {
// Closes the retry question, which begins with Unreachable; a detail, if there is one, stands
// between the two after a blank line.
const QString Prompt = QStringLiteral("\r\nPokusit se znovu připojit k eSpisu?");
const QString Unreachable = QStringLiteral("Aplikace eSpis není dostupná.");
}

// Sending, fail-over over the URLs, the retry prompt and judging what comes back.
class tst_EspisTransport : public QObject
{
    Q_OBJECT
private slots:
    void failOverRotatesUrls();
    void htmlPageOnFirstUrlIsSkippedSilently();
    void declarationIsSentOnce_data();
    void declarationIsSentOnce();
    void onlyUrlAnswersHtml();
    void unusableReplies_data();
    void unusableReplies();
    void noUrlOrNoClientPromptsAgainOnYes();
    void okNoHidesErrorDetails();
    void silentConnectCostsConnectTimeout();
    void silentExchangeMovesToNextUrl();
    void earlierReplySurvivesLaterCommands();
    void quickAnswersLetEventsIn();
    void callDuringWaitIsRefused();
    void hostileReplies_data();
    void hostileReplies();
    void connectionKeptOnlyAfterCleanReply();
    void notResendableGoesOutOnce_data();
    void notResendableGoesOutOnce();
    void timeoutFromSecondsIsBounded_data();
    void timeoutFromSecondsIsBounded();
};

void tst_EspisTransport::failOverRotatesUrls()
{
    START_SIMULATOR(sim, 3, {});
    ScriptedDialogs dialogs;
    EspisTestClient c;
    c.espis.Urls = {sim.apiUrl(1), sim.apiUrl(2), sim.apiUrl(3)};
    // The URL that fails goes to the end of the list and is not dropped: 1, 2, 3 becomes 2, 3, 1,
    // so it can still be tried once the others fail.
    sim.setFault(1, QStringLiteral("refuse"));

    QCOMPARE(c.espis.NacistTypPisemnosti(QStringLiteral("E.3.a")), 3101);
    QCOMPARE(c.espis.Urls, (QStringList{sim.apiUrl(2), sim.apiUrl(3), sim.apiUrl(1)}));
    QCOMPARE(dialogs.count(), 0);

    // The next command goes first to the URL that answered.
    sim.reset();
    QCOMPARE(c.espis.NacistTypPisemnosti(QStringLiteral("E.3.a")), 3101);
    const auto got = receivedRequests(sim);
    QCOMPARE(got.size(), 1);
    // The first member of a recorded request is the number of the server that got it, the second
    // is the text sent.
    QCOMPARE(got.first().first, 2);
}

void tst_EspisTransport::htmlPageOnFirstUrlIsSkippedSilently()
{
    START_SIMULATOR(sim, 2, {});
    ScriptedDialogs dialogs;
    EspisTestClient c;
    c.espis.Urls = {sim.apiUrl(1), sim.apiUrl(2)};
    sim.setFault(1, QStringLiteral("html"));

    QCOMPARE(c.espis.NacistTypPisemnosti(QStringLiteral("E.3.a")), 3101);
    QCOMPARE(dialogs.count(), 0);
    QCOMPARE(c.espis.Urls.first(), sim.apiUrl(2));
    // Both servers were asked: the first did answer, but a page that is no eSpis document counts
    // as a failure of that URL, just like a refused connection.
    QCOMPARE(receivedRequests(sim).size(), 2);
}

void tst_EspisTransport::declarationIsSentOnce_data()
{
    QTest::addColumn<QString>("request");
    const QString cmd = QStringLiteral("<SPScmd><logout/></SPScmd>");
    QTest::newRow("without declaration") << cmd;
    QTest::newRow("with declaration") << QLatin1String(EspisXml::Deklarace) + cmd;
    // The escaped text in the value must not pass for a declaration that is already there;
    // otherwise this request would go out without one.
    QTest::newRow("the words in a value")
        << QStringLiteral("<SPScmd><logout><duvod>&lt;?xml version=\"1.0\"?&gt;</duvod></logout></SPScmd>");
}

void tst_EspisTransport::declarationIsSentOnce()
{
    QFETCH(QString, request);
    START_SIMULATOR(sim, 1, {});
    ScriptedDialogs dialogs;
    EspisTestClient c;
    c.espis.Urls = {sim.apiUrl(1)};
    c.espis.OdeslatAPrecist(request);
    const auto got = receivedRequests(sim);
    QCOMPARE(got.size(), 1);
    // The declaration has to stand directly before the command, because XML allows nothing ahead
    // of it. The count that follows catches a second one put in front of a request that brought
    // its own.
    QVERIFY(got.first().second.startsWith(QLatin1String(EspisXml::Deklarace) + QStringLiteral("<SPScmd>")));
    QCOMPARE(got.first().second.count(QStringLiteral("<?xml version")), 1);
}

void tst_EspisTransport::onlyUrlAnswersHtml()
{
    START_SIMULATOR(sim, 1, {});
    ScriptedDialogs dialogs;
    // Yes starts another round over the one URL and No ends it, which makes two rounds, two
    // questions and two requests.
    dialogs.answer({Answer::Yes, Answer::No});
    EspisTestClient c;
    c.espis.Urls = {sim.apiUrl(1)};
    sim.setFault(1, QStringLiteral("html"));

    QVERIFY_THROWS_EXCEPTION(EProxyHTTPSend, c.espis.NacistTypPisemnosti(QStringLiteral("E.3.a")));
    QCOMPARE(dialogs.count(), 2);
    const QString prompt = dialogs.last();
    QVERIFY2(prompt.startsWith(Unreachable + QStringLiteral("\r\n\r\n")), qPrintable(prompt));
    QVERIFY(prompt.endsWith(Prompt));
    // The 4 skips the two line breaks after the first sentence and chopped() takes off the
    // question, so what remains is the detail. It must be a single line, without the parser's or
    // the page's own breaks.
    const QString detail = prompt.mid(Unreachable.size() + 4).chopped(Prompt.size());
    QVERIFY2(detail.contains(QStringLiteral("XML")) && !detail.contains(QLatin1Char('\n')), qPrintable(detail));
    QCOMPARE(dialogs.shown().last().kind, Dialogs::Kind::QuestionYesNo);
    QCOMPARE(receivedRequests(sim).size(), 2); // Yes tried again
    QCOMPARE(c.espis.Urls, QStringList{sim.apiUrl(1)});
}

void tst_EspisTransport::unusableReplies_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("withLength");
    QTest::addColumn<QString>("detail");
    QTest::newRow("empty body") << QByteArray() << true << "XML";
    QTest::newRow("not XML") << QByteArray("Internal error") << true << "XML";
    QTest::newRow("cut off") << QByteArray("<?xml version=\"1.0\"?><r><ret ok=\"yes\">") << true << "XML";
    // Well-formed XML is not enough: without a ret element there is no result to judge, and the
    // detail names the missing element.
    QTest::newRow("no ret") << QByteArray("<r><result ok=\"yes\"/></r>") << true << "<ret>";
    QTest::newRow("bad UTF-8") << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><r><ret ok=\"yes\">\xe9\xff</ret></r>")
                               << true << "XML";
    QTest::newRow("unknown encoding")
        << QByteArray("<?xml version=\"1.0\" encoding=\"x-nonsense\"?><r><ret ok=\"yes\"/></r>") << true << "XML";
    // 33 MiB is 34603008 bytes against a limit of 33554432. The two rows differ in how the size
    // shows: in one the header announces it, in the other the bytes must be counted while they
    // arrive, as the body ends with the connection.
    const QByteArray huge = "<r><ret ok=\"yes\">" + QByteArray(33 * 1024 * 1024, 'x') + "</ret></r>";
    QTest::newRow("over 32 MiB with length") << huge << true << "32 MiB";
    QTest::newRow("over 32 MiB until close") << huge << false << "32 MiB";
}

// A reply that is no usable document fails with the Czech prefix and a detail, never a crash.
void tst_EspisTransport::unusableReplies()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, withLength);
    QFETCH(QString, detail);
    CannedHttpServer server;
    QVERIFY(server.start());
    server.setReply(body, "text/xml", withLength);
    ScriptedDialogs dialogs;
    // One No for one URL: an unusable reply leads to the same question as a dead connection, and
    // the exception is thrown after it.
    dialogs.answer({Answer::No});
    EspisTestClient c;
    c.espis.Urls = {server.url()};
    try {
        c.espis.OdeslatPozadavek(QStringLiteral("<SPScmd><logout/></SPScmd>"));
        QFAIL("accepted an unusable reply");
    } catch (const EProxyHTTPSend &e) {
        QVERIFY2(e.Message().startsWith(Unreachable + QStringLiteral("\r\n\r\n")), qPrintable(e.Message()));
        QVERIFY2(e.Message().contains(detail), qPrintable(e.Message()));
    }
    QCOMPARE(dialogs.count(), 1);
}

void tst_EspisTransport::noUrlOrNoClientPromptsAgainOnYes()
{
    ScriptedDialogs dialogs;
    // The first two answers belong to the call with an empty URL list, where Yes merely brings the
    // question back. The third belongs to the call that has a URL but no client. None of the three
    // questions carries a detail, as no exchange took place.
    dialogs.answer({Answer::Yes, Answer::No, Answer::No});
    EspisTestClient c;
    QVERIFY_THROWS_EXCEPTION(EProxyHTTPSend, c.espis.OdeslatPozadavek(QStringLiteral("<SPScmd><logout/></SPScmd>")));
    c.espis.HttpKlient = nullptr;
    c.espis.Urls = {QStringLiteral("http://127.0.0.1:9/")};
    QVERIFY_THROWS_EXCEPTION(EProxyHTTPSend, c.espis.OdeslatPozadavek(QStringLiteral("<SPScmd><logout/></SPScmd>")));
    QCOMPARE(dialogs.texts(), QStringList(3, Unreachable + Prompt));
}

void tst_EspisTransport::okNoHidesErrorDetails()
{
    CannedHttpServer server;
    QVERIFY(server.start());
    // With ok="no" the refusal counts as an ordinary one even though error="yes" stands beside it,
    // so neither X1 nor Popis may reach the message or Description.
    server.setReply("<r><ret ok=\"no\" error=\"yes\"><code>X1</code><description>Popis</description></ret></r>");
    ScriptedDialogs dialogs;
    EspisTestClient c;
    c.espis.Urls = {server.url()};
    // Set by hand in place of a login. A refused logout has to leave it set, since the session is
    // still open.
    c.espis.SeancePrihlasena = true;
    try {
        c.espis.Odhlasit();
        QFAIL("no exception");
    } catch (const EMException &e) {
        QCOMPARE(e.Message(), QStringLiteral("Přihlášeného pracovníka nelze odhlásit z eSpisu."));
        QVERIFY(e.Description.isEmpty());
    }
    QVERIFY(c.espis.SeancePrihlasena);
}

void tst_EspisTransport::silentConnectCostsConnectTimeout()
{
    FullBacklogSocket silent;
    if (!silent.isReady())
        QSKIP("cannot make a listening socket that leaves connections unanswered here");
    START_SIMULATOR(sim, 1, {});
    ScriptedDialogs dialogs;
    EspisTestClient c;
    // The two limits are far apart so that the elapsed time tells which one ended the attempt:
    // about 1.5 s means the connect limit, while the exchange limit would take 60 s and break the
    // 30 s bound.
    c.http.ConnectTimeoutMs = 1500;
    c.http.TimeoutMs = 60000;
    c.espis.Urls = {QStringLiteral("http://127.0.0.1:%1/api").arg(silent.port()), sim.apiUrl(1)};
    QElapsedTimer t;
    t.start();
    QCOMPARE(c.espis.NacistTypPisemnosti(QStringLiteral("E.3.a")), 3101);
    // The connect time-out, not the exchange time-out, moved on to the next URL.
    QVERIFY2(t.elapsed() >= 1400 && t.elapsed() < 30000, qPrintable(QString::number(t.elapsed())));
    QCOMPARE(c.espis.Urls.first(), sim.apiUrl(1));
}

void tst_EspisTransport::silentExchangeMovesToNextUrl()
{
    START_SIMULATOR(sim, 2, {});
    ScriptedDialogs dialogs;
    EspisTestClient c;
    c.http.TimeoutMs = 1000;
    c.espis.Urls = {sim.apiUrl(1), sim.apiUrl(2)};
    // The connection is accepted here but no answer follows, so this time the exchange time-out of
    // 1000 ms has to move the command on.
    sim.setFault(1, QStringLiteral("hang"));
    QCOMPARE(c.espis.NacistTypPisemnosti(QStringLiteral("E.3.a")), 3101);
    QCOMPARE(c.espis.Urls.first(), sim.apiUrl(2));
    QCOMPARE(dialogs.count(), 0);
}

void tst_EspisTransport::earlierReplySurvivesLaterCommands()
{
    START_SIMULATOR(sim, 1, {});
    ScriptedDialogs dialogs;
    EspisTestClient c;
    c.espis.Urls = {sim.apiUrl(1)};
    int count = 0;
    QDomElement first;
    QVERIFY(c.espis.NajitPodleSid(40001, count, first));
    QDomElement second;
    QVERIFY(c.espis.NajitPodleSid(40002, count, second));
    // Runs after both commands, so the first reply's tree is read when the second has long
    // arrived. A client that reused or freed the document of the last reply would give the wrong
    // sid or an invalid element.
    const auto sidOf = [](const QDomElement &root) {
        return root.firstChildElement("ret").firstChildElement("objektysps").firstChildElement("objektsps")
            .firstChildElement("sid").text();
    };
    QCOMPARE(sidOf(first), QStringLiteral("40001"));
    QCOMPARE(sidOf(second), QStringLiteral("40002"));
}

// Quick answers are awaited on the socket alone, yet a run of them lets the thread's events in.
void tst_EspisTransport::quickAnswersLetEventsIn()
{
    START_SIMULATOR(sim, 1, {});
    ScriptedDialogs dialogs;
    EspisTestClient c;
    c.espis.Urls = {sim.apiUrl(1)};
    int count = 0;
    // One exchange is made before the timer is set, so the loop below is left with the quick
    // answers it is about.
    QVERIFY(c.espis.NajitPodleSid(40001, count));
    bool delivered = false;
    // A zero timer fires as soon as the thread handles events. The test itself runs no event loop,
    // so the flag can be set only from within a command; the 2 s limit keeps the loop finite if
    // that does not happen.
    QTimer::singleShot(0, &c.http, [&] { delivered = true; });
    QElapsedTimer t;
    t.start();
    while (!delivered && t.elapsed() < 2000)
        QVERIFY(c.espis.NajitPodleSid(40001, count) && count == 1);
    QVERIFY(delivered);
}

// An event of the wait that calls the same client again fails that call; the waiting one goes on.
void tst_EspisTransport::callDuringWaitIsRefused()
{
    CannedHttpServer server;
    QVERIFY(server.start());
    // The 22 bytes take about 440 ms at 20 ms each, so the timer at 50 ms goes off in the middle
    // of the wait.
    server.setDrip("<r><ret ok=\"yes\"/></r>", 20);
    THttpKlient http;
    // Starts as true so that the check below also fails if the timer did not run at all.
    bool nested = true;
    QString nestedError;
    QTimer::singleShot(50, &http, [&] {
        nested = http.HTTPMethod(QStringLiteral("POST"), server.url());
        // Copied at once, because the field belongs to the same client whose outer call is still
        // running and may change it.
        nestedError = http.Chyba;
    });
    QVERIFY(http.HTTPMethod(QStringLiteral("POST"), server.url()));
    QCOMPARE(http.ResultCode, 200);
    QCOMPARE(http.Odpoved, QByteArray("<r><ret ok=\"yes\"/></r>"));
    QVERIFY(!nested);
    QCOMPARE(nestedError, QStringLiteral("Předchozí požadavek HTTP ještě nebyl vyřízen."));
    // The refused call must be turned down before anything is sent, and it must leave the status
    // and body of the waiting call alone.
    QCOMPARE(server.requests.size(), 1);
}

void tst_EspisTransport::hostileReplies_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("answered");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("tooBig");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("error");
    const QByteArray chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    // The size is 15 below the largest 64-bit signed number, so adding it to a count of received
    // bytes could overflow. It must be judged as too big from the number alone; the status line
    // was read, so the call still counts as answered.
    QTest::newRow("chunk size near INT64_MAX") << chunked + "7ffffffffffffff0\r\nabc" << true << 200 << true
                                               << QByteArray() << "";
    QTest::newRow("non-hex chunk size") << chunked + "5g\r\nhello\r\n" << false << 0 << false << QByteArray()
                                        << "Server 127.0.0.1 poslal chybný blok odpovědi.";
    QTest::newRow("negative length") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\nx") << false << 0
                                     << false << QByteArray() << "Server 127.0.0.1 poslal chybnou délku odpovědi.";
    // Ten bytes are announced and three arrive. The status is known, so this counts as an answer
    // and the part received is kept, unlike the rows whose framing is wrong, which give no status
    // and no body.
    QTest::newRow("cut short") << QByteArray("HTTP/1.1 502 Bad\r\nContent-Length: 10\r\n\r\nhel") << true << 502
                               << false << QByteArray("hel") << "";
    QTest::newRow("not HTTP") << QByteArray("SSH-2.0-OpenSSH\r\n\r\n") << false << 0 << false << QByteArray()
                              << "Server 127.0.0.1 neodpověděl protokolem HTTP.";
    // A single line break is missing, so the headers do not end before the connection does; the
    // text "ok" is not taken for a body.
    QTest::newRow("no blank line") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nok") << false << 0 << false
                                   << QByteArray() << "Server 127.0.0.1 ukončil spojení bez odpovědi.";
}

// What a real connection makes of replies that break HTTP: an answer or an error, never a hang.
void tst_EspisTransport::hostileReplies()
{
    QFETCH(QByteArray, reply);
    QFETCH(bool, answered);
    QFETCH(int, status);
    QFETCH(bool, tooBig);
    QFETCH(QByteArray, body);
    QFETCH(QString, error);
    CannedHttpServer server;
    QVERIFY(server.start());
    // Sent as it stands, status line and headers included, so that a row can break the protocol
    // itself and not merely the document.
    server.setRawReply(reply);
    THttpKlient http;
    http.TimeoutMs = 10000;
    http.Document = "<x/>";
    QCOMPARE(http.HTTPMethod(QStringLiteral("POST"), server.url()), answered);
    QCOMPARE(http.ResultCode, status);
    QCOMPARE(http.OdpovedPrilisVelka, tooBig);
    QCOMPARE(http.Odpoved, body);
    QCOMPARE(http.Chyba, error);
}

void tst_EspisTransport::connectionKeptOnlyAfterCleanReply()
{
    CannedHttpServer server;
    QVERIFY(server.start());
    THttpKlient http;
    const auto post = [&] { return http.HTTPMethod(QStringLiteral("POST"), server.url()) && http.ResultCode == 200; };
    // With false the server leaves the connection open after the reply, which the client may then
    // use again: two posts, one connection.
    server.setRawReply("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok", false);
    QVERIFY(post());
    QVERIFY(post());
    QCOMPARE(server.connections, 1);
    // Bytes after the reply would be read as the start of the next one: the connection goes.
    server.setRawReply("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nokHTTP/1.1 200 OK\r\n", false);
    // This post still goes over the first connection and gets its two-byte body. The surplus bytes
    // cost the connection, so the next post opens the second one; that makes four posts over two
    // connections.
    QVERIFY(post());
    QCOMPARE(http.Odpoved, QByteArray("ok"));
    QVERIFY(post());
    QCOMPARE(server.connections, 2);
}

// A server that closes the kept-alive connection on reading the request: an ordinary request is
// sent again on a new connection, one that must not be repeated goes out once and is reported
// as possibly delivered.
void tst_EspisTransport::notResendableGoesOutOnce_data()
{
    QTest::addColumn<bool>("opakovatelny");
    QTest::newRow("resendable") << true;
    QTest::newRow("not resendable") << false;
}

void tst_EspisTransport::notResendableGoesOutOnce()
{
    QFETCH(bool, opakovatelny);
    CannedHttpServer server;
    QVERIFY(server.start());
    THttpKlient http;
    // A normal exchange comes first to leave a kept-alive connection behind; without it there
    // would be none for the server to close under the next request.
    server.setRawReply("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok", false);
    QVERIFY(http.HTTPMethod(QStringLiteral("POST"), server.url()));
    server.closeOnRequest = true;
    const qsizetype before = server.requests.size();
    http.Opakovatelny = opakovatelny;
    QVERIFY(!http.HTTPMethod(QStringLiteral("POST"), server.url()));
    // The resendable request goes out on the kept connection, is lost, and goes out again on a
    // second one, where it fails too: 2 requests. The other skips the kept connection and starts
    // on a new one: 1 request. Both ways the server has seen 2 connections in the end.
    QCOMPARE(server.requests.size() - before, opakovatelny ? 2 : 1);
    QCOMPARE(server.connections, 2); // the request not to repeat takes a fresh one
    // The server had read the request before it closed, so the caller is told in both cases that
    // it may have been carried out.
    QCOMPARE(http.MoznaDoruceno, true);
}

void tst_EspisTransport::timeoutFromSecondsIsBounded_data()
{
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<qint64>("ms");
    QTest::newRow("ten seconds") << qint64(10) << qint64(10000);
    // The result stays between 1000 ms and 600000 ms, so zero or a negative setting cannot mean no
    // waiting or waiting without end.
    QTest::newRow("zero") << qint64(0) << qint64(1000);
    QTest::newRow("negative") << qint64(-5) << qint64(1000);
    QTest::newRow("INT_MAX") << qint64(std::numeric_limits<int>::max()) << qint64(600000);
    // Multiplying this by 1000 first would overflow 64 bits, and INT_MAX times 1000 would overflow
    // 32 bits, so the limit has to take effect before the product is formed.
    QTest::newRow("INT64_MAX") << std::numeric_limits<qint64>::max() << qint64(600000);
}

void tst_EspisTransport::timeoutFromSecondsIsBounded()
{
    QFETCH(qint64, seconds);
    QFETCH(qint64, ms);
    QCOMPARE(THttpKlient::timeoutMsFromSeconds(seconds), ms);
}

// Creates a QCoreApplication without a GUI, which is what the sockets and timers of these tests
// need for their events.
QTEST_GUILESS_MAIN(tst_EspisTransport)
#include "tst_EspisTransport.moc"
