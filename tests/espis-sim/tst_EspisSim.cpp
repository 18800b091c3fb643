/*
 * Tests the eSpis simulator from outside, by sending it XML commands over HTTP and checking the
 * answers, its stored documents and its request log. command() wraps a command and encodes it in
 * windows-1250, exchange() sends it and waits, and retOf() and childText() pick values out of the
 * reply. One simulator with two addresses serves the whole run, so sessions, documents, faults and
 * the log are shared, and init() resets them before each row. The tests go from ordinary commands
 * through injected faults to raw sockets for requests that a normal HTTP client would not send.
 */
#include "support/EspisSimulator.h"

#include <QDomDocument>
#include <QEventLoop>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

namespace {

// Result of one exchange, copied out of the reply so that it outlives it. A status of 0 means that
// no HTTP response arrived, and error then tells why.
struct Answer
{
    int status = 0;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QByteArray body;
    QByteArray contentType;
};

// Czech letters take one byte each here, for example ž is 9E, against two in UTF-8. The codec is
// looked up by name because it is not among Qt's built-in encodings.
QByteArray win1250(const QString &text)
{
    QStringEncoder enc("windows-1250");
    return enc.encode(text);
}

// The declared encoding has to match the bytes, and the simulator rejects a command declared as
// UTF-8. The inner text goes in as it is, so callers must escape & and < themselves.
QByteArray command(const QString &inner)
{
    return win1250(QStringLiteral("<?xml version=\"1.0\" encoding=\"windows-1250\"?><SPScmd>") + inner
                   + QStringLiteral("</SPScmd>"));
}

// Names the worker and the functional place a command is run for. It must be the last child of the
// command; the row "block not last" shows the refusal otherwise.
QString auth(const QString &login, const QString &kod)
{
    return QStringLiteral("<autentizace><login><prihlasovaci_jmeno>%1</prihlasovaci_jmeno></login>"
                          "<funkcni_misto><kod>%2</kod></funkcni_misto></autentizace>").arg(login, kod);
}

const QString UserAuth = auth(QStringLiteral("uzivatel"), QStringLiteral("FM_UCTARNA_PHA"));
// Used where a search has to reach beyond one functional place, as in referenceSearch_data().
const QString ServiceAuth = auth(QStringLiteral("espisapi"), QStringLiteral("API_ESPIS"));

// Decodes to a QString first, so the parser works on characters and does not depend on the
// encoding named in the document. Returns a null element both when the body is not well-formed XML
// and when the root has no ret child, which is how the html and broken faults are recognised.
QDomElement retOf(const QByteArray &body)
{
    QDomDocument doc;
    QStringDecoder dec("windows-1250");
    if (!doc.setContent(dec.decode(body)))
        return {};
    return doc.documentElement().firstChildElement(QStringLiteral("ret"));
}

// Follows a path such as objektsps/sid, taking the first child of that name at each step. A
// missing step gives a null element, whose children are null and whose text is empty, so absent
// and empty values look the same to the caller.
QString childText(const QDomElement &e, const QString &path)
{
    QDomElement c = e;
    for (const QString &n : path.split(QLatin1Char('/')))
        c = c.firstChildElement(n);
    return c.text();
}

} // namespace

class tst_EspisSim : public QObject
{
    Q_OBJECT

    EspisSimulator sim;
    QNetworkAccessManager net;

