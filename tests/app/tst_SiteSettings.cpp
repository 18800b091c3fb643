#include "app/Exception.h"
#include "app/SiteSettings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class tst_SiteSettings : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    QString write(const QString &name, const QByteArray &content, QFileDevice::Permissions perms = ownerOnly)
    {
        const QString path = m_dir.filePath(name);
        QFile::remove(path);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            qFatal("cannot write %s", qPrintable(path));
        f.write(content);
        f.close();
        f.setPermissions(perms);
        return path;
    }
    static constexpr QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

    static QString field(const SiteSettings &s, const QString &name)
    {
        const QHash<QString, QString> fields{
            {QStringLiteral("DatabaseEngine"), s.DatabaseEngine},
            {QStringLiteral("DatabaseServer"), s.DatabaseServer},
            {QStringLiteral("DatabaseLogin"), s.DatabaseLogin},
            {QStringLiteral("DatabaseTrusted"), s.DatabaseTrusted},
            {QStringLiteral("DirectoryRoot"), s.DirectoryRoot},
            {QStringLiteral("DirectoryBindDn"), s.DirectoryBindDn},
            {QStringLiteral("ServerListUrl"), s.ServerListUrl},
            {QStringLiteral("ConnectTimeout"), QString::number(s.ConnectTimeout)},
            {QStringLiteral("ScanLimitMB"), QString::number(s.ScanLimitMB)},
            {QStringLiteral("BackupFolder"), s.BackupFolder},
            {QStringLiteral("BackupDays"), QString::number(s.BackupDays)},
            {QStringLiteral("OrganisationName"), s.OrganisationName},
            {QStringLiteral("RegistryUrl"), s.RegistryUrl},
            {QStringLiteral("DatabasePassword"), s.Secrets.DatabasePassword},
            {QStringLiteral("DirectoryPassword"), s.Secrets.DirectoryPassword},
        };
        if (!fields.contains(name))
            qFatal("unknown field %s", qPrintable(name));
        return fields.value(name);
    }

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
        write(QStringLiteral("secrets.ini"),
              "DatabasePassword=tajne1\nDirectoryPassword=tajne2\nServerListPassword=tajne3\n");
        const QString site = write(QStringLiteral("site.ini"),
                                   "[Database]\nEngine=PostgreSQL\nServer=db.kraj:5433\nLogin=kniha\n"
                                   "[Directory]\nKind=ldap\nUrl=ldap://127.0.0.1:3890\nRoot=DC=kraj,DC=cz\n"
                                   "Domain=KRAJ\nBindDn=CN=ledvora,DC=kraj,DC=cz\nFile=adresar.json\n"
                                   "[ESpis]\nServerListUrl=http://espis/ESPISService.asmx/getServers\n"
                                   "ServerListUser=api\nConnectTimeout=3\n"
                                   "[Organisation]\nName=Krajský úřad\n[Secrets]\nFile=secrets.ini\n");
        qputenv("LEDVORA_SITE", site.toLocal8Bit());
        const SiteSettings s = SiteSettings::load();
        qunsetenv("LEDVORA_SITE");
        QCOMPARE(s.SiteFile, site);
        QVERIFY(s.isPostgreSql());
        QCOMPARE(s.DatabaseServer, QStringLiteral("db.kraj:5433"));
        QCOMPARE(s.DatabaseLogin, QStringLiteral("kniha"));
        QVERIFY(s.isLdap());
        QCOMPARE(s.DirectoryUrl, QStringLiteral("ldap://127.0.0.1:3890"));
        QCOMPARE(s.DirectoryRoot, QStringLiteral("DC=kraj,DC=cz"));
        QCOMPARE(s.DirectoryBindDn, QStringLiteral("CN=ledvora,DC=kraj,DC=cz"));
        QCOMPARE(s.DirectoryDomain, QStringLiteral("KRAJ"));
        QCOMPARE(s.DirectoryFile, QStringLiteral("adresar.json"));
        QCOMPARE(s.ServerListUrl, QStringLiteral("http://espis/ESPISService.asmx/getServers"));
        QCOMPARE(s.ServerListUser, QStringLiteral("api"));
        QCOMPARE(s.ConnectTimeout, 3);
        QCOMPARE(s.OrganisationName, QStringLiteral("Krajský úřad"));
        QCOMPARE(s.SecretsFile, m_dir.filePath(QStringLiteral("secrets.ini")));
        QCOMPARE(s.Secrets.DatabasePassword, QStringLiteral("tajne1"));
        QCOMPARE(s.Secrets.DirectoryPassword, QStringLiteral("tajne2"));
        QCOMPARE(s.Secrets.ServerListPassword, QStringLiteral("tajne3"));
    }

    // Values are taken exactly as written after the first '='; commas, semicolons, backslashes,
    // quotes and '@' have no meaning.
    void valuesAreReadExactly_data()
    {
        QTest::addColumn<QByteArray>("site");    // whole site file
        QTest::addColumn<QByteArray>("secrets"); // whole secrets file, empty: none
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("expected");
        const QByteArray withSecrets("[Secrets]\nFile=secrets.ini\n");
        QTest::newRow("root with commas") << QByteArray("[Directory]\nRoot=DC=kraj,DC=example\n") << QByteArray()
                                          << "DirectoryRoot" << "DC=kraj,DC=example";
        QTest::newRow("bind name with commas")
            << QByteArray("[Directory]\nBindDn=CN=Ledvora,OU=Služby,DC=kraj,DC=example\n") << QByteArray()
            << "DirectoryBindDn" << "CN=Ledvora,OU=Služby,DC=kraj,DC=example";
        QTest::newRow("register address")
            << QByteArray("[Registry]\nUrl=https://ares.gov.cz/ekonomicke-subjekty-v-be/rest/ekonomicke-subjekty\n")
            << QByteArray() << "RegistryUrl" << "https://ares.gov.cz/ekonomicke-subjekty-v-be/rest/ekonomicke-subjekty";
        QTest::newRow("name with comma") << QByteArray("[Organisation]\nName=Správa silnic, s.p.\n") << QByteArray()
                                         << "OrganisationName" << "Správa silnic, s.p.";
        QTest::newRow("comment signs inside a value")
            << QByteArray("[Organisation]\nName=Úřad #1; pobočka \\Jih\n") << QByteArray() << "OrganisationName"
            << "Úřad #1; pobočka \\Jih";
        QTest::newRow("CR LF, trimmed key, comments, blank lines, BOM")
            << QByteArray("\xEF\xBB\xBF# správce\r\n\r\n  [ Database ]  \r\n; poznámka\r\n  Login\t =kniha\r\n")
            << QByteArray() << "DatabaseLogin" << "kniha";
        QTest::newRow("no line end after the last line")
            << QByteArray("[Database]\nLogin=kniha") << QByteArray() << "DatabaseLogin" << "kniha";
        QTest::newRow("empty value is the default") << QByteArray("[Database]\nLogin=\n") << QByteArray()
                                                     << "DatabaseLogin" << "ledvora";
        QTest::newRow("engine in any case") << QByteArray("[Database]\nEngine=PostgreSQL\n") << QByteArray()
                                            << "DatabaseEngine" << "postgresql";
        QTest::newRow("IPv6 server") << QByteArray("[Database]\nServer=[::1]:5432\n") << QByteArray()
                                     << "DatabaseServer" << "[::1]:5432";
        QTest::newRow("shortest time-out") << QByteArray("[ESpis]\nConnectTimeout=1\n") << QByteArray()
                                           << "ConnectTimeout" << "1";
        QTest::newRow("longest time-out") << QByteArray("[ESpis]\nConnectTimeout=600\n") << QByteArray()
                                          << "ConnectTimeout" << "600";
        QTest::newRow("kerberos") << QByteArray("[Database]\nTrusted=1\n") << QByteArray() << "DatabaseTrusted" << "1";
        // One shared role keeps its password in the site's secrets file.
        QTest::newRow("shared role with its password")
            << QByteArray("[Database]\nLogin=kniha\n[Secrets]\nFile=secrets.ini\n") << QByteArray("DatabasePassword=x\n")
            << "DatabasePassword" << "x";
        QTest::newRow("scan limit") << QByteArray("[Database]\nScanLimitMB=50\n") << QByteArray() << "ScanLimitMB" << "50";
        QTest::newRow("scan limit default") << QByteArray("[Database]\nScanLimitMB=\n") << QByteArray() << "ScanLimitMB"
                                            << "20";
        QTest::newRow("backup days") << QByteArray("[Database]\nBackupDays=3650\n") << QByteArray() << "BackupDays"
                                     << "3650";
        QTest::newRow("backup days default") << QByteArray("[Database]\nBackupDays=\n") << QByteArray() << "BackupDays"
                                             << "14";
        QTest::newRow("backup folder on a share")
            << QByteArray("[Database]\nBackupFolder=/mnt/sdilena/zálohy/ledvora/\n") << QByteArray() << "BackupFolder"
            << "/mnt/sdilena/zálohy/ledvora";
        QTest::newRow("https list") << QByteArray("[ESpis]\nServerListUrl=https://espis.kraj/s.asmx/getServers?x=1\n")
                                    << QByteArray() << "ServerListUrl" << "https://espis.kraj/s.asmx/getServers?x=1";

        const QString every = QStringLiteral(" Žluťoučký kůň,;\\\"@ =úpěl ");
        QTest::newRow("password with , ; \\ \" @ blanks and Czech letters")
            << withSecrets << QByteArray("DatabasePassword=") + every.toUtf8() + "\r\n" << "DatabasePassword" << every;
        for (const char *password : {"Heslo,2024", "Heslo;2024", "He\\slo2024", "He\"slo2024", "@Variant(Heslo)",
                                     "\"Heslo2024\"", "  Heslo2024  ", "#Heslo", "a=b"})
            QTest::addRow("password %s", password)
                << withSecrets << QByteArray("# hesla\nDirectoryPassword=") + password + "\n" << "DirectoryPassword"
                << QString::fromUtf8(password);
    }
    void valuesAreReadExactly()
    {
        QFETCH(QByteArray, site);
        QFETCH(QByteArray, secrets);
        QFETCH(QString, field);
        QFETCH(QString, expected);
        if (!secrets.isEmpty())
            write(QStringLiteral("secrets.ini"), secrets);
        const SiteSettings s = SiteSettings::loadFile(write(QStringLiteral("site.ini"), site));
        QCOMPARE(this->field(s, field), expected);
    }

    void badFilesAreRefused_data()
    {
        QTest::addColumn<QByteArray>("site");
        QTest::addColumn<QByteArray>("secrets");   // empty: no secrets file
        QTest::addColumn<int>("secretsPerms");
        QTest::addColumn<QString>("file");         // the file the message names
        QTest::addColumn<int>("line");             // 0: no line named
        QTest::addColumn<QString>("mentions");
        const QByteArray withSecrets("[Secrets]\nFile=secrets.ini\n");
        const int owner = int(ownerOnly);
        const QString site = QStringLiteral("bad.ini");
        const QString sec = QStringLiteral("secrets.ini");
        QByteArray noise;
        for (int i = 0; i < 512; ++i)
            noise.append(char((i * 7919 + 13) % 256));

        // Lines that are none of section, entry, comment, blank.
        QTest::newRow("random bytes") << noise << QByteArray() << 0 << site << 1 << "UTF-8";
        QTest::newRow("invalid UTF-8 in a value") << QByteArray("[Organisation]\nName=\xC8lov\xECk\n") << QByteArray()
                                                  << 0 << site << 2 << "UTF-8";
        QTest::newRow("control character") << QByteArray("[Organisation]\nName=a\rb\n") << QByteArray() << 0 << site
                                           << 2 << "řídicí znak";
        QTest::newRow("no =") << QByteArray("[Database]\nEngine postgresql\n") << QByteArray() << 0 << site << 2
                              << "název=hodnota";
        QTest::newRow("no key") << QByteArray("[ESpis]\n=100000\n") << QByteArray() << 0 << site << 2 << "název položky";
        QTest::newRow("unclosed section") << QByteArray("[Database\nEngine=sqlite\n") << QByteArray() << 0 << site << 1
                                          << "[Název]";
        QTest::newRow("empty section name") << QByteArray("[ ]\n") << QByteArray() << 0 << site << 1 << "oddílu";
        QTest::newRow("key twice") << QByteArray("[Database]\nLogin=a\nLogin=b\n") << QByteArray() << 0 << site << 3
                                   << "řádku 2";
        QTest::newRow("section twice") << QByteArray("[Database]\n[ESpis]\n[Database]\n") << QByteArray() << 0 << site
                                       << 3 << "řádku 1";

        // Unknown names.
        QTest::newRow("key before any section") << QByteArray("Engine=sqlite\n") << QByteArray() << 0 << site << 1
                                                << "před prvním oddílem";
        QTest::newRow("unknown section") << QByteArray("[Databse]\nEngine=sqlite\n") << QByteArray() << 0 << site << 1
                                         << "[Databse]";
        QTest::newRow("unknown key") << QByteArray("[Database]\nEngin=sqlite\n") << QByteArray() << 0 << site << 2
                                     << "Engin v oddílu [Database]";

        // Values out of their kind or range.
        QTest::newRow("engine") << QByteArray("[Database]\nEngine=oracle\n") << QByteArray() << 0 << site << 2
                                << "[Database] Engine musí být sqlite nebo postgresql, ne „oracle“";
        QTest::newRow("blank before a value") << QByteArray("[Database]\nEngine= postgresql\n") << QByteArray() << 0
                                              << site << 2 << "[Database] Engine začíná nebo končí mezerou";
        QTest::newRow("blank after a value") << QByteArray("[Database]\nLogin=kniha \n") << QByteArray() << 0 << site
                                             << 2 << "[Database] Login začíná nebo končí mezerou";
        QTest::newRow("quoted value") << QByteArray("[Directory]\nRoot=\"DC=kraj,DC=cz\"\n") << QByteArray() << 0
                                      << site << 2 << "[Directory] Root je v uvozovkách";
        QTest::newRow("directory kind") << QByteArray("[Directory]\nKind=ad\n") << QByteArray() << 0 << site << 2
                                        << "[Directory] Kind musí být local nebo ldap";
        for (const char *timeout : {"7,5", "deset", "0", "601", "-5", "+5", "100000", "2147484", "99999999999"})
            QTest::addRow("timeout %s", timeout)
                << QByteArray("[ESpis]\nConnectTimeout=") + timeout + "\n" << QByteArray() << 0 << site << 2
                << QStringLiteral("[ESpis] ConnectTimeout musí být celé číslo sekund od 1 do 600, ne „%1“")
                       .arg(QLatin1String(timeout));
        for (const char *limit : {"0", "1025", "2,5", "dvacet"})
            QTest::addRow("scan limit %s", limit)
                << QByteArray("[Database]\nScanLimitMB=") + limit + "\n" << QByteArray() << 0 << site << 2
                << QStringLiteral("[Database] ScanLimitMB musí být celé číslo megabajtů od 1 do 1024, ne „%1“")
                       .arg(QLatin1String(limit));
        for (const char *days : {"0", "3651", "7 dní", "-1"})
            QTest::addRow("backup days %s", days)
                << QByteArray("[Database]\nBackupDays=") + days + "\n" << QByteArray() << 0 << site << 2
                << QStringLiteral("[Database] BackupDays musí být celé číslo dnů od 1 do 3650, ne „%1“")
                       .arg(QString::fromUtf8(days));
        QTest::newRow("relative backup folder") << QByteArray("[Database]\nBackupFolder=zalohy\n") << QByteArray() << 0
                                                << site << 2 << "[Database] BackupFolder musí být úplná cesta ke složce";
        for (const char *server : {"db:0", "db:65536", "db kraj", "db:port", "db:5432:1"})
            QTest::addRow("server %s", server) << QByteArray("[Database]\nServer=") + server + "\n" << QByteArray() << 0
                                               << site << 2 << "[Database] Server má tvar";
        for (const char *url : {"ftp://espis/x", "espis/getServers", "http://", "http://a b/"})
            QTest::addRow("list address %s", url) << QByteArray("[ESpis]\nServerListUrl=") + url + "\n" << QByteArray()
                                                  << 0 << site << 2 << "[ESpis] ServerListUrl musí být adresa http://";
        QTest::newRow("register address") << QByteArray("[Registry]\nUrl=ldap://ares\n") << QByteArray() << 0 << site
                                          << 2 << "[Registry] Url musí být adresa http://";
        QTest::newRow("directory address") << QByteArray("[Directory]\nUrl=http://ldap.kraj\n") << QByteArray() << 0
                                           << site << 2 << "[Directory] Url musí být adresa ldap:// nebo ldaps://";

        // Passwords in the site file.
        QTest::newRow("password key") << QByteArray("[Database]\nPassword=Heslo2024\n") << QByteArray() << 0 << site
                                      << 2 << "hesla nepatří";
        QTest::newRow("password key in an unknown section")
            << QByteArray("[Hesla]\nDatabasePassword=Heslo2024\n") << QByteArray() << 0 << site << 2 << "hesla nepatří";
        QTest::newRow("password in the list address")
            << QByteArray("[ESpis]\nServerListUrl=http://espisapi:Heslo2024@espis/ESPISService.asmx/getServers\n")
            << QByteArray() << 0 << site << 2 << "[ESpis] ServerListUrl obsahuje jméno nebo heslo";
        QTest::newRow("password in the directory address")
            << QByteArray("[Directory]\nUrl=ldap://cn=x:Heslo2024@ldap.kraj\n") << QByteArray() << 0 << site << 2
            << "[Directory] Url obsahuje jméno nebo heslo";
        QTest::newRow("password in an address of the root")
            << QByteArray("[Directory]\nRoot=LDAP://x:Heslo2024@ldap.kraj/DC=kraj\n") << QByteArray() << 0 << site << 2
            << "[Directory] Root obsahuje jméno nebo heslo";

        // The secrets file.
        QTest::newRow("secrets missing") << QByteArray("[Secrets]\nFile=chybi.ini\n") << QByteArray() << 0
                                         << QStringLiteral("chybi.ini") << 0 << "neexistuje";
        QTest::newRow("secrets readable by others")
            << withSecrets << QByteArray("DatabasePassword=Heslo2024\n")
            << int(ownerOnly | QFileDevice::ReadGroup | QFileDevice::ReadOther) << sec << 0 << "jen jeho vlastník";
        QTest::newRow("secrets line without =") << withSecrets << QByteArray("DatabasePassword=a\nHeslo2024\n") << owner
                                                << sec << 2 << "název=hodnota";
        QTest::newRow("secrets invalid UTF-8") << withSecrets << QByteArray("DatabasePassword=Heslo2024\xE8\n") << owner
                                               << sec << 1 << "UTF-8";
        QTest::newRow("secrets section") << withSecrets << QByteArray("[General]\nDatabasePassword=Heslo2024\n")
                                         << owner << sec << 1 << "nemá oddíly";
        QTest::newRow("secrets unknown key") << withSecrets << QByteArray("DatabasePasword=Heslo2024\n") << owner << sec
                                             << 1 << "neznámá položka DatabasePasword";
        // No database password in a shared file where each clerk signs on as themselves.
        QTest::newRow("kerberos with a database password")
            << QByteArray("[Database]\nTrusted=1\n[Secrets]\nFile=secrets.ini\n") << QByteArray("DatabasePassword=Heslo2024\n")
            << owner << sec << 0 << "lístkem Kerberos";
        QTest::newRow("kerberos with a directory password")
            << QByteArray("[Database]\nTrusted=1\n[Secrets]\nFile=secrets.ini\n") << QByteArray("DirectoryPassword=Heslo2024\n")
            << owner << sec << 0 << "DirectoryPassword";
        QTest::newRow("clerk logins with a shared password")
            << QByteArray("[Database]\nLogin=*\n[Secrets]\nFile=secrets.ini\n") << QByteArray("DatabasePassword=Heslo2024\n")
            << owner << sec << 0 << "Korval/Ledvora-heslo";
        QTest::newRow("trusted not 0 or 1") << QByteArray("[Database]\nTrusted=ano\n") << QByteArray() << 0 << site << 2
                                            << "[Database] Trusted musí být 0 nebo 1";
        QTest::newRow("secrets key twice")
            << withSecrets << QByteArray("DatabasePassword=Heslo2024\nDatabasePassword=Heslo2024\n") << owner << sec << 2
            << "řádku 1";
    }
    void badFilesAreRefused()
    {
        QFETCH(QByteArray, site);
        QFETCH(QByteArray, secrets);
        QFETCH(int, secretsPerms);
        QFETCH(QString, file);
        QFETCH(int, line);
        QFETCH(QString, mentions);
        QFile::remove(m_dir.filePath(QStringLiteral("secrets.ini")));
        if (!secrets.isEmpty())
            write(QStringLiteral("secrets.ini"), secrets, QFileDevice::Permissions(secretsPerms));
        const QString path = write(QStringLiteral("bad.ini"), site);
        try {
            SiteSettings::loadFile(path);
            QFAIL("accepted");
        } catch (const Exception &e) {
            const QString m = e.Message();
            QVERIFY2(m.contains(mentions), qPrintable(m));
            const QString named = QDir::toNativeSeparators(m_dir.filePath(file));
            if (line > 0)
                QVERIFY2(m.startsWith(QStringLiteral("Chybné nastavení pracoviště v souboru %1, řádek %2: ").arg(named).arg(line)),
                         qPrintable(m));
            else
                QVERIFY2(m.contains(named), qPrintable(m));
            QVERIFY(m.endsWith(QStringLiteral("Program bude ukončen.")));
            QVERIFY2(!m.contains(QStringLiteral("Heslo2024")), qPrintable(m));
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
