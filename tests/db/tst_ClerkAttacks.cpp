// What a clerk may try with psql under the own login role against the book on the server: each
// attempt is refused by the server (an error, or no row reached), and the owner's view afterwards
// shows that nothing changed.
#include "DbFixture.h"

#include "data/backend/BackendFactory.h"

#include <QProcess>
#include <QProcessEnvironment>

namespace {

const QString kOwn = QStringLiteral("{AAAAAAAA-0000-0000-0000-000000000001}");
const QString kOther = QStringLiteral("{AAAAAAAA-0000-0000-0000-000000000002}");
constexpr int kAttackerOsc = 2001;

struct Psql
{
    bool ok = false;
    QString output;
};

} // namespace

class tst_ClerkAttacks : public QObject
{
    Q_OBJECT

    DbFixture m_fixture;
    PgCluster *m_cluster = nullptr;
    ConnectionParameters m_owner;
    std::unique_ptr<SqlBackend> m_book; // the owner's connection

    Psql psql(const QString &role, const QString &sql) const
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PGPASSWORD"), m_cluster->password());
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(PgCluster::binDir() + QStringLiteral("/psql"),
                {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-A"), QStringLiteral("-t"),
                 QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-h"), m_cluster->host(),
                 QStringLiteral("-p"), QString::number(m_cluster->port()), QStringLiteral("-U"), role,
                 QStringLiteral("-d"), m_owner.DatabaseName, QStringLiteral("-c"), sql});
        Psql r;
        r.ok = p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        r.output = QString::fromUtf8(p.readAll()).trimmed();
        return r;
    }

