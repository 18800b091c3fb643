#include "support/ScriptedDialogs.h"
#include "app/SiteSettings.h"
#include "espis/ESpisStart.h"
#include "espis/NacistSeznamServeru.h"
#include "espis/TESpisStav.h"
#include "espis/embedded/TVestavenyESpis.h"

#include <QFile>
#include <QHostAddress>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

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
};

void tst_VestavenyESpis::serverListFromEmbeddedSimulator()
{
    if (TVestavenyESpis::CestaSimulatoru().isEmpty())
        QSKIP("espis-sim is not built beside the tests");
    ScriptedDialogs dialogs;
    SiteSettings site = SiteSettings::embedded();
    TURLArray produkcni;
    {
        TVestavenyESpis sim;
        QVERIFY2(PripravitVestavenyESpis(site, sim), qPrintable(sim.Chyba()));
        QCOMPARE(dialogs.count(), 0);
        QVERIFY(sim.Bezi());
        const QUrl url(site.ServerListUrl);
        QVERIFY(QHostAddress(url.host()).isLoopback());
        QVERIFY(url.port() > 0);
        QCOMPARE(url.path(), QStringLiteral("/ESPISService.asmx/getServers"));
        QCOMPARE(site.ServerListUser, QStringLiteral("espisapi"));
        QVERIFY(site.Secrets.ServerListPassword.size() >= 12);

        setSiteSettings(site);
        TESpisStav stav;
        QVERIFY2(NacistServeryEspisu(stav), qPrintable(stav.ChybaSeznamuServeru));
        QCOMPARE(stav.ProdukcniUrls.size(), 1);
        produkcni = stav.ProdukcniUrls;
        QCOMPARE(QUrl(produkcni.first()).host(), url.host());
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

QTEST_GUILESS_MAIN(tst_VestavenyESpis)
#include "tst_VestavenyESpis.moc"
