/*
 * Copies an SQLite book and its staff directory into dated folders, lists those folders, deletes
 * old ones and puts a chosen one back in place. No index is kept: the folder names and files are
 * the whole state, so list() has to recognise what take() stored, and latestGood(), hasBackupOf()
 * and prune() work on its result. take() and restore() both build under temporary names and rename
 * at the end, so an interruption while copying leaves no half-written file under a final name.
 * asideFile() supplies a free name that can be handed to restore() for the current book.
 */
#include "data/backend/BookBackups.h"

#include "app/Clock.h"
#include "app/Exception.h"
#include "app/ProgressWindow.h"
#include "app/SiteSettings.h"
#include "app/StartupIdentity.h"
#include "data/backend/OwnerOnlyFiles.h"
#include "data/backend/SqliteBackend.h"
#include "data/backend/SqliteOnlineBackup.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>

namespace {

// Written by take() and parsed back by list(), whose pattern expects eight digits, a dash and six
// digits; a change here must be made there too.
const QString kStamp = QStringLiteral("yyyyMMdd-HHmmss");
const QString kUpgrade = QStringLiteral("-aktualizace");
const QString kChecked = QStringLiteral("kontrola");
// With the leading dot and this ending, a folder still being written cannot match the pattern in
// list().
const QString kWriting = QStringLiteral(".zapis");
constexpr int kShowWaitAfterMs = 300;

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// `name`, or `name` with "-2", "-3" … when taken.
QString unused(const QDir &dir, const QString &name, const QString &suffix = {})
{
    QString candidate = name + suffix;
    // A name also counts as taken while the hidden working folder for it exists. The number goes
    // before the suffix, so a file keeps its extension: "kniha-2.sqlite".
    for (int n = 2; QFileInfo::exists(dir.filePath(candidate))
         || QFileInfo::exists(dir.filePath(QLatin1Char('.') + candidate + kWriting));
         ++n)
        candidate = name + QStringLiteral("-%1").arg(n) + suffix;
    return candidate;
}

// Moves a book file and what SQLite keeps beside it; false when the file itself cannot be moved.
bool moveBook(const QString &from, const QString &to)
{
    // A missing file counts as moved, so a book that was lost can still be restored.
    if (!QFileInfo::exists(from))
        return true;
    if (!QFile::rename(from, to))
        return false;
    // SQLite finds these by the database's file name. One left behind would be taken for part of
    // the restored book.
    for (const char *suffix : {"-journal", "-wal", "-shm"})
        if (QFileInfo::exists(from + QLatin1String(suffix)))
            QFile::rename(from + QLatin1String(suffix), to + QLatin1String(suffix));
    return true;
}

} // namespace

// At least one day is kept, so prune() does not remove a backup taken today even when the setting
// is zero or negative.
BookBackups::BookBackups(QString bookFile, QString folder, int days)
    : m_book(std::move(bookFile)), m_folder(std::move(folder)), m_days(std::max(days, 1))
{
    if (m_folder.isEmpty())
        m_folder = QFileInfo(m_book).absoluteDir().filePath(QStringLiteral("zalohy"));
}

BookBackups BookBackups::ofSite(const QString &bookFile, const SiteSettings &site)
{
    QString folder = site.BackupFolder;
    if (!folder.isEmpty()) {
        QString account = loggedInAccount();
        // An account with a domain, "URAD\jan", becomes "URAD_jan"; the backslash would otherwise
        // be read as a folder separator on Windows.
        account.replace(QRegularExpression(QStringLiteral("[^\\w.@-]")), QStringLiteral("_"));
        // An empty account gives "_" and ".." gives "_..", so the result is a real subfolder
        // rather than the backup folder itself or its parent.
        folder = QDir(folder).filePath(
            account.isEmpty() || account.startsWith(QLatin1Char('.')) ? QStringLiteral("_") + account : account);
    }
    return BookBackups(bookFile, folder, site.BackupDays);
}

QString BookBackups::staffFile() const
{
    return SqliteBackend::directoryFile(m_book);
}

QString BookBackups::baseName() const
{
    return QFileInfo(m_book).completeBaseName();
}

