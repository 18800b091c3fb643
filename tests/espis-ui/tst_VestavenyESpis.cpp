#include "support/EspisSimulator.h"
#include "support/ScriptedDialogs.h"
#include "app/SiteSettings.h"
#include "espis/ESpisStart.h"
#include "espis/NacistSeznamServeru.h"
#include "espis/TESpis.h"
#include "espis/TESpisStav.h"
#include "espis/THttpKlient.h"
#include "espis/embedded/TVestavenyESpis.h"

#include <QFile>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

namespace {

// The program's client on the production addresses of the embedded simulator's server list.
struct Klient
{
    THttpKlient http;
    TESpis espis;
    explicit Klient(const TVestavenyESpis &sim)
    {
        TESpisStav stav;
        if (!NacistServeryEspisu(stav, sim.ServerListUrl(), sim.ServerListUser(), sim.ServerListPassword()))
            qFatal("no server list: %s", qPrintable(stav.ChybaSeznamuServeru));
        http.ConnectTimeoutMs = 3000;
        http.TimeoutMs = 10000;
        espis.HttpKlient = &http;
        espis.Urls = stav.ProdukcniUrls;
        espis.PrihlasovaciJmeno = QStringLiteral("uzivatel");
        espis.OnVyberFunkcnihoMista = [](TFunkcniMistaTabulka &) {}; // the only valid place stays chosen
    }
    qint64 zalozit(QString *cislo)
    {
        TNovaPisemnost p;
        p.vec = QStringLiteral("Faktura za opravu střechy");
        p.obchjm = QStringLiteral("Stavby Klatovy s.r.o.");
        p.obec = QStringLiteral("Klatovy");
        qint64 sid = 0;
        QString uid;
        espis.ZalozitPisemnost(p, sid, *cislo, uid);
        return sid;
    }
};

} // namespace

// Starting the bundled simulator for a site without a server-list address.
class tst_VestavenyESpis : public QObject
{
    Q_OBJECT
private slots:
    void init() { qunsetenv("LEDVORA_ESPIS_SIM"); }
    void cleanup() { qunsetenv("LEDVORA_ESPIS_SIM"); }

    void serverListFromEmbeddedSimulator();
    void siteAddressIsKept();
    void startFailures_data();
    void startFailures();
    void portsWantTheToken_data();
    void portsWantTheToken();
    void documentsLiveOnAcrossRuns();
};

void tst_VestavenyESpis::serverListFromEmbeddedSimulator()
{
    if (TVestavenyESpis::CestaSimulatoru().isEmpty())
        QSKIP("espis-sim is not built beside the tests");
    ScriptedDialogs dialogs;
    SiteSettings site = SiteSettings::embedded();
    TURLArray produkcni;
    QTemporaryDir dir;
    {
        TVestavenyESpis sim;
        sim.NastavitSouborStavu(dir.filePath(QStringLiteral("espis-sim.json")));
        QVERIFY2(PripravitVestavenyESpis(site, sim), qPrintable(sim.Chyba()));
        QCOMPARE(dialogs.count(), 0);
        QVERIFY(sim.Bezi());
        const QUrl url(site.ServerListUrl);
        QVERIFY(QHostAddress(url.host()).isLoopback());
        QVERIFY(url.port() > 0);
        QCOMPARE(url.path(), QStringLiteral("/%1/ESPISService.asmx/getServers").arg(sim.Token()));
        QVERIFY(sim.Token().size() >= 32);
        QCOMPARE(site.ServerListUser, QStringLiteral("espisapi"));
        QVERIFY(site.Secrets.ServerListPassword.size() >= 12);

        setSiteSettings(site);
        TESpisStav stav;
        QVERIFY2(NacistServeryEspisu(stav), qPrintable(stav.ChybaSeznamuServeru));
        QCOMPARE(stav.ProdukcniUrls.size(), 1);
        produkcni = stav.ProdukcniUrls;
        QCOMPARE(QUrl(produkcni.first()).host(), url.host());
        QCOMPARE(QUrl(produkcni.first()).path(), QStringLiteral("/%1/prod/xervlet/api/sps_interface").arg(sim.Token()));
        QVERIFY(stav.HttpKlient);

        // The generated password is what the simulator checks.
        TESpisStav spatne;
        QVERIFY(!NacistServeryEspisu(spatne, site.ServerListUrl, site.ServerListUser, QStringLiteral("x")));
        QCOMPARE(spatne.ChybaSeznamuServeru, SeznamServeru::ChybaDokumentu);
    }
    // The simulator ended with its owner.
    TESpisStav poKonci;
    QVERIFY(!NacistServeryEspisu(poKonci, site.ServerListUrl, site.ServerListUser, site.Secrets.ServerListPassword));
    QCOMPARE(poKonci.ChybaSeznamuServeru, SeznamServeru::ChybaPripojeni);
    setSiteSettings(SiteSettings::embedded());
}

