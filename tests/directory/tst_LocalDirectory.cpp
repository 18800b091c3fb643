/*
 * Checks the directory service that reads accounts and groups from a JSON file, both directly and
 * through createDirectoryService(). Before each row init() makes a new temporary folder and
 * deletes the default file, so a test sees only the files it writes or causes to be written.
 * Queries run on a private copy of kraj.json; the later tests cover broken files, the
 * demonstration file created on demand, and a file named by the site settings. Expected results
 * follow the same contract as for LDAP, except that a bad file makes both queries throw.
 */
#include "app/Exception.h"
#include "app/SiteSettings.h"
#include "app/StartupIdentity.h"
#include "app/directory/LocalDirectory.h"

#include "support/ScriptedDialogs.h"
#include "support/TestPaths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Uses qFatal, which ends the whole run, because QVERIFY contains a bare return and cannot be used
// in a function that returns a value.
QByteArray fixture()
{
    QFile f(sourceDir() + QStringLiteral("/tests/directory/kraj.json"));
    if (!f.open(QIODevice::ReadOnly))
        qFatal("missing kraj.json");
    return f.readAll();
}

} // namespace

class tst_LocalDirectory : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void readsEntry_data();
    void readsEntry();
    void groupMembership_data();
    void groupMembership();
    void accountNotFound();
    void badFile_data();
    void badFile();
    void demonstrationFile();
    void existingDefaultFileIsKept();
    void siteFile();

private:
    // Writes into the current temporary folder and returns the full path. A short write counts as
    // failure, and the QFile destructor closes the file on return, so the content is on disk
    // before the caller opens it.
    QString write(const QByteArray &content, const QString &name = QStringLiteral("adresar.json"))
    {
        const QString path = m_dir->filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(content) != content.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

    // Replaced in init(); destroying the old object deletes its folder and the files in it.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void tst_LocalDirectory::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // The default file lies at a fixed place and would outlive a test. demonstrationFile() needs
    // it absent to see it created, and siteFile() checks that it stays absent.
    QFile::remove(LocalDirectory::defaultPath());
}

void tst_LocalDirectory::readsEntry_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("dn");
    QTest::addColumn<QString>("employeeNumber");
    QTest::addColumn<QString>("department");
    QTest::addColumn<QString>("departmentNumber");
    const QString dn = QStringLiteral("CN=Jan Novák,OU=512201,DC=kraj,DC=cz");
    QTest::newRow("plain") << "novak" << dn << "1001" << "Kontaktní pracoviště" << "512201";
    QTest::newRow("other case") << "NOVAK" << dn << "1001" << "Kontaktní pracoviště" << "512201";
    // Several centres become one string joined with a comma and a space, the same form the LDAP
    // service gives.
    QTest::newRow("two centres, number as text") << "dvorak" << "" << "1002" << "" << "513201, 513202";
    QTest::newRow("apostrophe, one text") << "o'brien" << "" << "" << "" << "514201";
    QTest::newRow("missing") << "nikdo" << "" << "" << "" << "";
    // Names are compared whole and without case, so n* does not find novak; like any missing
    // account it gives empty strings, not an exception.
    QTest::newRow("star is a name, no pattern") << "n*" << "" << "" << "" << "";
}

void tst_LocalDirectory::readsEntry()
{
    QFETCH(QString, account);
    LocalDirectory directory(write(fixture()));
    const UdajeZAD entry = directory.NactiUdajeZAD(account);
    QTEST(entry.DistinguishedName, "dn");
    QTEST(entry.EmployeeNumber, "employeeNumber");
    QTEST(entry.Department, "department");
    QTEST(entry.DepartmentNumber, "departmentNumber");
}

