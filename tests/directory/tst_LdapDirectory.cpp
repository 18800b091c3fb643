/*
 * Runs the LDAP directory client against a directory server that is started once and filled from
 * kraj.ldif, so filters, binds and connection failures are met over a real connection. Functions
 * ending in _data() supply rows, and the slot of the same name runs once per row. escape(),
 * rootForms() and unreachable() work without that server; the other tests skip themselves when
 * initTestCase() could not bring it up. Across the tests one contract recurs: a membership query
 * turns connection and bind trouble into false, while an entry read throws an Exception with a
 * readable message.
 */
#include "app/Exception.h"
#include "app/SiteSettings.h"
#include "app/directory/LdapDirectory.h"
#include "app/directory/LdapFilter.h"

#include "support/ScriptedDialogs.h"
#include "support/SlapdServer.h"

#include <QTcpServer>
#include <QtTest>

// Has to be a macro: QSKIP leaves the function it is expanded in, so a helper function would only
// leave itself and the test would go on without a server. The do/while wrapper makes it one
// statement that takes a semicolon.
#define REQUIRE_SLAPD()                                                                                           \
    do {                                                                                                          \
        if (!m_ready)                                                                                             \
            QSKIP(qPrintable(m_why));                                                                             \
    } while (false)

class tst_LdapDirectory : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void escape_data();
    void escape();
    void rootForms_data();
    void rootForms();

    void readsEntry_data();
    void readsEntry();
    void groupMembership_data();
    void groupMembership();
    void accountNotFound_data();
    void accountNotFound();
    void bind_data();
    void bind();
    void unreachable_data();
    void unreachable();
    void fromSiteSettings();

private:
    // Returns a new copy per call, so bind() can set its own DN and password without affecting
    // other tests. Those two fields keep their defaults here.
    LdapDirectory::Settings settings() const
    {
        LdapDirectory::Settings s;
        s.Url = m_slapd.url();
        s.Root = QStringLiteral("DC=kraj,DC=cz");
        s.Domain = QStringLiteral("KRAJ");
        return s;
    }

    SlapdServer m_slapd;
    bool m_ready = false;
    // Written by whichever step of initTestCase() failed, and shown as the skip reason.
    QString m_why;
};

void tst_LdapDirectory::initTestCase()
{
    // The && stops at the first failure, so load() does not run against a server that did not
    // start and m_why keeps the first reason. The outcome is stored rather than passed to QSKIP
    // here, because a skip inside initTestCase() would also drop the tests that need no server.
    m_ready = m_slapd.start(&m_why) && m_slapd.load(QStringLiteral("kraj.ldif"), &m_why);
    if (!m_ready)
        qWarning("directory server tests skipped: %s", qPrintable(m_why));
}

// Filter escaping writes a special character as a backslash and two hex digits: * is 2a, ( is 28,
// ) is 29, the backslash is 5c. Characters without a meaning in filters, such as the apostrophe,
// pass through, and Czech letters stay plain UTF-8 bytes.
void tst_LdapDirectory::escape_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("escaped");
    QTest::newRow("plain") << "novak" << QByteArray("novak");
    QTest::newRow("apostrophe") << "o'brien" << QByteArray("o'brien");
    QTest::newRow("star") << "*" << QByteArray("\\2a");
    // Left unescaped, this value would close the filter term around it and open a second one
    // matching any account. Escaped, the four special characters become text and the equals sign
    // stays as it is.
    QTest::newRow("widening") << "*)(sAMAccountName=*" << QByteArray("\\2a\\29\\28sAMAccountName=\\2a");
    QTest::newRow("backslash") << "a\\b" << QByteArray("a\\5cb");
    // The input has three characters with a real NUL in the middle. The expected result has five:
    // a, backslash, 0, 0, b.
    QTest::newRow("nul") << QString(QStringLiteral("a") + QChar(0) + QStringLiteral("b"))
                         << QByteArray("a\\00b");
    QTest::newRow("czech") << "řehoř" << QStringLiteral("řehoř").toUtf8();
}

void tst_LdapDirectory::escape()
{
    QFETCH(QString, value);
    QFETCH(QByteArray, escaped);
    QCOMPARE(LdapFilter::escape(value), escaped);
}

