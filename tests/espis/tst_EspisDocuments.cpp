#include "EspisTestClient.h"
#include "RecordingProgressWindows.h"
#include "support/ScriptedDialogs.h"
#include "espis/FakturaVESpis.h"
#include "espis/TESpisStav.h"

#include <QDomDocument>
#include <QJsonDocument>
#include <QLocale>

using Answer = Dialogs::Answer;

namespace {

QVariantMap invoice()
{
    return {{"Predmet", "Toner do tiskárny"},
            {"EvidencniCisloFaktury", "2024/17"},
            {"CisloFaktury", "FV-9"},
            {"PocetPriloh", 0},
            {"Prilohy", 0},
            {"Castka", QStringLiteral("1234.5")},
            {"FakturaGuid", "{6F9619FF-8B86-D011-B42D-00C04FC964FF}"},
            {"Dodavatel", "Papír & <syn>"},
            {"MestoDodavatele", "Kolín"},
            {"DatumPrijeti", QDate(2024, 5, 10)},
            {"DatumVystaveniFaktury", QDate(2024, 5, 2)}};
}

TNovaPisemnost arguments(const QVariantMap &fields = invoice())
{
    return ArgumentyFakturyProESpis([=](const QString &f) { return fields.value(f); }, 3101);
}

// The command element of a request body as the simulator received it.
QDomElement command(const QString &body)
{
    QDomDocument d;
    d.setContent(body);
    return d.documentElement().firstChildElement();
}

} // namespace

// Document commands against the simulator.
class tst_EspisDocuments : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Czech, QLocale::CzechRepublic)); }
    void createdDocumentIsFoundAndValid();
    void createFailureNamesDescriptionThenCode();
    void authenticationBlock_data();
    void authenticationBlock();
    void documentStates_data();
    void documentStates();
    void cancelKeepsReasonAndSkipsCancelledDocument();
    void unknownDocumentType();
    void deliveryData();
    void withoutHttpClientNothingIsSent();
    void registerInvoice_data();
    void registerInvoice();
};

void tst_EspisDocuments::createdDocumentIsFoundAndValid()
{
    START_SIMULATOR(sim, 1, {});
    ScriptedDialogs dialogs;
    EspisTestClient c;
    c.espis.Urls = {sim.apiUrl(1)};
    qint64 sid = 0;
    QString ec, uid;
    QVERIFY(c.espis.ZalozitPisemnost(arguments(), sid, ec, uid));
    QVERIFY(sid > 0);
    QVERIFY(!ec.isEmpty());
    QVERIFY(!uid.isEmpty());

    const QDomElement sent = command(receivedRequests(sim).last().second);
    const QDomElement o = sent.firstChildElement("objektsps");
    QCOMPARE(o.firstChildElement("sps_class").text(), QStringLiteral("DorucenaPisemnost"));
    QCOMPARE(o.firstChildElement("typ_pisemnosti").text(), QStringLiteral("3101"));
    for (const char *absent : {"pocet_listu", "pocet_priloh", "termin_vyrizeni", "druh_priloh"})
        QVERIFY2(o.firstChildElement(absent).isNull(), absent);
    QCOMPARE(o.firstChildElement("poznamka").text(), QStringLiteral("částka 1\u00a0234,50\u00a0Kč"));
    QVERIFY(sent.firstChildElement("prebirajici").firstChildElement().isNull());
    const QDomElement doruceni = sent.firstChildElement("doruceni");
    QCOMPARE(doruceni.firstChildElement("subjekt").firstChildElement("obchjm").text(), QStringLiteral("Papír & <syn>"));
    QCOMPARE(doruceni.firstChildElement("datum_podani").text(), QStringLiteral("2024-05-10"));
    QCOMPARE(doruceni.firstChildElement("kontaktni_udaj").firstChildElement("uvp").isNull(), true);
    QCOMPARE(sent.lastChildElement().tagName(), QStringLiteral("autentizace"));

    int count = 0;
    QDomElement root;
    QString ecFound;
    QVERIFY(c.espis.JePisemnostPlatna(sid, count, ecFound));
    QCOMPARE(count, 1);
    QCOMPARE(ecFound, ec);
    QVERIFY(c.espis.NajitPodleEspisUid(AutentizaceXmlPro("espisapi", "API_ESPIS"), uid, count, root));
    QVERIFY(c.espis.NajitPodleEvidencnihoCisla(AutentizaceXmlPro("espisapi", "API_ESPIS"), ec, count, root));
}

