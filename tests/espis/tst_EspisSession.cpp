/*
 * Exercises the way from a worker's login to a chosen functional place, both on the client alone
 * and through InitESpis. The login yields the worker, the places are then read and reduced to the
 * valid ones, and a picker is asked when several remain. PrihlasitPracovnika and Prihlasit report
 * failure by exceptions, whereas InitESpis turns it into dialogs and leaves an ESpis object that
 * is not logged in. ScriptedDialogs answers and records the dialogs, and RecordingProgressWindows
 * counts the progress windows still alive.
 */
#include "CannedHttpServer.h"
#include "EspisTestClient.h"
#include "RecordingProgressWindows.h"
#include "support/ScriptedDialogs.h"
#include "espis/ESpisStart.h"
#include "espis/FunkcniMistoPicker.h"
#include "espis/TESpisStav.h"

#include <QElapsedTimer>

#include <functional>

using Answer = Dialogs::Answer;

namespace {

// A picker run by the test; counts how often it was shown.
class TestPicker : public FunkcniMistoPicker
{
public:
    // Must be set before the picker is shown, since calling an empty std::function throws. Its
    // result is handed on as the picker's own: true accepts the table as it stands, false cancels.
    std::function<bool(TFunkcniMistaTabulka &)> choose;
    int shown = 0;
    bool vybrat(TFunkcniMistaTabulka &t) override
    {
        ++shown;
        return choose(t);
    }
};

// Puts in place by hand what a successful server-list fetch leaves behind, the HTTP client and the
// URL list, so that InitESpis can be tested without that fetch.
void wire(TESpisStav &stav, EspisSimulator &sim, const QString &user)
{
    stav.HttpKlient = std::make_unique<THttpKlient>();
    stav.HttpKlient->TimeoutMs = 15000;
    stav.EspisUrls = {sim.apiUrl(1)};
    stav.UserName = user;
}

} // namespace

// Worker login, functional places and InitESpis.
class tst_EspisSession : public QObject
{
    Q_OBJECT
private slots:
    void loginValidityByDate_data();
    void loginValidityByDate();
    void singleValidPlaceIsUsedWithoutPicker();
    void severalPlacesGoThroughPicker_data();
    void severalPlacesGoThroughPicker();
    void unreachableServiceTellsInvoicesCannotBeEntered();
    void placesReadFailureShowsCodeAndDescription();
    void loginReplyWithoutWorkerIsSilentAbort();
    void hostileLoginServerIsUnreachable_data();
    void hostileLoginServerIsUnreachable();
};

void tst_EspisSession::loginValidityByDate_data()
{
    QTest::addColumn<QString>("login");
    QTest::addColumn<int>("todayOffset");
    QTest::addColumn<bool>("accepted");
    // "vyslouzily" ends 30 days before the real today.
    QTest::newRow("ends today") << "vyslouzily" << -30 << true;
    // If the real today is day 100, the worker's validity ends on day 70. Offset -30 makes the
    // client's today day 70, the last valid day, which is accepted; offset -29 makes it day 71,
    // which is refused.
    QTest::newRow("ended yesterday") << "vyslouzily" << -29 << false;
    QTest::newRow("no end of validity") << "uzivatel" << 5000 << true;
}

void tst_EspisSession::loginValidityByDate()
{
    QFETCH(QString, login);
    QFETCH(int, todayOffset);
    QFETCH(bool, accepted);
    START_SIMULATOR(sim, 1, {});
    ScriptedDialogs dialogs;
    EspisTestClient c;
    c.espis.Urls = {sim.apiUrl(1)};
    c.espis.PrihlasovaciJmeno = login;
    // Moves the client's idea of today while the simulator's data stays tied to the real date.
    c.espis.Dnes = [=] { return QDate::currentDate().addDays(todayOffset); };
    if (accepted) {
        c.espis.PrihlasitPracovnika();
        QVERIFY(c.espis.SeancePrihlasena);
        QVERIFY(c.espis.Pracovnik.sid > 0);
        QVERIFY(!c.espis.Pracovnik.nazev.isEmpty());
    } else {
        try {
            c.espis.PrihlasitPracovnika();
            QFAIL("expired worker accepted");
        } catch (const EMAbort &e) {
            QCOMPARE(e.Message(), QStringLiteral("Přihlášený pracovník má ukončenou platnost v programu eSpis."));
        }
        QVERIFY(!c.espis.SeancePrihlasena);
        // The login request is the one thing sent: the end of validity is judged from its reply,
        // and the session flag was not set, so there is nothing to log out.
        const auto got = receivedRequests(sim);
        QCOMPARE(got.size(), 1); // no logout
    }
}