// A root may be a bare DN, a DN behind a scheme, or a scheme, host and DN together. The columns
// give what the three static helpers must derive from each form.
void tst_LdapDirectory::rootForms_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("root");
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("domain");
    const QString base = QStringLiteral("DC=kraj,DC=cz");
    QTest::newRow("bare") << "ldap://dc1" << base << "ldap://dc1" << base << "kraj.cz";
    // What follows the scheme is the DN itself, not a host, so the server has to come from the url
    // column.
    QTest::newRow("scheme") << "ldap://dc1" << "LDAP://DC=kraj,DC=cz" << "ldap://dc1" << base << "kraj.cz";
    QTest::newRow("scheme and host") << "" << "LDAP://dc1.kraj.cz/DC=kraj,DC=cz" << "ldap://dc1.kraj.cz" << base
                                     << "kraj.cz";
    // An explicit URL beats the host inside the root, port and scheme included. The base keeps its
    // lower-case spelling, and the domain joins the DC parts with dots: dc=kraj,dc=cz gives
    // kraj.cz.
    QTest::newRow("url wins over host") << "ldaps://dc2:636" << "ldap://dc1:389/dc=kraj,dc=cz" << "ldaps://dc2:636"
                                        << "dc=kraj,dc=cz" << "kraj.cz";
    QTest::newRow("no server") << "" << base << "" << base << "kraj.cz";
}

void tst_LdapDirectory::rootForms()
{
    QFETCH(QString, url);
    QFETCH(QString, root);
    QFETCH(QString, server);
    QFETCH(QString, base);
    QFETCH(QString, domain);
    QCOMPARE(LdapDirectory::serverUrl(url, root), server);
    QCOMPARE(LdapDirectory::searchBase(root), base);
    // Takes the expected base, not the result of searchBase(), so this check does not depend on
    // the one above.
    QCOMPARE(LdapDirectory::domainOf(base), domain);
}

// Rows with an empty dn expect no match, which NactiUdajeZAD() reports as an entry of empty
// strings and not as an exception.
void tst_LdapDirectory::readsEntry_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("dn");
    QTest::addColumn<QString>("employeeNumber");
    QTest::addColumn<QString>("department");
    QTest::addColumn<QString>("departmentNumber");
    const QString people = QStringLiteral(",ou=Lide,dc=kraj,dc=cz");
    QTest::newRow("plain") << "novak" << "cn=Jan Novak" + people << "1001" << "Kontaktni pracoviste 512201"
                           << "512201";
    QTest::newRow("other case") << "NoVaK" << "cn=Jan Novak" + people << "1001" << "Kontaktni pracoviste 512201"
                                << "512201";
    // Two department numbers come back as one string joined with a comma and a space.
    QTest::newRow("two centres") << "dvorak" << "cn=Petr Dvorak" + people << "1002" << "" << "513201, 513202";
    QTest::newRow("apostrophe") << "o'brien" << "cn=Sean O'Brien" + people << "1003" << "" << "514201";
    // An account really has this odd name, so escaping must still find it, and find just this one.
    // The comma inside its CN comes back in the DN as \2C.
    QTest::newRow("literal widening name") << "*)(sAMAccountName=*" << "cn=Hvezda\\2C Zavorka" + people << "1004"
                                           << "" << "512202";
    QTest::newRow("backslash") << "back\\slash" << "cn=Zpetne Lomitko" + people << "1005" << "" << "512203";
    // Ignoring case has to work for letters with diacritics too, not just for ASCII.
    QTest::newRow("czech") << "ŘEHOŘ" << "cn=Rehor Stastny" + people << "1006" << "Kontaktní pracoviště Šumperk"
                           << "513202";
    // The account exists but carries none of the three attributes; the filled DN is what sets it
    // apart from the missing account below.
    QTest::newRow("no attributes") << "prazdny" << "cn=Bez Udaju" + people << "" << "" << "";
    QTest::newRow("missing") << "nikdo" << "" << "" << "" << "";
    QTest::newRow("star") << "*" << "" << "" << "" << "";
    QTest::newRow("prefix wildcard") << "nov*" << "" << "" << "" << "";
    QTest::newRow("or injection") << "x)(|(sAMAccountName=novak" << "" << "" << "" << "";
    QTest::newRow("apostrophe quoting") << "novak' OR '1'='1" << "" << "" << "" << "";
    // The three characters \2a are already the escaped form of a star. The backslash must itself
    // be escaped, giving \5c2a, or the server would read a wildcard and match.
    QTest::newRow("escaped star") << "\\2a" << "" << "" << "" << "";
}