void tst_EspisDocuments::createFailureNamesDescriptionThenCode()
{
    START_SIMULATOR(sim, 1, {});
    ScriptedDialogs dialogs;
    EspisTestClient c;
    c.espis.Urls = {sim.apiUrl(1)};
    sim.setFault(1, "error", {{"code", "E_SPIS"}, {"description", "Spis je uzavřen"}});
    qint64 sid = 5;
    QString ec = "x", uid = "y";
    try {
        c.espis.ZalozitPisemnost(arguments(), sid, ec, uid);
        QFAIL("no exception");
    } catch (const EMException &e) {
        QCOMPARE(e.Message(), QStringLiteral("Nelze založit nový dokument v programu eSpis. Description: Spis je uzavřen, "
                                             "Code: E_SPIS"));
        QCOMPARE(e.Code, QStringLiteral("E_SPIS"));
    }
    QCOMPARE(sid, 0);
    QVERIFY(ec.isEmpty() && uid.isEmpty());
}

void tst_EspisDocuments::authenticationBlock_data()
{
    QTest::addColumn<bool>("session");
    QTest::newRow("no server login") << false;
    QTest::newRow("server login open") << true;
}

// While a server login is open only the two searches for the picker carry the block; without one
// every document command ends with it.
void tst_EspisDocuments::authenticationBlock()
{
    QFETCH(bool, session);
    START_SIMULATOR(sim, 1, {});
    ScriptedDialogs dialogs;
    EspisTestClient c;
    c.espis.Urls = {sim.apiUrl(1)};
    c.espis.OnVyberFunkcnihoMista = [](TFunkcniMistaTabulka &) {};
    if (session) {
        c.espis.PrihlasitPracovnika();
        c.espis.VybratFunkcniMisto();
    }
    const int before = receivedRequests(sim).size();
    qint64 sid = 0;
    QString ec, uid, state, ts;
    int count = 0;
    QDomElement root;
    c.espis.ZalozitPisemnost(arguments(), sid, ec, uid);
    c.espis.NacistTypPisemnosti("E.3.a");
    c.espis.NajitPodleSid(sid, count, root);
    c.espis.NacistStavPisemnosti(sid, ts, state);
    c.espis.DorucitPisemnost(sid, root);
    QVERIFY(c.espis.ZrusitPisemnost(sid, "omyl", state));
    c.espis.NajitPodleEvidencnihoCisla(AutentizaceXmlPro("espisapi", "API_ESPIS"), ec, count, root);
    c.espis.NajitPodleEspisUid(AutentizaceXmlPro("espisapi", "API_ESPIS"), uid, count, root);

    const auto got = receivedRequests(sim).mid(before);
    QCOMPARE(got.size(), 9);
    for (int i = 0; i < got.size(); ++i) {
        const bool fixedIdentity = i >= 7;
        const QDomElement cmd = command(got[i].second);
        const QDomElement last = cmd.lastChildElement();
        const bool carries = last.tagName() == QLatin1String("autentizace");
        QVERIFY2(carries == (!session || fixedIdentity), qPrintable(got[i].second));
        QCOMPARE(got[i].second.count("<autentizace>"), carries ? 1 : 0);
        if (fixedIdentity)
            QCOMPARE(last.firstChildElement("login").text(), QStringLiteral("espisapi"));
    }
}

void tst_EspisDocuments::documentStates_data()
{
    QTest::addColumn<qint64>("sid");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("ec");
    QTest::newRow("active") << qint64(40001) << true << "KRPA-1001/2024";
    QTest::newRow("interrupted") << qint64(40003) << false << "KRPA-1003/2024";
    QTest::newRow("not found") << qint64(99999) << false << "";
}

void tst_EspisDocuments::documentStates()
{
    QFETCH(qint64, sid);
    QFETCH(bool, valid);
    QFETCH(QString, ec);
    START_SIMULATOR(sim, 1, {});
    ScriptedDialogs dialogs;
    EspisTestClient c;
    c.espis.Urls = {sim.apiUrl(1)};
    int count = -1;
    QString found = "stale";
    QCOMPARE(c.espis.JePisemnostPlatna(sid, count, found), valid);
    QCOMPARE(found, ec);
    QCOMPARE(count, ec.isEmpty() ? 0 : 1);
}