void tst_LocalDirectory::groupMembership_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("group");
    QTest::addColumn<bool>("member");
    QTest::newRow("global security") << "novak" << "Ledvora" << true;
    QTest::newRow("names in other case") << "NoVak" << "LEDVORA" << true;
    QTest::newRow("global distribution") << "novak" << "rozesilka" << true;
    QTest::newRow("domain-local") << "novak" << "Ctenari" << false;
    QTest::newRow("universal") << "novak" << "Vsichni" << false;
    QTest::newRow("unknown group") << "novak" << "Nikde" << false;
    QTest::newRow("only domain-local") << "dvorak" << "Ctenari" << false;
    // A known account without groups is simply no member, while an unknown account ends in
    // ETerminateProgram.
    QTest::newRow("no groups") << "o'brien" << "Ledvora" << false;
}

void tst_LocalDirectory::groupMembership()
{
    QFETCH(QString, account);
    QFETCH(QString, group);
    ScriptedDialogs shown;
    LocalDirectory directory(write(fixture()));
    QTEST(directory.IsUserInGroup(account, group), "member");
    QCOMPARE(shown.count(), 0);
}

// One error dialog comes first, then ETerminateProgram. The test passes only a path to the
// constructor, so the domain KRAJ in the text is not something it supplied.
void tst_LocalDirectory::accountNotFound()
{
    ScriptedDialogs shown;
    LocalDirectory directory(write(fixture()));
    QVERIFY_THROWS_EXCEPTION(ETerminateProgram, directory.IsUserInGroup(QStringLiteral("nikdo"), QStringLiteral("Ledvora")));
    QCOMPARE(shown.count(), 1);
    QCOMPARE(shown.shown().first().kind, Dialogs::Kind::Error);
    QCOMPARE(shown.last(), QStringLiteral("Uživatel: nikdo se nenašel v doméňe KRAJ.\r\nProgram bude ukončen.\r\n"
                                          "Účet nebyl v adresáři nalezen."));
}

// Each row holds one defect and a fragment of the message that must name it.
void tst_LocalDirectory::badFile_data()
{
    QTest::addColumn<QByteArray>("content"); // empty: no file at all
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing") << QByteArray() << "neexistuje";
    QTest::newRow("not JSON") << QByteArray("{ \"domain\": \"KRAJ\", ") << "nemá formát JSON";
    QTest::newRow("array") << QByteArray("[]") << "očekává se objekt";
    QTest::newRow("no accounts") << QByteArray("{\"domain\":\"KRAJ\"}") << "chybí seznam účtů";
    QTest::newRow("account without name") << QByteArray("{\"accounts\":[{\"employeeNumber\":\"1\"}]}")
                                          << "každý účet musí mít jméno";
    // The file has no groups list, so the membership refers to a group X that is not declared.
    // This is rejected instead of being ignored.
    QTest::newRow("unknown group") << QByteArray("{\"accounts\":[{\"sAMAccountName\":\"a\",\"memberOf\":[\"X\"]}]}")
                                   << "neznámé skupiny „X“";
    // The type must be a JSON number; the text "2" is not converted. The empty accounts list is no
    // fault in itself, since the list is present.
    QTest::newRow("group type as text")
        << QByteArray("{\"groups\":[{\"name\":\"X\",\"groupType\":\"2\"}],\"accounts\":[]}") << "celočíselný groupType";
    QTest::newRow("attribute of wrong kind")
        << QByteArray("{\"accounts\":[{\"sAMAccountName\":\"a\",\"department\":{\"x\":1}}]}")
        << "položka department účtu a musí být text";
}

void tst_LocalDirectory::badFile()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);
    const QString path = content.isEmpty() ? m_dir->filePath(QStringLiteral("chybi.json")) : write(content);
    ScriptedDialogs shown;
    // Stands outside the try block, so constructing the service on a bad file must not throw; the
    // fault has to surface in the queries.
    LocalDirectory directory(path);
    // Both queries go to the same object, so the second shows that a failed load is reported again
    // and does not leave an empty directory behind.
    for (int call = 0; call < 2; ++call) {
        try {
            if (call == 0)
                directory.IsUserInGroup(QStringLiteral("a"), QStringLiteral("Ledvora"));
            else
                directory.NactiUdajeZAD(QStringLiteral("a"));
            QFAIL("a bad directory file must throw");
        } catch (const ETerminateProgram &) {
            QFAIL("a bad file is an error with its own message");
        } catch (const Exception &e) {
            // The message shows the path with the platform's separators, so on Windows the forward
            // slashes have to be converted before comparing.
            QVERIFY2(e.Message().contains(QDir::toNativeSeparators(path)), qPrintable(e.Message()));
            QVERIFY2(e.Message().contains(reason), qPrintable(e.Message()));
        }
    }
    QCOMPARE(shown.count(), 0);
    // Matters for the missing file alone: asking for it must not create it. In the other rows the
    // first half is already true.
    QVERIFY(!content.isEmpty() || !QFile::exists(path));
}

