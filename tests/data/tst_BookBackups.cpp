#include "app/Clock.h"
#include "app/Exception.h"
#include "app/SiteSettings.h"
#include "app/StartupIdentity.h"
#include "data/EmbeddedBookGuard.h"
#include "data/backend/BackendFactory.h"
#include "data/backend/BookBackups.h"
#include "data/backend/EDatabaseError.h"
#include "data/backend/SqliteBackend.h"
#include "data/backend/SqliteOnlineBackup.h"
#include "support/ScriptedDialogs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <sqlite3.h>
#include <sys/stat.h>
#include <thread>

namespace {

int mode(const QString &path)
{
    struct stat st
    { };
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

ConnectionParameters sqlite(const QString &file)
{
    ConnectionParameters p;
    p.Driver = QStringLiteral("QSQLITE");
    p.DatabaseName = file;
    return p;
}

// Runs statements on a file through a connection of its own, as another program would.
void execOn(const QString &file, const char *sql)
{
    sqlite3 *db = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(file).constData(), &db), SQLITE_OK);
    sqlite3_busy_timeout(db, 10000);
    char *error = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &error);
    const QByteArray text = error ? QByteArray(error) : QByteArray();
    sqlite3_free(error);
    sqlite3_close(db);
    QVERIFY2(rc == SQLITE_OK, text.constData());
}

qint64 scalarOn(const QString &file, const char *sql)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *st = nullptr;
    qint64 value = -1;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        value = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    sqlite3_close(db);
    return value;
}

// Overwrites bytes of a file from `offset` on.
void spoil(const QString &file, qint64 offset, qint64 length)
{
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.seek(offset));
    f.write(QByteArray(int(length), char(0x5A)));
}

} // namespace

