#include "packages/TInterniInfo.h"
#include "packages/TKorvalJvFormPlacement.h"

#include <QFile>
#include <QtTest>

class tst_Packages : public QObject
{
    Q_OBJECT

private slots:
    void connectionParameters_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("server");
        QTest::addColumn<bool>("trusted");
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::newRow("pg login") << "postgresql" << "db.kraj:5433" << false << "QPSQL" << "db.kraj" << 5433 << "ledvora" << "heslo";
        QTest::newRow("pg default port") << "postgresql" << "db.kraj" << false << "QPSQL" << "db.kraj" << -1 << "ledvora" << "heslo";
        QTest::newRow("pg ipv6") << "postgresql" << "[::1]:6000" << false << "QPSQL" << "[::1]" << 6000 << "ledvora" << "heslo";
        // The ticket's principal without its realm, never $USER.
        QTest::newRow("pg trusted") << "postgresql" << "db" << true << "QPSQL" << "db" << -1 << "novak" << "";
        QTest::newRow("sqlite") << "sqlite" << "/tmp/kniha.sqlite" << false << "QSQLITE" << "" << -1 << "" << "";
    }
    void connectionParameters()
    {
        QFETCH(QString, engine);
        QFETCH(QString, server);
        QFETCH(bool, trusted);
        QFETCH(QString, driver);
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(QString, user);
        QFETCH(QString, password);
        TInterniInfo info(false);
        info.Engine = engine;
        info.Server = server;
        info.Trusted = trusted;
        info.Principal = QStringLiteral("novak@KRAJ.CZ");
        const ConnectionParameters p = info.GetConnectionString(QStringLiteral("Dravek"), QStringLiteral("ledvora"),
                                                                QStringLiteral("heslo"));
        QCOMPARE(p.Driver, driver);
        QCOMPARE(p.Host, host == QLatin1String("[::1]") ? QStringLiteral("::1") : host);
        QCOMPARE(p.Port, port);
        QCOMPARE(p.UserName, user);
        QCOMPARE(p.Password, password);
        QCOMPARE(p.DatabaseName, engine == QLatin1String("sqlite") ? server : QStringLiteral("Dravek"));
        // Kerberos only: GSSAPI encryption required.
        QCOMPARE(p.Options.contains(QLatin1String("gssencmode=require")), trusted && engine == QLatin1String("postgresql"));
    }

    void rightsNames()
    {
        for (int level : {0, 1, 2, 255}) {
            const QString name = sAplikaceRealneOpravneni(quint8(level));
            QVERIFY(!name.isEmpty());
            QVERIFY(name.size() <= 18);
        }
        QVERIFY(sAplikaceRealneOpravneni(1) != sAplikaceRealneOpravneni(2));
    }

    void placementStore()
    {
        TKorvalJvFormPlacement placement;
        QFile::remove(placement.storage()->fileName());
        QCOMPARE(placement.IniSection(), QStringLiteral("Main"));
        QCOMPARE(placement.GetIniFileName(), QStringLiteral("Software\\Korval\\Ledvora"));
        QSettings *s = placement.storage();
        const QString section = GetDefaultSection(placement.IniSection(), QStringLiteral("DBDodavatel"));
        QCOMPARE(IniReadString(s, section, QStringLiteral("Item0"), QStringLiteral("nic")), QStringLiteral("nic"));
        IniWriteString(s, section, QStringLiteral("Item0"), QStringLiteral("Stavby Liberec s.r.o."));
        IniWriteString(s, section, QStringLiteral("Item1"), QStringLiteral("Čistírna, a.s."));
        IniWriteString(s, QStringLiteral("Jiny"), QStringLiteral("Item0"), QStringLiteral("zůstává"));
        QCOMPARE(IniReadString(s, section, QStringLiteral("Item1"), {}), QStringLiteral("Čistírna, a.s."));
        placement.writePlacement(QStringLiteral("Geometry"), QByteArray("\x01\x02\x00\x03", 4));
        s->sync();

        TKorvalJvFormPlacement reopened;
        QCOMPARE(IniReadString(reopened.storage(), section, QStringLiteral("Item0"), {}),
                 QStringLiteral("Stavby Liberec s.r.o."));
        QCOMPARE(reopened.readPlacement(QStringLiteral("Geometry")), QByteArray("\x01\x02\x00\x03", 4));
        IniEraseSection(reopened.storage(), section);
        QCOMPARE(IniReadString(reopened.storage(), section, QStringLiteral("Item0"), QStringLiteral("pryč")),
                 QStringLiteral("pryč"));
        QCOMPARE(IniReadString(reopened.storage(), QStringLiteral("Jiny"), QStringLiteral("Item0"), {}),
                 QStringLiteral("zůstává"));
    }
};

QTEST_GUILESS_MAIN(tst_Packages)
#include "tst_Packages.moc"