void tst_EspisSession::singleValidPlaceIsUsedWithoutPicker()
{
    START_SIMULATOR(sim, 1, {});
    ScriptedDialogs dialogs;
    RecordingProgressWindows windows;
    TestPicker picker;
    // Would accept at once if it were called, so a needless call shows up in the shown counter and
    // not as a cancelled login.
    picker.choose = [](TFunkcniMistaTabulka &) { return true; };
    TESpisStav stav;
    wire(stav, sim, QStringLiteral("uzivatel"));
    stav.Picker = &picker;

    InitESpis(stav);
    QCOMPARE(dialogs.texts(), QStringList());
    QCOMPARE(picker.shown, 0);
    QCOMPARE(windows.shownTexts, QStringList{QStringLiteral("Přihlašuji se do eSpisu...")});
    QCOMPARE(windows.alive, 0);
    TESpis &e = *stav.ESpis;
    QVERIFY(e.PrihlasenAplikace);
    // The two flags are separate: the application stays logged in after InitESpis although no
    // worker session is open any more.
    QVERIFY(!e.SeancePrihlasena);
    // Places outside their validity are dropped before the decision about the picker, which is why
    // a worker with three places is not asked.
    QCOMPARE(e.TabulkaFunkcnichMist()->pocet(), 1); // of three: one ended yesterday, one starts tomorrow
    QCOMPARE(e.FunkcniMisto.kod, QStringLiteral("FM_UCTARNA_PHA"));
    QCOMPARE(e.FunkcniMisto.sid, 2001);
    QCOMPARE(e.Pracovnik.kod, QStringLiteral("NOVAKOVAJ"));
    QCOMPARE(stav.TypPisemnostiSid, 3101);

    // Every later document command authenticates with the chosen place.
    sim.reset();
    int count = 0;
    QDomElement root;
    QVERIFY(e.NajitPodleSid(40001, count, root));
    // The reset above emptied the request log, so index 0 is the search just made. The
    // authentication block has to be the last child of the command, with the login name first and
    // the place's code after it.
    const QString sent = receivedRequests(sim).value(0).second;
    QVERIFY2(sent.endsWith(QStringLiteral("<autentizace><login><prihlasovaci_jmeno>uzivatel</prihlasovaci_jmeno></login>"
                                          "<funkcni_misto><kod>FM_UCTARNA_PHA</kod></funkcni_misto></autentizace>"
                                          "</najitPisemnosti></SPScmd>")),
             qPrintable(sent));
}

void tst_EspisSession::severalPlacesGoThroughPicker_data()
{
    QTest::addColumn<int>("choice"); // -1 cancel, -2 filter everything away, else the row
    QTest::addColumn<QString>("error");
    QTest::newRow("cancel") << -1 << "Operace přerušena.";
    QTest::newRow("filtered empty") << -2
                                    << "Pracovník nemá žádné platné funkcní místo v programu eSpis, které vyhovuje "
                                       "zadanému filtru kod = 'X'.";
    QTest::newRow("second row") << 1 << "";
}

