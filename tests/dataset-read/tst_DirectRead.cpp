// Rows read straight from the SQLite connection: every storage class into every field type,
// named parameters and errors, as the driver's own reading gave them.
#include "SqliteTestBackend.h"
#include "app/Exception.h"
#include "app/ProgressWindow.h"
#include "data/backend/EDatabaseError.h"
#include "data/backend/SqlTransaction.h"
#include "data/dataset/RowLoader.h"
#include "data/dataset/TSqlDataSet.h"
#include "support/PgCluster.h"

#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <optional>

Q_DECLARE_METATYPE(TFieldType)

class tst_DirectRead : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    std::unique_ptr<TADODatabaseNoActive> m_conn;

    std::unique_ptr<TADODatabaseNoActive> m_pgConn;

    std::unique_ptr<TSqlDataSet> dataSet(const QString &sql, TADODatabaseNoActive *conn = nullptr)
    {
        auto ds = std::make_unique<TSqlDataSet>();
        ds->SetConnection(conn ? conn : m_conn.get());
        ds->SetCommandText(sql);
        return ds;
    }

private slots:
    void initTestCase()
    {
        const QString file = m_dir.filePath(QStringLiteral("r.sqlite"));
        m_conn = std::make_unique<TADODatabaseNoActive>(
            [file](const QVariantMap &) { return std::make_unique<SqliteTestBackend>(file); });
        m_conn->Open();
    }

    void cells_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<TFieldType>("type");
        QTest::addColumn<QVariant>("expected");
        using T = TFieldType;
        const auto money = [](qint64 scaled) { return QVariant::fromValue(Currency::fromScaled(scaled)); };
        QTest::newRow("text") << "'abc'" << T::String << QVariant(QStringLiteral("abc"));
        QTest::newRow("czech text") << "'Žluťoučký kůň'" << T::String << QVariant(QStringLiteral("Žluťoučký kůň"));
        QTest::newRow("empty text") << "''" << T::String << QVariant(QString(""));
        QTest::newRow("integer as text") << "42" << T::String << QVariant(QStringLiteral("42"));
        QTest::newRow("real as text") << "2.5" << T::String << QVariant(QStringLiteral("2.5"));
        QTest::newRow("null") << "NULL" << T::Integer << QVariant();
        QTest::newRow("integer") << "-7" << T::Integer << QVariant(-7);
        QTest::newRow("large integer") << "5000000000" << T::LargeInt << QVariant(qlonglong(5000000000LL));
        QTest::newRow("integer from text") << "'12'" << T::Integer << QVariant(12);
        QTest::newRow("money from real") << "1234.5601" << T::Currency << money(12345601);
        QTest::newRow("money from integer") << "7" << T::Currency << money(70000);
        QTest::newRow("money from text") << "'99.5'" << T::Currency << money(995000);
        QTest::newRow("float from integer") << "3" << T::Float << QVariant(3.0);
        QTest::newRow("float") << "0.125" << T::Float << QVariant(0.125);
        QTest::newRow("iso date") << "'2021-03-05'" << T::DateTime << QVariant(QDateTime(QDate(2021, 3, 5), QTime(0, 0)));
        QTest::newRow("iso date time ms") << "'2021-03-05 10:30:00.25'" << T::DateTime
                                          << QVariant(QDateTime(QDate(2021, 3, 5), QTime(10, 30, 0, 250)));
        QTest::newRow("czech date") << "'5.3.2021'" << T::DateTime << QVariant(QDateTime(QDate(2021, 3, 5), QTime(0, 0)));
        QTest::newRow("empty date") << "''" << T::DateTime << QVariant();
        QTest::newRow("true") << "1" << T::Boolean << QVariant(true);
        QTest::newRow("false") << "0" << T::Boolean << QVariant(false);
        QTest::newRow("true from text") << "'ano'" << T::Boolean << QVariant(true);
    }
    void cells() { checkCell(m_conn.get()); }

    // The same values from PostgreSQL's text results.
    void postgresCells_data() { cells_data(); }
    void postgresCells()
    {
        QString why;
        if (!startPostgres(&why))
            QSKIP(qPrintable(QStringLiteral("PostgreSQL not available: ") + why));
        checkCell(m_pgConn.get());
    }

    // Base and filter condition AND-ed after a command with a parameter of its own, ordered; the
    // year on dates stored in both SQLite forms.
    void conditionsAndOrder_data()
    {
        QTest::addColumn<bool>("postgres");
        QTest::newRow("SQLite") << false;
        QTest::newRow("PostgreSQL") << true;
    }
    void conditionsAndOrder()
    {
        QFETCH(bool, postgres);
        QString why;
        if (postgres && !startPostgres(&why))
            QSKIP(qPrintable(QStringLiteral("PostgreSQL not available: ") + why));
        TADODatabaseNoActive *conn = postgres ? m_pgConn.get() : m_conn.get();
        QSqlQuery q(conn->Database());
        QVERIFY(q.exec(QStringLiteral("CREATE TABLE \"R\" (\"Cislo\" INTEGER, \"Text\" VARCHAR(20), \"Datum\" %1)")
                           .arg(postgres ? QStringLiteral("TIMESTAMP(3)") : QStringLiteral("TEXT"))));
        QVERIFY(q.exec(QStringLiteral("INSERT INTO \"R\" VALUES (1, 'a', '2020-12-31T23:59:59'), (2, 'A', '2021-01-01 00:00:00'), "
                                      "(3, 'a', '2021-01-01T08:00:00'), (4, 'b', '2021-06-01 00:00:00'), "
                                      "(5, 'a', '2021-12-31 23:59:59'), (6, 'a', '2022-01-01T00:00:00'), (7, 'a', NULL)")));
        auto ds = dataSet(QStringLiteral("SELECT * FROM \"R\" WHERE \"Cislo\" >= :Od"), conn);
        ds->AddField(QStringLiteral("Cislo"), TFieldType::Integer);
        ds->AddField(QStringLiteral("Text"), TFieldType::String, 20);
        ds->AddField(QStringLiteral("Datum"), TFieldType::DateTime);
        ds->SetParameter(QStringLiteral("Od"), 2);
        ds->SetBaseCondition(Condition::dayRange(QStringLiteral("Datum"), QDate(2021, 1, 1), QDate(2022, 1, 1)));
        ConditionColumns columns;
        columns.add(QStringLiteral("Text"), ColumnType::String);
        ds->SetFilterCondition(Condition::parse(QStringLiteral("Text = 'a'"), columns));
        ds->SetOrder({{QStringLiteral("Cislo"), Qt::DescendingOrder}});
        QCOMPARE(ds->ParameterNames(), QStringList{QStringLiteral("Od")});
        ds->Open();
        QList<int> read;
        for (ds->First(); !ds->Eof(); ds->Next())
            read << ds->FieldByName(QStringLiteral("Cislo"))->AsInteger();
        QCOMPARE(read, (QList<int>{5, 3, 2}));
        QVERIFY(q.exec(QStringLiteral("DROP TABLE \"R\"")));
    }

    // Reads on the book's worker connection: the rows of several stretches are those of a read
    // here, every type and null; the event loop runs during the read and sees the dataset still
    // closed (an open asked for meanwhile does nothing), and the open's events come after the last row.
    void workerRows_data()
    {
        QTest::addColumn<bool>("postgres");
        QTest::addColumn<int>("rows");
        for (const bool postgres : {false, true}) {
            const char *engine = postgres ? "PostgreSQL" : "SQLite";
            QTest::addRow("%s, stretches and a part", engine) << postgres << 3 * RowLoader::kPageRows + 17;
            QTest::addRow("%s, whole stretches", engine) << postgres << 2 * RowLoader::kPageRows;
            QTest::addRow("%s, no rows", engine) << postgres << 0;
        }
    }
    void workerRows()
    {
        QFETCH(bool, postgres);
        QFETCH(int, rows);
        QString why;
        TADODatabaseNoActive *conn = engine(postgres, &why);
        if (!conn)
            QSKIP(qPrintable(why));
        QSqlQuery q(conn->Database());
        QVERIFY(q.exec(postgres ? QStringLiteral("CREATE TABLE \"W\" (\"Cislo\" INTEGER, \"Text\" VARCHAR(40), \"Castka\" NUMERIC(15, 4), "
                                                 "\"Datum\" TIMESTAMP(3), \"Priznak\" BOOLEAN)")
                                : QStringLiteral("CREATE TABLE \"W\" (\"Cislo\" INTEGER, \"Text\" TEXT, \"Castka\" REAL, \"Datum\" TEXT, "
                                                 "\"Priznak\" INTEGER)")));
        const QString nulls = QStringLiteral("CASE WHEN n % 7 = 0 THEN NULL ELSE 'Řádek č. ' || n END");
        QVERIFY2(q.exec(postgres ? QStringLiteral("INSERT INTO \"W\" SELECT n, %1, n * 1.2501, TIMESTAMP '2021-01-01' + n * INTERVAL '61 seconds', "
                                                  "n % 2 = 1 FROM generate_series(1, %2) n").arg(nulls).arg(rows)
                                 : QStringLiteral("WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n < %2) "
                                                  "INSERT INTO \"W\" SELECT n, %1, n * 1.2501, strftime('%Y-%m-%dT%H:%M:%S', '2021-01-01', "
                                                  "'+' || (n * 61) || ' seconds'), n % 2 FROM s WHERE n <= %2").arg(nulls).arg(rows)),
                 qPrintable(q.lastError().text()));
        const auto open = [&](bool onWorker) {
            auto ds = dataSet(QStringLiteral("SELECT * FROM \"W\" ORDER BY \"Cislo\""), conn);
            ds->AddField(QStringLiteral("Cislo"), TFieldType::Integer);
            ds->AddField(QStringLiteral("Text"), TFieldType::String, 40);
            ds->AddField(QStringLiteral("Castka"), TFieldType::Currency);
            ds->AddField(QStringLiteral("Datum"), TFieldType::DateTime);
            ds->AddField(QStringLiteral("Priznak"), TFieldType::Boolean);
            ds->SetLoadOnWorker(onWorker);
            return ds;
        };
        auto here = open(false);
        here->Open();
        auto worker = open(true);
        QStringList order;
        worker->AfterOpen = [&](TDataSet &d) { order << QStringLiteral("AfterOpen %1").arg(d.RecordCount()); };
        connect(worker.get(), &TDataSet::aboutToReset, this, [&] { order << QStringLiteral("aboutToReset"); });
        // The loop is served after each stretch (a read without rows may end before it is).
        if (rows > 0)
            QTimer::singleShot(0, this, [&] {
                order << (worker->Active() ? QStringLiteral("served open") : QStringLiteral("served closed"));
                worker->Open(); // work that opens it meanwhile leaves it to the read under way
            });
        worker->Open();
        QVERIFY(conn->Loader());
        QStringList expected{QStringLiteral("aboutToReset"), QStringLiteral("AfterOpen %1").arg(rows)};
        if (rows > 0)
            expected.prepend(QStringLiteral("served closed"));
        QCOMPARE(order, expected);
        QCOMPARE(worker->RecordCount(), rows);
        for (int r = 0; r < rows; ++r)
            for (int f = 0; f < here->FieldCount(); ++f)
                QCOMPARE(worker->ValueAt(r, f), here->ValueAt(r, f));
        QVERIFY(q.exec(QStringLiteral("DROP TABLE \"W\"")));
    }

    // Where the worker would not read what this connection sees, the rows are read here: a book
    // in memory, rows of a transaction not committed yet.
    void workerFallback_data()
    {
        QTest::addColumn<bool>("postgres");
        QTest::addColumn<bool>("memory");
        QTest::newRow("SQLite in memory") << false << true;
        QTest::newRow("SQLite, transaction") << false << false;
        QTest::newRow("PostgreSQL, transaction") << true << false;
    }
    void workerFallback()
    {
        QFETCH(bool, postgres);
        QFETCH(bool, memory);
        QString why;
        TADODatabaseNoActive *conn = engine(postgres, &why);
        if (!conn)
            QSKIP(qPrintable(why));
        TADODatabaseNoActive inMemory([](const QVariantMap &) { return std::make_unique<SqliteTestBackend>(QStringLiteral(":memory:")); });
        if (memory) {
            inMemory.Open();
            conn = &inMemory;
        }
        QSqlQuery q(conn->Database());
        QVERIFY(q.exec(QStringLiteral("CREATE TABLE \"F\" (\"Cislo\" INTEGER)")));
        QVERIFY(q.exec(QStringLiteral("INSERT INTO \"F\" VALUES (1)")));
        std::optional<SqlTransaction> t;
        if (!memory) {
            t.emplace(conn->Database());
            QVERIFY(q.exec(QStringLiteral("INSERT INTO \"F\" VALUES (2)")));
        }
        auto ds = dataSet(QStringLiteral("SELECT * FROM \"F\""), conn);
        ds->AddField(QStringLiteral("Cislo"), TFieldType::Integer);
        ds->SetLoadOnWorker(true);
        ds->Open();
        QCOMPARE(ds->RecordCount(), memory ? 1 : 2);
        if (memory)
            QVERIFY(!conn->Loader());
        t.reset();
        QVERIFY(q.exec(QStringLiteral("DROP TABLE \"F\"")));
    }

    // Storno in the wait window stops the read on the worker: Open aborts silently (EAbort), the
    // dataset stays closed, the action's told errors stay as they were and the next read runs.
    void workerStorno_data()
    {
        QTest::addColumn<bool>("postgres");
        QTest::addColumn<QString>("slow");
        QTest::newRow("SQLite") << false
                                << "WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n < 2000000000) "
                                   "SELECT count(*) AS \"Cislo\" FROM s";
        QTest::newRow("PostgreSQL") << true << "SELECT 1 AS \"Cislo\" FROM pg_sleep(60)";
    }
    void workerStorno()
    {
        QFETCH(bool, postgres);
        QFETCH(QString, slow);
        QString why;
        TADODatabaseNoActive *conn = engine(postgres, &why);
        if (!conn)
            QSKIP(qPrintable(why));
        StornoWindows windows;
        setProgressWindowFactory(&windows);
        auto ds = dataSet(slow, conn);
        ds->AddField(QStringLiteral("Cislo"), TFieldType::Integer);
        ds->SetLoadOnWorker(true);
        bool opened = false;
        ds->AfterOpen = [&](TDataSet &) { opened = true; };
        // An error told earlier in the same action stays told while the read serves the loop.
        EDatabaseError::tell(EDatabaseError::Kind::ConnectionLost);
        QVERIFY_THROWS_EXCEPTION(EAbort, ds->Open());
        setProgressWindowFactory(nullptr);
        QVERIFY(EDatabaseError::told(EDatabaseError::Kind::ConnectionLost));
        QTRY_VERIFY(!EDatabaseError::told(EDatabaseError::Kind::ConnectionLost));
        QCOMPARE(windows.shown, 1);
        QVERIFY(!windows.visible);
        QVERIFY(!ds->Active());
        QVERIFY(!opened);
        QCOMPARE(ds->RecordCount(), 0);
        ds->SetCommandText(QStringLiteral("SELECT 7 AS \"Cislo\""));
        ds->Open();
        QCOMPARE(ds->FieldByName(QStringLiteral("Cislo"))->AsInteger(), 7);
    }

    // An error of the engine on the worker reaches the caller as the read here gives it: when
    // the statement is prepared and while its rows are read.
    void workerErrors_data()
    {
        QTest::addColumn<bool>("postgres");
        QTest::addColumn<QString>("sql");
        QTest::newRow("SQLite, missing table") << false << "SELECT * FROM \"Chybi\"";
        QTest::newRow("SQLite, reading") << false
                                         << "WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n < 5000) "
                                            "SELECT CASE WHEN n < 4000 THEN n ELSE abs(-9223372036854775807 - n) END AS \"Cislo\" FROM s";
        QTest::newRow("PostgreSQL, missing table") << true << "SELECT * FROM \"Chybi\"";
        QTest::newRow("PostgreSQL, reading") << true << "SELECT 1 / (4000 - n) AS \"Cislo\" FROM generate_series(1, 5000) n";
    }
    void workerErrors()
    {
        QFETCH(bool, postgres);
        QFETCH(QString, sql);
        QString why;
        TADODatabaseNoActive *conn = engine(postgres, &why);
        if (!conn)
            QSKIP(qPrintable(why));
        QStringList messages;
        for (bool onWorker : {false, true}) {
            auto ds = dataSet(sql, conn);
            ds->AddField(QStringLiteral("Cislo"), TFieldType::LargeInt);
            ds->SetLoadOnWorker(onWorker);
            try {
                ds->Open();
                QFAIL("opened");
            } catch (const EDatabaseError &e) {
                messages << e.Message();
            }
            QVERIFY(!ds->Active());
        }
        QVERIFY(conn->Loader());
        QVERIFY(!messages[0].isEmpty());
        QCOMPARE(messages[1], messages[0]);
    }

