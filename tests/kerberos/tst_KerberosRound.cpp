#include "TdmFixture.h"
#include "app/ClerkPassword.h"
#include "app/CommandLine.h"
#include "app/DirectoryService.h"
#include "app/Exception.h"
#include "app/KerberosTicket.h"
#include "app/SiteSettings.h"
#include "data/ConnectionParameterMap.h"
#include "data/backend/BackendFactory.h"
#include "data/backend/DemoData.h"
#include "data/backend/SqlBackend.h"

#include "support/KerberosRealm.h"
#include "support/PgCluster.h"
#include "support/ScriptedDialogs.h"
#include "support/SlapdServer.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

// The clerk novak of the test directory (personal number 1001 at branch 512201) signs on with a
// Kerberos ticket to PostgreSQL (gss) and to slapd (SASL/GSSAPI), or with a password of the own role.
class tst_KerberosRound : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void signsOnWithTicket();
    void refusedWithoutValidTicket_data();
    void refusedWithoutValidTicket();
    void ticketNotTakenByServer_data();
    void ticketNotTakenByServer();
    void clerkPassword_data();
    void clerkPassword();

private:
    // The site file as an administrator writes it: database lines, then lines of [Directory] and after.
    SiteSettings site(const QString &database, const QString &directory = {}) const
    {
        const QString path = m_files.filePath(QStringLiteral("site.ini"));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return {};
        f.write(QStringLiteral("[Database]\nEngine=postgresql\nServer=localhost:%1\n%2\n"
                               "[Directory]\nKind=ldap\nUrl=%3\nRoot=DC=kraj,DC=cz\n%4\n")
                    .arg(m_pg.port())
                    .arg(database, m_slapd.localhostUrl(), directory)
                    .toUtf8());
        f.close();
        return SiteSettings::loadFile(path);
    }
    static std::unique_ptr<Tdm> module()
    {
        auto m = std::make_unique<Tdm>(
            [](const QVariantMap &p) { return BackendFactory::open(ConnectionParameterMap::fromMap(p), false); });
        m->Katalog = QStringLiteral("Dravek");
        return m;
    }
    // session_user and whether the ticket signed the session on.
    static QPair<QString, bool> session(Tdm &m)
    {
        QSqlQuery q(m.Backend()->database());
        if (!q.exec(QStringLiteral("SELECT session_user, COALESCE((SELECT gss_authenticated FROM pg_stat_gssapi "
                                   "WHERE pid = pg_backend_pid()), false)"))
            || !q.next())
            return {};
        return {q.value(0).toString(), q.value(1).toBool()};
    }

    KerberosRealm m_realm;
    SlapdServer m_slapd;
    PgCluster m_pg;
    QTemporaryDir m_files;
    bool m_ready = false;
    QString m_why;
};

static const QString kNovakPassword = QStringLiteral("Kerberos-heslo-1");
static const QString kRolePassword = QStringLiteral("role-heslo-novak");

#define REQUIRE_SERVERS() \
    do { \
        if (!m_ready) \
            QSKIP(qPrintable(m_why)); \
    } while (false)

void tst_KerberosRound::initTestCase()
{
    const QString keytab = m_realm.folder() + QStringLiteral("/servers.keytab");
    m_ready = m_realm.start(&m_why) && m_realm.addPrincipal(QStringLiteral("novak"), kNovakPassword, &m_why)
        && m_realm.addPrincipal(QStringLiteral("postgres/localhost"), {}, &m_why)
        && m_realm.addPrincipal(QStringLiteral("ldap/localhost"), {}, &m_why)
        && m_realm.writeKeytab(keytab, {QStringLiteral("postgres/localhost"), QStringLiteral("ldap/localhost")},
                               &m_why);
    if (!m_ready)
        return;

    // Only a bound clerk reads the directory: an anonymous fallback would find nobody.
    m_slapd.setKerberos(keytab, KerberosRealm::realm());
    m_slapd.setAccess(QStringLiteral("access to * by users read by * none"));
    m_ready = m_slapd.start(&m_why) && m_slapd.load(QStringLiteral("kraj.ldif"), &m_why);
    if (!m_ready)
        return;

    // The ticket signs novak on; without one the password of the role (initdb's scram lines).
    m_pg.setExtraHbaLines({QStringLiteral("hostgssenc all novak 127.0.0.1/32 gss include_realm=0 krb_realm=%1")
                               .arg(KerberosRealm::realm())});
    m_pg.setKerberosKeytab(keytab);
    m_ready = m_pg.start(&m_why);
    if (!m_ready)
        return;
    try {
        std::unique_ptr<SqlBackend> b = BackendFactory::open(m_pg.ownerParameters(), true);
        DemoData::Options o;
        o.invoices = 30;
        o.userName = QStringLiteral("novak");
        DemoData::fill(*b, o);
    } catch (const Exception &e) {
        m_ready = false;
        m_why = QStringLiteral("cannot fill the book: ") + e.Message();
        return;
    }
    // novak is a clerk of the book with a login role of his own.
    m_ready = m_pg.superuserSql(QStringLiteral("CREATE ROLE novak LOGIN PASSWORD '%1' IN ROLE %2")
                                    .arg(kRolePassword, PgCluster::clerkGroup()),
                                &m_why)
        && m_pg.addClerk(m_pg.databaseName(), DemoData::kUserOsc, &m_why, QStringLiteral("novak"));
}