    // Turns an asynchronous request into a blocking call by running a local event loop until the
    // reply finishes. Any verb other than GET is sent as a POST.
    Answer exchange(QNetworkRequest request, const QByteArray &verb, const QByteArray &body, int timeoutMs = 10000)
    {
        // Without this limit a hung request would keep the loop below running. When it expires Qt
        // aborts the reply, which still emits finished and reports OperationCanceledError.
        request.setTransferTimeout(timeoutMs);
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("text/xml"));
        QNetworkReply *reply = verb == "GET" ? net.get(request) : net.post(request, body);
        QEventLoop loop;
        connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        Answer a;
        a.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        a.error = reply->error();
        // An aborted reply may already be closed, and reading a closed device only produces a
        // warning, so the body is then left empty.
        a.body = reply->isOpen() ? reply->readAll() : QByteArray();
        a.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
        reply->deleteLater();
        return a;
    }
    // Addresses count from 1. With skol set, the request goes to the school installation instead
    // of production.
    Answer post(const QByteArray &body, int address = 1, int timeoutMs = 10000, bool skol = false)
    {
        return exchange(QNetworkRequest(QUrl(sim.apiUrl(address, skol))), "POST", body, timeoutMs);
    }
    // Drops the HTTP status and network error, so a failed exchange shows up as a null element
    // whose attributes read as empty strings. Tests that need to tell these cases apart call
    // post() directly.
    QDomElement send(const QString &inner, int address = 1)
    {
        const Answer a = post(command(inner), address);
        return retOf(a.body);
    }
    // Looks through the documents of both installations and returns the first match, or an empty
    // object. Seeded sids such as 40001 occur in each installation, so the lookup is meant for
    // newly created documents.
    QJsonObject documentBySid(const QString &sid)
    {
        for (const QJsonValue &v : sim.documents())
            if (v.toObject().value(QStringLiteral("sid")).toString() == sid)
                return v.toObject();
        return {};
    }
    // Files a delivered document with fixed sender data and returns the sid given to it, or an
    // empty string when the command is refused. The subject is put into the XML unescaped. Both
    // arguments go to a single arg() call, which fills the markers in one pass, so a percent sign
    // in the subject does no harm.
    QString createDocument(const QString &vec)
    {
        const QDomElement ret = send(QStringLiteral(
            "<zalozitPisemnost><objektsps><sps_class>DorucenaPisemnost</sps_class><vec>%1</vec>"
            "<typ_pisemnosti>3101</typ_pisemnosti><ext_id>{6F9619FF-8B86-D011-B42D-00C04FC964FF}</ext_id></objektsps>"
            "<prebirajici/><doruceni><subjekt><obchjm>Dodavatel &amp; syn</obchjm></subjekt><kontaktni_udaj>"
            "<typ_kontaktu>ADRESA</typ_kontaktu><obec>Tábor</obec></kontaktni_udaj><datum_podani>2024-03-31</datum_podani>"
            "<zpusob_zachazeni>OBYCEJNA</zpusob_zachazeni><druh_zasilky>PSANI</druh_zasilky></doruceni>%2"
            "</zalozitPisemnost>").arg(vec, UserAuth));
        return ret.attribute(QStringLiteral("ok")) == QLatin1String("yes") ? childText(ret, QStringLiteral("objektsps/sid")) : QString();
    }