// Backups of the SQLite book: owner-only files, an online copy that holds one committed state
// while another connection writes, the day's backup and the days kept, the backup before an
// upgrade, and restoring one with the current book kept aside.
class tst_BookBackups : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    int m_run = 0;
    QString m_book;
    SiteSettings m_site;

    // A fresh book (schema only) and its staff directory in a folder of their own.
    QString freshBook()
    {
        const QString folder = m_dir.filePath(QStringLiteral("kniha%1").arg(++m_run));
        const QString book = QDir(folder).filePath(QStringLiteral("Dravek.sqlite"));
        BackendFactory::open(sqlite(book), true);
        return book;
    }

    int backupCount() const { return int(BookBackups::ofSite(m_book, m_site).list().size()); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        ::umask(0); // the most permissive: nothing below may rely on it
    }

    void init()
    {
        m_book = freshBook();
        m_site = SiteSettings::embedded();
        m_site.BackupFolder = QFileInfo(m_book).absoluteDir().filePath(QStringLiteral("sdilena/zalohy"));
        m_site.BackupDays = 3;
        setSiteSettings(m_site);
        Clock::setToday(QDate(2027, 1, 4));
    }
    void cleanup() { Clock::setToday(QDate()); }

    void freshBookIsOwnerOnly()
    {
        QCOMPARE(mode(m_book), 0600);
        QCOMPARE(mode(SqliteBackend::directoryFile(m_book)), 0600);
        QCOMPARE(mode(QFileInfo(m_book).absolutePath()), 0700);
        ScriptedDialogs dialogs;
        EmbeddedBookGuard(m_book, m_site).atStart(nullptr, nullptr);
        const BookBackups::Backup b = BookBackups::ofSite(m_book, m_site).list().value(0);
        QVERIFY(b.checked);
        // A share holds many clerks' books of one name: each account backs up into its own folder.
        const QString own = QDir(m_site.BackupFolder).filePath(loggedInAccount());
        QCOMPARE(QFileInfo(b.folder).absolutePath(), own);
        QCOMPARE(mode(own), 0700);
        QCOMPARE(mode(b.folder), 0700);
        QCOMPARE(mode(QDir(b.folder).filePath(QStringLiteral("Dravek.sqlite"))), 0600);
        QCOMPARE(mode(QDir(b.folder).filePath(QStringLiteral("Dravek-adresar.sqlite"))), 0600);
    }

    // An existing book of the user is narrowed at start, never widened.
    void existingBookIsNarrowed_data()
    {
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("after");
        QTest::newRow("everybody writes") << 0666 << 0600;
        QTest::newRow("everybody reads") << 0644 << 0600;
        QTest::newRow("group reads") << 0640 << 0600;
        QTest::newRow("owner reads only") << 0400 << 0400;
    }
    void existingBookIsNarrowed()
    {
        QFETCH(int, before);
        QFETCH(int, after);
        const QString staff = SqliteBackend::directoryFile(m_book);
        QCOMPARE(::chmod(QFile::encodeName(m_book).constData(), mode_t(before)), 0);
        QCOMPARE(::chmod(QFile::encodeName(staff).constData(), mode_t(before)), 0);
        ScriptedDialogs dialogs;
        EmbeddedBookGuard(m_book, m_site).atStart(nullptr, nullptr);
        QCOMPARE(mode(m_book), after);
        QCOMPARE(mode(staff), after);
    }

    // Each transaction of the writer moves one crown between two accounts: a copy of one committed
    // state keeps their sum, however the copy's steps and the writer's commits interleave. The
    // writer goes on until the copy ends, which it must do while the writer still writes.
    void backupWhileAnotherConnectionWrites()
    {
        execOn(m_book,
               "CREATE TABLE Ucty (Id INTEGER PRIMARY KEY, Zustatek INTEGER NOT NULL);"
               "INSERT INTO Ucty VALUES (1, 1000000), (2, 0);"
               "CREATE TABLE Vypln (Data BLOB);"
               "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 600) "
               "INSERT INTO Vypln SELECT randomblob(4000) FROM n;");
        constexpr int kMost = 3000;
        std::atomic<int> written{0};
        std::atomic<bool> failed{false};
        std::atomic<bool> copying{false};
        std::atomic<bool> copied{false};
        std::thread writer([&] {
            while (!copying)
                std::this_thread::yield();
            sqlite3 *db = nullptr;
            sqlite3_open(QFile::encodeName(m_book).constData(), &db);
            sqlite3_busy_timeout(db, 10000);
            while (!copied && written < kMost) {
                if (sqlite3_exec(db,
                                 "BEGIN IMMEDIATE; UPDATE Ucty SET Zustatek = Zustatek - 1 WHERE Id = 1; "
                                 "UPDATE Ucty SET Zustatek = Zustatek + 1 WHERE Id = 2; COMMIT;",
                                 nullptr, nullptr, nullptr)
                    != SQLITE_OK) {
                    failed = true;
                    break;
                }
                ++written;
                std::this_thread::sleep_for(std::chrono::milliseconds(5)); // a clerk far busier than any
            }
            sqlite3_close(db);
        });
        const QString copy = m_dir.filePath(QStringLiteral("kopie%1.sqlite").arg(m_run));
        int steps = 0;
        int writtenWhileCopying = 0;
        try {
            SqliteOnlineBackup(4).copy(m_book, copy, [&](int, int) {
                ++steps;
                copying = true;
            });
            writtenWhileCopying = written;
        } catch (const Exception &e) {
            copying = copied = true;
            writer.join();
            QFAIL(qPrintable(e.Message()));
        }
        copied = true;
        writer.join();
        QVERIFY(!failed);
        QVERIFY2(writtenWhileCopying > 0, "the writer never wrote during the copy");
        QVERIFY2(writtenWhileCopying < kMost, "the copy ended only once the writer stopped");
        QVERIFY2(steps > 10, "the copy ran in one go");
        QCOMPARE(SqliteOnlineBackup::integrity(copy), QStringLiteral("ok"));
        QCOMPARE(scalarOn(copy, "SELECT SUM(Zustatek) FROM Ucty"), 1000000);
        const qint64 moved = scalarOn(copy, "SELECT Zustatek FROM Ucty WHERE Id = 2");
        QVERIFY(moved >= 0 && moved <= written);
        QCOMPARE(mode(copy), 0600);
    }

    // The first start of a day takes a backup, a second one that day none; those older than the
    // days kept go, the newest good one never.
    void dailyBackupAndDaysKept()
    {
        ScriptedDialogs dialogs;
        const EmbeddedBookGuard guard(m_book, m_site);
        guard.atStart(nullptr, nullptr);
        QCOMPARE(backupCount(), 1);
        guard.atStart(nullptr, nullptr);
        QCOMPARE(backupCount(), 1);
        Clock::setToday(QDate(2027, 1, 5));
        guard.atStart(nullptr, nullptr);
        QCOMPARE(backupCount(), 2);
        Clock::setToday(QDate(2027, 1, 7)); // keeps 5th to 7th
        guard.atStart(nullptr, nullptr);
        const QList<BookBackups::Backup> left = BookBackups::ofSite(m_book, m_site).list();
        QCOMPARE(left.size(), 2);
        QCOMPARE(left.at(0).taken.date(), QDate(2027, 1, 7));
        QCOMPARE(left.at(1).taken.date(), QDate(2027, 1, 5));
        QVERIFY(left.at(0).checked && left.at(1).checked);
        QCOMPARE(dialogs.count(), 0);
    }

    // A backup that cannot be written is told; the run goes on.
    void failedDailyBackupIsTold()
    {
        QFile blocker(m_site.BackupFolder);
        QVERIFY(QDir().mkpath(QFileInfo(m_site.BackupFolder).absolutePath()));
        QVERIFY(blocker.open(QIODevice::WriteOnly)); // a file where the folder should be
        blocker.close();
        ScriptedDialogs dialogs;
        EmbeddedBookGuard(m_book, m_site).atStart(nullptr, nullptr);
        QCOMPARE(dialogs.count(), 1);
        QVERIFY2(dialogs.last().contains(QStringLiteral("nepodařilo uložit")), qPrintable(dialogs.last()));
    }

    // A book without its staff directory is left to the refusal of its opening: no backup, no message.
    void bookWithoutStaffTakesNoBackup()
    {
        QVERIFY(QFile::remove(SqliteBackend::directoryFile(m_book)));
        ScriptedDialogs dialogs;
        EmbeddedBookGuard(m_book, m_site).atStart(nullptr, nullptr);
        QCOMPARE(dialogs.count(), 0);
        QCOMPARE(backupCount(), 0);
    }

    // Opening a book with a pending upgrade step saves the book as it was first; without a backup
    // the upgrade does not run.
    void backupBeforeUpgrade_data()
    {
        QTest::addColumn<bool>("backupPossible");
        QTest::newRow("backup taken") << true;
        QTest::newRow("backup impossible") << false;
    }
    void backupBeforeUpgrade()
    {
        QFETCH(bool, backupPossible);
        execOn(m_book,
               "DROP TRIGGER \"DfpFaktury_OdeslaniCekajici\"; DROP TRIGGER \"DfpFaktury_OdeslaniCekajiciVlozeni\";"
               "DELETE FROM \"SchemaMigrace\" WHERE \"Krok\" = 11;");
        const char *stepApplied = "SELECT COUNT(*) FROM \"SchemaMigrace\" WHERE \"Krok\" = 11";
        if (!backupPossible) {
            QVERIFY(QDir().mkpath(QFileInfo(m_site.BackupFolder).absolutePath()));
            QFile blocker(m_site.BackupFolder);
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        }
        try {
            BackendFactory::open(sqlite(m_book), false);
            QVERIFY(backupPossible);
        } catch (const EDatabaseError &e) {
            QVERIFY2(!backupPossible, qPrintable(e.Message()));
            QVERIFY2(e.Message().contains(QStringLiteral("zálohu"))
                         && e.Message().contains(QStringLiteral("Nic nebylo zapsáno")),
                     qPrintable(e.Message()));
            QCOMPARE(scalarOn(m_book, stepApplied), 0);
            return;
        }
        QCOMPARE(scalarOn(m_book, stepApplied), 1);
        const QList<BookBackups::Backup> all = BookBackups::ofSite(m_book, m_site).list();
        QCOMPARE(all.size(), 1);
        QVERIFY(all.at(0).beforeUpgrade && all.at(0).checked);
        QCOMPARE(scalarOn(QDir(all.at(0).folder).filePath(QStringLiteral("Dravek.sqlite")), stepApplied), 0); // the backup holds the book before the upgrade
        // Reopened without a pending step: no further backup.
        BackendFactory::open(sqlite(m_book), false);
        QCOMPARE(backupCount(), 1);
    }

    void restoreKeepsCurrentBookAside()
    {
        execOn(m_book, "CREATE TABLE Poznamky (Text TEXT); INSERT INTO Poznamky VALUES ('před zálohou');");
        const BookBackups backups = BookBackups::ofSite(m_book, m_site);
        const BookBackups::Backup b = backups.take(false);
        execOn(m_book, "INSERT INTO Poznamky VALUES ('po záloze');");
        execOn(SqliteBackend::directoryFile(m_book), "CREATE TABLE Zmena (x);");
        const QString aside = backups.asideFile();
        backups.restore(b, aside);
        QCOMPARE(scalarOn(m_book, "SELECT COUNT(*) FROM Poznamky"), 1);
        QCOMPARE(
            scalarOn(SqliteBackend::directoryFile(m_book), "SELECT COUNT(*) FROM sqlite_master WHERE name = 'Zmena'"),
            0);
        QCOMPARE(scalarOn(aside, "SELECT COUNT(*) FROM Poznamky"), 2);
        QCOMPARE(
            scalarOn(SqliteBackend::directoryFile(aside), "SELECT COUNT(*) FROM sqlite_master WHERE name = 'Zmena'"),
            1);
        QCOMPARE(mode(m_book), 0600);
        BackendFactory::open(sqlite(m_book), false); // the restored pair opens as a book
        QVERIFY(QFileInfo::exists(b.folder)); // the backup stays
    }

    // A damaged backup is not put in the book's place.
    void damagedBackupIsNotRestored()
    {
        const BookBackups backups = BookBackups::ofSite(m_book, m_site);
        const BookBackups::Backup b = backups.take(false);
        spoil(QDir(b.folder).filePath(QStringLiteral("Dravek.sqlite")), 0, 100);
        const QByteArray before = [&] {
            QFile f(m_book);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        QVERIFY_THROWS_EXCEPTION(Exception, backups.restore(b, backups.asideFile()));
        QFile f(m_book);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
    }

    // A book that is no database or fails its check is offered the latest good backup at start.
    void damagedBookAtStart_data()
    {
        QTest::addColumn<qint64>("offset"); // where the book is spoilt
        QTest::addColumn<bool>("backup");
        QTest::addColumn<bool>("yes");
        QTest::newRow("header, restored") << qint64(0) << true << true;
        QTest::newRow("pages, restored") << qint64(8192) << true << true;
        QTest::newRow("pages, refused") << qint64(8192) << true << false;
        QTest::newRow("header, no backup") << qint64(0) << false << false;
    }
    void damagedBookAtStart()
    {
        QFETCH(qint64, offset);
        QFETCH(bool, backup);
        QFETCH(bool, yes);
        const BookBackups backups = BookBackups::ofSite(m_book, m_site);
        if (backup) {
            Clock::setToday(QDate(2027, 1, 2));
            const BookBackups::Backup older = backups.take(false);
            Clock::setToday(QDate(2027, 1, 3));
            backups.take(false);
            // The newest is damaged itself: the latest good one is the older.
            const BookBackups::Backup bad = backups.take(false);
            QFile::remove(QDir(bad.folder).filePath(QStringLiteral("kontrola")));
            Q_UNUSED(older);
            Clock::setToday(QDate(2027, 1, 4));
        }
        spoil(m_book, offset, QFileInfo(m_book).size() - offset - 4096);
        QVERIFY(SqliteOnlineBackup::integrity(m_book) != QLatin1String("ok"));

        ScriptedDialogs dialogs;
        dialogs.answer({yes ? Dialogs::Answer::Yes : Dialogs::Answer::No});
        try {
            EmbeddedBookGuard(m_book, m_site).atStart(nullptr, nullptr);
            QVERIFY(yes);
        } catch (const Exception &e) {
            QVERIFY(!yes);
            QVERIFY2(e.Message().contains(QStringLiteral("poškozená"))
                         && e.Message().contains(QStringLiteral("Program bude ukončen")),
                     qPrintable(e.Message()));
            if (!backup)
                QVERIFY2(e.Message().contains(QStringLiteral("není žádná dobrá záloha")), qPrintable(e.Message()));
            QVERIFY(SqliteOnlineBackup::integrity(m_book) != QLatin1String("ok"));
            return;
        }
        QCOMPARE(dialogs.pendingAnswers(), 0);
        QVERIFY2(dialogs.texts().value(0).contains(QStringLiteral("3.1.2027 12:00:00")),
                 qPrintable(dialogs.texts().value(0)));
        QVERIFY2(dialogs.texts().value(1).contains(QStringLiteral("obnovena")), qPrintable(dialogs.texts().value(1)));
        QCOMPARE(SqliteOnlineBackup::integrity(m_book), QStringLiteral("ok"));
        const QStringList aside =
            QFileInfo(m_book).absoluteDir().entryList({QStringLiteral("Dravek-pred-obnovou-*.sqlite")});
        QCOMPARE(aside.size(), 2); // the damaged book and its staff directory
        BackendFactory::open(sqlite(m_book), false);
        QVERIFY(BookBackups::ofSite(m_book, m_site).hasBackupOf(QDate(2027, 1, 4)));
    }
};

QTEST_GUILESS_MAIN(tst_BookBackups)
#include "tst_BookBackups.moc"
