// The clerk's rights that the book on PostgreSQL holds, against what the directory says at start,
// and what the program shows when the server refuses what they do not allow.
#include "TdmFixture.h"
#include "app/CommandLine.h"
#include "app/Exception.h"
#include "data/KontrolaDuplicit.h"
#include "data/backend/BackendFactory.h"
#include "data/backend/DemoData.h"
#include "data/backend/EDatabaseError.h"
#include "support/ScriptedDialogs.h"

#include <QtTest>

// Most tests change the clerk's rights as the owner of the book, then connect as the clerk and
// look at what the program or the server makes of it. The last two go the other way and try to
// upgrade a book with a login that must not do so.
class tst_PravaReferenta : public QObject
{
    Q_OBJECT

    static CommandLine keys() { return CommandLine::fromText(QStringLiteral("ledvora")); }

    // The clerk's row of the book, changed the way ledvora-admin would.
    static void zmenit(TdmFixture &f, const QString &sql)
    {
        // A copy, so the fixture keeps the clerk's login for the connection under test. The
        // owner's backend is a temporary that lives to the end of the exec statement, so its
        // connection is closed before the clerk's is opened.
        ConnectionParameters owner = f.parameters;
        owner.UserName = PgCluster::ownerName();
        DbFixture::exec(*BackendFactory::open(owner), sql);
    }

private slots:
    void startRefused_data()
    {
        QTest::addColumn<QString>("change");
        // This centre goes into the clerk's directory entry and "chosen" into the picker's answer.
        // The rows that use kUserCentre leave the answer at 0.
        QTest::addColumn<int>("directoryCentre");
        QTest::addColumn<int>("chosen");
        QTest::addColumn<bool>("asOwner");
        QTest::addColumn<QString>("message");
        QTest::newRow("not a clerk of the book") << "DELETE FROM dbo.\"DfpReferenti\"" << DemoData::kUserCentre << 0
                                                 << false << "Role ledvora není v knize faktur zapsána jako referent.";
        QTest::newRow("staff numbers differ")
            << "UPDATE dbo.\"DfpReferenti\" SET \"Osc\" = 4444" << DemoData::kUserCentre << 0 << false
            << QStringLiteral(
                   "Osobní číslo pracovníka je v adresáři %1, ale role ledvora má v knize faktur osobní číslo 4444.")
                   .arg(DemoData::kUserOsc);
        // The book's range becomes 600001 to 600999, which leaves out the centre the directory
        // gives. The staff number still agrees, so the start gets past that comparison and stops
        // at the centre.
        QTest::newRow("directory's centre not in the book")
            << "UPDATE dbo.\"DfpReferentiStrediska\" SET \"Od\" = 600001, \"Do\" = 600999" << DemoData::kUserCentre << 0
            << false
            << QStringLiteral("Pro středisko %1 z adresáře nemá role ledvora v knize faktur oprávnění.")
                   .arg(DemoData::kUserCentre);
        // The directory's 512100 lies in the range 512100 to 512100 and passes; the picked 512201
        // does not. The expected sentence therefore lacks the words about the directory that the
        // row above has.
        QTest::newRow("chosen centre not in the book")
            << "UPDATE dbo.\"DfpReferentiStrediska\" SET \"Od\" = 512100, \"Do\" = 512100" << 512100 << 512201 << false
            << "Pro středisko 512201 nemá role ledvora v knize faktur oprávnění.";
        // The book stays as it is; the login alone causes the refusal. The text is the beginning
        // of a longer message.
        QTest::newRow("logged in as the owner")
            << QString() << DemoData::kUserCentre << 0 << true
            << "Program se k databázi faktur přihlásil jako role ledvora_vlastnik, která knihu faktur vlastní";
    }
    void startRefused()
    {
        QFETCH(QString, change);
        QFETCH(int, directoryCentre);
        QFETCH(int, chosen);
        QFETCH(bool, asOwner);
        QFETCH(QString, message);
        TdmFixture f;
        if (!f.prepare(QStringLiteral("postgresql")))
            return;
        // The change has to be in the book before dmCreate, which compares it with the directory
        // during the start.
        if (!change.isEmpty())
            zmenit(f, change);
        if (asOwner)
            f.site.DatabaseLogin = PgCluster::ownerName();
        // The staff number is the demo user's in every row, so "staff numbers differ" comes from
        // the changed book and not from the directory.
        f.directory.add(QStringLiteral("clen"), DemoData::kUserOsc, directoryCentre);
        f.picker.choose = chosen;
        // Created before the start, so that it takes the message instead of a real dialog.
        ScriptedDialogs d;
        std::unique_ptr<Tdm> m = f.create();
        QVERIFY_THROWS_EXCEPTION(ETerminateProgram, m->dmCreate(keys(), f.directory, QStringLiteral("clen"), f.site));
        QCOMPARE(d.count(), 1);
        // Beginning and end are compared separately, because some rows give just the first part of
        // the message.
        QVERIFY2(d.last().startsWith(message), qPrintable(d.last()));
        QVERIFY(d.last().endsWith(QStringLiteral("\r\n\r\nProgram bude ukončen.")));
        // A refused start must not leave the connection to the book open.
        QVERIFY(!m->dbFaktury->Connected());
    }