void tst_EspisSession::severalPlacesGoThroughPicker()
{
    QFETCH(int, choice);
    QFETCH(QString, error);
    START_SIMULATOR(sim, 1, {});
    ScriptedDialogs dialogs;
    RecordingProgressWindows windows;
    TestPicker picker;
    QString chosenKod;
    picker.choose = [&](TFunkcniMistaTabulka &t) {
        if (choice == -2) {
            // Filtr supplies the text quoted in the error message; the rows are taken out by hand.
            // Row 0 is removed each time because the remaining rows move up.
            t.Filtr = QStringLiteral("kod = 'X'");
            while (!t.jePrazdna())
                t.odebrat(0);
        }
        // Choice -1 returns false, a cancel. Choice -2 returns true, so the picker is confirmed
        // over an empty table and the caller has to notice that no row is left, which gives the
        // message with the filter.
        if (choice < 0)
            return false || choice == -2;
        // The current row of the table is how the choice gets back to the caller; the return value
        // tells nothing but that one was made.
        t.nastavitAktualniRadek(choice);
        chosenKod = t.hodnota(choice, QStringLiteral("kod")).toString();
        return true;
    };
    TESpisStav stav;
    wire(stav, sim, QStringLiteral("dvorak"));
    stav.Picker = &picker;

    InitESpis(stav);
    QCOMPARE(picker.shown, 1);
    TESpis &e = *stav.ESpis;
    if (error.isEmpty()) {
        QCOMPARE(dialogs.count(), 0);
        QVERIFY(e.PrihlasenAplikace);
        QCOMPARE(e.FunkcniMisto.kod, chosenKod);
        // Index 2 is the third request, after the login and the reading of the places; it must
        // carry the sid of the picked row. With fewer requests value() gives an empty pair, so the
        // check fails without reading past the end.
        QVERIFY(receivedRequests(sim).value(2).second.contains(QStringLiteral("<sid>%1</sid>").arg(e.FunkcniMisto.sid)));
    } else {
        QCOMPARE(dialogs.texts(), QStringList{error});
        QCOMPARE(dialogs.shown().first().kind, Dialogs::Kind::Error);
        QVERIFY(!e.PrihlasenAplikace);
        // The login itself had succeeded, so the worker's data was already known; giving up on the
        // place must clear it again together with the place.
        QCOMPARE(e.Pracovnik.sid, 0);
        QVERIFY(e.Pracovnik.nazev.isEmpty());
        QVERIFY(e.FunkcniMisto.kod.isEmpty());
        QCOMPARE(e.FunkcniMisto.sid, 0);
    }
    QCOMPARE(windows.alive, 0);
}

void tst_EspisSession::unreachableServiceTellsInvoicesCannotBeEntered()
{
    ScriptedDialogs dialogs;
    // One answer is enough for two dialogs: No goes to the retry question, and the message about
    // invoices that follows is a plain notice.
    dialogs.answer({Answer::No});
    RecordingProgressWindows windows;
    TESpisStav stav; // a failed server-list fetch: no URLs, no HTTP client
    stav.UserName = QStringLiteral("uzivatel");
    InitESpis(stav);
    QCOMPARE(dialogs.texts(),
             (QStringList{QStringLiteral("Aplikace eSpis není dostupná.\r\nPokusit se znovu připojit k eSpisu?"),
                          QStringLiteral("Aplikace eSpis není dostupná.\r\n\r\nNepůjde zadávat nové faktury dokud spojení "
                                         "neobnovíte stiskem tlačítka \"Připojit\" ")}));
    QVERIFY(stav.ESpis && !stav.ESpis->PrihlasenAplikace);
    QCOMPARE(windows.alive, 0);
}

void tst_EspisSession::placesReadFailureShowsCodeAndDescription()
{
    START_SIMULATOR(sim, 1, {});
    ScriptedDialogs dialogs;
    EspisTestClient c;
    c.espis.Urls = {sim.apiUrl(1)};
    c.espis.OnVyberFunkcnihoMista = [](TFunkcniMistaTabulka &) {};
    // The fault is set to strike after the login command, so the login succeeds and the reading of
    // the places fails. That is why the message can name worker 1001, whose sid must nevertheless
    // be back at 0 afterwards.
    sim.setFaultAfter(1, QStringLiteral("login"), QStringLiteral("error"),
                      {{"code", "FM_ERR"}, {"description", "Číselník není k dispozici"}, {"count", 1}});
    try {
        c.espis.Prihlasit(true);
        QFAIL("no exception");
    } catch (const EMAbort &e) {
        QCOMPARE(e.Message(), QStringLiteral("Pro pracovníka sid: 1001 nelze načíst funkční místa v programu eSpis"
                                             "\r\n\r\nCode: FM_ERR\r\nDescription: Číselník není k dispozici"));
    }
    QVERIFY(!c.espis.PrihlasenAplikace);
    QCOMPARE(c.espis.Pracovnik.sid, 0);
}

