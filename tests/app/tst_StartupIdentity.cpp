#include "app/CommandLine.h"
#include "app/DirectoryService.h"
#include "app/Exception.h"
#include "app/SiteSettings.h"
#include "app/StartupIdentity.h"
#include "support/ScriptedDialogs.h"

#include <QHash>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A directory of two accounts: "clen" in the program's group, "host" outside it.
class FakeDirectory final : public DirectoryService
{
public:
    QHash<QString, UdajeZAD> entries;
    QStringList members{QStringLiteral("clen")};
    QStringList lookedUp;

    UdajeZAD NactiUdajeZAD(const QString &account) override
    {
        lookedUp << account;
        return entries.value(account);
    }
    bool IsUserInGroup(const QString &account, const QString &group) override
    {
        return group == QLatin1String("Ledvora") && members.contains(account);
    }
};

} // namespace

class tst_StartupIdentity : public QObject
{
    Q_OBJECT

    FakeDirectory m_dir;

private slots:
    void init()
    {
        m_dir.entries.clear();
        m_dir.entries.insert(QStringLiteral("clen"), {QStringLiteral("CN=clen"), QStringLiteral("1001"), QString(),
                                                      QStringLiteral("512201")});
        m_dir.entries.insert(QStringLiteral("host"), {QStringLiteral("CN=host"), QStringLiteral("1002"), QString(),
                                                      QStringLiteral("513100")});
        m_dir.entries.insert(QStringLiteral("jiny"), {QStringLiteral("CN=jiny"), QStringLiteral("x"), QString(),
                                                      QStringLiteral("514201")});
        m_dir.lookedUp.clear();
    }

    void keysAreCaseInsensitiveAndSplitAtBlanks()
    {
        const CommandLine keys({QStringLiteral("/usr/bin/ledvora"), QStringLiteral("url=http://a:1/"),
                                QStringLiteral("SKOL=1 trusted=1"), QStringLiteral("Skol=2")});
        QCOMPARE(keys.value(QStringLiteral("URL")), QStringLiteral("http://a:1/"));
        QCOMPARE(keys.value(QStringLiteral("Skol")), QStringLiteral("1"));
        QCOMPARE(keys.value(QStringLiteral("trusted")), QStringLiteral("1"));
        QCOMPARE(keys.value(QStringLiteral("Test")), QString());
    }

    void decides_data()
    {
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("centre");   // -1: refused as headquarters staff
        QTest::addColumn<int>("rights");
        QTest::addColumn<QString>("user");
        QTest::newRow("member") << "clen" << "" << 512201 << 1 << "clen";
        QTest::newRow("outsider has no rights") << "host" << "" << 513100 << 0 << "host";
        QTest::newRow("500001 accepted") << "clen" << "StrediskoCislo=500001" << 500001 << 1 << "clen";
        QTest::newRow("500000 refused") << "clen" << "StrediskoCislo=500000" << -1 << 0 << "clen";
        QTest::newRow("abc gives 0") << "clen" << "StrediskoCislo=abc" << -1 << 0 << "clen";
        QTest::newRow("outsider's centre key ignored") << "host" << "StrediskoCislo=abc" << 513100 << 0 << "host";
        QTest::newRow("rights 2 read-only") << "clen" << "Opravneni=2" << 512201 << 2 << "clen";
        QTest::newRow("rights 0") << "clen" << "Opravneni=0" << 512201 << 0 << "clen";
        QTest::newRow("rights x keeps full") << "clen" << "Opravneni=x" << 512201 << 1 << "clen";
        QTest::newRow("outsider's rights key ignored") << "host" << "Opravneni=1" << 513100 << 0 << "host";
        QTest::newRow("member as another user") << "clen" << "UserName=jiny" << 514201 << 1 << "jiny";
        QTest::newRow("outsider cannot switch user") << "host" << "UserName=clen" << 513100 << 0 << "host";
    }
    void decides()
    {
        QFETCH(QString, account);
        QFETCH(QString, line);
        QFETCH(int, centre);
        QFETCH(int, rights);
        QFETCH(QString, user);
        ScriptedDialogs d;
        try {
            const StartupIdentity id = StartupIdentity::determine(
                CommandLine::fromText(QStringLiteral("ledvora ") + line), m_dir, account, QStringLiteral("db"));
            QVERIFY2(centre >= 0, "not refused");
            QCOMPARE(id.StrediskoCislo, centre);
            QCOMPARE(int(id.Rights), rights);
            QCOMPARE(id.UserName, user);
            QCOMPARE(m_dir.lookedUp, QStringList{user});
            QCOMPARE(d.count(), 0);
        } catch (const ETerminateProgram &) {
            QVERIFY2(centre < 0, qPrintable(d.last()));
            QCOMPARE(d.last(), QStringLiteral("Přihlášený pracovník %1 je pracovníkem Ústředí a není mu určen tento "
                                              "program.\r\n\r\nProgram Ledvora je určen pro zápis faktur na "
                                              "krajských pobočkách a jejich kontaktních pracovištích.")
                                   .arg(user));
        }
    }