    // The stricter wins: a member of the group whom the book lets only read runs read-only.
    void readOnlyInTheBook()
    {
        TdmFixture f;
        if (!f.prepare(QStringLiteral("postgresql")))
            return;
        zmenit(f, QStringLiteral("UPDATE dbo.\"DfpReferenti\" SET \"Zapis\" = false"));
        ScriptedDialogs d;
        std::unique_ptr<Tdm> m = f.create();
        m->dmCreate(keys(), f.directory, QStringLiteral("clen"), f.site);
        QCOMPARE(d.count(), 0);
        // With the book's write flag untouched the same account gets 1 and an optimistic lock;
        // here the directory still grants that and the book lowers it to 2, which must reach the
        // dataset's lock as well.
        QCOMPARE(int(m->InterniInfo->Opravneni), 2);
        QCOMPARE(m->qrDfpFaktury->GetLockType(), TSqlDataSet::LockType::ReadOnly);
    }

    // A clerk of one centre still meets the region's duplicate of another centre, which the own
    // queries do not see.
    void duplicateOfAnotherCentreFound()
    {
        TdmFixture f;
        if (!f.prepare(QStringLiteral("postgresql")))
            return;
        // One arg call replaces both %1, so the range shrinks to the single centre kUserCentre.
        zmenit(f,
               QStringLiteral("UPDATE dbo.\"DfpReferentiStrediska\" SET \"Od\" = %1, \"Do\" = %1")
                   .arg(DemoData::kUserCentre));
        // Written through zmenit, as the owner, because kUserCentre + 1 lies just above the
        // clerk's range and the server refuses a clerk an invoice of a foreign centre.
        zmenit(f,
               QStringLiteral(
                   "INSERT INTO dbo.\"DfpFaktury\" (\"FakturaGuid\", \"StrediskoCislo\", \"Cislo\", \"Ident\", "
                   "\"CisloFaktury\", \"DatumVystaveniFaktury\", \"DatumPrijeti\") VALUES ('{DUPLIKAT}', %1, 0, "
                   "'99999999', 'DUP-1', '2021-03-01', '2021-03-02')")
                   .arg(DemoData::kUserCentre + 1));
        ScriptedDialogs d;
        std::unique_ptr<Tdm> m = f.create();
        m->dmCreate(keys(), f.directory, QStringLiteral("clen"), f.site);
        // Proves that the clerk's own connection does not see the row. Without this check the find
        // below could pass simply because the range was too wide.
        QCOMPARE(DbFixture::scalar(
                     *m->Backend(),
                     QStringLiteral("SELECT count(*) FROM \"DfpFaktury\" WHERE \"FakturaGuid\" = '{DUPLIKAT}'"))
                     .toInt(),
                 0);
        // The new invoice is not stored. It shares the ident, the invoice number and the issue
        // date with the inserted row, while its guid and centre differ.
        KontrolaDuplicit::Faktura nova;
        nova.guid = QStringLiteral("{NOVA}");
        nova.strediskoCislo = DemoData::kUserCentre;
        nova.ident = QStringLiteral("99999999");
        nova.cisloFaktury = QStringLiteral("DUP-1");
        nova.datumVystaveni = QDate(2021, 3, 1);
        const KontrolaDuplicit::Nalezene n = KontrolaDuplicit(*m).najdi(nova);
        // The centre is compared too, since the clerk has to learn where the duplicate lies
        // although the row itself is closed to them.
        QCOMPARE(n.stejneCislo.value(QStringLiteral("FakturaGuid")).toString(), QStringLiteral("{DUPLIKAT}"));
        QCOMPARE(n.stejneCislo.value(QStringLiteral("StrediskoCislo")).toInt(), DemoData::kUserCentre + 1);
    }

