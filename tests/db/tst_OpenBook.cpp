/*
 * Opens books in good and bad condition through BackendFactory::open() and checks both the outcome
 * and what is left behind. Most tests prepare a book or a damaged file, close it, open it again
 * and compare contents, by a digest of chosen tables or by the bytes of the files. Refusals are
 * read as the text of EDatabaseError. Closing before the next opening matters, which is why the
 * first handle lives in an inner block or is dropped at once.
 */
#include "DbFixture.h"

#include "data/backend/BackendFactory.h"
#include "data/backend/DemoData.h"
#include "data/backend/EDatabaseError.h"
#include "data/backend/SqliteBackend.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QRegularExpression>
#include <QFile>
#include <QSqlError>
#include <QSqlRecord>
#include <QTcpServer>

// Opening a book: upgrade steps run once, a reopened book is unchanged, and a book that cannot
// be used is refused with a Czech message and left as it was.
class tst_OpenBook : public QObject
{
    Q_OBJECT

    DbFixture m_fixture;

    // Hashes chosen columns of the book in a fixed row order, so equal contents give equal
    // digests. It includes DatumZmeny, so an opening that merely touched an invoice would show,
    // and the upgrade steps, so a step added would show too.
    static QString bookDigest(SqlBackend &b)
    {
        QCryptographicHash h(QCryptographicHash::Sha1);
        for (const char *sql : {"SELECT \"FakturaGuid\", \"Cislo\", \"EvidencniCisloFaktury\", \"Castka\", \"DatumZmeny\" "
                                "FROM \"DfpFaktury\" ORDER BY \"FakturaGuid\"",
                                "SELECT \"FakturaUcetniPolozkaGuid\", \"Castka\" FROM \"DfpFakturyUcetniPolozky\" "
                                "ORDER BY \"FakturaUcetniPolozkaGuid\"",
                                "SELECT \"Osc\", \"UserName\" FROM \"adresar\".\"T_Zamestnanec_export\" ORDER BY \"Osc\"",
                                "SELECT \"Krok\" FROM \"SchemaMigrace\" ORDER BY \"Krok\"",
                                "SELECT COUNT(*) FROM \"SVerzeDatabaze\""}) {
            QSqlQuery q = DbFixture::exec(b, QString::fromLatin1(sql));
            // The separator keeps neighbouring values apart: without it "1" and "23" would hash
            // like "12" and "3". A null counts the same as an empty text.
            while (q.next())
                for (int i = 0; i < q.record().count(); ++i)
                    h.addData(q.value(i).toString().toUtf8() + '|');
        }
        return QString::fromLatin1(h.result().toHex());
    }

    // Returns the message of the refusal, or an empty text when the book opens; the callers'
    // search for a message then fails. A book that does open is closed again at once, and
    // exceptions of other types pass through to the test.
    static QString refusal(const ConnectionParameters &p, bool create = false)
    {
        try {
            BackendFactory::open(p, create);
        } catch (const EDatabaseError &e) {
            return e.Message();
        }
        return {};
    }