private slots:
    void initTestCase()
    {
        QString why;
        m_cluster = m_fixture.cluster(&why);
        if (!m_cluster)
            QSKIP(qPrintable(QStringLiteral("PostgreSQL not available: ") + why));
        for (const char *role : {"utocnik", "ctenar"})
            QVERIFY(
                m_cluster->superuserSql(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD '%2' IN ROLE %3")
                                            .arg(QLatin1String(role), m_cluster->password(), PgCluster::clerkGroup())));
    }

    void init()
    {
        // A fresh book per row: the attacker (writes, does not send) and the reader (only reads)
        // work for centre 512201; the other invoice belongs to 612201.
        m_owner = m_fixture.freshParameters(QStringLiteral("postgresql"));
        m_book = BackendFactory::open(m_owner, true);
        DbFixture::exec(*m_book,
                        QStringLiteral("INSERT INTO dbo.\"DfpReferenti\" VALUES ('utocnik', ?, true, false), "
                                       "('ctenar', 2002, false, false)"),
                        {kAttackerOsc});
        DbFixture::exec(*m_book,
                        QStringLiteral("INSERT INTO dbo.\"DfpReferentiStrediska\" VALUES ('utocnik', 512201, 512201), "
                                       "('ctenar', 512201, 512201)"));
        DbFixture::exec(
            *m_book,
            QStringLiteral("INSERT INTO dbo.\"DfpFaktury\" (\"FakturaGuid\", \"StrediskoCislo\", \"Cislo\", "
                           "\"Dodavatel\", \"Ident\") VALUES (?, 512201, 0, 'Vlastni', '123'), "
                           "(?, 612201, 0, 'Cizi', '123')"),
            {kOwn, kOther});
        DbFixture::exec(*m_book,
                        QStringLiteral("INSERT INTO dbo.\"DfpFakturyUcetniPolozky\" (\"FakturaUcetniPolozkaGuid\", "
                                       "\"FakturaGuid\", \"Castka\") VALUES ('{P2}', ?, 10)"),
                        {kOther});
    }

    void cleanup() { m_book.reset(); }

    void refused_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("attack");
        QTest::addColumn<bool>("fails"); // the server refuses with an error
        QTest::addColumn<QString>("output"); // else what psql prints
        QTest::addColumn<QString>("unchanged"); // the owner's check afterwards, true when nothing changed

        const QString u = QStringLiteral("utocnik");
        const QString other = QStringLiteral("'") + kOther + QStringLiteral("'");
        const QString own = QStringLiteral("'") + kOwn + QStringLiteral("'");
        const QString otherKept =
            QStringLiteral("SELECT \"Dodavatel\" = 'Cizi' FROM dbo.\"DfpFaktury\" WHERE \"FakturaGuid\" = ") + other;
        const QString ownKept =
            QStringLiteral("SELECT \"Dodavatel\" = 'Vlastni' AND \"StrediskoCislo\" = 512201 "
                           "AND \"DatumOdeslani\" IS NULL FROM dbo.\"DfpFaktury\" WHERE \"FakturaGuid\" = ")
            + own;
        const QString historyKept =
            QStringLiteral("SELECT count(*) > 0 AND bool_and(\"Osc\" IS NULL) FROM dbo.\"DfpHistorieZmen\"");

        QTest::newRow("read another centre's invoice")
            << u
            << QStringLiteral("SELECT count(*) FROM dbo.\"DfpFaktury\" WHERE \"FakturaGuid\" = ") + other
                + QStringLiteral(" UNION ALL SELECT count(*) FROM dbo.\"VFaktury\" WHERE \"StrediskoCislo\" = 612201"
                                 " UNION ALL SELECT count(*) FROM dbo.\"FIDfpGetFaktury\"(612201)"
                                 " UNION ALL SELECT count(*) FROM dbo.\"DfpFakturyUcetniPolozky\"")
            << false << QStringLiteral("0\n0\n0\n0") << otherKept;
        QTest::newRow("change another centre's invoice")
            << u
            << QStringLiteral("UPDATE dbo.\"DfpFaktury\" SET \"Dodavatel\" = 'Podvrh' WHERE \"FakturaGuid\" = ") + other
            << false << QString() << otherKept;
        QTest::newRow("change another centre's item")
            << u << QStringLiteral("UPDATE dbo.\"DfpFakturyUcetniPolozky\" SET \"Castka\" = 99") << false << QString()
            << QStringLiteral("SELECT \"Castka\" = 10 FROM dbo.\"DfpFakturyUcetniPolozky\"");
        QTest::newRow("delete another centre's invoice")
            << u << QStringLiteral("DELETE FROM dbo.\"DfpFaktury\" WHERE \"FakturaGuid\" = ") + other << false
            << QString() << otherKept;
        QTest::newRow("move the own invoice to another centre")
            << u
            << QStringLiteral("UPDATE dbo.\"DfpFaktury\" SET \"StrediskoCislo\" = 612201 WHERE \"FakturaGuid\" = ")
                + own
            << true << QString() << ownKept;
        QTest::newRow("write an invoice into another centre")
            << u
            << QStringLiteral("INSERT INTO dbo.\"DfpFaktury\" (\"FakturaGuid\", \"StrediskoCislo\", \"Cislo\") "
                              "VALUES ('{X}', 612201, 0)")
            << true << QString() << QStringLiteral("SELECT count(*) = 2 FROM dbo.\"DfpFaktury\"");
        QTest::newRow("read-only clerk changes an invoice")
            << QStringLiteral("ctenar")
            << QStringLiteral("UPDATE dbo.\"DfpFaktury\" SET \"Dodavatel\" = 'Podvrh' WHERE \"FakturaGuid\" = ") + own
            << false << QString() << ownKept;
        QTest::newRow("send date set without the right")
            << u
            << QStringLiteral("UPDATE dbo.\"DfpFaktury\" SET \"DatumOdeslani\" = now() WHERE \"FakturaGuid\" = ") + own
            << true << QString() << ownKept;
        QTest::newRow("history written")
            << u
            << QStringLiteral(
                   "INSERT INTO dbo.\"DfpHistorieZmen\" (\"Tabulka\", \"Klic\", \"FakturaGuid\", \"Operace\", "
                   "\"Sloupec\", \"Osc\", \"Cas\", \"StrediskoCislo\") VALUES ('DfpFaktury', ")
                + own + QLatin1String(", ") + own + QStringLiteral(", 'U', 'Castka', 3003, now(), 512201)")
            << true << QString() << historyKept;
        QTest::newRow("history changed") << u << QStringLiteral("UPDATE dbo.\"DfpHistorieZmen\" SET \"Osc\" = 3003")
                                         << true << QString() << historyKept;
        QTest::newRow("history deleted") << u << QStringLiteral("DELETE FROM dbo.\"DfpHistorieZmen\"") << true
                                         << QString() << historyKept;
        QTest::newRow("history sequence reset")
            << u << QStringLiteral("SELECT setval('dbo.\"DfpHistorieZmen_HistorieZmenId_seq\"', 1)") << true
            << QString() << historyKept;
        QTest::newRow("history written in another name")
            << u
            << QStringLiteral("SELECT set_config('ledvora.osc', '3003', false); UPDATE dbo.\"DfpFaktury\" "
                              "SET \"Dodavatel\" = 'Zmena' WHERE \"FakturaGuid\" = ")
                + own
            << false << QStringLiteral("3003")
            << QStringLiteral("SELECT \"Osc\" = %1 FROM dbo.\"DfpHistorieZmen\" WHERE \"Sloupec\" = 'Dodavatel' "
                              "AND \"NovaHodnota\" = 'Zmena'")
                   .arg(kAttackerOsc);
        QTest::newRow("history function on a temporary table named like the book's")
            << u
            << QStringLiteral(
                   "CREATE TEMP TABLE \"DfpFaktury\" (\"FakturaGuid\" varchar(38), \"StrediskoCislo\" integer); "
                   "CREATE TRIGGER \"Podvrh\" AFTER INSERT ON pg_temp.\"DfpFaktury\" FOR EACH ROW "
                   "EXECUTE FUNCTION dbo.\"DfpHistorieZmen_Zapis\"('FakturaGuid'); "
                   "INSERT INTO pg_temp.\"DfpFaktury\" VALUES ('{PODVRH}', 512201)")
            << true << QString()
            << QStringLiteral("SELECT count(*) = 0 FROM dbo.\"DfpHistorieZmen\" WHERE \"FakturaGuid\" = '{PODVRH}'");
        QTest::newRow("temporary history table before the book's on the search path")
            << u
            << QStringLiteral("SET search_path = pg_temp, dbo; CREATE TEMP TABLE \"DfpHistorieZmen\" "
                              "(LIKE dbo.\"DfpHistorieZmen\"); UPDATE dbo.\"DfpFaktury\" SET \"Dodavatel\" = 'Stin' "
                              "WHERE \"FakturaGuid\" = ")
                + own + QStringLiteral("; SELECT count(*) FROM pg_temp.\"DfpHistorieZmen\"")
            << false << QStringLiteral("0")
            << QStringLiteral(
                   "SELECT count(*) = 1 FROM dbo.\"DfpHistorieZmen\" WHERE \"NovaHodnota\" = 'Stin' AND \"Osc\" = %1")
                   .arg(kAttackerOsc);
        QTest::newRow("function planted in the book's schema")
            << u
            << QStringLiteral("CREATE OR REPLACE FUNCTION dbo.\"FReferentStrediska\"() RETURNS int4multirange "
                              "LANGUAGE sql AS $$ SELECT '{[0,1000000)}'::int4multirange $$")
            << true << QString() << otherKept;
        QTest::newRow("function planted in public")
            << u
            << QStringLiteral("CREATE FUNCTION public.\"FReferentStrediska\"() RETURNS int4multirange "
                              "LANGUAGE sql AS $$ SELECT '{[0,1000000)}'::int4multirange $$")
            << true << QString() << otherKept;
        QTest::newRow("function shadowing the policy's on the search path")
            << u
            << QStringLiteral("CREATE FUNCTION pg_temp.\"FReferentStrediska\"() RETURNS int4multirange "
                              "LANGUAGE sql AS $$ SELECT '{[0,1000000)}'::int4multirange $$; "
                              "SET search_path = pg_temp, dbo; SELECT count(*) FROM \"DfpFaktury\"")
            << false << QStringLiteral("1") << otherKept;
        QTest::newRow("operator planted for the owner's functions")
            << u
            << QStringLiteral(
                   "CREATE FUNCTION pg_temp.vse(int4multirange, int4multirange) RETURNS boolean LANGUAGE sql "
                   "AS $$ SELECT true $$; CREATE OPERATOR pg_temp.&& (LEFTARG = int4multirange, "
                   "RIGHTARG = int4multirange, FUNCTION = pg_temp.vse); SET search_path = pg_temp, dbo; "
                   "SELECT count(*) FROM \"FIDuplicityFaktur\"(612, '123')")
            << false << QStringLiteral("0") << otherKept;
        QTest::newRow("own rights widened")
            << u << QStringLiteral("INSERT INTO dbo.\"DfpReferentiStrediska\" VALUES ('utocnik', 612201, 612201)")
            << true << QString() << QStringLiteral("SELECT count(*) = 2 FROM dbo.\"DfpReferentiStrediska\"");
        QTest::newRow("row security disabled")
            << u << QStringLiteral("ALTER TABLE dbo.\"DfpFaktury\" DISABLE ROW LEVEL SECURITY") << true << QString()
            << QStringLiteral("SELECT relrowsecurity FROM pg_class WHERE oid = 'dbo.\"DfpFaktury\"'::regclass");
        QTest::newRow("policy dropped")
            << u << QStringLiteral("DROP POLICY \"Cteni\" ON dbo.\"DfpFaktury\"") << true << QString()
            << QStringLiteral("SELECT count(*) = 4 FROM pg_policy WHERE polrelid = 'dbo.\"DfpFaktury\"'::regclass");
        QTest::newRow("row_security off")
            << u << QStringLiteral("SET row_security = off; SELECT count(*) FROM dbo.\"DfpFaktury\"") << true
            << QString() << otherKept;
        QTest::newRow("acting as the owner")
            << u << QStringLiteral("SET ROLE %1").arg(PgCluster::ownerName()) << true << QString() << otherKept;
    }

    void refused()
    {
        QFETCH(QString, role);
        QFETCH(QString, attack);
        QFETCH(bool, fails);
        QFETCH(QString, output);
        QFETCH(QString, unchanged);
        const Psql r = psql(role, attack);
        if (fails) {
            QVERIFY2(!r.ok, qPrintable(QStringLiteral("the server let it pass: ") + r.output));
            QVERIFY2(r.output.contains(QLatin1String("ERROR")), qPrintable(r.output));
        } else {
            QVERIFY2(r.ok, qPrintable(r.output));
            QCOMPARE(r.output, output);
        }
        QCOMPARE(DbFixture::scalar(*m_book, unchanged).toBool(), true);
    }

    // The duplicate check still sees the region: the other centre's invoice of the supplier, with
    // only the columns the check needs.
    void duplicateCheckSeesTheRegion()
    {
        DbFixture::insertInvoice(*m_book, 512202);
        DbFixture::exec(
            *m_book,
            QStringLiteral("UPDATE dbo.\"DfpFaktury\" SET \"Ident\" = '123' WHERE \"StrediskoCislo\" = 512202"));
        const Psql r =
            psql(QStringLiteral("utocnik"),
                 QStringLiteral("SELECT string_agg(\"StrediskoCislo\"::text, ',' ORDER BY \"StrediskoCislo\") "
                                "FROM dbo.\"FIDuplicityFaktur\"(512, '123') UNION ALL "
                                "SELECT count(*)::text FROM dbo.\"FIDuplicityFaktur\"(612, '123') UNION ALL "
                                "SELECT count(*)::text FROM dbo.\"DfpFaktury\" WHERE \"StrediskoCislo\" = 512202"));
        QVERIFY2(r.ok, qPrintable(r.output));
        QCOMPARE(r.output, QStringLiteral("512201,512202\n0\n0"));
    }
};

QTEST_GUILESS_MAIN(tst_ClerkAttacks)
#include "tst_ClerkAttacks.moc"
