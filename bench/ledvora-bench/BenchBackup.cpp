// The backup of the SQLite book: the stepped online copy of the book and its staff directory with
// the check of both copies, against a plain copy of the two files; and the longest wait of a save
// another connection commits every 20 ms while a backup runs.
#include "BenchBook.h"
#include "Measure.h"

#include "data/backend/BookBackups.h"
#include "data/backend/DemoData.h"
#include "data/backend/SqlBackend.h"
#include "data/backend/SqliteBackend.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <thread>

namespace {

// The fastest of these tries is kept, for the copy and for the backup, so one slow run caused by
// other load does not decide the figures.
constexpr int kTries = 3;

// Empties the folder before the timer starts, because QFile::copy refuses to overwrite an existing
// file. The time covers the copying of both files and nothing else.
double plainCopyMs(const QString &book, const QString &folder)
{
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    QElapsedTimer t;
    t.start();
    for (const QString &file : {book, SqliteBackend::directoryFile(book)})
        if (!QFile::copy(file, QDir(folder).filePath(QFileInfo(file).fileName())))
            qFatal("backup-sqlite: plain copy failed");
    return double(t.nsecsElapsed()) / 1e6;
}

void measure()
{
    const QString name = QStringLiteral("backup-sqlite");
    // A variable that is set wins even with a value of 0 or a text that is no number, which also
    // reads as 0; 20,000 applies when it is not set at all.
    const int invoices = qEnvironmentVariableIsSet("LEDVORA_BENCH_BACKUP_INVOICES")
        ? qEnvironmentVariableIntValue("LEDVORA_BENCH_BACKUP_INVOICES")
        : 20000;
    BenchBook book;
    // start() has already printed the reason when it returns false.
    if (!book.start(QStringLiteral("sqlite"), name, [invoices](SqlBackend &b) {
            DemoData::Options o;
            o.invoices = invoices;
            o.batch = 5000;
            DemoData::fill(b, o);
        }))
        return;
    const QString file = book.parameters.DatabaseName;
    const QString folder = book.dir.filePath(QStringLiteral("zalohy"));
    const BookBackups backups(file, folder, 1);

    double ours = 1e300, raw = 1e300;
    for (int i = 0; i < kTries; ++i) {
        raw = std::min(raw, plainCopyMs(file, book.dir.filePath(QStringLiteral("kopie"))));
        // The last round's backup goes before the timer starts, so no try finds the files of an
        // earlier one.
        QDir(folder).removeRecursively();
        QElapsedTimer t;
        t.start();
        backups.take(false);
        ours = std::min(ours, double(t.nsecsElapsed()) / 1e6);
    }

    // A clerk's saves on another connection while a backup runs.
    sqlite3 *db = nullptr;
    sqlite3_open(QFile::encodeName(file).constData(), &db);
    // A save that meets a lock waits up to 60 seconds instead of failing at once. That wait is
    // what the measure is after; without the timeout the save would end in qFatal.
    sqlite3_busy_timeout(db, 60000);
    sqlite3_exec(db,
                 "CREATE TABLE BenchZapis (Id INTEGER PRIMARY KEY, N INTEGER); INSERT INTO BenchZapis VALUES (1, 0)",
                 nullptr, nullptr, nullptr);
    // The flag is shared while both threads run, hence atomic. The two plain counters are written
    // by the writer and read after join().
    std::atomic<bool> done{false};
    int saves = 0;
    double longest = 0;
    std::thread writer([&] {
        while (!done) {
            QElapsedTimer t;
            t.start();
            if (sqlite3_exec(db, "UPDATE BenchZapis SET N = N + 1 WHERE Id = 1", nullptr, nullptr, nullptr)
                != SQLITE_OK)
                qFatal("backup-sqlite: a save failed during the backup");
            longest = std::max(longest, double(t.nsecsElapsed()) / 1e6);
            ++saves;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    QDir(folder).removeRecursively();
    QElapsedTimer t;
    t.start();
    backups.take(false);
    const double withSaves = double(t.nsecsElapsed()) / 1e6;
    done = true;
    // Must come before the close and the report: until then the writer may still be using the
    // connection, the count and the longest time.
    writer.join();
    sqlite3_close(db);

    const double mb = double(QFileInfo(file).size() + QFileInfo(SqliteBackend::directoryFile(file)).size()) / 1048576.0;
    report(name, ours, raw,
           QStringLiteral("invoices=%1 size=%2MB with-saves=%3ms saves=%4 longest-save=%5ms")
               .arg(invoices)
               .arg(mb, 0, 'f', 1)
               .arg(withSaves, 0, 'f', 1)
               .arg(saves)
               .arg(longest, 0, 'f', 1));
}

} // namespace

static RegisterMeasure backupMeasure{"backup-sqlite", "the online backup of an SQLite book with its checks, against a plain copy; the longest wait of a save meanwhile", [] { measure(); }};
