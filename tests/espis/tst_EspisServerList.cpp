/*
 * Checks which server addresses a run ends up with, using a simulator and canned replies.
 * NacistServeryEspisu works on a TESpisStav: it reads the options there, returns success as a bool
 * and leaves the lists, the HTTP client, the error text and the progress window in the same
 * object. NacistSeznamServeru, called directly for canned and trickled lists, fills two arrays and
 * reports failure by throwing EAbort. The data functions supply the rows that the tests fetch by
 * column name.
 */
#include "CannedHttpServer.h"
#include "RecordingProgressWindows.h"
#include "support/EspisSimulator.h"
#include "espis/ESpisStart.h"
#include "espis/NacistSeznamServeru.h"
#include "app/Exception.h"
#include "espis/TESpisStav.h"

#include <QTest>

// The server-list fetch and the choice of the run's URL list.
class tst_EspisServerList : public QObject
{
    Q_OBJECT
private slots:
    void listFromService_data();
    void listFromService();
    void fetchFailures_data();
    void fetchFailures();
    void cannedLists_data();
    void cannedLists();
    void hostileListServer_data();
    void hostileListServer();
};

void tst_EspisServerList::listFromService_data()
{
    QTest::addColumn<QString>("skol");
    QTest::addColumn<bool>("withUrl");
    QTest::newRow("production") << "" << false;
    QTest::newRow("school") << "1" << false;
    QTest::newRow("school with URL") << "1" << true;
    QTest::newRow("other Skol with URL") << "2" << true;
}

void tst_EspisServerList::listFromService()
{
    QFETCH(QString, skol);
    QFETCH(bool, withUrl);
    EspisSimulator sim;
    if (!sim.start(2))
        QSKIP(qPrintable("eSpis simulator cannot start: " + sim.errorString()));
    // Declared ahead of stav, so it is destroyed after it; stav still holds its progress window
    // when the test ends.
    RecordingProgressWindows windows;
    TESpisStav stav;
    stav.Skol = skol;
    stav.URL = withUrl ? QStringLiteral("http://127.0.0.1:1/api") : QString();

    QVERIFY(NacistServeryEspisu(stav, sim.serverListUrl(), sim.user(), sim.password()));
    const QStringList production{sim.apiUrl(1), sim.apiUrl(2)};
    QCOMPARE(stav.ProdukcniUrls, production);
    QCOMPARE(stav.SkolniUrls, (QStringList{sim.apiUrl(1, true), sim.apiUrl(2, true)}));
    QCOMPARE(stav.SkolniVerze, skol == QLatin1String("1"));
    // Skol "1" alone selects the school list; "2" gets the production one. A set URL overrides
    // either choice with a one-item list, while SkolniVerze still follows Skol.
    const QStringList chosen = skol == QLatin1String("1") ? stav.SkolniUrls : stav.ProdukcniUrls;
    QCOMPARE(stav.EspisUrls, withUrl ? QStringList{stav.URL} : chosen);
    QVERIFY(stav.HttpKlient);
    QCOMPARE(windows.shownTexts, QStringList{QStringLiteral("Načítám seznam aplikačních serverů eSpisu...")});
    // The window is hidden but kept, and its second text must not count as shown, because
    // shownTexts holds just the first.
    QVERIFY(!stav.OknoPrubehu->isVisible());
    QCOMPARE(stav.OknoPrubehu->text(), QStringLiteral("Vybírám věty..."));
}

void tst_EspisServerList::fetchFailures_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("message");
    // A wrong password still brings an answer, so it counts as a bad document; a missing address
    // counts as a failed connection.
    QTest::newRow("wrong password") << "password" << SeznamServeru::ChybaDokumentu;
    QTest::newRow("nobody listening") << "refused" << SeznamServeru::ChybaPripojeni;
    QTest::newRow("no address") << "empty" << SeznamServeru::ChybaPripojeni;
}