void tst_VestavenyESpis::siteAddressIsKept()
{
    qputenv("LEDVORA_ESPIS_SIM", "/nonexistent/espis-sim");
    ScriptedDialogs dialogs;
    SiteSettings site = SiteSettings::embedded();
    site.ServerListUrl = QStringLiteral("http://intranet.example/ESPISService.asmx/getServers");
    TVestavenyESpis sim;
    QVERIFY(PripravitVestavenyESpis(site, sim));
    QVERIFY(!sim.Bezi());
    QCOMPARE(site.ServerListUrl, QStringLiteral("http://intranet.example/ESPISService.asmx/getServers"));
    QCOMPARE(dialogs.count(), 0);
}

void tst_VestavenyESpis::startFailures_data()
{
    QTest::addColumn<QString>("script"); // empty: no executable at all
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing") << QString() << "nebyl nalezen";
    QTest::newRow("exits at once") << "exit 3" << "skončil s kódem 3";
    QTest::newRow("never ready") << "exec sleep 30" << "neohlásil připravenost";
    QTest::newRow("wrong ready line") << "echo hello; exec sleep 30" << "neohlásil připravenost";
}

void tst_VestavenyESpis::startFailures()
{
    QFETCH(QString, script);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString exe = dir.filePath(QStringLiteral("espis-sim"));
    if (!script.isEmpty()) {
        QFile f(exe);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n" + script.toUtf8() + "\n");
        f.close();
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    qputenv("LEDVORA_ESPIS_SIM", exe.toUtf8());

    TVestavenyESpis sim;
    QVERIFY(!sim.Spustit(1500));
    QVERIFY(!sim.Bezi());
    QVERIFY2(sim.Chyba().contains(reason), qPrintable(sim.Chyba()));
    QVERIFY(sim.Chyba().startsWith(QStringLiteral("Nepodařilo se spustit vestavěný simulátor eSpisu.\r\n")));
    QVERIFY(sim.Chyba().endsWith(QStringLiteral("\r\n\r\nProgram poběží bez eSpisu.")));
    QVERIFY(sim.ServerListUrl().isEmpty());

    if (script.isEmpty()) {
        // Through the program's path: one message, and the run goes on without eSpis.
        ScriptedDialogs dialogs;
        SiteSettings site = SiteSettings::embedded();
        QVERIFY(!PripravitVestavenyESpis(site, sim));
        QCOMPARE(dialogs.count(), 1);
        QCOMPARE(dialogs.shown().first().kind, Dialogs::Kind::Error);
        QVERIFY(site.ServerListUrl.isEmpty());
        TESpisStav stav;
        QVERIFY(!NacistServeryEspisu(stav, site.ServerListUrl, site.ServerListUser, site.Secrets.ServerListPassword));
        QVERIFY(!stav.HttpKlient);
        QVERIFY(stav.EspisUrls.isEmpty());
    }
}

void tst_VestavenyESpis::portsWantTheToken_data()
{
    QTest::addColumn<bool>("control");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path"); // "<t>" stands for the token
    QTest::addColumn<QByteArray>("headers");
    QTest::addColumn<int>("status");
    const QByteArray bearer = "Authorization: Bearer <t>\r\n";
    QTest::newRow("request log") << true << QByteArray("GET") << "/control/requests" << QByteArray() << 401;
    QTest::newRow("request log, wrong token") << true << QByteArray("GET") << "/control/requests"
                                              << QByteArray("Authorization: Bearer x<t>\r\n") << 401;
    QTest::newRow("request log, token") << true << QByteArray("GET") << "/control/requests" << bearer << 200;
    QTest::newRow("reset") << true << QByteArray("POST") << "/control/reset" << QByteArray() << 401;
    QTest::newRow("fault") << true << QByteArray("POST") << "/control/fault" << QByteArray() << 401;
    QTest::newRow("documents, token in path") << true << QByteArray("GET") << "/<t>/control/documents" << QByteArray() << 401;
    QTest::newRow("server list") << false << QByteArray("GET") << "/ESPISService.asmx/getServers" << QByteArray() << 403;
    QTest::newRow("application") << false << QByteArray("POST") << "/prod/xervlet/api/sps_interface" << QByteArray() << 403;
    QTest::newRow("application, token as header") << false << QByteArray("POST") << "/prod/xervlet/api/sps_interface"
                                                   << bearer << 403;
    QTest::newRow("application, token cut") << false << QByteArray("POST") << "/<t>x/prod/xervlet/api/sps_interface"
                                            << QByteArray() << 403;
    QTest::newRow("application, token") << false << QByteArray("POST") << "/<t>/prod/xervlet/api/sps_interface"
                                        << QByteArray() << 200;
}

void tst_VestavenyESpis::portsWantTheToken()
{
    QFETCH(bool, control);
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(QByteArray, headers);
    QFETCH(int, status);
    if (TVestavenyESpis::CestaSimulatoru().isEmpty())
        QSKIP("espis-sim is not built beside the tests");
    QTemporaryDir dir;
    TVestavenyESpis sim;
    sim.NastavitSouborStavu(dir.filePath(QStringLiteral("espis-sim.json")));
    QVERIFY2(sim.Spustit(), qPrintable(sim.Chyba()));
    const QUrl serverList(sim.ServerListUrl());
    const QByteArray token = sim.Token().toLatin1();
    const QByteArray target = path.toLatin1().replace("<t>", token);
    int got = 0;
    const QByteArray body = EspisSimulator::exchange(control ? QStringLiteral("127.0.0.1") : serverList.host(),
                                                     control ? sim.ControlPort() : serverList.port(), method, target,
                                                     {}, QByteArray(headers).replace("<t>", token), &got);
    QCOMPARE(got, status);
    if (control && status == 401)
        QVERIFY(!body.contains("body")); // nothing of the log
}

void tst_VestavenyESpis::documentsLiveOnAcrossRuns()
{
    if (TVestavenyESpis::CestaSimulatoru().isEmpty())
        QSKIP("espis-sim is not built beside the tests");
    QTemporaryDir dir;
    const QString stav = dir.filePath(QStringLiteral("espis-sim.json"));
    qint64 prvni = 0;
    QString prvniCislo;
    {
        TVestavenyESpis sim;
        sim.NastavitSouborStavu(stav);
        QVERIFY2(sim.Spustit(), qPrintable(sim.Chyba()));
        Klient k(sim);
        QVERIFY(k.espis.Prihlasit(true));
        // The demonstration worker works at the demonstration user's branch.
        QCOMPARE(k.espis.FunkcniMisto.ext_id, QStringLiteral("UP-512201"));
        QVERIFY2(k.espis.FunkcniMisto.zarazeni.contains(QStringLiteral("512201")), qPrintable(k.espis.FunkcniMisto.zarazeni));
        prvni = k.zalozit(&prvniCislo);
        QVERIFY(prvni > 0);
    }
    QCOMPARE(QFile::permissions(stav) & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());

    TVestavenyESpis sim;
    sim.NastavitSouborStavu(stav);
    QVERIFY2(sim.Spustit(), qPrintable(sim.Chyba()));
    Klient k(sim);
    QVERIFY(k.espis.Prihlasit(true));
    QString druheCislo;
    const qint64 druhy = k.zalozit(&druheCislo);
    QCOMPARE(druhy, prvni + 1);
    const auto poradi = [](const QString &cislo) { return cislo.section(QLatin1Char('-'), 1).section(QLatin1Char('/'), 0, 0).toInt(); };
    QCOMPARE(druheCislo.section(QLatin1Char('-'), 0, 0), prvniCislo.section(QLatin1Char('-'), 0, 0));
    QCOMPARE(poradi(druheCislo), poradi(prvniCislo) + 1);

    // A document of the first run can still be cancelled.
    QString stavPisemnosti;
    QVERIFY(k.espis.ZrusitPisemnost(prvni, QStringLiteral("Faktura smazána"), stavPisemnosti));
    int status = 0;
    const QJsonArray dokumenty = QJsonDocument::fromJson(
        EspisSimulator::exchange(QStringLiteral("127.0.0.1"), sim.ControlPort(), "GET", "/control/documents", {},
                                 "Authorization: Bearer " + sim.Token().toLatin1() + "\r\n", &status)).array();
    QCOMPARE(status, 200);
    QString zruseny;
    for (const QJsonValue &d : dokumenty)
        if (d[QStringLiteral("sid")].toString() == QString::number(prvni))
            zruseny = d[QStringLiteral("id_stavu_aktivity")].toString();
    QCOMPARE(zruseny, QStringLiteral("ZRUSENO"));
}

QTEST_GUILESS_MAIN(tst_VestavenyESpis)
#include "tst_VestavenyESpis.moc"