    // Gives an empty array for a file that is missing or can't be opened, so tests that need to
    // know it is absent ask for that separately.
    static QByteArray fileBytes(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private slots:
    void reopenedBookIsUnchanged_data() { DbFixture::engineRows(); }
    void reopenedBookIsUnchanged()
    {
        QFETCH(QString, engine);
        const ConnectionParameters p = m_fixture.freshParameters(engine);
        QString before;
        int steps = 0;
        {
            // The only opening here that may create the book. The handle ends with the block, so
            // the rounds below start from a closed book.
            auto b = BackendFactory::open(p, true);
            DemoData::Options o;
            o.invoices = 200;
            o.userName = QStringLiteral("tester");
            o.today = QDate(2021, 3, 15);
            DemoData::fill(*b, o);
            QVERIFY(DemoData::isFilled(*b));
            before = bookDigest(*b);
            steps = DbFixture::scalar(*b, QStringLiteral("SELECT COUNT(*) FROM \"SchemaMigrace\"")).toInt();
            QVERIFY(steps >= 1);
        }
        // The second round also catches what the first one might write while closing, after its
        // own digest was taken.
        for (int round = 0; round < 2; ++round) {
            auto b = BackendFactory::open(p, false);
            QCOMPARE(bookDigest(*b), before);
            QCOMPARE(DbFixture::scalar(*b, QStringLiteral("SELECT COUNT(*) FROM \"SchemaMigrace\"")).toInt(), steps);
        }
    }

    // A book made by an earlier version takes the program's new templates at the upgrade; a template
    // of the site's own stays as it is.
    void programTemplatesUpgraded_data() { DbFixture::engineRows(); }
    // Imitates an older book by putting the earlier template back and deleting the record of the
    // upgrade step. The next opening then finds the step not done and runs it again.
    void programTemplatesUpgraded()
    {
        QFETCH(QString, engine);
        // The upgrade step and the cover sheet's earlier template it names.
        QString stepFile;
        // The step is found by the end of its file name, so the test needn't know its number. The
        // number is the first four characters: a file starting with 0012 would give 12.
        for (QDirIterator it(QStringLiteral(":/sql/") + engine); it.hasNext();)
            if (const QString f = it.next(); f.endsWith(QLatin1String("_sablony_programu.sql")))
                stepFile = f;
        QVERIFY(!stepFile.isEmpty());
        const int step = QFileInfo(stepFile).fileName().left(4).toInt();
        const QString sql = QString::fromUtf8(fileBytes(stepFile));
        // Takes the first earlier template from the step's own list, as hexadecimal digits. The
        // two openings of the literal are X' for SQLite and decode(' for PostgreSQL.
        const QRegularExpressionMatch earlier = QRegularExpression(
            QStringLiteral(R"("TiskovaSestavaId" = 1\s+AND "BLOB" IN \((?:X'|decode\(')([0-9a-f]+)')")).match(sql);
        QVERIFY2(earlier.hasMatch(), qPrintable(stepFile));

        const ConnectionParameters p = m_fixture.freshParameters(engine);
        const QString blob = QStringLiteral("SELECT \"BLOB\" FROM \"STiskoveSestavy\" WHERE \"ProgramId\" = 37 AND \"TiskovaSestavaId\" = ?");
        // Differs from any template the program ships, so the step must not recognise it as one to
        // replace.
        const QByteArray sitesOwn = "<report version=\"1\" title=\"Kniha faktur pracoviště\"/>";
        QByteArray current;
        {
            auto b = BackendFactory::open(p, true);
            // The template a new book gets is what the upgraded one must end with, so it is read
            // before being overwritten.
            current = DbFixture::scalar(*b, blob, {1}).toByteArray();
            QVERIFY(current.startsWith("<?xml"));
            const QString set = QStringLiteral("UPDATE \"STiskoveSestavy\" SET \"BLOB\" = ? WHERE \"ProgramId\" = 37 AND \"TiskovaSestavaId\" = ?");
            DbFixture::exec(*b, set, {QByteArray::fromHex(earlier.captured(1).toLatin1()), 1});
            DbFixture::exec(*b, set, {sitesOwn, 0});
            // The step's row in SchemaMigrace is what marks it as done. It has to go after the
            // templates are set and before the book is opened again.
            DbFixture::exec(*b, QStringLiteral("DELETE FROM \"SchemaMigrace\" WHERE \"Krok\" = ?"), {step});
        }
        // Upgrade steps run on an existing book even when creating one isn't allowed.
        auto b = BackendFactory::open(p, false);
        QCOMPARE(DbFixture::scalar(*b, blob, {1}).toByteArray(), current);
        QCOMPARE(DbFixture::scalar(*b, blob, {0}).toByteArray(), sitesOwn);
    }

    // With the user name and the day fixed, two fills of fresh books must give the same invoices.
    // Each round also checks that the data is rich enough to show the program's functions: sent
    // and unsent invoices, blocked orders, and enough staff and postcodes.
    void demoDataIsDeterministic()
    {
        DemoData::Options o;
        o.invoices = 300;
        o.userName = QStringLiteral("novakj");
        o.today = QDate(2021, 3, 15);
        QStringList digests;
        for (int i = 0; i < 2; ++i) {
            auto b = m_fixture.fresh(QStringLiteral("sqlite"));
            DemoData::fill(*b, o);
            // One text of all keys and amounts, so a different key, amount or number of invoices
            // shows. group_concat is SQLite's function, and this test uses that engine alone.
            digests.append(DbFixture::scalar(*b, QStringLiteral("SELECT group_concat(\"FakturaGuid\" || \"Castka\", ',') "
                                                                                        "FROM \"DfpFaktury\"")).toString());
            QCOMPARE(DbFixture::scalar(*b, QStringLiteral("SELECT \"UserName\" FROM \"adresar\".\"T_Zamestnanec_export\" WHERE \"Osc\" = 1001")).toString(),
                     QStringLiteral("novakj"));
            // The employee 1001, who has just been checked to bear the given user name, must
            // belong to the centre kUserCentre; the link runs through UPCislo.
            QCOMPARE(DbFixture::scalar(*b, QStringLiteral("SELECT \"UPCisloDlouhe\" FROM \"CAdresyUP\" a JOIN \"adresar\".\"T_Zamestnanec_export\" e "
                                                          "ON e.\"UPCislo\" = a.\"UPCislo\" WHERE e.\"Osc\" = 1001")).toInt(),
                     DemoData::kUserCentre);
            QVERIFY(DbFixture::scalar(*b, QStringLiteral("SELECT COUNT(*) FROM \"CPSC\"")).toInt() >= 200);
            QVERIFY(DbFixture::scalar(*b, QStringLiteral("SELECT COUNT(*) FROM \"adresar\".\"T_Zamestnanec_export\"")).toInt() >= 50);
            QVERIFY(DbFixture::scalar(*b, QStringLiteral("SELECT COUNT(*) FROM \"CZakazkyFaktury\" WHERE \"Blocked\" > 0")).toInt() > 0);
            QVERIFY(DbFixture::scalar(*b, QStringLiteral("SELECT COUNT(*) FROM \"DfpFaktury\" WHERE \"DatumOdeslani\" IS NOT NULL")).toInt() > 0);
            // At least one unsent invoice must have both its accounting and its budget items
            // adding up to its amount. Amounts are rounded to 4 places, so a tiny floating point
            // remainder doesn't count as a difference.
            QVERIFY(DbFixture::scalar(*b, QStringLiteral("SELECT COUNT(*) FROM \"VPruvodniListFaktury\" WHERE \"DatumOdeslani\" IS NULL "
                                                         "AND ROUND(\"Castka\", 4) = \"UcetniPolozkyCastka\" "
                                                         "AND ROUND(\"Castka\", 4) = \"RozpoctovePolozkyCastka\"")).toInt() > 0);
            // Every sent invoice is fully split.
            QCOMPARE(DbFixture::scalar(*b, QStringLiteral("SELECT COUNT(*) FROM \"VPruvodniListFaktury\" WHERE \"DatumOdeslani\" IS NOT NULL "
                                                          "AND (\"UcetniPolozkyCastka\" IS NULL OR ROUND(\"Castka\", 4) <> \"UcetniPolozkyCastka\")")).toInt(),
                     0);
        }
        QCOMPARE(digests[0], digests[1]);
    }

    void unusableSqliteFileIsRefused_data()
    {
        QTest::addColumn<QByteArray>("content"); // empty: no file at all
        QTest::addColumn<QString>("message");
        QTest::newRow("missing") << QByteArray() << QStringLiteral("neexistuje");
        // 44 bytes repeated 200 times make 8800, well beyond SQLite's header of 100 bytes, so the
        // file is refused for what it holds and not for being short.
        QTest::newRow("corrupt") << QByteArray("This is no database at all, just some text.\n").repeated(200)
                                 << QStringLiteral("poškozený");
        // This content is a mark for the test and not written to the file: a real SQLite database
        // with a table of another kind is made instead.
        QTest::newRow("foreign") << QByteArray("sqlite-foreign") << QStringLiteral("není databází faktur");
    }
    void unusableSqliteFileIsRefused()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        ConnectionParameters p = m_fixture.freshParameters(QStringLiteral("sqlite"));
        // Neither QFile nor SQLite creates missing folders, so the path must exist before a file
        // is put there.
        QDir().mkpath(QFileInfo(p.DatabaseName).absolutePath());
        if (content == "sqlite-foreign") {
            {
                QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("foreign"));
                other.setDatabaseName(p.DatabaseName);
                QVERIFY(other.open());
                QVERIFY(QSqlQuery(other).exec(QStringLiteral("CREATE TABLE ucty (x INTEGER)")));
                other.close();
            }
            QSqlDatabase::removeDatabase(QStringLiteral("foreign"));
        } else if (!content.isEmpty()) {
            QFile f(p.DatabaseName);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        const QByteArray before = fileBytes(p.DatabaseName);
        // The foreign database is opened with creation allowed, since even then a file that exists
        // must not be turned into a book. The missing file needs it off, or a new book would
        // rightly be made.
        const QString text = refusal(p, content == "sqlite-foreign");
        QVERIFY2(text.contains(message), qPrintable(text));
        // SQLite by itself creates a file on opening a missing one, so its absence afterwards is
        // worth checking.
        if (content.isEmpty())
            QVERIFY(!QFile::exists(p.DatabaseName));
        else
            QCOMPARE(fileBytes(p.DatabaseName), before);
        // A refused book must not get a staff directory beside it either.
        QVERIFY(!QFile::exists(SqliteBackend::directoryFile(p.DatabaseName)));
    }