private:
    // The connection of an engine; null without PostgreSQL.
    TADODatabaseNoActive *engine(bool postgres, QString *why)
    {
        if (postgres && !startPostgres(why)) {
            *why = QStringLiteral("PostgreSQL not available: ") + *why;
            return nullptr;
        }
        return postgres ? m_pgConn.get() : m_conn.get();
    }

    // Wait windows whose Storno is pressed as soon as they show.
    struct StornoWindows final : ProgressWindowFactory
    {
        int shown = 0;
        bool visible = false;
        struct Window final : ProgressWindow
        {
            StornoWindows *of;
            explicit Window(StornoWindows *o) : of(o) {}
            void setText(const QString &) override {}
            QString text() const override { return {}; }
            void showAndPaint() override { ++of->shown; of->visible = true; }
            void hide() override { of->visible = false; }
            bool isVisible() const override { return of->visible; }
            bool cancelRequested() const override { return of->visible; }
        };
        ProgressWindow *create() override { return new Window(this); }
    };

    bool startPostgres(QString *why)
    {
        if (m_pgConn)
            return true;
        PgCluster *cluster = PgCluster::shared(why);
        if (!cluster)
            return false;
        const ConnectionParameters p = cluster->ownerParameters(); // tables of its own in the database
        m_pgConn = std::make_unique<TADODatabaseNoActive>([p](const QVariantMap &) {
            return std::make_unique<PgTestBackend>(p);
        });
        m_pgConn->Open();
        return true;
    }

    class PgTestBackend : public SqliteTestBackend
    {
    public:
        explicit PgTestBackend(const ConnectionParameters &p) : SqliteTestBackend(QString())
        {
            m_name = QStringLiteral("pg-%1").arg(QUuid::createUuid().toString(QUuid::Id128));
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_name);
            db.setHostName(p.Host);
            db.setPort(p.Port);
            db.setDatabaseName(p.DatabaseName);
            db.setUserName(p.UserName);
            db.setPassword(p.Password);
            db.open();
        }
        ~PgTestBackend() override
        {
            QSqlDatabase::database(m_name, false).close();
            QSqlDatabase::removeDatabase(m_name);
        }
        Engine engine() const override { return Engine::PostgreSql; }
        QSqlDatabase database() const override { return QSqlDatabase::database(m_name, false); }

    private:
        QString m_name;
    };

    void checkCell(TADODatabaseNoActive *conn)
    {
        QFETCH(QString, stored);
        QFETCH(TFieldType, type);
        QFETCH(QVariant, expected);
        auto ds = dataSet(QStringLiteral("SELECT %1 AS \"Hodnota\", 1 AS \"Dalsi\"").arg(stored), conn);
        ds->AddField(QStringLiteral("hodnota"), type); // names match whatever their case
        ds->Open();
        QCOMPARE(ds->RecordCount(), 1);
        const QVariant v = ds->FieldByName(QStringLiteral("Hodnota"))->Value();
        QCOMPARE(v.isValid(), expected.isValid());
        if (expected.isValid()) {
            QCOMPARE(v.metaType(), expected.metaType());
            QCOMPARE(v, expected);
        }
    }