QList<BookBackups::Backup> BookBackups::list() const
{
    // The book name is escaped because a dot in it would match any character. Group 1 is the time,
    // group 2 is present for a backup taken before an upgrade.
    const QRegularExpression form(
        QStringLiteral("^%1-(\\d{8}-\\d{6})(%2)?(-\\d+)?$").arg(QRegularExpression::escape(baseName()), kUpgrade));
    const QString bookName = QFileInfo(m_book).fileName();
    const QString staffName = QFileInfo(staffFile()).fileName();
    QList<Backup> found;
    const QDir dir(m_folder);
    for (const QFileInfo &entry : dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QRegularExpressionMatch m = form.match(entry.fileName());
        if (!m.hasMatch())
            continue;
        const QDir backup(entry.absoluteFilePath());
        const QFileInfo bookCopy(backup.filePath(bookName));
        const QFileInfo staffCopy(backup.filePath(staffName));
        if (!bookCopy.isFile())
            continue;
        Backup b;
        b.folder = entry.absoluteFilePath();
        b.taken = QDateTime::fromString(m.captured(1), kStamp);
        b.size = bookCopy.size() + (staffCopy.isFile() ? staffCopy.size() : 0);
        // A folder without the staff copy is still listed, but does not count as checked even when
        // the marker file is there.
        b.checked = staffCopy.isFile() && QFileInfo(backup.filePath(kChecked)).isFile();
        b.beforeUpgrade = m.hasCaptured(2);
        found.append(b);
    }
    // Backups of the same second are ordered by folder name, so "-2" comes before the one without
    // a number and the order does not depend on the file system.
    std::sort(found.begin(), found.end(), [](const Backup &a, const Backup &b) {
        return a.taken != b.taken ? a.taken > b.taken : a.folder > b.folder;
    });
    return found;
}

std::optional<BookBackups::Backup> BookBackups::latestGood() const
{
    for (const Backup &b : list())
        if (b.checked)
            return b;
    return std::nullopt;
}

// Unchecked backups count here too, unlike in latestGood().
bool BookBackups::hasBackupOf(const QDate &day) const
{
    const QList<Backup> all = list();
    return std::any_of(all.begin(), all.end(), [&day](const Backup &b) { return b.taken.date() == day; });
}

BookBackups::Backup BookBackups::take(bool beforeUpgrade, ProgressWindow *wait) const
{
    if (!QFileInfo(m_folder).isDir() && !OwnerOnlyFiles::makeFolder(m_folder))
        throw Exception(QStringLiteral("Složku záloh %1 nelze založit.").arg(native(m_folder)));
    QDir dir(m_folder);
    // Left by a backup that was interrupted.
    for (const QFileInfo &left : dir.entryInfoList({QLatin1Char('.') + baseName() + QStringLiteral("-*") + kWriting},
                                                   QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot))
        if (left.lastModified().secsTo(QDateTime::currentDateTime()) > 3600)
            QDir(left.absoluteFilePath()).removeRecursively();

    const QString name = unused(dir, baseName() + QLatin1Char('-') + Clock::now().toString(kStamp),
                                beforeUpgrade ? kUpgrade : QString());
    const QString writing = dir.filePath(QLatin1Char('.') + name + kWriting);
    QDir(writing).removeRecursively();
    if (!OwnerOnlyFiles::makeFolder(writing))
        throw Exception(QStringLiteral("Složku zálohy %1 nelze založit.").arg(native(writing)));

    QElapsedTimer clock;
    clock.start();
    bool shown = false;
    // Makes the progress callback for one file. `what` is captured by value because the argument
    // is gone when the callback runs; the clock is shared, so the delay counts from the start of
    // the whole backup.
    auto progressOf = [&](const QString &what) {
        return [&, what](int remaining, int total) {
            if (!wait || clock.elapsed() < kShowWaitAfterMs)
                return;
            // With 200 in total and 50 remaining this is 100 - 25 = 75 %. An empty total shows 100
            // instead of dividing by zero.
            const int done = total > 0 ? 100 - remaining * 100 / total : 100;
            wait->setText(QStringLiteral("Zálohuji %1... %2 %").arg(what).arg(done));
            wait->showAndPaint();
            shown = true;
        };
    };
    try {
        const SqliteOnlineBackup copier;
        const QString bookCopy = QDir(writing).filePath(QFileInfo(m_book).fileName());
        const QString staffCopy = QDir(writing).filePath(QFileInfo(staffFile()).fileName());
        copier.copy(m_book, bookCopy, progressOf(QStringLiteral("knihu faktur")));
        copier.copy(staffFile(), staffCopy, progressOf(QStringLiteral("adresář zaměstnanců")));
        for (const QString &copy : {bookCopy, staffCopy}) {
            const QString found = SqliteOnlineBackup::integrity(copy);
            if (found != QLatin1String("ok"))
                throw Exception(QStringLiteral("Záloha %1 neprošla kontrolou: %2").arg(native(copy), found));
        }
        // Written after both copies have passed, since list() reads its presence as the proof of
        // the check.
        QFile marker(QDir(writing).filePath(kChecked));
        if (!marker.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner)
            || marker.write(QByteArrayLiteral("integrity_check: ok\n")) < 0)
            throw Exception(QStringLiteral("Do složky zálohy %1 nelze zapisovat.").arg(native(writing)));
        marker.close();
        // The rename comes last: from here on list() can see the backup, and by then both copies
        // and the marker are in it.
        if (!dir.rename(QFileInfo(writing).fileName(), name))
            throw Exception(QStringLiteral("Zálohu nelze uložit pod jménem %1.").arg(native(dir.filePath(name))));
    } catch (...) {
        // Whatever failed, the working folder goes and the window is hidden before the exception
        // travels on. `shown` is set only with a window present, so `wait` is not null there.
        QDir(writing).removeRecursively();
        if (shown)
            wait->hide();
        throw;
    }
    if (shown)
        wait->hide();
    for (const Backup &b : list())
        if (b.folder == dir.absoluteFilePath(name))
            return b;
    throw Exception(QStringLiteral("Uložená záloha %1 chybí.").arg(native(dir.filePath(name))));
}

