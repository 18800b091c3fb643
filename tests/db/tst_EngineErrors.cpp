/*
 * Provokes database failures and checks what reaches the user and what stays in the dataset.
 * Constraint, disk and lock faults run against a small extra table, through a dataset whose failed
 * post is caught and inspected. The server faults run against a whole data module on PostgreSQL,
 * where the error handler's guard turns exceptions into scripted dialogs that the test counts.
 * Processing the event queue marks the end of one user action, after which the handler may report
 * or reconnect again. Throughout, typed values must survive a failed post.
 */
#include "TdmFixture.h"
#include "app/AppErrorHandler.h"
#include "app/CommandLine.h"
#include "app/Exception.h"
#include "data/ConnectionParameterMap.h"
#include "data/backend/BackendFactory.h"
#include "data/backend/EDatabaseError.h"
#include "data/backend/SqliteBusyWait.h"
#include "support/ScriptedDialogs.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSemaphore>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>
#include <thread>

using Kind = EDatabaseError::Kind;
// Lets the kind be a column of the test data table and be fetched from it.
Q_DECLARE_METATYPE(EDatabaseError::Kind)

namespace {

// A wait window that remembers what it showed.
class RecordingWindow final : public ProgressWindow
{
public:
    // Filled by showAndPaint alone, with the text valid at that moment; setText without showing
    // leaves no trace here.
    QStringList shownTexts;
    void setText(const QString &text) override { m_text = text; }
    QString text() const override { return m_text; }
    void showAndPaint() override { m_visible = true; shownTexts << m_text; }
    void hide() override { m_visible = false; }
    bool isVisible() const override { return m_visible; }

private:
    QString m_text;
    bool m_visible = false;
};

// A connection over a book and a dataset writing a small table with every kind of constraint.
struct Book
{
    // The connection receives a function that opens the backend, so `Open` goes through the same
    // factory as the rest of the test, with the parameters passed as a map.
    explicit Book(const ConnectionParameters &p)
        : connection([](const QVariantMap &m) { return BackendFactory::open(ConnectionParameterMap::fromMap(m), false); })
    {
        connection.Parameters() = ConnectionParameterMap::toMap(p);
        connection.Open();
        QSqlQuery q(connection.Database());
        // A plain CREATE TABLE fails if the table is there already, so only one Book can be built
        // over a database, and that database must be writable. Row 1 with 'prvni' is the value
        // that the duplicate test collides with.
        if (!q.exec(QStringLiteral("CREATE TABLE \"Zkouska\" (\"Id\" INTEGER PRIMARY KEY, \"Kod\" VARCHAR(300) NOT NULL UNIQUE, "
                                   "\"Pocet\" INTEGER CHECK (\"Pocet\" > 0), \"Nadrazeny\" INTEGER REFERENCES \"Zkouska\" (\"Id\"))"))
            || !q.exec(QStringLiteral("INSERT INTO \"Zkouska\" (\"Id\", \"Kod\") VALUES (1, 'prvni')")))
            qFatal("%s", qPrintable(q.lastError().text()));
        ds.SetConnection(&connection);
        ds.SetCommandText(QStringLiteral("SELECT * FROM \"Zkouska\""));
        ds.SetUniqueTable(QStringLiteral("Zkouska"));
        ds.SetKeyFields(QStringLiteral("Id"));
        ds.Open();
    }
    // Appends a row with these values and posts it; the error, or nothing.
    std::exception_ptr append(int id, const QVariant &kod, const QVariant &pocet = {}, const QVariant &nadrazeny = {})
    {
        ds.Append();
        ds.FieldByName(QStringLiteral("Id"))->SetValue(id);
        ds.FieldByName(QStringLiteral("Kod"))->SetValue(kod);
        // Omitted values are stored as NULL, which passes both the CHECK and the foreign key. A
        // test therefore breaks just the constraint it aims at.
        ds.FieldByName(QStringLiteral("Pocet"))->SetValue(pocet);
        ds.FieldByName(QStringLiteral("Nadrazeny"))->SetValue(nadrazeny);
        try {
            ds.Post();
        } catch (...) {
            // Keeps the exception alive beyond the handler, so that the caller can look at its
            // type and at the dataset's state afterwards.
            return std::current_exception();
        }
        return {};
    }
    // Declared before the dataset, so it is built first and destroyed last; the dataset never
    // outlives the connection it points to.
    TADODatabaseNoActive connection;
    TSqlDataSet ds;
};

template <typename E>
const E *as(const std::exception_ptr &p, E &holder)
{
    // Rethrowing is the way to learn the type behind an exception_ptr. A match is copied into the
    // caller's holder, because the caught reference must not be used outside the handler; another
    // type gives null. `p` must hold an exception, as rethrowing a null pointer is undefined.
    try {
        std::rethrow_exception(p);
    } catch (const E &e) {
        holder = e;
        return &holder;
    } catch (...) {
    }
    return nullptr;
}

// A data module started over a fresh PostgreSQL book; null after QSKIP.
std::unique_ptr<Tdm> startOnPostgres(TdmFixture &f, int invoices)
{
    // QSKIP only leaves the function it stands in. The null result tells the calling test to
    // return as well.
    if (!f.prepare(QStringLiteral("postgresql"), invoices))
        return {};
    std::unique_ptr<Tdm> m = f.create();
    m->dmCreate(CommandLine::fromText(QStringLiteral("ledvora")), f.directory, QStringLiteral("clen"), f.site);
    return m;
}

} // namespace