// With the embedded settings and no default file, creating the service writes a demonstration
// file, before any query is made. Its data must contain the account running the test, as number
// 1001 and a member of Ledvora, next to sample accounts that are not members.
void tst_LocalDirectory::demonstrationFile()
{
    const QString account = loggedInAccount();
    const auto directory = createDirectoryService(SiteSettings::embedded());
    QVERIFY(QFile::exists(LocalDirectory::defaultPath()));

    const UdajeZAD me = directory->NactiUdajeZAD(account);
    QCOMPARE(me.EmployeeNumber, QStringLiteral("1001"));
    QCOMPARE(me.DepartmentNumber, QStringLiteral("512201"));
    QVERIFY(!me.Department.isEmpty());
    QVERIFY(directory->IsUserInGroup(account, QStringLiteral("Ledvora")));

    QCOMPARE(directory->NactiUdajeZAD(QStringLiteral("reditel")).DepartmentNumber, QStringLiteral("400100"));
    QVERIFY(!directory->IsUserInGroup(QStringLiteral("reditel"), QStringLiteral("Ledvora")));
    QVERIFY(!directory->IsUserInGroup(QStringLiteral("novotna"), QStringLiteral("Ledvora")));
    QVERIFY(directory->NactiUdajeZAD(QStringLiteral("dvorak")).DepartmentNumber.contains(QStringLiteral(", ")));
}

void tst_LocalDirectory::existingDefaultFileIsKept()
{
    const QByteArray own = "{\"domain\":\"JINA\",\"accounts\":[{\"sAMAccountName\":\"vlastni\",\"employeeNumber\":\"7\"}]}";
    QFile f(LocalDirectory::defaultPath());
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(own);
    // Closing flushes the text before the service reads it, and lets the same QFile be reopened
    // for reading below.
    f.close();
    const auto directory = createDirectoryService(SiteSettings::embedded());
    QCOMPARE(directory->NactiUdajeZAD(QStringLiteral("vlastni")).EmployeeNumber, QStringLiteral("7"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    // Compared byte for byte, so even rewriting the same data in another layout would fail.
    QCOMPARE(f.readAll(), own);
}

void tst_LocalDirectory::siteFile()
{
    // A File relative to the site file's folder; a missing one is an error and no demonstration file.
    write(fixture(), QStringLiteral("site-adresar.json"));
    SiteSettings site;
    site.SiteFile = m_dir->filePath(QStringLiteral("site.ini"));
    site.DirectoryFile = QStringLiteral("site-adresar.json");
    QCOMPARE(createDirectoryService(site)->NactiUdajeZAD(QStringLiteral("novak")).EmployeeNumber,
             QStringLiteral("1001"));

    site.DirectoryFile = QStringLiteral("jiny.json");
    // Creating the service succeeds although the file is missing; the exception comes with the
    // first query.
    const auto missing = createDirectoryService(site);
    QVERIFY_THROWS_EXCEPTION(Exception, missing->NactiUdajeZAD(QStringLiteral("novak")));
    QVERIFY(!QFile::exists(m_dir->filePath(QStringLiteral("jiny.json"))));
    // Naming a file in the settings rules out the fallback to the demonstration file. The check
    // relies on init() having removed any earlier one.
    QVERIFY(!QFile::exists(LocalDirectory::defaultPath()));
}

QTEST_GUILESS_MAIN(tst_LocalDirectory)
#include "tst_LocalDirectory.moc"