void tst_EspisDocuments::cancelKeepsReasonAndSkipsCancelledDocument()
{
    START_SIMULATOR(sim, 1, {});
    ScriptedDialogs dialogs;
    EspisTestClient c;
    c.espis.Urls = {sim.apiUrl(1)};
    const QString reason = QStringLiteral("Duplicita & chyba <omyl> \"2\" 50%");
    QString state;
    QVERIFY(c.espis.ZrusitPisemnost(40002, reason, state));
    QJsonObject doc;
    for (const QJsonValue &v : sim.documents())
        if (v.toObject().value("sid").toString() == QLatin1String("40002")
            && v.toObject().value("installation").toString() == QLatin1String("prod"))
            doc = v.toObject();
    QVERIFY2(!doc.isEmpty(), QJsonDocument(sim.documents()).toJson().left(600).constData());
    QCOMPARE(doc.value("duvod_zruseni").toString(), reason);
    QCOMPARE(doc.value("id_stavu_aktivity").toString(), QStringLiteral("ZRUSENO"));

    // A document already cancelled: only its state is read.
    const int before = receivedRequests(sim).size();
    QVERIFY(c.espis.ZrusitPisemnost(40002, reason, state));
    QCOMPARE(state, QStringLiteral("ZRUSENO"));
    const auto got = receivedRequests(sim).mid(before);
    QCOMPARE(got.size(), 1);
    QVERIFY(got.first().second.contains("<najitPisemnosti>"));
}

void tst_EspisDocuments::unknownDocumentType()
{
    START_SIMULATOR(sim, 1, {});
    ScriptedDialogs dialogs;
    EspisTestClient c;
    c.espis.Urls = {sim.apiUrl(1)};
    try {
        c.espis.NacistTypPisemnosti("X.9");
        QFAIL("no exception");
    } catch (const EFMNotExist &e) {
        QCOMPARE(e.Message(),
                 QStringLiteral("Typ písemnosti X.9 neexistujte.\r\n\r\nKontaktujte autora programu, aby vyřešil tento problém."));
    }
}

void tst_EspisDocuments::deliveryData()
{
    START_SIMULATOR(sim, 1, {});
    ScriptedDialogs dialogs;
    EspisTestClient c;
    c.espis.Urls = {sim.apiUrl(1)};
    QDomElement root;
    QVERIFY(c.espis.DorucitPisemnost(40001, root));
    QCOMPARE(root.firstChildElement("ret").firstChildElement("dotcene_subjekty").firstChildElement("subjekt")
                 .firstChildElement("obchjm").text(),
             QStringLiteral("Papírnictví Šťastný s.r.o."));
}

void tst_EspisDocuments::withoutHttpClientNothingIsSent()
{
    ScriptedDialogs dialogs; // any prompt would fail the test
    TESpis e;
    e.Urls = {QStringLiteral("http://127.0.0.1:9/")};
    int count = 3;
    QDomElement root;
    QString ts = "t", state;
    QVERIFY(!e.NajitPodleSid(1, count, root));
    QCOMPARE(count, 0);
    QVERIFY(!e.NacistStavPisemnosti(1, ts, state));
    QVERIFY(ts.isEmpty());
    QVERIFY(!e.ZrusitPisemnost(1, "x", state));
    QVERIFY(!e.DorucitPisemnost(1, root));
    QVERIFY(!e.NastavitFunkcniMisto());
    QVERIFY(!e.NacistFunkcniMista(1));
}

void tst_EspisDocuments::registerInvoice_data()
{
    QTest::addColumn<bool>("fails");
    QTest::newRow("registered") << false;
    QTest::newRow("refused") << true;
}

void tst_EspisDocuments::registerInvoice()
{
    QFETCH(bool, fails);
    START_SIMULATOR(sim, 1, {});
    ScriptedDialogs dialogs;
    RecordingProgressWindows windows;
    TESpisStav stav;
    stav.HttpKlient = std::make_unique<THttpKlient>();
    stav.EspisUrls = {sim.apiUrl(1)};
    stav.UserName = "uzivatel";
    if (fails)
        sim.setFaultAfter(1, "nacistZaznam", "error", {{"code", "E1"}, {"description", "Nelze"}});
    const QVariantMap fields = invoice();
    qint64 written = 0;
    bool deleted = false;
    ZalozitFakturuVESpis(
        stav, [&](const QString &f) { return fields.value(f); },
        [&](qint64 sid, const QString &, const QString &) { written = sid; }, [&] { deleted = true; });
    QVERIFY(windows.shownTexts.contains(QStringLiteral("Ukládám fakturu do eSpisu...")));
    QVERIFY(!stav.OknoPrubehu->isVisible());
    QCOMPARE(deleted, fails);
    if (fails) {
        QCOMPARE(written, 0);
        QCOMPARE(dialogs.texts(), QStringList{QStringLiteral(
                                      "Fakturu se nepodařilo uložit do eSpisu, proto musím ji musím smazat i v programu "
                                      "Ledvora.\r\n\r\nNelze založit nový dokument v programu eSpis. Description: Nelze, "
                                      "Code: E1")});
    } else {
        QVERIFY(written > 0);
        QCOMPARE(dialogs.count(), 0);
    }
}

QTEST_GUILESS_MAIN(tst_EspisDocuments)
#include "tst_EspisDocuments.moc"