    // A refusal of the server reaches the clerk as a Czech sentence, not as the server's text.
    void refusalsAreCzech_data()
    {
        // "change" runs as the owner and sets the right that is missing; "sql" then runs as the
        // clerk and must fail; "message" is the beginning of the translated refusal.
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("message");
        // The statement fills the send date from the date of receipt, so it needs the sending
        // right that the change has just taken away.
        QTest::newRow("send date without the right") << "UPDATE dbo.\"DfpReferenti\" SET \"Odesilani\" = false"
                                                     << "UPDATE \"DfpFaktury\" SET \"DatumOdeslani\" = \"DatumPrijeti\""
                                                     << "Server databáze faktur akci odmítl: nemáte oprávnění odesílat "
                                                        "faktury (vyplnit nebo smazat Datum odeslání).";
        // The range allows 512201 alone and the invoice carries 612201.
        QTest::newRow("invoice of another centre")
            << "UPDATE dbo.\"DfpReferentiStrediska\" SET \"Od\" = 512201, \"Do\" = 512201"
            << "INSERT INTO \"DfpFaktury\" (\"FakturaGuid\", \"StrediskoCislo\", \"Cislo\") VALUES ('{X}', 612201, 0)"
            << "Server databáze faktur akci odmítl: k těmto údajům nebo k tomuto středisku nemáte oprávnění";
    }
    void refusalsAreCzech()
    {
        QFETCH(QString, change);
        QFETCH(QString, sql);
        QFETCH(QString, message);
        TdmFixture f;
        if (!f.prepare(QStringLiteral("postgresql")))
            return;
        zmenit(f, change);
        // A plain clerk's connection without Tdm, so the refusal comes from the server and not
        // from a check made by the program.
        std::unique_ptr<SqlBackend> clerk = BackendFactory::open(f.parameters);
        QSqlQuery q(clerk->database());
        QVERIFY(!q.exec(sql));
        // The error is taken from the query straight after the failed exec, because the next
        // statement run on it would replace it.
        const EDatabaseError e = EDatabaseError::fromSql(q.lastError(), clerk->database());
        QVERIFY2(e.Message().startsWith(message), qPrintable(e.Message()));
        // Words of the server's own English text; finding either would mean that it leaked into
        // the sentence.
        QVERIFY2(!e.Message().contains(QLatin1String("ERROR")) && !e.Message().contains(QLatin1String("policy")),
                 qPrintable(e.Message()));
    }

    // A book owned by a member of the clerks' group is not upgraded, and nothing is written.
    void ownerAmongTheClerksDoesNotUpgrade()
    {
        DbFixture db;
        PgCluster *c = db.cluster(nullptr);
        if (!c)
            QSKIP("PostgreSQL not available");
        // The role must exist before the database, whose OWNER clause names it. It belongs to the
        // clerks' group and will own the book, which is the combination to be refused.
        QVERIFY(c->superuserSql(QStringLiteral("CREATE ROLE spolecny LOGIN PASSWORD '%1' IN ROLE %2")
                                    .arg(c->password(), PgCluster::clerkGroup())));
        QVERIFY(c->superuserSql(QStringLiteral("CREATE DATABASE \"Spolecna\" OWNER spolecny")));
        ConnectionParameters p = c->connectionParameters(QStringLiteral("Spolecna"));
        p.UserName = QStringLiteral("spolecny");
        try {
            // The login owns the database, so a check of ownership alone would let it through; the
            // refusal has to rest on its membership in the group.
            BackendFactory::open(p, true);
            QFAIL("the clerks' login upgraded the book it owns");
        } catch (const EDatabaseError &e) {
            QVERIFY2(e.Message().contains(QStringLiteral("Databázi faktur smí aktualizovat jen její vlastník, ne role, "
                                                         "pod kterou se přihlašují referenti.")),
                     qPrintable(e.Message()));
        }
        // RAISE without a level is an exception, so the block fails, and superuserSql with it, if
        // the schema dbo exists. Run as the superuser, it sees the schema whoever owns it.
        QVERIFY(
            c->superuserSql(QStringLiteral("DO $$ BEGIN IF EXISTS (SELECT 1 FROM pg_namespace WHERE nspname = 'dbo') "
                                           "THEN RAISE 'written'; END IF; END $$"),
                            nullptr, QStringLiteral("Spolecna")));
        // The database goes first, because PostgreSQL does not drop a role that still owns one.
        // FORCE ends connections that may still be open to it.
        c->superuserSql(QStringLiteral("DROP DATABASE \"Spolecna\" WITH (FORCE)"));
        c->superuserSql(QStringLiteral("DROP ROLE spolecny"));
    }

    // Only the owner upgrades a book: a clerk opening one that needs it is told so.
    void clerkDoesNotUpgrade()
    {
        DbFixture db;
        // An empty Driver means the engine cannot be used here, and the test ends without a result
        // of its own.
        ConnectionParameters p = db.freshParameters(QStringLiteral("postgresql"));
        if (p.Driver.isEmpty())
            return;
        // The login is swapped for the clerk's; everything else still points to the fresh
        // database, which needs building and so makes the open ask for an upgrade.
        p.UserName = db.cluster(nullptr)->userName();
        try {
            BackendFactory::open(p);
            QFAIL("a clerk upgraded the book");
        } catch (const EDatabaseError &e) {
            QVERIFY2(e.Message().contains(QStringLiteral("což smí jen její vlastník, ne uživatel ledvora")),
                     qPrintable(e.Message()));
        }
    }
};

// Needs no window system: the tests run under a QCoreApplication and the dialogs are scripted.
QTEST_GUILESS_MAIN(tst_PravaReferenta)
#include "tst_PravaReferenta.moc"