void tst_LdapDirectory::readsEntry()
{
    REQUIRE_SLAPD();
    QFETCH(QString, account);
    LdapDirectory directory(settings());
    const UdajeZAD entry = directory.NactiUdajeZAD(account);
    // QTEST compares with the named column of the current row, which is why the expected values
    // are not fetched above.
    QTEST(entry.DistinguishedName, "dn");
    QTEST(entry.EmployeeNumber, "employeeNumber");
    QTEST(entry.Department, "department");
    QTEST(entry.DepartmentNumber, "departmentNumber");
}

// Global groups count, whether security or distribution; the domain-local, universal and unknown
// ones give false. Account and group names match in any case.
void tst_LdapDirectory::groupMembership_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("group");
    QTest::addColumn<bool>("member");
    QTest::newRow("global security") << "novak" << "Ledvora" << true;
    QTest::newRow("name in other case") << "novak" << "lEDVORA" << true;
    QTest::newRow("account in other case") << "NOVAK" << "ledvora" << true;
    QTest::newRow("global distribution") << "novak" << "Rozesilka" << true;
    QTest::newRow("domain-local") << "novak" << "Ctenari" << false;
    QTest::newRow("universal") << "novak" << "Vsichni" << false;
    QTest::newRow("unknown group") << "novak" << "Nikde" << false;
    QTest::newRow("not a member") << "dvorak" << "Ledvora" << false;
    QTest::newRow("apostrophe in DN") << "o'brien" << "Ucetni" << true;
    // This account's DN contains \2C, so the membership lookup must cope with a backslash in the
    // DN as well as with special characters in the name.
    QTest::newRow("escaped comma in DN") << "*)(sAMAccountName=*" << "Ledvora" << true;
    QTest::newRow("backslash account") << "back\\slash" << "Ucetni" << true;
    QTest::newRow("group name is no pattern") << "novak" << "Ledv*" << false;
}

void tst_LdapDirectory::groupMembership()
{
    REQUIRE_SLAPD();
    QFETCH(QString, account);
    QFETCH(QString, group);
    ScriptedDialogs shown;
    LdapDirectory directory(settings());
    QTEST(directory.IsUserInGroup(account, group), "member");
    // A plain "no" is an ordinary answer and must not raise a dialog, unlike the unknown account
    // in accountNotFound().
    QCOMPARE(shown.count(), 0);
}

void tst_LdapDirectory::accountNotFound_data()
{
    QTest::addColumn<QString>("account");
    QTest::newRow("missing") << "nikdo";
    QTest::newRow("star") << "*";
    QTest::newRow("widening") << "x*)(sAMAccountName=*";
}

// For an account that does not exist, IsUserInGroup() shows one error dialog and then throws
// ETerminateProgram, whereas NactiUdajeZAD() returns an empty entry for the same name. The dialog
// must show the account as typed, not in its escaped form.
void tst_LdapDirectory::accountNotFound()
{
    REQUIRE_SLAPD();
    QFETCH(QString, account);
    ScriptedDialogs shown;
    LdapDirectory directory(settings());
    QVERIFY_THROWS_EXCEPTION(ETerminateProgram, directory.IsUserInGroup(account, QStringLiteral("Ledvora")));
    QCOMPARE(shown.count(), 1);
    QCOMPARE(shown.shown().first().kind, Dialogs::Kind::Error);
    QCOMPARE(shown.last(), QStringLiteral("Uživatel: ") + account
                               + QStringLiteral(" se nenašel v doméňe KRAJ.\r\nProgram bude ukončen.\r\n"
                                                "Účet nebyl v adresáři nalezen."));
}

void tst_LdapDirectory::bind_data()
{
    QTest::addColumn<QString>("bindDn");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("works");
    QTest::newRow("anonymous") << "" << "" << true;
    QTest::newRow("account and password") << SlapdServer::rootDn() << SlapdServer::rootPassword() << true;
    QTest::newRow("wrong password") << SlapdServer::rootDn() << "spatne-heslo-42" << false;
    // In LDAP a DN with an empty password is an unauthenticated bind, which a server may accept as
    // anonymous. The row demands that it counts as refused.
    QTest::newRow("no password") << SlapdServer::rootDn() << "" << false;
}