void tst_KerberosRound::signsOnWithTicket()
{
    REQUIRE_SERVERS();
    QString error;
    QVERIFY2(m_realm.kinit(QStringLiteral("novak"), kNovakPassword, {}, &error), qPrintable(error));
    const SiteSettings s = site(QStringLiteral("Trusted=1"));
    QVERIFY(s.SecretsFile.isEmpty());
    QVERIFY(!QFileInfo::exists(ClerkPassword::filePath()));

    ScriptedDialogs d;
    const auto directory = createDirectoryService(s);
    std::unique_ptr<Tdm> m = module();
    try {
        // The operating-system account is not who the servers see: the ticket is.
        m->dmCreate(CommandLine::fromText(QStringLiteral("ledvora")), *directory, QStringLiteral("nekdo-jiny"), s);
    } catch (const Exception &e) {
        QFAIL(qPrintable(e.Message() + d.texts().join(QLatin1Char('|'))));
    }
    QVERIFY2(d.count() == 0, qPrintable(d.texts().join(QLatin1Char('|'))));
    QCOMPARE(m->UserName, QStringLiteral("novak"));
    QCOMPARE(m->InterniInfo->Principal, QStringLiteral("novak@LEDVORA.TEST"));
    QCOMPARE(m->InterniInfo->Osc, DemoData::kUserOsc);
    QCOMPARE(m->StrediskoCislo, DemoData::kUserCentre);
    QCOMPARE(int(m->InterniInfo->Opravneni), 1);
    QCOMPARE(session(*m), qMakePair(QStringLiteral("novak"), true));

    m->qrDfpFaktury->Open();
    QVERIFY(m->qrDfpFaktury->RecordCount() > 0);
    QCOMPARE(m->qrDfpFaktury->FieldByName(QStringLiteral("StrediskoCislo"))->AsInteger(), DemoData::kUserCentre);
    m->dmDestroy();
}

void tst_KerberosRound::refusedWithoutValidTicket_data()
{
    QTest::addColumn<QString>("lifetime"); // empty: no ticket at all
    QTest::addColumn<QString>("says");
    QTest::newRow("no ticket") << QString() << "Nemáte lístek Kerberos.";
    QTest::newRow("expired ticket") << "1s"
                                    << "Platnost vašeho lístku Kerberos vypršela";
}

void tst_KerberosRound::refusedWithoutValidTicket()
{
    REQUIRE_SERVERS();
    QFETCH(QString, lifetime);
    QFETCH(QString, says);
    m_realm.kdestroy();
    if (!lifetime.isEmpty()) {
        QString error;
        QVERIFY2(m_realm.kinit(QStringLiteral("novak"), kNovakPassword, lifetime, &error), qPrintable(error));
        QThread::sleep(2);
    }
    const SiteSettings s = site(QStringLiteral("Trusted=1"));
    ScriptedDialogs d;
    const auto directory = createDirectoryService(s);
    std::unique_ptr<Tdm> m = module();
    QVERIFY_THROWS_EXCEPTION(
        ETerminateProgram,
        m->dmCreate(CommandLine::fromText(QStringLiteral("ledvora")), *directory, QStringLiteral("novak"), s));
    QCOMPARE(d.count(), 1);
    QVERIFY2(d.last().contains(says), qPrintable(d.last()));
    QVERIFY(d.last().contains(QLatin1String("kinit")));
    QVERIFY2(d.last().endsWith(QStringLiteral("Program bude ukončen.")), qPrintable(d.last()));
    QVERIFY(!m->dbFaktury->Connected());
}

void tst_KerberosRound::ticketNotTakenByServer_data()
{
    QTest::addColumn<bool>("passwordAround"); // libpq finds the role's password (PGPASSWORD)
    QTest::addColumn<QString>("says");
    QTest::newRow("nothing else") << false << "lístkem Kerberos se nezdařilo";
    QTest::newRow("a password stands in") << true << "jinak než lístkem Kerberos";
}