void tst_EspisServerList::fetchFailures()
{
    QFETCH(QString, what);
    QFETCH(QString, message);
    EspisSimulator sim;
    if (!sim.start(1))
        QSKIP(qPrintable("eSpis simulator cannot start: " + sim.errorString()));
    RecordingProgressWindows windows;
    TESpisStav stav;
    // On success this URL would be the sole entry of EspisUrls, so the empty list below shows that
    // a failed fetch does not fall back on it.
    stav.URL = QStringLiteral("http://127.0.0.1:1/api");
    QString url = sim.serverListUrl();
    if (what == QLatin1String("refused"))
        url = QStringLiteral("http://127.0.0.1:1/ESPISService.asmx/getServers");
    if (what == QLatin1String("empty"))
        url.clear();
    const QString password = what == QLatin1String("password") ? sim.password() + QStringLiteral("x") : sim.password();

    QVERIFY(!NacistServeryEspisu(stav, url, sim.user(), password));
    QCOMPARE(stav.ChybaSeznamuServeru, message);
    QVERIFY(stav.ProdukcniUrls.isEmpty() && stav.SkolniUrls.isEmpty() && stav.EspisUrls.isEmpty());
    QVERIFY(!stav.HttpKlient);
    QVERIFY(!stav.OknoPrubehu->isVisible());
}

void tst_EspisServerList::cannedLists_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QStringList>("production");
    // Three elements give two addresses: the slash after A:8080 is not doubled and the spaces
    // after B:8080 are cut before the path is appended.
    QTest::newRow("empty entry skipped")
        << QByteArray("<ArrayOfString><string>http://A:8080/</string><string></string><string>http://B:8080  </string>"
                      "</ArrayOfString>")
        << QStringList{"http://A:8080/prod/xervlet/api/sps_interface", "http://B:8080/prod/xervlet/api/sps_interface"};
    QTest::newRow("no string element") << QByteArray("<ArrayOfString/>") << QStringList{};
}

void tst_EspisServerList::cannedLists()
{
    QFETCH(QByteArray, reply);
    QFETCH(QStringList, production);
    CannedHttpServer server;
    QVERIFY(server.start());
    server.setReply(reply);
    // The old entry must be gone afterwards, even when the reply lists no server, so the arrays
    // are replaced and not appended to.
    TURLArray skol, prod{"stale"};
    NacistSeznamServeru(nullptr, server.url(), "espisapi", "secret", skol, prod);
    QCOMPARE(prod, production);
    QCOMPARE(skol.size(), production.size());
}

void tst_EspisServerList::hostileListServer_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("message");
    QTest::newRow("list nested 100000 deep") << "deep" << SeznamServeru::ChybaDokumentu;
    QTest::newRow("one byte every 200 ms") << "drip" << SeznamServeru::ChybaPripojeni;
}

// At start-up a list no parser should build is refused at once as a bad document, and a list
// that trickles without end is given up at the exchange time-out as no connection.
void tst_EspisServerList::hostileListServer()
{
    QFETCH(QString, server);
    QFETCH(QString, message);
    CannedHttpServer hostile;
    QVERIFY(hostile.start());
    const QByteArray list = "<ArrayOfString><string>http://A:8080/</string></ArrayOfString>";
    if (server == QLatin1String("deep")) {
        // Opening and closing tags match, so the depth alone makes this document unacceptable.
        hostile.setReply("<ArrayOfString>" + QByteArray("<string>").repeated(100000) + "http://A:8080/"
                         + QByteArray("</string>").repeated(100000) + "</ArrayOfString>");
        RecordingProgressWindows windows;
        TESpisStav stav;
        QVERIFY(!NacistServeryEspisu(stav, hostile.url(), "espisapi", "secret"));
        QCOMPARE(stav.ChybaSeznamuServeru, message);
        QVERIFY(stav.EspisUrls.isEmpty() && !stav.HttpKlient);
        return;
    }
    hostile.setDrip(list, 200);
    TURLArray skol, prod;
    try {
        // The list has 62 bytes, so at 200 ms a byte it would take about 12.4 s; the 1500 ms
        // passed here end the exchange long before. Data that keeps arriving must therefore not
        // restart the time-out.
        NacistSeznamServeru(nullptr, hostile.url(), "espisapi", "secret", skol, prod, 1500);
        QFAIL("a list that never ends was accepted");
    } catch (const EAbort &e) {
        QCOMPARE(e.Message(), message);
    }
    QVERIFY(prod.isEmpty());
}

QTEST_GUILESS_MAIN(tst_EspisServerList)
#include "tst_EspisServerList.moc"
