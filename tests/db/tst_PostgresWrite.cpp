// Writes and re-reads on PostgreSQL through statements kept prepared for the connection: what the
// server does to them meanwhile, the row read back with the write, and the row version check.
#include "app/Exception.h"
#include "data/ConnectionParameterMap.h"
#include "data/backend/BackendFactory.h"
#include "data/backend/EDatabaseError.h"
#include "data/backend/PostgresStatements.h"
#include "data/dataset/EKonfliktVerze.h"
#include "data/dataset/EOdeslanaFaktura.h"
#include "data/dataset/TSqlDataSet.h"
#include "support/PgCluster.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>
#include <libpq-fe.h>

namespace {

// The server keeps "Verze" and counts the changes in "Zmeny"; a row marked sent refuses changes.
const char *const kSchema[] = {
    R"(DROP TABLE IF EXISTS "Radky")",
    R"(CREATE TABLE "Radky" ("Id" integer PRIMARY KEY, "Text" varchar(50), "Zmeny" integer NOT NULL DEFAULT 0,
       "Odeslano" boolean NOT NULL DEFAULT false, "Verze" integer NOT NULL DEFAULT 1))",
    R"(CREATE OR REPLACE FUNCTION "Radky_Zmena"() RETURNS trigger LANGUAGE plpgsql AS $$
       BEGIN
           IF OLD."Odeslano" THEN
               RAISE EXCEPTION USING ERRCODE = 'LV001',
                   MESSAGE = 'Fakturu nelze upravovat, protože už byla odeslána (má vyplněno Datum odeslání).';
           END IF;
           NEW."Verze" := OLD."Verze" + 1;
           NEW."Zmeny" := OLD."Zmeny" + 1;
           RETURN NEW;
       END $$)",
    R"(CREATE TRIGGER "Radky_Zmena" BEFORE UPDATE ON "Radky" FOR EACH ROW EXECUTE FUNCTION "Radky_Zmena"())",
    R"(INSERT INTO "Radky" ("Id", "Text") VALUES (1, 'prvni'), (2, 'druhy'))",
};

} // namespace

class tst_PostgresWrite : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<TADODatabaseNoActive> m_db;
    std::unique_ptr<SqlBackend> m_other; // a second user

    bool start()
    {
        QString why;
        PgCluster *cluster = PgCluster::shared(&why);
        if (!cluster) {
            QTest::qSkip(qPrintable(QStringLiteral("PostgreSQL not available: ") + why), __FILE__, __LINE__);
            return false;
        }
        const ConnectionParameters p = cluster->ownerParameters(); // tables of its own in the database
        m_db = std::make_unique<TADODatabaseNoActive>([p](const QVariantMap &) { return BackendFactory::open(p, true); });
        m_db->Open();
        m_other = BackendFactory::open(p, false);
        for (const char *s : kSchema)
            run(QString::fromUtf8(s));
        return true;
    }
    QSqlQuery run(const QString &sql)
    {
        QSqlQuery q(m_other->database());
        if (!q.exec(sql))
            qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
        return q;
    }
    QVariant scalar(const QString &sql)
    {
        QSqlQuery q = run(sql);
        return q.next() ? q.value(0) : QVariant();
    }
    std::unique_ptr<TSqlDataSet> rows()
    {
        auto ds = std::make_unique<TSqlDataSet>();
        ds->SetConnection(m_db.get());
        ds->SetCommandText(QStringLiteral("SELECT * FROM \"Radky\" ORDER BY \"Id\""));
        ds->SetUniqueTable(QStringLiteral("Radky"));
        ds->SetKeyFields(QStringLiteral("Id"));
        ds->SetVersionField(QStringLiteral("Verze"));
        ds->SetReadBackOnPost(true);
        ds->Open();
        return ds;
    }
    PGresult *exec(const QByteArray &sql, const char *value)
    {
        const char *values[] = {value};
        return PostgresStatements::of(m_db->Database())->exec(sql, 1, values);
    }