    // The book's staff directory (its "-adresar" file) is never created beside an existing book.
    void unusableStaffDirectoryIsRefused_data()
    {
        // The create column shows that permission to create a book doesn't extend to a staff
        // directory missing beside an existing one.
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("create");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing") << "missing" << false << QStringLiteral("neexistuje");
        QTest::newRow("missing, embedded default") << "missing" << true << QStringLiteral("neexistuje");
        QTest::newRow("corrupt") << "corrupt" << false << QStringLiteral("poškozený");
        QTest::newRow("foreign") << "foreign" << true << QStringLiteral("není adresářem zaměstnanců");
        QTest::newRow("folder") << "folder" << false << QStringLiteral("není soubor");
    }
    void unusableStaffDirectoryIsRefused()
    {
        QFETCH(QString, fault);
        QFETCH(bool, create);
        QFETCH(QString, message);
        const ConnectionParameters p = m_fixture.freshParameters(QStringLiteral("sqlite"));
        // Makes a complete book and closes it at once, as the handle isn't kept; only then can its
        // staff directory be removed and replaced.
        BackendFactory::open(p, true);
        const QString staff = SqliteBackend::directoryFile(p.DatabaseName);
        QVERIFY(QFile::remove(staff));
        if (fault == QLatin1String("corrupt")) {
            QFile f(staff);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray("Žádná databáze, jen text.\n").repeated(300));
        } else if (fault == QLatin1String("foreign")) {
            {
                QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("foreign"));
                other.setDatabaseName(staff);
                QVERIFY(other.open());
                QVERIFY(QSqlQuery(other).exec(QStringLiteral("CREATE TABLE lide (x INTEGER)")));
                other.close();
            }
            QSqlDatabase::removeDatabase(QStringLiteral("foreign"));
        } else if (fault == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(staff));
        }
        const QByteArray book = fileBytes(p.DatabaseName);
        const QByteArray before = fileBytes(staff);
        const QString text = refusal(p, create);
        // The message must name the staff directory's file, written with the system's own
        // separators, so that the user doesn't look for the fault in the book itself.
        QVERIFY2(text.contains(message) && text.contains(QDir::toNativeSeparators(staff)), qPrintable(text));
        QCOMPARE(fileBytes(p.DatabaseName), book);
        if (fault == QLatin1String("missing"))
            QVERIFY(!QFileInfo::exists(staff));
        else
            QCOMPARE(fileBytes(staff), before);
    }

    void newerBookIsRefused_data() { DbFixture::engineRows(); }
    void newerBookIsRefused()
    {
        QFETCH(QString, engine);
        const ConnectionParameters p = m_fixture.freshParameters(engine);
        {
            auto b = BackendFactory::open(p, true);
            // A step number far above those of the program stands for a book that a later version
            // has already upgraded.
            DbFixture::exec(*b, QStringLiteral("INSERT INTO \"SchemaMigrace\" (\"Krok\", \"Nazev\", \"DatumACas\") VALUES (9999, 'budoucí', 'x')"));
        }
        const QString text = refusal(p);
        QVERIFY2(text.contains(QStringLiteral("novější verzi")) && text.contains(QStringLiteral("Nic nebylo zapsáno")), qPrintable(text));
    }

    void unusableServerIsRefused_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("message");
        QTest::newRow("wrong password") << QStringLiteral("password") << QStringLiteral("chybné jméno nebo heslo");
        QTest::newRow("unreachable") << QStringLiteral("port") << QStringLiteral("není dostupný");
        QTest::newRow("no database") << QStringLiteral("database") << QStringLiteral("neexistuje");
        QTest::newRow("foreign database") << QStringLiteral("foreign") << QStringLiteral("není databází faktur");
    }
    void unusableServerIsRefused()
    {
        QFETCH(QString, fault);
        QFETCH(QString, message);
        // Every row starts from parameters that are right for the test server and then spoils just
        // one thing, so the message can be tied to that fault.
        ConnectionParameters p = m_fixture.freshParameters(QStringLiteral("postgresql"));
        // Kept before the password row replaces it, so the check below looks for the real password
        // in the message and not for the wrong one.
        const QString secret = p.Password;
        if (fault == QLatin1String("password"))
            p.Password = QStringLiteral("spatne-heslo");
        else if (fault == QLatin1String("port")) {
            // Port 0 lets the system choose a free port. The listener closes when the block ends,
            // which leaves a port number with nobody answering on it.
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
            p.Port = probe.serverPort();
        } else if (fault == QLatin1String("database"))
            p.DatabaseName = QStringLiteral("Neni");
        else {
            QString error;
            // The foreign database has a schema dbo just as a book does, so the name of the schema
            // alone must not be enough to take it for one.
            QVERIFY(m_fixture.cluster(nullptr)->superuserSql(QStringLiteral("CREATE SCHEMA dbo AUTHORIZATION ledvora; "
                                                                            "CREATE TABLE dbo.cizi (x integer)"),
                                                             &error, p.DatabaseName));
        }
        const QString text = refusal(p);
        QVERIFY2(text.contains(message), qPrintable(text));
        // The text is shown to the user, so the password must not appear in it whatever the fault
        // was.
        QVERIFY(!text.contains(secret));
        if (fault == QLatin1String("foreign")) {
            QString error;
            // Nothing was created beside the foreign table.
            QVERIFY2(m_fixture.cluster(nullptr)->superuserSql(QStringLiteral("DO $$ BEGIN IF (SELECT count(*) FROM pg_tables "
                                                                            "WHERE schemaname = 'dbo') <> 1 THEN RAISE 'written'; END IF; END $$"),
                                                             &error, p.DatabaseName),
                     qPrintable(error));
        }
    }
};

QTEST_GUILESS_MAIN(tst_OpenBook)
#include "tst_OpenBook.moc"