void tst_LdapDirectory::bind()
{
    REQUIRE_SLAPD();
    QFETCH(QString, bindDn);
    QFETCH(QString, password);
    QFETCH(bool, works);
    ScriptedDialogs shown;
    LdapDirectory::Settings s = settings();
    s.BindDn = bindDn;
    s.Password = password;
    LdapDirectory directory(s);
    // A refused bind reads as "not a member" here; the reason surfaces only through
    // NactiUdajeZAD() below.
    QCOMPARE(directory.IsUserInGroup(QStringLiteral("novak"), QStringLiteral("Ledvora")), works);
    if (works) {
        QCOMPARE(directory.NactiUdajeZAD(QStringLiteral("novak")).EmployeeNumber, QStringLiteral("1001"));
    } else {
        try {
            directory.NactiUdajeZAD(QStringLiteral("novak"));
            QFAIL("a refused bind must throw");
        } catch (const ETerminateProgram &) {
            QFAIL("a refused bind is an error, not the end of the program");
        } catch (const Exception &e) {
            QVERIFY2(e.Message().contains(QStringLiteral("heslo")), qPrintable(e.Message()));
            // The guard is needed because every string contains the empty string, so the check
            // would fail for the row without a password.
            if (!password.isEmpty())
                QVERIFY(!e.Message().contains(password));
        }
    }
    QCOMPARE(shown.count(), 0);
}

void tst_LdapDirectory::unreachable_data()
{
    QTest::addColumn<bool>("silent");
    QTest::newRow("nothing listens") << false;
    QTest::newRow("server never answers") << true;
}

void tst_LdapDirectory::unreachable()
{
    QFETCH(bool, silent);
    // A listening socket that is never served: connections complete, requests get no reply.
    QTcpServer mute;
    LdapDirectory::Settings s;
    if (silent) {
        // Port 0 lets the system pick a free one. The socket is declared at function level so that
        // it keeps listening during both calls below.
        QVERIFY(mute.listen(QHostAddress::LocalHost, 0));
        s.Url = QStringLiteral("ldap://127.0.0.1:%1").arg(mute.serverPort());
    } else {
        s.Url = QStringLiteral("ldap://127.0.0.1:%1").arg(SlapdServer::freePort());
    }
    s.Root = QStringLiteral("DC=kraj,DC=cz");
    s.Domain = QStringLiteral("KRAJ");
    // In the silent row both calls have to wait for the timeout, so a short one keeps the test
    // quick.
    s.TimeoutSeconds = 1;
    ScriptedDialogs shown;
    LdapDirectory directory(s);
    QVERIFY(!directory.IsUserInGroup(QStringLiteral("novak"), QStringLiteral("Ledvora")));
    try {
        directory.NactiUdajeZAD(QStringLiteral("novak"));
        QFAIL("an unreachable directory must throw");
    } catch (const Exception &e) {
        QVERIFY2(e.Message().startsWith(QStringLiteral("Nelze se spojit s adresářovou službou ") + s.Url),
                 qPrintable(e.Message()));
    }
    QCOMPARE(shown.count(), 0);
}

// Goes through createDirectoryService() instead of building the class directly, to check that the
// site values reach it, including a root with a scheme in front of the DN.
void tst_LdapDirectory::fromSiteSettings()
{
    REQUIRE_SLAPD();
    SiteSettings site;
    site.DirectoryKind = QStringLiteral("ldap");
    site.DirectoryUrl = m_slapd.url();
    site.DirectoryRoot = QStringLiteral("LDAP://DC=kraj,DC=cz");
    site.DirectoryDomain = QStringLiteral("KRAJ");
    site.DirectoryBindDn = SlapdServer::rootDn();
    site.Secrets.DirectoryPassword = SlapdServer::rootPassword();
    const auto directory = createDirectoryService(site);
    QCOMPARE(directory->NactiUdajeZAD(QStringLiteral("dvorak")).DepartmentNumber, QStringLiteral("513201, 513202"));
    QVERIFY(directory->IsUserInGroup(QStringLiteral("novak"), QStringLiteral("Ledvora")));

    site.Secrets.DirectoryPassword = QStringLiteral("jine");
    // A second service is built from the changed settings, and the wrong password again shows up
    // as false, as in bind().
    QVERIFY(!createDirectoryService(site)->IsUserInGroup(QStringLiteral("novak"), QStringLiteral("Ledvora")));
}

// Guiless means a QCoreApplication, so no display is needed. The .moc include that follows
// supplies the meta-object code for a Q_OBJECT class defined in a .cpp file; without it the
// program does not link.
QTEST_GUILESS_MAIN(tst_LdapDirectory)
#include "tst_LdapDirectory.moc"