private slots:
    void cleanup()
    {
        m_other.reset();
        m_db.reset();
    }

    // A kept text runs again after the server dropped it or its table changed shape.
    void keptStatementOutlivesServerChanges_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<int>("columns");
        QTest::newRow("nothing") << QString() << 5;
        QTest::newRow("statements dropped") << QStringLiteral("DEALLOCATE ALL") << 5;
        QTest::newRow("column added") << QStringLiteral("ALTER TABLE \"Radky\" ADD COLUMN \"Nova\" integer") << 6;
    }
    void keptStatementOutlivesServerChanges()
    {
        QFETCH(QString, meanwhile);
        QFETCH(int, columns);
        if (!start())
            return;
        const QByteArray select = "SELECT * FROM \"Radky\" WHERE \"Id\" = $1";
        PQclear(exec(select, "1"));
        if (!meanwhile.isEmpty()) // on the same connection, as a DISCARD of a pooler would be
            PQclear(PQexec(PostgresStatements::of(m_db->Database())->connection(), meanwhile.toUtf8().constData()));
        PGresult *r = exec(select, "2");
        QCOMPARE(PQresultStatus(r), PGRES_TUPLES_OK);
        QCOMPARE(PQnfields(r), columns);
        QCOMPARE(QByteArray(PQgetvalue(r, 0, 1)), QByteArray("druhy"));
        PQclear(r);
        QCOMPARE(PostgresStatements::of(m_db->Database())->size(), 1);
        QSqlQuery q(m_db->Database());
        QVERIFY(q.exec(QStringLiteral("SELECT COUNT(*) FROM pg_prepared_statements WHERE name LIKE 'ledvora_k%'")) && q.next());
        QCOMPARE(q.value(0).toInt(), 1);
    }

    // A new text twice in one request is prepared once: each run answers with its value, and one
    // statement is kept, on the server too.
    void newTextTwiceInOneRequest()
    {
        if (!start())
            return;
        const char *first[] = {"1"}, *second[] = {"2"};
        const QByteArray select = "SELECT \"Text\" FROM \"Radky\" WHERE \"Id\" = $1";
        const std::vector<PGresult *> r = PostgresStatements::of(m_db->Database())->exec({{select, 1, first}, {select, 1, second}});
        QCOMPARE(PQresultStatus(r[0]), PGRES_TUPLES_OK);
        QCOMPARE(PQresultStatus(r[1]), PGRES_TUPLES_OK);
        QCOMPARE(QByteArray(PQgetvalue(r[0], 0, 0)), QByteArray("prvni"));
        QCOMPARE(QByteArray(PQgetvalue(r[1], 0, 0)), QByteArray("druhy"));
        for (PGresult *x : r)
            PQclear(x);
        QCOMPARE(PostgresStatements::of(m_db->Database())->size(), 1);
        QSqlQuery q(m_db->Database());
        QVERIFY(q.exec(QStringLiteral("SELECT COUNT(*) FROM pg_prepared_statements WHERE name LIKE 'ledvora_k%'")) && q.next());
        QCOMPARE(q.value(0).toInt(), 1);
    }

    // The statements of one request are one transaction: a failing read undoes the write before it.
    void failedReadUndoesWrite()
    {
        if (!start())
            return;
        const char *values[] = {"1"};
        const std::vector<PGresult *> r = PostgresStatements::of(m_db->Database())->exec(
            {{"UPDATE \"Radky\" SET \"Text\" = 'zmena' WHERE \"Id\" = $1", 1, values},
             {"SELECT 1 / (\"Id\" - $1) FROM \"Radky\" WHERE \"Id\" = $1", 1, values}});
        QCOMPARE(PQresultStatus(r[0]), PGRES_COMMAND_OK);
        QCOMPARE(PQresultStatus(r[1]), PGRES_FATAL_ERROR);
        for (PGresult *x : r)
            PQclear(x);
        QCOMPARE(scalar(QStringLiteral("SELECT \"Text\" FROM \"Radky\" WHERE \"Id\" = 1")).toString(), QStringLiteral("prvni"));
    }

    // The row read back with the write shows what the server made of it; it serves one ResyncPosted.
    void postReadsRowBack()
    {
        if (!start())
            return;
        auto ds = rows();
        ds->Edit();
        ds->FieldByName(QStringLiteral("Text"))->SetAsString(QStringLiteral("upraveno"));
        ds->Post();
        QCOMPARE(ds->FieldByName(QStringLiteral("Verze"))->AsInteger(), 2);
        run(QStringLiteral("UPDATE \"Radky\" SET \"Text\" = 'jinde' WHERE \"Id\" = 1")); // after the post
        QVERIFY(ds->ResyncPosted());
        QCOMPARE(ds->FieldByName(QStringLiteral("Zmeny"))->AsInteger(), 1);
        QCOMPARE(ds->FieldByName(QStringLiteral("Text"))->AsString(), QStringLiteral("upraveno"));
        QVERIFY(ds->ResyncPosted()); // used up: read from the server
        QCOMPARE(ds->FieldByName(QStringLiteral("Text"))->AsString(), QStringLiteral("jinde"));
        QCOMPARE(ds->FieldByName(QStringLiteral("Verze"))->AsInteger(), 3);
    }

    // A write the server refuses leaves no row read back: the next re-read asks the server.
    void refusedWriteReadsNothingBack_data()
    {
        QTest::addColumn<QStringList>("meanwhile");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("version");
        QTest::newRow("changed elsewhere") << QStringList{QStringLiteral("UPDATE \"Radky\" SET \"Text\" = 'jinde' WHERE \"Id\" = 1")}
                                           << QStringLiteral("konflikt") << QStringLiteral("jinde") << 4;
        // marked sent by the lock's own path: the version stays
        QTest::newRow("sent") << QStringList{QStringLiteral("ALTER TABLE \"Radky\" DISABLE TRIGGER \"Radky_Zmena\""),
                                             QStringLiteral("UPDATE \"Radky\" SET \"Odeslano\" = true WHERE \"Id\" = 1"),
                                             QStringLiteral("ALTER TABLE \"Radky\" ENABLE TRIGGER \"Radky_Zmena\"")}
                              << QStringLiteral("odeslana") << QStringLiteral("druhy post") << 3;
    }
    void refusedWriteReadsNothingBack()
    {
        QFETCH(QStringList, meanwhile);
        QFETCH(QString, refusal);
        QFETCH(QString, text);
        QFETCH(int, version);
        if (!start())
            return;
        auto ds = rows();
        for (const char *posted : {"prvni post", "druhy post"}) { // the second one by the kept statement
            ds->Edit();
            ds->FieldByName(QStringLiteral("Text"))->SetAsString(QLatin1String(posted));
            ds->Post();
        }
        for (const QString &sql : meanwhile)
            run(sql);
        ds->Edit();
        ds->FieldByName(QStringLiteral("Text"))->SetAsString(QStringLiteral("odmitnuto"));
        QString caught;
        try {
            ds->Post();
        } catch (const EKonfliktVerze &e) {
            caught = e.Smazan() ? QStringLiteral("smazan") : QStringLiteral("konflikt");
        } catch (const EOdeslanaFaktura &) {
            caught = QStringLiteral("odeslana");
        }
        QCOMPARE(caught, refusal);
        ds->Cancel();
        QVERIFY(ds->ResyncPosted());
        QCOMPARE(ds->FieldByName(QStringLiteral("Text"))->AsString(), text);
        QCOMPARE(ds->FieldByName(QStringLiteral("Verze"))->AsInteger(), version);
    }
};

QTEST_GUILESS_MAIN(tst_PostgresWrite)
#include "tst_PostgresWrite.moc"