void tst_EspisSession::loginReplyWithoutWorkerIsSilentAbort()
{
    CannedHttpServer server;
    QVERIFY(server.start());
    // The answer says ok="yes" and so passes as a success; what is missing is the worker element
    // that the login has to read from it.
    server.setReply("<r><ret ok=\"yes\"/></r>");
    ScriptedDialogs dialogs;
    EspisTestClient c;
    c.espis.Urls = {server.url()};
    try {
        c.espis.PrihlasitPracovnika();
        QFAIL("no exception");
    } catch (const EMAbort &) {
        // This handler stands ahead of the one for EAbort because handlers are tried in order; an
        // EMAbort is thereby told apart even if it derives from EAbort.
        QFAIL("wrong kind");
    } catch (const EAbort &e) {
        QCOMPARE(e.Message(), QStringLiteral("Element <pracovnik> nenalezen."));
    }
    QVERIFY(!c.espis.SeancePrihlasena);
}

void tst_EspisSession::hostileLoginServerIsUnreachable_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("detail"); // between the not-reachable text and the invoices line
    // The column follows from the limit: "<a>" has 3 characters, so 64 permitted levels fill
    // columns 1 to 192 and the 65th tag ends at column 195. Parsing stops there, long before the
    // 100000 levels are built.
    QTest::newRow("reply nested 100000 deep")
        << "deep"
        << "Odpověď eSpisu není platný dokument XML (řádek 1, sloupec 195: elementy vnořené hlouběji než 64 úrovní).";
    // A time-out adds no detail to the dialogs; its reason is found in the HTTP client's Chyba.
    QTest::newRow("one byte every 200 ms") << "drip" << "";
}

// A server that answers with a reply no parser should build, or that trickles its reply without
// end, ends the login at once or at the exchange time-out with the not-reachable messages.
void tst_EspisSession::hostileLoginServerIsUnreachable()
{
    QFETCH(QString, server);
    QFETCH(QString, detail);
    CannedHttpServer hostile;
    QVERIFY(hostile.start());
    // These 62 bytes would need about 12.4 s at 200 ms each. Half of that, 6.2 s, is the upper
    // bound for the elapsed time below; the lower bound of 1400 ms leaves some slack under the
    // 1500 ms time-out.
    const QByteArray login = "<r><ret ok=\"yes\"><pracovnik><sid>1</sid></pracovnik></ret></r>";
    if (server == QLatin1String("deep"))
        hostile.setReply(QByteArray("<a>").repeated(100000) + QByteArray("</a>").repeated(100000));
    else
        hostile.setDrip(login, 200);
    ScriptedDialogs dialogs;
    dialogs.answer({Answer::No});
    RecordingProgressWindows windows;
    TESpisStav stav;
    stav.HttpKlient = std::make_unique<THttpKlient>();
    stav.HttpKlient->TimeoutMs = 1500;
    stav.EspisUrls = {hostile.url()};
    stav.UserName = QStringLiteral("uzivatel");

    QElapsedTimer t;
    t.start();
    InitESpis(stav);
    // The detail, when there is one, follows after a blank line and appears in both the question
    // and the closing notice.
    const QString unreachable = QStringLiteral("Aplikace eSpis není dostupná.")
        + (detail.isEmpty() ? QString() : QStringLiteral("\r\n\r\n") + detail);
    QCOMPARE(dialogs.texts(),
             (QStringList{unreachable + QStringLiteral("\r\nPokusit se znovu připojit k eSpisu?"),
                          unreachable + QStringLiteral("\r\n\r\nNepůjde zadávat nové faktury dokud spojení "
                                                       "neobnovíte stiskem tlačítka \"Připojit\" ")}));
    if (server == QLatin1String("drip")) {
        QCOMPARE(stav.HttpKlient->Chyba, QStringLiteral("Server 127.0.0.1 neodpověděl do 1500 ms."));
        // Given up at the time-out, long before the reply would have been complete.
        QVERIFY2(t.elapsed() >= 1400 && t.elapsed() < login.size() * 200 / 2, qPrintable(QString::number(t.elapsed())));
    }
    QVERIFY(!stav.ESpis->PrihlasenAplikace);
    QCOMPARE(windows.alive, 0);
}

QTEST_GUILESS_MAIN(tst_EspisSession)
#include "tst_EspisSession.moc"