// Each test builds its own fixture or directory, so a damaged, locked or full book does not carry
// over to the next one.
class tst_EngineErrors : public QObject
{
    Q_OBJECT

private slots:
    // Refusals of the engine reach the user in Czech, found by the engine's code, with its text as detail.
    void refusalsInCzech_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("message");
        // The four constraint faults must read the same on both engines, although their codes
        // differ: eight rows. The three file faults below run on SQLite only.
        for (const QString &engine : {QStringLiteral("sqlite"), QStringLiteral("postgresql")}) {
            const QByteArray e = engine.toLatin1();
            QTest::newRow(e + " unique") << engine << "unique" << Kind::Unique
                                         << "Záznam nelze uložit: stejná hodnota už v databázi faktur je.";
            QTest::newRow(e + " not null") << engine << "notnull" << Kind::NotNull
                                           << "Záznam nelze uložit: povinná položka nemá hodnotu.";
            QTest::newRow(e + " check") << engine << "check" << Kind::Check
                                        << "Záznam nelze uložit: hodnota nesplňuje podmínku databáze faktur.";
            QTest::newRow(e + " foreign key") << engine << "foreignkey" << Kind::ForeignKey
                                              << "Záznam nelze zapsat: odkazuje na záznam, který v databázi faktur není, "
                                                 "nebo na něj odkazují jiné záznamy.";
        }
        QTest::newRow("sqlite book full") << "sqlite" << "full" << Kind::DiskFull << "Na disku s databází faktur došlo místo.";
        QTest::newRow("sqlite read-only") << "sqlite" << "readonly" << Kind::ReadOnly
                                          << "Databázi faktur nelze zapisovat (soubor je jen pro čtení).";
        QTest::newRow("sqlite folder gone") << "sqlite" << "cantopen" << Kind::CannotOpen
                                            << "Soubor databáze faktur nelze otevřít.";
    }
    void refusalsInCzech()
    {
        QFETCH(QString, engine);
        QFETCH(QString, fault);
        QFETCH(Kind, kind);
        QFETCH(QString, message);
        DbFixture f;
        ConnectionParameters p = f.freshParameters(engine);
        // No driver means the fixture gave no parameters for this engine, so there is nothing to
        // run.
        if (p.Driver.isEmpty())
            return;
        BackendFactory::open(p, true);
        // Set only after the first open above: SQLite cannot create a file through a read-only
        // connection.
        if (fault == QLatin1String("readonly"))
            p.Options = QStringLiteral("QSQLITE_OPEN_READONLY");
        std::unique_ptr<Book> book;
        if (fault == QLatin1String("readonly")) {
            {
                // A writable copy of the parameters creates the test table. The inner block closes
                // this Book before the read-only connection opens.
                ConnectionParameters w = p;
                w.Options.clear();
                Book setup(w);
            }
            // Book cannot be used here, since its constructor writes and would stop the program on
            // a read-only file. Connection and dataset are therefore set up by hand.
            TADODatabaseNoActive c([](const QVariantMap &m) { return BackendFactory::open(ConnectionParameterMap::fromMap(m), false); });
            c.Parameters() = ConnectionParameterMap::toMap(p);
            c.Open();
            TSqlDataSet ds;
            ds.SetConnection(&c);
            ds.SetCommandText(QStringLiteral("SELECT * FROM \"Zkouska\""));
            ds.SetUniqueTable(QStringLiteral("Zkouska"));
            ds.SetKeyFields(QStringLiteral("Id"));
            ds.Open();
            ds.Edit();
            ds.FieldByName(QStringLiteral("Kod"))->SetValue(QStringLiteral("jiny"));
            try {
                ds.Post();
                QFAIL("a read-only book was written");
            } catch (const EDatabaseError &e) {
                QCOMPARE(e.kind(), kind);
                QVERIFY2(e.Message().startsWith(message + QStringLiteral("\r\n\r\nHlášení databáze: ")), qPrintable(e.Message()));
            }
            // This was a change to an existing row, so the failed post must leave the dataset in
            // Edit, not in Insert as in the other cases.
            QCOMPARE(ds.GetState(), TDataSet::State::Edit);
            return;
        }
        book = std::make_unique<Book>(p);
        std::exception_ptr error;
        if (fault == QLatin1String("unique")) {
            error = book->append(2, QStringLiteral("prvni"));
        } else if (fault == QLatin1String("notnull")) {
            // An invalid QVariant stands for NULL in the NOT NULL column.
            error = book->append(2, QVariant());
        } else if (fault == QLatin1String("check")) {
            // The code is new and 0 breaks Pocet > 0, so only the CHECK can refuse the row.
            error = book->append(2, QStringLiteral("druhy"), 0);
        } else if (fault == QLatin1String("foreignkey")) {
            // Pocet 1 passes the CHECK; parent 99 does not exist, which leaves the foreign key as
            // the only cause.
            error = book->append(2, QStringLiteral("druhy"), 1, 99);
        } else if (fault == QLatin1String("full")) {
            // The book may not grow: the engine answers exactly as for a full disk.
            QSqlQuery q(book->connection.Database());
            // SQLite does not set the limit below the present size, so 1 freezes the file at the
            // pages it has. The limit belongs to the connection, so it must be set on the one the
            // dataset writes through.
            QVERIFY(q.exec(QStringLiteral("PRAGMA max_page_count = 1")));
            // Free space in the existing pages may still take some rows, so the loop goes on until
            // the first refusal. The number at the end keeps the codes unique when the letters
            // repeat: 2 and 28 both give 'c'. Such a code has at least 301 characters, which
            // SQLite accepts because it does not enforce VARCHAR lengths.
            for (int i = 2; i < 200 && !error; ++i)
                error = book->append(i, QString(300, QLatin1Char('a' + i % 26)) + QString::number(i));
        } else if (fault == QLatin1String("cantopen")) {
            // The folder disappears while the connection is open, so the failure comes from the
            // write and not from `Open`.
            QVERIFY(QDir(QFileInfo(p.DatabaseName).absolutePath()).removeRecursively());
            error = book->append(2, QStringLiteral("druhy"));
        }
        // Must come before the type check below, which rethrows the exception and needs one to be
        // there.
        QVERIFY2(error, "the engine accepted the row");
        EDatabaseError e;
        QVERIFY(as<EDatabaseError>(error, e));
        QCOMPARE(e.kind(), kind);
        QVERIFY2(e.Message().startsWith(message + QStringLiteral("\r\n\r\nHlášení databáze: ")), qPrintable(e.Message()));
        // Without this check the next one would prove nothing, because every string ends with the
        // empty string.
        QVERIFY(!e.EngineText().isEmpty());
        QVERIFY(e.Message().endsWith(e.EngineText()));
        // The post failed: the row stays in insert with what was typed.
        QCOMPARE(book->ds.GetState(), TDataSet::State::Insert);
        QVERIFY(!book->ds.FieldByName(QStringLiteral("Id"))->IsNull());
    }

    // A real full disk: a small tmpfs (needs mount rights; skipped without them).
    void fullDisk()
    {
        QTemporaryDir dir;
        const QString mountPoint = dir.filePath(QStringLiteral("disk"));
        QDir().mkpath(mountPoint);
        QProcess mount;
        mount.start(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                              QStringLiteral("size=1m"), QStringLiteral("tmpfs"), mountPoint});
        // Covers a mount program that is absent, hangs for more than ten seconds, crashes or
        // refuses; each leads to a skip, not a failure.
        if (!mount.waitForFinished(10000) || mount.exitStatus() != QProcess::NormalExit || mount.exitCode() != 0)
            QSKIP("cannot mount a tmpfs here (needs root and mount rights)");
        // Unmounts on every way out, including a failed check that returns early. Locals are
        // destroyed in reverse order: first the Book closes its file, then this runs, and last the
        // temporary directory is removed. The lazy option detaches the disk even if something
        // still uses it.
        struct Unmount
        {
            QString at;
            ~Unmount() { QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), at}); }
        } unmount{mountPoint};
        ConnectionParameters p;
        p.Driver = QStringLiteral("QSQLITE");
        p.DatabaseName = mountPoint + QStringLiteral("/Dravek.sqlite");
        BackendFactory::open(p, true);
        Book book(p);
        std::exception_ptr error;
        // Each code has at least 291 characters, so fewer than 3,700 rows fit into 1 MB and the
        // disk fills long before the loop's limit. With five digits the code reaches 295
        // characters, within the column's 300.
        for (int i = 2; i < 100000 && !error; ++i)
            error = book.append(i, QString(290, QLatin1Char('a' + i % 26)) + QString::number(i));
        EDatabaseError e;
        QVERIFY(as<EDatabaseError>(error, e));
        QCOMPARE(e.kind(), Kind::DiskFull);
        QVERIFY2(e.Message().startsWith(QStringLiteral("Na disku s databází faktur došlo místo.")), qPrintable(e.Message()));
    }

    // A book another connection holds locked: the write waits under the wait window, then asks.
    void lockedBook_data()
    {
        QTest::addColumn<bool>("waitOn");
        QTest::newRow("gives up") << false;
        QTest::newRow("waits on until released") << true;
    }
    void lockedBook()
    {
        QFETCH(bool, waitOn);
        DbFixture f;
        const ConnectionParameters p = f.freshParameters(QStringLiteral("sqlite"));
        BackendFactory::open(p, true);
        Book book(p);
        ScriptedDialogs d;
        d.answer({waitOn ? Dialogs::Answer::Yes : Dialogs::Answer::No});
        RecordingWindow window;
        // This text stands for an action already under way; the wait must put it back when it
        // ends.
        window.setText(QStringLiteral("Vybírám věty..."));
        AppErrorHandler::setProgressWindow(&window);

        // The holder writes in its own thread and lets go a second after the question.
        QSemaphore locked, release;
        std::thread holder([&] {
            {
                // Opened in an inner block, so that the connection and query objects are gone
                // before removeDatabase; Qt requires that no object still uses the name.
                QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("holder"));
                db.setDatabaseName(p.DatabaseName);
                db.open();
                QSqlQuery q(db);
                // IMMEDIATE takes the write lock at once; a plain BEGIN would wait for the first
                // write.
                q.exec(QStringLiteral("BEGIN IMMEDIATE"));
                q.exec(QStringLiteral("INSERT INTO \"Zkouska\" (\"Id\", \"Kod\") VALUES (50, 'drzitel')"));
                locked.release();
                // When waiting on, the test thread is stuck in its post and cannot signal, so the
                // timeout itself ends the lock, 1000 ms after the question is due. When giving up,
                // the signal comes after the post has failed, and 60 seconds is only an upper
                // limit.
                release.tryAcquire(1, waitOn ? SqliteBusyWait::kAskAfterMs + 1000 : 60000);
                q.exec(QStringLiteral("COMMIT"));
                db.close();
            }
            QSqlDatabase::removeDatabase(QStringLiteral("holder"));
        });
        // Blocks until the holder has its lock; otherwise the post could get in first and never
        // wait.
        locked.acquire();
        QElapsedTimer t;
        t.start();
        const std::exception_ptr error = book.append(2, QStringLiteral("druhy"));
        const qint64 waited = t.elapsed();
        // Must precede the join: in the giving-up case the holder would otherwise sit out its 60
        // seconds.
        release.release();
        holder.join();
        // The window is a local object, so the handler must let go of it before the test returns.
        AppErrorHandler::setProgressWindow(nullptr);

        // The checks start only after the join. A failing check returns from the function, and
        // destroying a std::thread that is still joinable terminates the program.
        QVERIFY2(waited >= SqliteBusyWait::kAskAfterMs, qPrintable(QString::number(waited)));
        QCOMPARE(d.count(), 1);
        QCOMPARE(d.shown().first().kind, Dialogs::Kind::QuestionYesNo);
        QCOMPARE(d.last(), QStringLiteral("Databáze faktur je právě používána jiným programem nebo uživatelem (je zamčená)."
                                          "\r\n\r\nČekat na uvolnění databáze dál?"));
        QVERIFY(!window.shownTexts.isEmpty());
        QCOMPARE(window.shownTexts.first(), QStringLiteral("Databáze faktur je zamčená, čekám na její uvolnění..."));
        // The old text and the hidden window are expected only once the pending events have run.
        QCoreApplication::processEvents();
        QCOMPARE(window.text(), QStringLiteral("Vybírám věty..."));
        QVERIFY(!window.isVisible());
        if (waitOn) {
            QVERIFY(!error);
            QCOMPARE(book.ds.GetState(), TDataSet::State::Browse);
            return;
        }
        // Declined: the statement gives up silently (the question said it all) and the typing stays.
        EAbort abort;
        QVERIFY(as<EAbort>(error, abort));
        QCOMPARE(book.ds.GetState(), TDataSet::State::Insert);
        QCOMPARE(book.ds.FieldByName(QStringLiteral("Kod"))->AsString(), QStringLiteral("druhy"));
        // Once the action is over, the next attempt writes.
        QCoreApplication::processEvents();
        // The holder has committed by now, and its row 50 'drzitel' does not collide with this
        // one, so the same pending row is stored without being typed again.
        book.ds.Post();
        QCOMPARE(book.ds.GetState(), TDataSet::State::Browse);
    }

    // The server restarts under a running data module: one message, the connection comes back and
    // the post that failed for it goes through with what was typed.
    void serverRestart()
    {
        TdmFixture f;
        ScriptedDialogs d;
        const std::unique_ptr<Tdm> m = startOnPostgres(f, 40);
        if (!m)
            return;
        m->qrDfpFaktury->Open();
        TADODataSetPK1 *faktury = m->qrDfpFaktury;
        // If all the invoices were sent, the loop stops at the end and the check below fails,
        // instead of editing a sent one.
        while (!faktury->FieldByName(QStringLiteral("DatumOdeslani"))->IsNull() && !faktury->Eof())
            faktury->Next(); // a sent invoice may not be edited
        QVERIFY(faktury->FieldByName(QStringLiteral("DatumOdeslani"))->IsNull());
        // Remembered before the restart, so that the stored row can be found later by a query
        // independent of the dataset.
        const QString key = faktury->FieldByName(QStringLiteral("FakturaGuid"))->AsString();
        faktury->Edit();
        faktury->FieldByName(QStringLiteral("Predmet"))->SetAsString(QStringLiteral("Psáno během restartu"));

        QString why;
        QVERIFY2(f.db.cluster(nullptr)->restart(&why), qPrintable(why));

        // One click: the post fails and the datasets the same action reopens stay quiet.
        AppErrorHandler::guard([&] { faktury->Post(); });
        AppErrorHandler::guard([&] { m->qrCfpUcty->Close(); m->qrCfpUcty->Open(); });
        AppErrorHandler::guard([&] { m->GetNewId(); });
        // Three guarded calls ran with no event processing between them, so they count as one
        // action: the first failure is shown and the following ones add no dialog.
        QCOMPARE(d.count(), 1);
        QVERIFY2(d.last().startsWith(QStringLiteral("Spojení s databází bylo přerušeno.")), qPrintable(d.last()));
        QCOMPARE(faktury->GetState(), TDataSet::State::Edit);
        QCOMPARE(faktury->FieldByName(QStringLiteral("Predmet"))->AsString(), QStringLiteral("Psáno během restartu"));

        // The next click: the connection is opened again and the post goes through.
        QCoreApplication::processEvents();
        // `guard` returns true when the call went through. The dataset is still in Edit, so this
        // sends the original typing, not a new edit.
        QVERIFY(AppErrorHandler::guard([&] { faktury->Post(); }));
        QCOMPARE(d.count(), 1);
        QVERIFY(m->dbFaktury->Connected());
        QCOMPARE(faktury->GetState(), TDataSet::State::Browse);
        // Asks the server directly over the reopened connection; the dataset's own value would not
        // prove that the row was stored.
        QSqlQuery q(m->dbFaktury->Database());
        QVERIFY(q.prepare(QStringLiteral("SELECT \"Predmet\" FROM \"DfpFaktury\" WHERE \"FakturaGuid\" = ?")));
        q.addBindValue(key);
        QVERIFY(q.exec() && q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("Psáno během restartu"));
        // This dataset failed to reopen in the first click; it must work again as well.
        QVERIFY(AppErrorHandler::guard([&] { m->qrCfpUcty->Close(); m->qrCfpUcty->Open(); }));
    }

    // A server that stays down: every click says so once, none reconnects by itself.
    void serverDown()
    {
        TdmFixture f;
        ScriptedDialogs d;
        const std::unique_ptr<Tdm> m = startOnPostgres(f, 5);
        if (!m)
            return;
        // Ending the sessions cuts the module's present connection. NOLOGIN on its own would not
        // do that, as it only refuses new logins.
        QVERIFY(f.db.cluster(nullptr)->superuserSql(
            QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE usename = 'ledvora'")));
        // Keeps the role from connecting again, so the server looks down to the module while the
        // superuser can still undo it.
        QVERIFY(f.db.cluster(nullptr)->superuserSql(QStringLiteral("ALTER ROLE ledvora NOLOGIN")));
        for (int click = 1; click <= 2; ++click) {
            AppErrorHandler::guard([&] { m->qrCfpUcty->Close(); m->qrCfpUcty->Open(); });
            AppErrorHandler::guard([&] { m->qrCPsc->Close(); m->qrCPsc->Open(); });
            // Two datasets fail in each click but only one dialog is added, so the count equals
            // the click: 1, then 2.
            QCOMPARE(d.count(), click);
            QVERIFY2(d.last().startsWith(QStringLiteral("Spojení s databází bylo přerušeno.")), qPrintable(d.last()));
            // Ends the click; without it the second round would belong to the same action and add
            // no message.
            QCoreApplication::processEvents();
        }
        QVERIFY(f.db.cluster(nullptr)->superuserSql(QStringLiteral("ALTER ROLE ledvora LOGIN")));
        // With logins allowed again, the next action connects and reopens the dataset, and the
        // count below stays at 2.
        QVERIFY(AppErrorHandler::guard([&] { m->qrCfpUcty->Close(); m->qrCfpUcty->Open(); }));
        QCOMPARE(d.count(), 2);
    }
};

QTEST_GUILESS_MAIN(tst_EngineErrors)
#include "tst_EngineErrors.moc"