void BookBackups::prune() const
{
    // Today counts as one of the days: with 7 days on the 10th the oldest kept day is the 4th.
    const QDate oldestKept = Clock::today().addDays(1 - m_days);
    const std::optional<Backup> newest = latestGood();
    for (const Backup &b : list())
        if (b.taken.date() < oldestKept && (!newest || b.folder != newest->folder))
            QDir(b.folder).removeRecursively();
}

QString BookBackups::asideFile() const
{
    // Only picks the name and creates nothing. "kniha.sqlite" becomes
    // "kniha-pred-obnovou-20240105-101500.sqlite"; a book without an extension gets no trailing
    // dot.
    const QFileInfo fi(m_book);
    const QString suffix = fi.suffix().isEmpty() ? QString() : QLatin1Char('.') + fi.suffix();
    const QString name =
        unused(fi.absoluteDir(),
               fi.completeBaseName() + QStringLiteral("-pred-obnovou-") + Clock::now().toString(kStamp), suffix);
    return fi.absoluteDir().filePath(name);
}

void BookBackups::restore(const Backup &backup, const QString &aside) const
{
    const QDir from(backup.folder);
    const QDir bookDir = QFileInfo(m_book).absoluteDir();
    struct Piece
    {
        QString copy, temporary, target, asideTarget;
    };
    QList<Piece> pieces{
        {from.filePath(QFileInfo(m_book).fileName()), {}, m_book, aside},
        {from.filePath(QFileInfo(staffFile()).fileName()), {}, staffFile(), SqliteBackend::directoryFile(aside)}};
    // Pieces not reached yet have no temporary name and are skipped.
    auto dropTemporaries = [&pieces] {
        for (const Piece &p : pieces)
            if (!p.temporary.isEmpty())
                QFile::remove(p.temporary);
    };
    for (Piece &p : pieces) {
        // The copies are prepared in the book's folder, so putting the book in place is a rename
        // and not another long copy. The current files are not touched in this loop.
        p.temporary = bookDir.filePath(QLatin1Char('.') + QFileInfo(p.target).fileName() + QStringLiteral(".obnova"));
        // QFile::copy does not overwrite, so a leftover of an earlier attempt would make this one
        // fail.
        QFile::remove(p.temporary);
        // Checked again now, because the files may have been damaged since the backup was taken. A
        // missing copy leaves `found` empty, which fails the test below.
        const QString found = QFileInfo(p.copy).isFile() ? SqliteOnlineBackup::integrity(p.copy) : QString();
        if (found != QLatin1String("ok") || !QFile::copy(p.copy, p.temporary)
            || !QFile::setPermissions(p.temporary, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
            dropTemporaries();
            throw Exception(QStringLiteral("Ze zálohy %1 nelze obnovit soubor %2%3")
                                .arg(native(backup.folder), QFileInfo(p.target).fileName(),
                                     found.isEmpty() || found == QLatin1String("ok") ? QStringLiteral(".")
                                                                                     : QStringLiteral(": ") + found));
        }
    }
    for (const Piece &p : pieces)
        if (!moveBook(p.target, p.asideTarget)) {
            dropTemporaries();
            throw Exception(
                QStringLiteral("Soubor %1 nelze odložit jako %2.").arg(native(p.target), native(p.asideTarget)));
        }
    // QFile::rename does not replace an existing file, so the loop above must have cleared both
    // targets first.
    for (const Piece &p : pieces)
        if (!QFile::rename(p.temporary, p.target)) {
            dropTemporaries();
            throw Exception(QStringLiteral("Obnovený soubor %1 nelze uložit; původní kniha je odložena jako %2.")
                                .arg(native(p.target), native(aside)));
        }
}