    void twoDepartmentNumbersAreNoCentre()
    {
        m_dir.entries[QStringLiteral("clen")].DepartmentNumber = QStringLiteral("512201, 512202");
        ScriptedDialogs d;
        QVERIFY_THROWS_EXCEPTION(ETerminateProgram,
                                 StartupIdentity::determine(CommandLine({}), m_dir, QStringLiteral("clen"), {}));
        QVERIFY(d.last().startsWith(QStringLiteral("Přihlášený pracovník clen je pracovníkem Ústředí")));
    }

    void badTestKeyEndsTheProgram()
    {
        ScriptedDialogs d;
        QVERIFY_THROWS_EXCEPTION(ETerminateProgram,
                                 StartupIdentity::determine(CommandLine::fromText(QStringLiteral("ledvora Test=x")),
                                                            m_dir, QStringLiteral("clen"), {}));
        QCOMPARE(d.last(), QStringLiteral("„x“ není platné celé číslo.\r\n\r\nProgram bude ukončen."));
        QVERIFY(m_dir.lookedUp.isEmpty());
    }

    void otherKeys()
    {
        ScriptedDialogs d;
        const StartupIdentity id = StartupIdentity::determine(
            CommandLine::fromText(QStringLiteral("ledvora Test=3 server=db2:5432 URL=http://x/ Skol=1")),
            m_dir, QStringLiteral("clen"), QStringLiteral("db"));
        QVERIFY(id.Test);
        QVERIFY(!id.Trusted);
        QCOMPARE(id.Server, QStringLiteral("db2:5432"));
        QCOMPARE(id.URL, QStringLiteral("http://x/"));
        QCOMPARE(id.Skol, QStringLiteral("1"));
        QCOMPARE(id.Osc, 1001);
        const StartupIdentity plain =
            StartupIdentity::determine(CommandLine::fromText(QStringLiteral("ledvora trusted=true")), m_dir,
                                       QStringLiteral("clen"), QStringLiteral("db"));
        QVERIFY(!plain.Trusted);
        QVERIFY(!plain.Test);
        QCOMPARE(plain.Server, QStringLiteral("db"));
    }