// A ticket the server does not take for the role asked for: told so, not as a wrong password; and a
// password libpq found elsewhere does not sign the clerk on in its place.
void tst_KerberosRound::ticketNotTakenByServer()
{
    REQUIRE_SERVERS();
    QFETCH(bool, passwordAround);
    QFETCH(QString, says);
    if (passwordAround)
        qputenv("PGPASSWORD", m_pg.password().toUtf8());
    QString error;
    QVERIFY2(m_realm.kinit(QStringLiteral("novak"), kNovakPassword, {}, &error), qPrintable(error));
    TInterniInfo info(false);
    info.Engine = QStringLiteral("postgresql");
    info.Server = QStringLiteral("localhost:%1").arg(m_pg.port());
    info.Trusted = true;
    info.Principal = QStringLiteral("ledvora@LEDVORA.TEST"); // no gss line for this role: the password lines
    QString message;
    try {
        BackendFactory::open(info.GetConnectionString(QStringLiteral("Dravek"), {}, {}));
    } catch (const Exception &e) {
        message = e.Message();
    }
    qunsetenv("PGPASSWORD");
    QVERIFY2(message.contains(says), qPrintable(message));
}

void tst_KerberosRound::clerkPassword_data()
{
    QTest::addColumn<QString>("typed"); // the prompt's answer; empty: cancelled
    QTest::addColumn<QByteArray>("file"); // the clerk's own file; empty: none
    QTest::addColumn<int>("fileMode");
    QTest::addColumn<QString>("refusal"); // empty: the program starts
    const int owner = int(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QTest::newRow("asked once") << kRolePassword << QByteArray() << 0 << QString();
    QTest::newRow("own file") << QString() << ("DatabasePassword=" + kRolePassword.toUtf8() + "\n") << owner
                              << QString();
    QTest::newRow("own file others may read")
        << QString() << ("DatabasePassword=" + kRolePassword.toUtf8() + "\n")
        << int(owner | QFileDevice::ReadGroup | QFileDevice::ReadOther) << "smí číst jen jeho vlastník";
    QTest::newRow("prompt cancelled") << QString() << QByteArray() << 0 << "";
    QTest::newRow("wrong password") << "spatne" << QByteArray() << 0 << "chybné jméno nebo heslo";
}

void tst_KerberosRound::clerkPassword()
{
    REQUIRE_SERVERS();
    QFETCH(QString, typed);
    QFETCH(QByteArray, file);
    QFETCH(int, fileMode);
    QFETCH(QString, refusal);
    m_realm.kdestroy();
    const QString path = ClerkPassword::filePath();
    QFile::remove(path);
    if (!file.isEmpty()) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(file);
        f.close();
        QVERIFY(f.setPermissions(QFileDevice::Permissions(fileMode)));
    }
    // The directory by a simple bind here: the database login is what this case is about.
    const QString secrets = m_files.filePath(QStringLiteral("hesla"));
    QFile sf(secrets);
    QVERIFY(sf.open(QIODevice::WriteOnly | QIODevice::Truncate));
    sf.write("DirectoryPassword=" + SlapdServer::rootPassword().toUtf8() + "\n");
    sf.close();
    QVERIFY(sf.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    const SiteSettings s = site(QStringLiteral("Login=*"),
                                QStringLiteral("BindDn=%1\n[Secrets]\nFile=%2").arg(SlapdServer::rootDn(), secrets));
    ScriptedDialogs d;
    if (!typed.isEmpty())
        d.typePassword(typed);
    const auto directory = createDirectoryService(s);
    std::unique_ptr<Tdm> m = module();
    const bool cancelled = typed.isEmpty() && file.isEmpty();
    try {
        m->dmCreate(CommandLine::fromText(QStringLiteral("ledvora")), *directory, QStringLiteral("novak"), s);
        QVERIFY2(refusal.isEmpty() && !cancelled, "started");
    } catch (const ETerminateProgram &) {
        QVERIFY(cancelled || !refusal.isEmpty());
        if (!refusal.isEmpty())
            QVERIFY2(d.last().contains(refusal), qPrintable(d.last()));
    } catch (const Exception &e) {
        QVERIFY2(!refusal.isEmpty() && e.Message().contains(refusal), qPrintable(e.Message()));
    }
    QFile::remove(path);
    const int prompts = int(std::count_if(d.shown().begin(), d.shown().end(), [](const ScriptedDialogs::Shown &x) {
        return x.kind == Dialogs::Kind::Password;
    }));
    QCOMPARE(prompts, file.isEmpty() ? 1 : 0);
    if (!refusal.isEmpty() || cancelled)
        return;
    QCOMPARE(session(*m), qMakePair(QStringLiteral("novak"), false));
    // Once per run: a new connection of the run asks nobody again.
    m->dbFaktury->Close();
    m->dbFaktury->Open();
    QCOMPARE(session(*m).first, QStringLiteral("novak"));
    QCOMPARE(d.count(), prompts);
    m->dmDestroy();
}

QTEST_MAIN(tst_KerberosRound)
#include "tst_KerberosRound.moc"
