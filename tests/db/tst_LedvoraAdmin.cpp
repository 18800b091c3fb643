// ledvora-admin against the test cluster: a new book, a clerk with a password of its own, the
// check of the installation and what it reports once a grant is made unsafe.
#include "DbFixture.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

namespace {

// The result of one run of the tool; out holds standard output and error output together, in the
// order they came.
struct Run
{
    // Stays -1 when the tool doesn't start, crashes or runs past the time limit, so such a run
    // matches neither the 0 nor the 1 the tests expect.
    int code = -1;
    QString out;
};

} // namespace

// Each test function, and each of its data rows, gets a new book with one clerk from init() and
// loses both in cleanup(). Tests may therefore damage the book freely, but what they change on
// roles belongs to the whole cluster and outlives the book.
class tst_LedvoraAdmin : public QObject
{
    Q_OBJECT

    DbFixture m_fixture;
    // Set in initTestCase(); the helpers and the other slots use it without a check, since a skip
    // there keeps them from running.
    PgCluster *m_cluster = nullptr;
    // Counts up for each test, so book names never repeat within a run: Sprava1, Sprava2 and so
    // on.
    int m_books = 0;
    QString m_book;

    // Runs the tool on the current book as the role spravce and waits for its end. The connection
    // options go before the command and arguments given by the caller.
    Run admin(QStringList args, const QByteArray &input = {}) const
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // libpq reads the password from this variable, which keeps it off the command line. It is
        // the one spravce was created with.
        env.insert(QStringLiteral("PGPASSWORD"), m_cluster->password());
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        args = QStringList{QStringLiteral("--server"), m_cluster->server(),          QStringLiteral("--uzivatel"),
                           QStringLiteral("spravce"),  QStringLiteral("--databaze"), m_book}
            + args;
        p.start(QStringLiteral(LEDVORA_ADMIN), args);
        // Closing the channel after the input gives the tool an end of file, so a read from
        // standard input can't wait for more until the time limit.
        p.write(input);
        p.closeWriteChannel();
        Run r;
        if (p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit)
            r.code = p.exitCode();
        r.out = QString::fromUtf8(p.readAll());
        return r;
    }

    // Runs in the current book, unlike the calls without a database name, which cleanup() needs
    // because PostgreSQL can't drop the database it is connected to.
    bool superuser(const QString &sql) { return m_cluster->superuserSql(sql, nullptr, m_book); }

