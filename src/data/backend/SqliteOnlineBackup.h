#pragma once

#include <QString>
#include <functional>

// A copy of a live SQLite file through SQLite's backup API, taken a few pages at a time so that
// another connection's writing waits only for one step; what the other connection commits
// meanwhile restarts the copy, so the copy always holds one committed state. Each restart doubles
// the step, so that the copy of a book saved often still ends.
class SqliteOnlineBackup
{
public:
    // Called between steps with the pages left and the pages in all.
    using Progress = std::function<void(int remaining, int total)>;

    explicit SqliteOnlineBackup(int pagesPerStep = 64) : m_pagesPerStep(pagesPerStep) { }

    // Copies `source` to the new file `target` (owner-only); throws Exception with a Czech message
    // naming the file when the source cannot be read or the target written.
    void copy(const QString &source, const QString &target, const Progress &progress = {}) const;

    // "ok" when PRAGMA integrity_check finds the file sound, else a Czech line with its first
    // findings or why the file cannot be opened as a database.
    static QString integrity(const QString &file);

private:
    int m_pagesPerStep;
};
