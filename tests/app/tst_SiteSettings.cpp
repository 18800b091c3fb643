#include "app/Exception.h"
#include "app/SiteSettings.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class tst_SiteSettings : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    QString write(const QString &name, const QByteArray &content, QFileDevice::Permissions perms)
    {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            qFatal("cannot write %s", qPrintable(path));
        f.write(content);
        f.close();
        f.setPermissions(perms);
        return path;
    }
    static constexpr QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

private slots:
    void noFileIsTheEmbeddedDefault()
    {
        const SiteSettings s = SiteSettings::loadFile(QString());
        QVERIFY(s.isEmbedded());
        QCOMPARE(s.DatabaseEngine, QStringLiteral("sqlite"));
        QCOMPARE(s.DirectoryKind, QStringLiteral("local"));
        QCOMPARE(s.DatabaseLogin, QStringLiteral("ledvora"));
        QCOMPARE(s.ServerListUser, QStringLiteral("espisapi"));
        QCOMPARE(s.ConnectTimeout, 10);
        qputenv("LEDVORA_SITE", "");
        QVERIFY(SiteSettings::load().isEmbedded());
    }

    void everyKeyIsRead()
    {
        const QString secrets = write(QStringLiteral("secrets.ini"),
                                      "DatabasePassword=tajne1\nDirectoryPassword=tajne2\nServerListPassword=tajne3\n",
                                      ownerOnly);
        const QString site = write(QStringLiteral("site.ini"),
                                   "[Database]\nEngine=PostgreSQL\nServer=db.kraj:5433\nLogin=kniha\n"
                                   "[Directory]\nKind=ldap\nUrl=ldap://127.0.0.1:3890\nRoot=\"DC=kraj,DC=cz\"\n"
                                   "Domain=KRAJ\nBindDn=\"CN=ledvora,DC=kraj,DC=cz\"\n"
                                   "[ESpis]\nServerListUrl=http://espis/ESPISService.asmx/getServers\nConnectTimeout=3\n"
                                   "[Organisation]\nName=Krajský úřad\n[Secrets]\nFile=secrets.ini\n",
                                   ownerOnly);
        qputenv("LEDVORA_SITE", site.toLocal8Bit());
        const SiteSettings s = SiteSettings::load();
        QCOMPARE(s.SiteFile, site);
        QVERIFY(s.isPostgreSql());
        QCOMPARE(s.DatabaseServer, QStringLiteral("db.kraj:5433"));
        QCOMPARE(s.DatabaseLogin, QStringLiteral("kniha"));
        QVERIFY(s.isLdap());
        QCOMPARE(s.DirectoryRoot, QStringLiteral("DC=kraj,DC=cz"));
        QCOMPARE(s.DirectoryBindDn, QStringLiteral("CN=ledvora,DC=kraj,DC=cz"));
        QCOMPARE(s.DirectoryDomain, QStringLiteral("KRAJ"));
        QCOMPARE(s.ConnectTimeout, 3);
        QCOMPARE(s.OrganisationName, QStringLiteral("Krajský úřad"));
        QCOMPARE(s.ServerListUser, QStringLiteral("espisapi"));
        QCOMPARE(s.Secrets.DatabasePassword, QStringLiteral("tajne1"));
        QCOMPARE(s.Secrets.DirectoryPassword, QStringLiteral("tajne2"));
        QCOMPARE(s.Secrets.ServerListPassword, QStringLiteral("tajne3"));
        qunsetenv("LEDVORA_SITE");
    }

    void badFilesAreRefused_data()
    {
        QTest::addColumn<QByteArray>("site");
        QTest::addColumn<QByteArray>("secrets");
        QTest::addColumn<int>("secretsPerms");
        QTest::addColumn<QString>("mentions");
        QTest::newRow("engine") << QByteArray("[Database]\nEngine=oracle\n") << QByteArray() << 0 << "oracle";
        QTest::newRow("directory kind") << QByteArray("[Directory]\nKind=ad\n") << QByteArray() << 0 << "Kind";
        QTest::newRow("timeout") << QByteArray("[ESpis]\nConnectTimeout=deset\n") << QByteArray() << 0 << "ConnectTimeout";
        QTest::newRow("password in site file") << QByteArray("[Database]\nPassword=x\n") << QByteArray() << 0 << "Hesla";
        QTest::newRow("secrets missing") << QByteArray("[Secrets]\nFile=chybi.ini\n") << QByteArray() << 0 << "chybi.ini";
        QTest::newRow("secrets readable by others")
            << QByteArray("[Secrets]\nFile=secrets.ini\n") << QByteArray("DatabasePassword=x\n")
            << int(ownerOnly | QFileDevice::ReadGroup | QFileDevice::ReadOther) << "secrets.ini";
    }
    void badFilesAreRefused()
    {
        QFETCH(QByteArray, site);
        QFETCH(QByteArray, secrets);
        QFETCH(int, secretsPerms);
        QFETCH(QString, mentions);
        QFile::remove(m_dir.filePath(QStringLiteral("secrets.ini")));
        if (!secrets.isEmpty())
            write(QStringLiteral("secrets.ini"), secrets, QFileDevice::Permissions(secretsPerms));
        const QString path = write(QStringLiteral("bad.ini"), site, ownerOnly);
        try {
            SiteSettings::loadFile(path);
            QFAIL("accepted");
        } catch (const Exception &e) {
            QVERIFY2(e.Message().contains(mentions), qPrintable(e.Message()));
            QVERIFY(e.Message().contains(QStringLiteral("Program bude ukončen.")));
            QVERIFY(!e.Message().contains(QStringLiteral("DatabasePassword=x")));
        }
    }

    void namedSiteFileMustExist()
    {
        qputenv("LEDVORA_SITE", m_dir.filePath(QStringLiteral("neni.ini")).toLocal8Bit());
        QVERIFY_THROWS_EXCEPTION(Exception, SiteSettings::load());
        qunsetenv("LEDVORA_SITE");
    }
};

QTEST_GUILESS_MAIN(tst_SiteSettings)
#include "tst_SiteSettings.moc"