private slots:
    void initTestCase()
    {
        QString why;
        m_cluster = m_fixture.cluster(&why);
        if (!m_cluster)
            QSKIP(qPrintable(QStringLiteral("PostgreSQL not available: ") + why));
        // Roles belong to the cluster and not to a database, so this one is created once for all
        // the books.
        QVERIFY(m_cluster->superuserSql(
            QStringLiteral("CREATE ROLE spravce LOGIN SUPERUSER PASSWORD '%1'").arg(m_cluster->password())));
    }

    // Runs before each data row. The clerk gets the right to write but no option for sending, and
    // the password comes on standard input, ended by a newline.
    void init()
    {
        m_book = QStringLiteral("Sprava%1").arg(++m_books);
        const Run r = admin({QStringLiteral("zalozit")});
        QVERIFY2(r.code == 0, qPrintable(r.out));
        const Run clerk =
            admin({QStringLiteral("pridat"), QStringLiteral("jnovak"), QStringLiteral("--osc"), QStringLiteral("1234"),
                   QStringLiteral("--strediska"), QStringLiteral("512201,512300-512399"), QStringLiteral("--zapis"),
                   QStringLiteral("--heslo")},
                  "Heslo jnovaka 1\n");
        QVERIFY2(clerk.code == 0, qPrintable(clerk.out));
    }

    // Also runs after a failed test. The database goes first, because PostgreSQL refuses to drop a
    // role that still has privileges in one; FORCE ends connections left open. IF EXISTS covers
    // the test that has already removed the clerk.
    void cleanup()
    {
        m_cluster->superuserSql(QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(m_book));
        m_cluster->superuserSql(QStringLiteral("DROP ROLE IF EXISTS jnovak"));
    }

    void clerkWorksUnderTheOwnLogin()
    {
        {
            // The inner block ends the life of the connection and the query before
            // removeDatabase(), which otherwise warns that the connection is still in use.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("jnovak"));
            db.setHostName(m_cluster->host());
            db.setPort(m_cluster->port());
            db.setDatabaseName(m_book);
            db.setUserName(QStringLiteral("jnovak"));
            db.setPassword(QStringLiteral("Heslo jnovaka 1"));
            QVERIFY2(db.open(), qPrintable(db.lastError().text()));
            QSqlQuery q(db);
            QVERIFY(q.exec(QStringLiteral(
                "SELECT \"Osc\", \"Zapis\", \"Odesilani\", \"Strediska\"::text FROM dbo.\"FReferent\"()")));
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toInt(), 1234);
            QCOMPARE(q.value(1).toBool(), true);
            QCOMPARE(q.value(2).toBool(), false);
            // PostgreSQL writes integer ranges with the upper bound left out: the single centre
            // 512201 becomes [512201,512202) and 512300-512399 becomes [512300,512400). The check
            // further down expects them back in the form they were entered.
            QCOMPARE(q.value(3).toString(), QStringLiteral("{[512201,512202),[512300,512400)}"));
            // The book's owner is no login of the clerk's, and nobody else may create in public.
            QVERIFY(!q.exec(QStringLiteral("CREATE TABLE public.x (a integer)")));
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("jnovak"));

        const Run check = admin({QStringLiteral("zkontrolovat")});
        QVERIFY2(check.code == 0, qPrintable(check.out));
        QVERIFY2(check.out.contains(
                     QStringLiteral("  jnovak (osobní číslo 1234): čtení a zápis; střediska 512201, 512300-512399")),
                 qPrintable(check.out));
        QVERIFY(check.out.contains(QStringLiteral("Instalace je v pořádku.")));

        const Run removed =
            admin({QStringLiteral("odebrat"), QStringLiteral("jnovak"), QStringLiteral("--smazat-roli")});
        QVERIFY2(removed.code == 0, qPrintable(removed.out));
        // RAISE makes the block fail, and superuserSql() then returns false. The catalogue
        // pg_roles covers the cluster, so the role must be gone altogether and not just from the
        // book.
        QVERIFY(m_cluster->superuserSql(
            QStringLiteral("DO $$ BEGIN IF EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'jnovak') "
                           "THEN RAISE 'still there'; END IF; END $$")));
    }

    // Each row pairs one statement that spoils a sound installation with the sentence the check
    // must print for it.
    void unsafeInstallationReported_data()
    {
        QTest::addColumn<QString>("breakIt");
        QTest::addColumn<QString>("problem");
        QTest::newRow("history writable") << "GRANT INSERT ON dbo.\"DfpHistorieZmen\" TO ledvora_referent"
                                          << "ledvora_referent má právo INSERT na DfpHistorieZmen.";
        QTest::newRow("history sequence")
            << "GRANT USAGE ON SEQUENCE dbo.\"DfpHistorieZmen_HistorieZmenId_seq\" TO PUBLIC"
            << "PUBLIC má právo USAGE na DfpHistorieZmen_HistorieZmenId_seq.";
        QTest::newRow("row security off") << "ALTER TABLE dbo.\"DfpFakturySkeny\" DISABLE ROW LEVEL SECURITY"
                                          << "Tabulka DfpFakturySkeny nemá zapnuté řádkové zabezpečení.";
        // A SECURITY DEFINER function runs with its owner's rights, so without a fixed search_path
        // the caller's path would decide which objects its unqualified names mean.
        QTest::newRow("search path open")
            << "ALTER FUNCTION dbo.\"FReferentZapis\"() RESET search_path"
            << "Funkce dbo.\"FReferentZapis\"() (SECURITY DEFINER) nemá pevnou cestu search_path";
        QTest::newRow("executed by PUBLIC") << "GRANT EXECUTE ON FUNCTION dbo.\"FReferentOsc\"() TO PUBLIC"
                                            << "Funkci dbo.\"FReferentOsc\"() (SECURITY DEFINER) smí spouštět PUBLIC.";
        QTest::newRow("clerk bypasses policies")
            << "ALTER ROLE jnovak BYPASSRLS"
            << "Referent jnovak obchází řádková oprávnění (superuživatel nebo BYPASSRLS).";
        QTest::newRow("clerk acts for the owner") << "GRANT ledvora_vlastnik TO jnovak"
                                                  << "Referent jnovak smí jednat za vlastníka knihy ledvora_vlastnik.";
        QTest::newRow("others create in the book") << "GRANT CREATE ON SCHEMA dbo TO ledvora_referent"
                                                   << "ledvora_referent smí zakládat objekty ve schématu dbo.";
    }
    void unsafeInstallationReported()
    {
        QFETCH(QString, breakIt);
        QFETCH(QString, problem);
        QVERIFY(superuser(breakIt));
        const Run check = admin({QStringLiteral("zkontrolovat")});
        QCOMPARE(check.code, 1);
        // The problem must come directly after the heading, so it has to be the first one listed.
        QVERIFY2(check.out.contains(QStringLiteral("Problémy:\n  ") + problem), qPrintable(check.out));
        // Attributes and memberships of a role don't go away with the book, unlike the grants on
        // its tables, so they are taken back here. For the other rows these statements change
        // nothing.
        superuser(QStringLiteral("ALTER ROLE jnovak NOBYPASSRLS"));
        superuser(QStringLiteral("REVOKE ledvora_vlastnik FROM jnovak"));
    }

    // Each command is well formed but asks for something the tool must turn down: an impossible
    // role name, a centre of the headquarters, roles that mix owner and clerk, and the removal of
    // somebody who isn't in the book.
    void refusals_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        QTest::newRow("role name with SQL")
            << QStringList{"pridat", "x\"; DROP TABLE dbo.\"DfpFaktury", "--osc", "1", "--strediska", "512201"}
            << "Jméno role „x\"; DROP TABLE dbo.\"DfpFaktury“ není platné";
        QTest::newRow("headquarters centre") << QStringList{"pridat", "jnovak", "--osc", "1", "--strediska", "400000"}
                                             << "„400000“ není středisko ani rozsah středisek mimo Ústředí";
        QTest::newRow("owner a clerk") << QStringList{
            "zalozit", "--vlastnik",
            "ledvora"} << "Role ledvora je členem skupiny referentů ledvora_referent, knihu vlastnit nesmí.";
        QTest::newRow("clerk acting for the owner")
            << QStringList{"pridat", "ledvora_vlastnik", "--osc", "1", "--strediska", "512201"}
            << "Role ledvora_vlastnik nemůže být referentem.";
        QTest::newRow("not in the book") << QStringList{"odebrat", "nikdo"}
                                         << "Role nikdo není v knize faktur referentem.";
    }
    void refusals()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        const Run r = admin(args);
        QCOMPARE(r.code, 1);
        QVERIFY2(r.out.contains(message), qPrintable(r.out));
        // A refusal must leave no trace: the invoice table still exists and is empty, and jnovak
        // is still a clerk. If the table were gone, the count itself would fail and so would the
        // block.
        QVERIFY(superuser(QStringLiteral("DO $$ BEGIN IF (SELECT count(*) FROM dbo.\"DfpFaktury\") <> 0 "
                                         "OR NOT EXISTS (SELECT 1 FROM dbo.\"DfpReferenti\" WHERE \"Role\" = 'jnovak') "
                                         "THEN RAISE 'changed'; END IF; END $$")));
    }
};

QTEST_GUILESS_MAIN(tst_LedvoraAdmin)
#include "tst_LedvoraAdmin.moc"