private slots:
    void parameters()
    {
        QSqlQuery q(m_conn->Database());
        QVERIFY(q.exec(QStringLiteral("CREATE TABLE \"P\" (\"Cislo\" INTEGER, \"Text\" VARCHAR(20), \"Datum\" DATETIME)")));
        QVERIFY(q.exec(QStringLiteral("INSERT INTO \"P\" VALUES (1, 'a', '2021-03-05T00:00:00.000'), (2, 'b', NULL), "
                                      "(3, ':Cislo', '2022-01-01T00:00:00.000')")));
        auto ds = dataSet(QStringLiteral("SELECT * FROM \"P\" WHERE (\"Cislo\" >= :Od OR \"Text\" = :Text) "
                                         "AND \"Datum\" >= :Datum AND :Od = :od ORDER BY \"Cislo\""));
        ds->AddField(QStringLiteral("Cislo"), TFieldType::Integer);
        ds->AddField(QStringLiteral("Text"), TFieldType::String, 20);
        ds->SetParameter(QStringLiteral("od"), 2); // case-insensitive, used twice
        ds->SetParameter(QStringLiteral("Text"), QStringLiteral("a"));
        ds->SetParameter(QStringLiteral("Datum"), QDateTime(QDate(2021, 3, 5), QTime(0, 0)));
        ds->Open();
        QCOMPARE(ds->RecordCount(), 2);
        QCOMPARE(ds->FieldByName(QStringLiteral("Cislo"))->AsInteger(), 1);
        ds->Next();
        QCOMPARE(ds->FieldByName(QStringLiteral("Text"))->AsString(), QStringLiteral(":Cislo"));

        ds->Close();
        ds->SetParameter(QStringLiteral("Datum"), QVariant()); // null matches nothing
        ds->Open();
        QCOMPARE(ds->RecordCount(), 0);
    }

    void errors_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("message");
        QTest::newRow("bad sql") << "SELEC 1 AS \"Hodnota\"" << "syntax error";
        QTest::newRow("missing column") << "SELECT 1 AS \"Jina\"" << "Položka Hodnota nebyla ve výsledku dotazu nalezena.";
        QTest::newRow("bad value") << "SELECT 2 AS \"Hodnota\"" << "Hodnota";
    }
    void errors()
    {
        QFETCH(QString, sql);
        QFETCH(QString, message);
        auto ds = dataSet(sql);
        ds->AddField(QStringLiteral("Hodnota"), TFieldType::Boolean);
        try {
            ds->Open();
            QFAIL("opened");
        } catch (const EDatabaseError &e) {
            QVERIFY2(e.Message().contains(message), qPrintable(e.Message()));
        }
        QVERIFY(!ds->Active());
    }
};

QTEST_GUILESS_MAIN(tst_DirectRead)
#include "tst_DirectRead.moc"
