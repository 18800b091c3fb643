#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

class ProgressWindow;
struct SiteSettings;

// The backups of an SQLite book and its staff directory, one folder each in the backup folder:
// "<book>-<yyyyMMdd-HHmmss>[-aktualizace]" holding both files. A backup gets that name only once both
// copies are written and passed PRAGMA integrity_check; it is kept for a number of days.
class BookBackups
{
public:
    struct Backup
    {
        QString folder; // the backup's own folder
        QDateTime taken;
        qint64 size = 0; // bytes of both files
        bool checked = false; // the check after writing found both files sound
        bool beforeUpgrade = false;
    };

    // folder: where the backups go; empty: "zalohy" beside the book.
    BookBackups(QString bookFile, QString folder, int days);
    // The site's: in its BackupFolder each account has a folder of its own (a share holds the
    // books of many clerks, all named alike), else "zalohy" beside the book.
    static BookBackups ofSite(const QString &bookFile, const SiteSettings &site);

    const QString &book() const { return m_book; }
    const QString &folder() const { return m_folder; }

    // Newest first.
    QList<Backup> list() const;
    std::optional<Backup> latestGood() const;
    bool hasBackupOf(const QDate &day) const;

    // Takes a backup now; the wait window shows when the copy takes long. Throws Exception with a
    // Czech message (nothing left behind) when it cannot be written or fails its check.
    Backup take(bool beforeUpgrade, ProgressWindow *wait = nullptr) const;
    // Removes the backups older than the days kept; never the newest good one.
    void prune() const;

    // Where restore() keeps the current book ("<book>-pred-obnovou-<time>.sqlite", staff beside it).
    QString asideFile() const;
    // Puts the backup in the book's place; the current book and its staff directory, when there, are
    // renamed to `aside`, not deleted. The book must be closed. Throws Exception when the backup is
    // unusable (nothing changed then).
    void restore(const Backup &backup, const QString &aside) const;

private:
    QString staffFile() const;
    QString baseName() const;

    QString m_book;
    QString m_folder;
    int m_days;
};
