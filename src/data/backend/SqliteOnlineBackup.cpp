/*
 * Copies a live database page by page into a newly created file, and separately checks whether a
 * file is sound. Both jobs open their connections through one helper and hold them in a scope
 * guard, so an exception or early return closes them too. A copy runs in a fixed order: open the
 * source, create the target, open it, then step until SQLite reports the end or an error. Failures
 * of the copy are thrown, whereas those of the check come back as text.
 */
#include "data/backend/SqliteOnlineBackup.h"

#include "app/Exception.h"
#include "data/backend/OwnerOnlyFiles.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <sqlite3.h>

namespace {

// An SQLite connection closed at the end of a scope.
struct Connection
{
    sqlite3 *db = nullptr;
    ~Connection() { sqlite3_close_v2(db); }
    // A null handle means SQLite could not allocate even the connection, so there is no object to
    // ask for a message.
    QString error() const { return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("nedostatek paměti"); }
};

bool openFile(Connection &c, const QString &file, int flags)
{
    const QByteArray name = QFile::encodeName(file);
    // A failed open usually still leaves a handle in c.db. It is kept there so that error() can
    // read the reason and the destructor can close it.
    if (sqlite3_open_v2(name.constData(), &c.db, flags, nullptr) != SQLITE_OK)
        return false;
    sqlite3_busy_timeout(c.db, 5000);
    return true;
}

} // namespace

void SqliteOnlineBackup::copy(const QString &source, const QString &target, const Progress &progress) const
{
    const QString from = QDir::toNativeSeparators(source);
    const QString to = QDir::toNativeSeparators(target);
    Connection src;
    if (!openFile(src, source, SQLITE_OPEN_READONLY))
        throw Exception(QStringLiteral("Soubor %1 nelze otevřít pro zálohu: %2").arg(from, src.error()));
    // The file must exist before SQLite opens it, because the open below has no create flag. That
    // way its access rights come from createFile and not from SQLite's defaults.
    if (!OwnerOnlyFiles::createFile(target))
        throw Exception(QStringLiteral("Soubor zálohy %1 nelze založit.").arg(to));
    Connection dst;
    if (!openFile(dst, target, SQLITE_OPEN_READWRITE))
        throw Exception(QStringLiteral("Soubor zálohy %1 nelze otevřít: %2").arg(to, dst.error()));

    // SQLite records a failed start on the destination connection, which is why the message below
    // is taken from dst although it names the source.
    sqlite3_backup *backup = sqlite3_backup_init(dst.db, "main", src.db, "main");
    if (!backup)
        throw Exception(QStringLiteral("Zálohu souboru %1 nelze začít: %2").arg(from, dst.error()));
    int rc = SQLITE_OK;
    int pages = m_pagesPerStep;
    int remaining = -1;
    do {
        rc = sqlite3_backup_step(backup, pages);
        // A commit of another connection started the copy again: longer steps, so that a book saved
        // often is still copied (a save then waits for one longer step at most).
        const int now = sqlite3_backup_remaining(backup);
        // With 1000 pages and steps of 64, the first step leaves 936. A restart during the second
        // copies the first 64 again and leaves 936 once more, so the step becomes 128. The initial
        // -1 exempts the first step, and the cap keeps the doubling from overflowing int.
        if (rc == SQLITE_OK && remaining >= 0 && now >= remaining && pages < (1 << 24))
            pages *= 2;
        remaining = now;
        if (progress)
            progress(now, sqlite3_backup_pagecount(backup));
        // Between the steps the source is free: a writer waiting for it gets in here.
        if (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
            sqlite3_sleep(rc == SQLITE_OK ? 1 : 5);
    } while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
    // Finishing releases the backup's hold on both connections and must precede their closing at
    // the end of the scope.
    sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE)
        throw Exception(QStringLiteral("Zálohu souboru %1 do %2 nelze dokončit: %3")
                            .arg(from, to, QString::fromUtf8(sqlite3_errstr(rc))));
}

QString SqliteOnlineBackup::integrity(const QString &file)
{
    Connection c;
    const QString unusable = QStringLiteral("soubor nelze otevřít jako databázi (SQLite: %1)");
    if (!openFile(c, file, SQLITE_OPEN_READONLY))
        return unusable.arg(c.error());
    sqlite3_stmt *st = nullptr;
    // Opening reads nothing from the file, so one that is not a database is noticed only here or
    // while stepping. The argument limits the report to five findings.
    if (sqlite3_prepare_v2(c.db, "PRAGMA integrity_check(5)", -1, &st, nullptr) != SQLITE_OK)
        return unusable.arg(c.error());
    QStringList findings;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW)
        findings.append(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0))));
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE)
        return unusable.arg(c.error());
    if (findings == QStringList{QStringLiteral("ok")})
        return findings.constFirst();
    return QStringLiteral("kontrola integrity (PRAGMA integrity_check) našla chyby: %1")
        .arg(findings.join(QStringLiteral("; ")));
}