    // Kerberos without a ticket: refused before the directory is asked, with what to do.
    void trustedWithoutTicket_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("trusted"); // the site's Trusted
        QTest::addColumn<bool>("refused");
        QTest::newRow("key") << "ledvora trusted=1" << "0" << true;
        QTest::newRow("site") << "ledvora" << "1" << true;
        QTest::newRow("embedded book") << "ledvora trusted=1" << "embedded" << false;
    }
    void trustedWithoutTicket()
    {
        QFETCH(QString, line);
        QFETCH(QString, trusted);
        QFETCH(bool, refused);
        SiteSettings site = SiteSettings::embedded();
        if (trusted != QLatin1String("embedded")) {
            site.DatabaseEngine = QStringLiteral("postgresql");
            site.DatabaseTrusted = trusted;
        }
        QTemporaryDir empty;
        QFile conf(empty.filePath(QStringLiteral("krb5.conf")));
        QVERIFY(conf.open(QIODevice::WriteOnly));
        conf.close();
        qputenv("KRB5_CONFIG", conf.fileName().toLocal8Bit());
        qputenv("KRB5CCNAME", (QStringLiteral("FILE:") + empty.filePath(QStringLiteral("none"))).toLocal8Bit());
        m_dir.lookedUp.clear();
        ScriptedDialogs d;
        bool threw = false;
        try {
            const StartupIdentity id = StartupIdentity::determine(CommandLine::fromText(line), m_dir,
                                                                  QStringLiteral("clen"), QStringLiteral("db"), &site);
            QVERIFY(id.Trusted);
            QCOMPARE(id.UserName, QStringLiteral("clen"));
        } catch (const ETerminateProgram &) {
            threw = true;
        }
        qunsetenv("KRB5_CONFIG");
        qunsetenv("KRB5CCNAME");
        QCOMPARE(threw, refused);
        if (!refused)
            return;
        QCOMPARE(d.count(), 1);
        QVERIFY2(d.last().contains(QStringLiteral("Nemáte lístek Kerberos.")), qPrintable(d.last()));
        QVERIFY(d.last().contains(QLatin1String("kinit")));
        QVERIFY(m_dir.lookedUp.isEmpty());
    }

    void directoryErrorEndsTheProgram()
    {
        class Down final : public DirectoryService
        {
            UdajeZAD NactiUdajeZAD(const QString &) override { throw Exception(QStringLiteral("Adresář neodpovídá.")); }
            bool IsUserInGroup(const QString &, const QString &) override { return true; }
        } down;
        ScriptedDialogs d;
        QVERIFY_THROWS_EXCEPTION(ETerminateProgram,
                                 StartupIdentity::determine(CommandLine({}), down, QStringLiteral("clen"), {}));
        QCOMPARE(d.last(), QStringLiteral("Adresář neodpovídá.\r\n\r\nProgram bude ukončen."));
    }

    // The account is the operating system's, whatever the environment claims.
    void accountIgnoresTheEnvironment_data()
    {
        QTest::addColumn<QStringList>("variables");
        QTest::addColumn<QString>("value");
        QTest::newRow("USER") << QStringList{"USER"} << "reditel";
        QTest::newRow("LOGNAME") << QStringList{"LOGNAME"} << "reditel";
        QTest::newRow("USERNAME") << QStringList{"USERNAME"} << "reditel";
        QTest::newRow("all three") << QStringList{"USER", "LOGNAME", "USERNAME"} << "reditel";
        QTest::newRow("none") << QStringList{"USER", "LOGNAME", "USERNAME"} << "";
    }

    void accountIgnoresTheEnvironment()
    {
        QFETCH(QStringList, variables);
        QFETCH(QString, value);
        QProcess id;
        id.start(QStringLiteral("id"), {QStringLiteral("-un")});
        QVERIFY(id.waitForFinished());
        const QString real = QString::fromLocal8Bit(id.readAllStandardOutput()).trimmed();
        QVERIFY(!real.isEmpty());

        QHash<QString, QByteArray> saved;
        for (const QString &v : variables) {
            saved.insert(v, qgetenv(qPrintable(v)));
            if (value.isEmpty())
                qunsetenv(qPrintable(v));
            else
                qputenv(qPrintable(v), value.toLocal8Bit());
        }
        const QString account = loggedInAccount();
        for (auto it = saved.cbegin(); it != saved.cend(); ++it)
            qputenv(qPrintable(it.key()), it.value());
        QCOMPARE(account, real);
        QCOMPARE(requireLoggedInAccount(account), real);
    }

    void noAccountRefusesToStart()
    {
        QCOMPARE(accountOfUid(3999999999u), QString()); // no passwd entry
        ScriptedDialogs d;
        QVERIFY_THROWS_EXCEPTION(ETerminateProgram, requireLoggedInAccount(QString()));
        QCOMPARE(d.texts(), QStringList{QStringLiteral("Nelze zjistit účet přihlášeného uživatele operačního systému."
                                                       "\r\n\r\nProgram bude ukončen.")});
    }
};

QTEST_GUILESS_MAIN(tst_StartupIdentity)
#include "tst_StartupIdentity.moc"