private slots:
    void initTestCase()
    {
        // A skip in initTestCase() skips the whole class, so a machine where the simulator cannot
        // start reports no failures.
        if (!sim.start(2))
            QSKIP(qPrintable(sim.errorString()));
    }
    // Runs before each data row. faultCountAndFaultAfter() ends with address 1 refusing
    // connections and leaves it to this reset to clear that; requestsRunSideBySide() needs the
    // empty request log.
    void init() { sim.reset(); }

    void serverListNeedsBasicAuth_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("status");
        QTest::newRow("none") << QString() << QString() << 401;
        QTest::newRow("wrong password") << "espisapi" << "nespravne" << 401;
        QTest::newRow("wrong user") << "admin" << sim.password() << 401;
        QTest::newRow("right") << "espisapi" << sim.password() << 200;
    }
    void serverListNeedsBasicAuth()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(int, status);
        QNetworkRequest request{QUrl(sim.serverListUrl())};
        if (!user.isEmpty())
            request.setRawHeader("Authorization", "Basic " + (user + QLatin1Char(':') + password).toUtf8().toBase64());
        const Answer a = exchange(request, "GET", {});
        QCOMPARE(a.status, status);
        if (status == 401) {
            QVERIFY(a.contentType.startsWith("text/html"));
            return;
        }
        QDomDocument doc;
        QVERIFY(doc.setContent(a.body));
        QStringList listed;
        for (QDomElement s = doc.documentElement().firstChildElement(QStringLiteral("string")); !s.isNull();
             s = s.nextSiblingElement())
            listed << s.text();
        // The list gives the base URLs in address order, each with a closing slash.
        QCOMPARE(listed, QStringList({sim.baseUrl(1) + '/', sim.baseUrl(2) + '/'}));
        QVERIFY(!sim.host().startsWith(QLatin1String("127.0.0.1")));
    }

    // Czech text travels in windows-1250 both ways and is stored unchanged.
    void czechRoundTrip()
    {
        // The dash before the last word belongs to windows-1250 (byte 96) but not to ISO 8859-2,
        // so a mix-up of the two encodings would show.
        const QString vec = QStringLiteral("Žluťoučký kůň úpěl ďábelské ódy – faktura");
        const QString sid = createDocument(vec);
        QVERIFY(!sid.isEmpty());
        // Looks at the raw bytes received, which proves the request itself was in windows-1250 and
        // not merely decoded to the right text.
        QVERIFY(sim.requests().last().contains(win1250(vec)));

        const QJsonObject stored = documentBySid(sid);
        QCOMPARE(stored.value(QStringLiteral("vec")).toString(), vec);
        QCOMPARE(stored.value(QStringLiteral("ext_id")).toString(), QStringLiteral("{6F9619FF-8B86-D011-B42D-00C04FC964FF}"));
        QCOMPARE(stored.value(QStringLiteral("funkcni_misto")).toString(), QStringLiteral("FM_UCTARNA_PHA"));
        const QJsonObject delivery = stored.value(QStringLiteral("doruceni")).toObject();
        // The command carried &amp;amp; the stored value must hold the plain character.
        QCOMPARE(delivery.value(QStringLiteral("subjekt")).toObject().value(QStringLiteral("obchjm")).toString(),
                 QStringLiteral("Dodavatel & syn"));
        QCOMPARE(delivery.value(QStringLiteral("kontaktni_udaj")).toObject().value(QStringLiteral("obec")).toString(),
                 QStringLiteral("Tábor"));

        const Answer found = post(command(QStringLiteral("<najitPisemnosti><objektsps><sid>%1</sid></objektsps>%2</najitPisemnosti>")
                                              .arg(sid, UserAuth)));
        QVERIFY(found.body.startsWith("<?xml version=\"1.0\" encoding=\"windows-1250\"?>"));
        QVERIFY(found.body.contains(win1250(vec)));
        const QDomElement ret = retOf(found.body);
        QCOMPARE(ret.firstChildElement(QStringLiteral("objektysps")).attribute(QStringLiteral("count")), QStringLiteral("1"));
        // createDocument() sends no reference number, so this one was assigned by the simulator;
        // search result and store must agree on it.
        QCOMPARE(childText(ret, QStringLiteral("objektysps/objektsps/evidencni_cislo")),
                 stored.value(QStringLiteral("evidencni_cislo")).toString());
    }

    // A session opened by login stands in for the block; without either the command is refused.
    void sessionAndFunctionalPlaces()
    {
        // Carries no authentication block on purpose, so its outcome shows whether a session is in
        // force.
        const QString typeQuery = QStringLiteral("<nacistZaznam><typ_pisemnosti><kod>E.3.a</kod></typ_pisemnosti></nacistZaznam>");
        QCOMPARE(childText(send(typeQuery), QStringLiteral("code")), QStringLiteral("AUTH"));

        QDomElement ret = send(QStringLiteral("<login><prihlasovaci_jmeno>uzivatel</prihlasovaci_jmeno></login>"));
        QCOMPARE(childText(ret, QStringLiteral("pracovnik/sid")), QStringLiteral("1001"));
        QCOMPARE(childText(ret, QStringLiteral("pracovnik/nazev")), QStringLiteral("Jana Nováková"));

        ret = send(QStringLiteral("<nacistFunkcniMista><pracovnik><sid>1001</sid></pracovnik></nacistFunkcniMista>"));
        QStringList kody;
        for (QDomElement p = ret.firstChildElement(QStringLiteral("funkcni_mista")).firstChildElement(); !p.isNull();
             p = p.nextSiblingElement())
            kody << childText(p, QStringLiteral("kod"));
        // The list includes places that cannot be used now: authenticationBlock_data() treats the
        // second as expired and the third as not yet valid. Choosing a usable one is left to the
        // client.
        QCOMPARE(kody, QStringList({"FM_UCTARNA_PHA", "FM_PODATELNA_STARA", "FM_ZASTUP_BRNO"}));

        const QString setPlace = QStringLiteral("<nastavitFunkcniMisto><funkcni_misto><sid>%1</sid></funkcni_misto></nastavitFunkcniMisto>");
        QCOMPARE(send(setPlace.arg(2002)).attribute(QStringLiteral("error")), QStringLiteral("yes")); // expired
        QCOMPARE(send(setPlace.arg(2011)).attribute(QStringLiteral("error")), QStringLiteral("yes")); // someone else's
        // The two refusals before this must leave the session intact, or this valid choice would
        // fail.
        QCOMPARE(send(setPlace.arg(2001)).attribute(QStringLiteral("ok")), QStringLiteral("yes"));

        // The same query that was refused at the start now passes, with the session in place of
        // the block.
        ret = send(typeQuery);
        QCOMPARE(ret.firstChildElement(QStringLiteral("ciselnik")).attribute(QStringLiteral("count")), QStringLiteral("1"));
        QCOMPARE(childText(ret, QStringLiteral("ciselnik/typ_pisemnosti/sid")), QStringLiteral("3101"));

        QCOMPARE(send(QStringLiteral("<logout/>")).attribute(QStringLiteral("ok")), QStringLiteral("yes"));
        QCOMPARE(childText(send(typeQuery), QStringLiteral("code")), QStringLiteral("AUTH"));
        // With no session left, a second logout is not confirmed: the ok attribute is absent and
        // reads as an empty string.
        QCOMPARE(send(QStringLiteral("<logout/>")).attribute(QStringLiteral("ok")), QString());
    }

    // A worker and place are accepted when both are valid today and belong together. The remaining
    // rows break one condition at a time, or put the block in the wrong position, and all of these
    // give the code AUTH.
    void authenticationBlock_data()
    {
        QTest::addColumn<QString>("inner");
        QTest::addColumn<bool>("ok");
        const QString type = QStringLiteral("<typ_pisemnosti><kod>E.3.a</kod></typ_pisemnosti>");
        QTest::newRow("valid place") << type + UserAuth << true;
        QTest::newRow("service identity") << type + ServiceAuth << true;
        QTest::newRow("expired place") << type + auth("uzivatel", "FM_PODATELNA_STARA") << false;
        QTest::newRow("future place") << type + auth("uzivatel", "FM_ZASTUP_BRNO") << false;
        QTest::newRow("other worker's place") << type + auth("uzivatel", "FM_UCTARNA_PLZEN") << false;
        QTest::newRow("expired worker") << type + auth("vyslouzily", "FM_ARCHIV") << false;
        QTest::newRow("unknown worker") << type + auth("nikdo", "FM_UCTARNA_PHA") << false;
        QTest::newRow("block not last") << UserAuth + type << false;
    }
    void authenticationBlock()
    {
        QFETCH(QString, inner);
        QFETCH(bool, ok);
        const QDomElement ret = send(QStringLiteral("<nacistZaznam>%1</nacistZaznam>").arg(inner));
        QCOMPARE(ret.attribute(QStringLiteral("ok")) == QLatin1String("yes"), ok);
        if (!ok) {
            QCOMPARE(ret.attribute(QStringLiteral("error")), QStringLiteral("yes"));
            QCOMPARE(childText(ret, QStringLiteral("code")), QStringLiteral("AUTH"));
        }
    }

    // The percent sign stands for any run of characters, as in SQL LIKE, and may be at the start,
    // the end or both. Letter case is ignored.
    void referenceSearch_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("identity");
        QTest::addColumn<bool>("all");
        QTest::addColumn<QStringList>("sids");
        QTest::newRow("prefix") << "KRPA-100%" << ServiceAuth << true << QStringList{"40001", "40002", "40003"};
        QTest::newRow("suffix, all") << "%/2024" << ServiceAuth << true << QStringList{"40001", "40002", "40003", "40004"};
        QTest::newRow("inner") << "%-00%" << ServiceAuth << true << QStringList{"40004"};
        QTest::newRow("exact, any case") << "krpa-1002/2024" << ServiceAuth << true << QStringList{"40002"};
        // Without a percent sign the whole number has to match, so KRPA-1001 does not find a
        // number that goes on with a slash and a year, as KRPA-1002/2024 does.
        QTest::newRow("no wildcard is no prefix") << "KRPA-1001" << ServiceAuth << true << QStringList{};
        // Without the prohledavat_all flag the search stays within the caller's own place, so even
        // a bare percent sign leaves out 40004.
        QTest::newRow("own place only") << "%" << UserAuth << false << QStringList{"40001", "40002", "40003"};
    }
    void referenceSearch()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, identity);
        QFETCH(bool, all);
        QFETCH(QStringList, sids);
        // The three strings are given to one arg() call, so percent signs in the pattern are not
        // taken for markers. The identity comes last, as the command requires.
        const QDomElement ret = send(QStringLiteral("<najitPisemnosti><objektsps><evidencni_cislo>%1</evidencni_cislo></objektsps>"
                                                    "<position>1</position>%2%3</najitPisemnosti>")
                                         .arg(pattern, all ? QStringLiteral("<prohledavat_all>Y</prohledavat_all>") : QString(), identity));
        const QDomElement list = ret.firstChildElement(QStringLiteral("objektysps"));
        QCOMPARE(list.attribute(QStringLiteral("count")), QString::number(sids.size()));
        QStringList got;
        for (QDomElement d = list.firstChildElement(QStringLiteral("objektsps")); !d.isNull(); d = d.nextSiblingElement())
            got << childText(d, QStringLiteral("sid"));
        // Compares order as well as content, so results must come in the sequence the row lists.
        QCOMPARE(got, sids);
    }

    void deliveryData()
    {
        const QDomElement ret = send(QStringLiteral("<doruceniPisemnosti><objektsps><sid>40002</sid></objektsps>%1</doruceniPisemnosti>").arg(UserAuth));
        QCOMPARE(childText(ret, QStringLiteral("dotcene_subjekty/subjekt/trida_subjektu")), QStringLiteral("FO"));
        QCOMPARE(childText(ret, QStringLiteral("dotcene_subjekty/subjekt/prijobyv")), QStringLiteral("Černý"));
        QCOMPARE(childText(ret, QStringLiteral("dotcene_subjekty/kontaktni_udaj/cp")), QStringLiteral("14"));
        // The seeded submission date is relative to the current day, so it is computed here
        // instead of being written as a constant.
        QCOMPARE(childText(ret, QStringLiteral("dotcene_subjekty/datum_podani")), QDate::currentDate().addDays(-1).toString(Qt::ISODate));
        const QDomElement missing = send(QStringLiteral("<doruceniPisemnosti><objektsps><sid>1</sid></objektsps>%1</doruceniPisemnosti>").arg(UserAuth));
        QCOMPARE(childText(missing, QStringLiteral("code")), QStringLiteral("NOT_FOUND"));
    }

    // Cancelling needs the current timestamp; a stale one leaves the document as it was.
    void cancelChecksTimestamp()
    {
        const QString sid = createDocument(QStringLiteral("Ke zrušení"));
        const QString timestamp = documentBySid(sid).value(QStringLiteral("timestamp")).toString();
        QVERIFY(!timestamp.isEmpty());
        const QString cancel = QStringLiteral("<zrusitPisemnost><objektsps><sid>%1</sid><timestamp>%2</timestamp></objektsps>"
                                              "<duvod_zruseni>Duplicitní zápis &lt;chyba&gt; &amp; oprava</duvod_zruseni><no_check_spis/>%3</zrusitPisemnost>");

        // A timestamp from the past stands for a client that read the document before someone else
        // changed it.
        QDomElement ret = send(cancel.arg(sid, QStringLiteral("2000-01-01 00:00:00.000"), UserAuth));
        QCOMPARE(childText(ret, QStringLiteral("code")), QStringLiteral("TIMESTAMP"));
        QCOMPARE(documentBySid(sid).value(QStringLiteral("id_stavu_aktivity")).toString(), QStringLiteral("ZALOZENO"));

        ret = send(cancel.arg(sid, timestamp, UserAuth));
        QCOMPARE(ret.attribute(QStringLiteral("ok")), QStringLiteral("yes"));
        const QJsonObject cancelled = documentBySid(sid);
        QCOMPARE(cancelled.value(QStringLiteral("id_stavu_aktivity")).toString(), QStringLiteral("ZRUSENO"));
        QCOMPARE(cancelled.value(QStringLiteral("duvod_zruseni")).toString(), QStringLiteral("Duplicitní zápis <chyba> & oprava"));
        // Cancelling gives the document a new timestamp, so the one just used is stale from now
        // on.
        QVERIFY(cancelled.value(QStringLiteral("timestamp")).toString() != timestamp);

        // Sends the new timestamp, because the old one would fail with TIMESTAMP and hide the
        // error under test: a cancelled document cannot be cancelled again.
        ret = send(cancel.arg(sid, cancelled.value(QStringLiteral("timestamp")).toString(), UserAuth));
        QCOMPARE(childText(ret, QStringLiteral("code")), QStringLiteral("STAV"));
    }

    void createRejectsBadInput_data()
    {
        QTest::addColumn<QString>("objekt");
        // One character over the limit: 101 against the 100 allowed.
        QTest::newRow("subject over 100") << QStringLiteral("<vec>%1</vec>").arg(QString(101, QLatin1Char('x')));
        QTest::newRow("unknown type") << QStringLiteral("<typ_pisemnosti>999</typ_pisemnosti>");
        // Dates are expected in ISO form, such as the 2024-03-31 sent by createDocument().
        QTest::newRow("bad date") << QStringLiteral("<termin_vyrizeni>31.3.2009</termin_vyrizeni>");
        QTest::newRow("bad number") << QStringLiteral("<pocet_listu>tři</pocet_listu>");
    }
    void createRejectsBadInput()
    {
        QFETCH(QString, objekt);
        const QDomElement ret = send(QStringLiteral(
            "<zalozitPisemnost><objektsps><sps_class>DorucenaPisemnost</sps_class>%1</objektsps><prebirajici/>"
            "<doruceni><subjekt/><kontaktni_udaj><typ_kontaktu>ADRESA</typ_kontaktu></kontaktni_udaj></doruceni>%2</zalozitPisemnost>")
                                         .arg(objekt, UserAuth));
        QCOMPARE(childText(ret, QStringLiteral("code")), QStringLiteral("PARAM"));
        // Four documents in each of two installations make eight. A ninth would mean that a
        // rejected command had still stored something.
        QCOMPARE(sim.documents().size(), 4 * 2); // seed of both installations, nothing added
    }

    // The first four modes fail at network level, so no ret is expected. The other four arrive as
    // HTTP 200, where the client has to notice the fault in the body: text that yields no ret,
    // ok="no", or error="yes" without any ok attribute.
    void faultModes_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("error");   // QNetworkReply::NetworkError
        QTest::addColumn<QString>("ret"); // expected: "ok", "no", "error", "unparsable"
        QTest::newRow("refuse") << "refuse" << int(QNetworkReply::ConnectionRefusedError) << QString();
        QTest::newRow("hang") << "hang" << int(QNetworkReply::OperationCanceledError) << QString();
        QTest::newRow("drop") << "drop" << int(QNetworkReply::RemoteHostClosedError) << QString();
        // The answer is set to take 3000 ms while the client waits 800 ms, so for the client it
        // ends just like hang.
        QTest::newRow("slow") << "slow" << int(QNetworkReply::OperationCanceledError) << QString();
        QTest::newRow("html") << "html" << int(QNetworkReply::NoError) << "unparsable";
        QTest::newRow("broken") << "broken" << int(QNetworkReply::NoError) << "unparsable";
        QTest::newRow("okno") << "okno" << int(QNetworkReply::NoError) << "no";
        QTest::newRow("error") << "error" << int(QNetworkReply::NoError) << "error";
    }
    void faultModes()
    {
        QFETCH(QString, mode);
        QFETCH(int, error);
        QFETCH(QString, ret);
        const QByteArray login = command(QStringLiteral("<login><prihlasovaci_jmeno>uzivatel</prihlasovaci_jmeno></login>"));
        // The same options are passed for each mode; the delay matters for slow, the code and
        // description are checked for error.
        sim.setFault(1, mode, {{"delayMs", 3000}, {"code", "E42"}, {"description", "Databáze nedostupná"}});

        const Answer a = post(login, 1, 800);
        QCOMPARE(int(a.error), error);
        if (!ret.isEmpty()) {
            // Set only for rows where an answer is expected, since without a response the status
            // stays 0.
            QCOMPARE(a.status, 200);
            const QDomElement r = retOf(a.body);
            if (ret == QLatin1String("unparsable")) {
                QVERIFY(r.isNull());
            } else if (ret == QLatin1String("no")) {
                QCOMPARE(r.attribute(QStringLiteral("ok")), QStringLiteral("no"));
            } else {
                QVERIFY(!r.hasAttribute(QStringLiteral("ok")));
                QCOMPARE(r.attribute(QStringLiteral("error")), QStringLiteral("yes"));
                QCOMPARE(childText(r, QStringLiteral("code")), QStringLiteral("E42"));
                QCOMPARE(childText(r, QStringLiteral("description")), QStringLiteral("Databáze nedostupná"));
            }
        }
        // the other address is untouched, and clearing restores the first
        QCOMPARE(retOf(post(login, 2).body).attribute(QStringLiteral("ok")), QStringLiteral("yes"));
        sim.clearFaults();
        QCOMPARE(retOf(post(login, 1).body).attribute(QStringLiteral("ok")), QStringLiteral("yes"));
    }

    // The counterpart to the slow row above: 300 ms is well within the default 10 seconds, so the
    // delayed answer is a normal success.
    void slowAnswersInTheEnd()
    {
        sim.setFault(1, QStringLiteral("slow"), {{"delayMs", 300}});
        const Answer a = post(command(QStringLiteral("<login><prihlasovaci_jmeno>uzivatel</prihlasovaci_jmeno></login>")));
        QCOMPARE(retOf(a.body).attribute(QStringLiteral("ok")), QStringLiteral("yes"));
    }

    void faultCountAndFaultAfter()
    {
        const QByteArray login = command(QStringLiteral("<login><prihlasovaci_jmeno>uzivatel</prihlasovaci_jmeno></login>"));
        // A count of 1 uses the fault up on the first request, so the second one succeeds without
        // clearFaults().
        sim.setFault(1, QStringLiteral("okno"), {{"count", 1}});
        QCOMPARE(retOf(post(login).body).attribute(QStringLiteral("ok")), QStringLiteral("no"));
        QCOMPARE(retOf(post(login).body).attribute(QStringLiteral("ok")), QStringLiteral("yes"));

        // Arms the fault without applying it yet. The login still passes, the first
        // zalozitPisemnost also succeeds, and requests after that one fail.
        sim.setFaultAfter(1, QStringLiteral("zalozitPisemnost"), QStringLiteral("error"));
        QCOMPARE(retOf(post(login).body).attribute(QStringLiteral("ok")), QStringLiteral("yes"));
        QVERIFY(!createDocument(QStringLiteral("Poslední úspěch")).isEmpty());
        QCOMPARE(retOf(post(login).body).attribute(QStringLiteral("error")), QStringLiteral("yes"));

        // Replaces the error fault still active on this address; otherwise the document below
        // could not be created.
        sim.setFaultAfter(1, QStringLiteral("zalozitPisemnost"), QStringLiteral("refuse"));
        QVERIFY(!createDocument(QStringLiteral("Pak odmítnutí")).isEmpty());
        QCOMPARE(post(login).error, QNetworkReply::ConnectionRefusedError);
    }

    // A hung request on one connection does not hold up another on the same address.
    void requestsRunSideBySide()
    {
        // With a count of 1 the fault hits just the first request to arrive, and the second
        // connection is served normally.
        sim.setFault(1, QStringLiteral("hang"), {{"count", 1}});
        QNetworkRequest request{QUrl(sim.apiUrl(1))};
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("text/xml"));
        QNetworkReply *hung = net.post(request, command(QStringLiteral("<logout/>")));
        // Runs the event loop until the simulator has logged the first request. Without this wait
        // the login could arrive first and take the single hang itself.
        QTRY_COMPARE(sim.requests().size(), 1);
        const Answer a = post(command(QStringLiteral("<login><prihlasovaci_jmeno>uzivatel</prihlasovaci_jmeno></login>")));
        QCOMPARE(retOf(a.body).attribute(QStringLiteral("ok")), QStringLiteral("yes"));
        QVERIFY(!hung->isFinished());
        // Nothing will finish this reply, so the test has to end it before handing it to
        // deleteLater().
        hung->abort();
        hung->deleteLater();
    }

    // Two codes are told apart: XML when the document cannot be accepted as an SPScmd command at
    // all, COMMAND when it can but does not hold exactly one known command.
    void malformedRequests_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("code");
        QTest::newRow("empty") << QByteArray() << "XML";
        QTest::newRow("not xml") << QByteArray("<html><body>") << "XML";
        // replace() changes the opening and the closing tag alike, so the document stays
        // well-formed and only its root name is wrong.
        QTest::newRow("other root") << command(QString()).replace("SPScmd", "Jiny") << "XML";
        // Well-formed and a known command, so the declared encoding alone is the reason for
        // refusal.
        QTest::newRow("utf-8 declared") << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><SPScmd><logout/></SPScmd>") << "XML";
        QTest::newRow("no command") << command(QString()) << "COMMAND";
        QTest::newRow("unknown command") << command(QStringLiteral("<smazatVse/>")) << "COMMAND";
        QTest::newRow("two commands") << command(QStringLiteral("<logout/><logout/>")) << "COMMAND";
    }
    void malformedRequests()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, code);
        const QDomElement ret = retOf(post(body).body);
        QCOMPARE(ret.attribute(QStringLiteral("error")), QStringLiteral("yes"));
        QCOMPARE(childText(ret, QStringLiteral("code")), code);
    }

    // Raw HTTP: an oversized body is refused before it is read, a garbled request line gets 400.
    void rawHttpLimits_data()
    {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<QByteArray>("status");
        // 32 MiB is 33554432 bytes and the header announces one more. No body is sent, so the 413
        // can come only from reading the header.
        QTest::newRow("over 32 MiB") << QByteArray("POST /prod/xervlet/api/sps_interface HTTP/1.1\r\nHost: x\r\nContent-Length: 33554433\r\n\r\n") << QByteArray("413");
        QTest::newRow("garbage") << QByteArray("BLABLA\r\n\r\n") << QByteArray("400");
        QTest::newRow("bad length") << QByteArray("POST / HTTP/1.1\r\nContent-Length: -5\r\n\r\n") << QByteArray("400");
    }
    void rawHttpLimits()
    {
        QFETCH(QByteArray, head);
        QFETCH(QByteArray, status);
        QTcpSocket socket;
        socket.connectToHost(sim.host(), quint16(sim.port(1)));
        QVERIFY(socket.waitForConnected(5000));
        socket.write(head);
        QByteArray reply;
        // The waitFor calls block this thread without running its event loop, so the simulator
        // must be able to answer independently of it. Reading stops at the blank line after the
        // headers, or when nothing arrives for five seconds.
        while (!reply.contains("\r\n\r\n") && socket.waitForReadyRead(5000))
            reply += socket.readAll();
        QVERIFY2(reply.startsWith("HTTP/1.1 " + status), reply.constData());
        // A bad request must cost one connection, not the simulator.
        QVERIFY(sim.isRunning());
    }

    void keepAliveServesSeveralRequests()
    {
        QTcpSocket socket;
        socket.connectToHost(sim.host(), quint16(sim.port(1)));
        QVERIFY(socket.waitForConnected(5000));
        const QByteArray body = command(QStringLiteral("<login><prihlasovaci_jmeno>uzivatel</prihlasovaci_jmeno></login>"));
        const QByteArray one = "POST /prod/xervlet/api/sps_interface HTTP/1.1\r\nHost: x\r\nContent-Length: "
                               + QByteArray::number(body.size()) + "\r\n\r\n" + body;
        // Both requests go out in one write on one connection, so the simulator has to find where
        // the first ends by its Content-Length and keep the rest for the next answer.
        socket.write(one + one); // pipelined
        QByteArray reply;
        // Counts successes in the bodies, not status lines, so that the loop ends only after the
        // second answer has arrived in full.
        while (reply.count("ok=\"yes\"") < 2 && socket.waitForReadyRead(5000))
            reply += socket.readAll();
        QCOMPARE(reply.count("HTTP/1.1 200"), 2);
    }

    void schoolInstallationKeepsItsOwnDocuments()
    {
        // Skips this test alone, since the production addresses work without the school port.
        if (!sim.hasSchool())
            QSKIP("port 7080 of the simulator's IP could not be bound");
        const Answer a = post(command(QStringLiteral("<najitPisemnosti><objektsps><sid>40001</sid></objektsps>%1</najitPisemnosti>").arg(UserAuth)), 1, 10000, true);
        QCOMPARE(retOf(a.body).firstChildElement(QStringLiteral("objektysps")).attribute(QStringLiteral("count")), QStringLiteral("1"));
        // The log records requests to the school installation under address 0, while production
        // addresses start at 1. It is read before the next request adds another entry.
        QCOMPARE(QJsonObject(sim.requestLog().last().toObject()).value(QStringLiteral("address")).toInt(), 0);
        // the production path does not exist on the training port and vice versa
        QCOMPARE(exchange(QNetworkRequest(QUrl(sim.apiUrl(1).replace(QStringLiteral("/prod/"), QStringLiteral("/skol/")))), "POST", "x").status, 404);
    }

    void resetRestoresSeed()
    {
        QVERIFY(!createDocument(QStringLiteral("Navíc")).isEmpty());
        // Eight seeded documents plus the new one.
        QCOMPARE(sim.documents().size(), 9);
        sim.reset();
        QCOMPARE(sim.documents().size(), 8);
        // The creation above was logged too, so an empty list shows that the reset clears the
        // request log along with the documents.
        QVERIFY(sim.requests().isEmpty());
    }
};

QTEST_GUILESS_MAIN(tst_EspisSim)
#include "tst_EspisSim.moc"
