#pragma once

#include "app/ProgressWindow.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <memory>

struct sqlite3;

// Waits for a book that another program or user holds locked: a few seconds under the wait window,
// then asks whether to keep waiting. "No" gives up the statement (it fails as locked, and that is not
// told again in the same user action).
class SqliteBusyWait
{
public:
    static constexpr int kAskAfterMs = 3000;

    explicit SqliteBusyWait(int askAfterMs = kAskAfterMs) : m_askAfterMs(askAfterMs) {}
    ~SqliteBusyWait();
    SqliteBusyWait(const SqliteBusyWait &) = delete;
    SqliteBusyWait &operator=(const SqliteBusyWait &) = delete;

    // Becomes the busy handler of the connection (in place of a fixed busy timeout).
    void install(sqlite3 *conn);

    static QString question();

private:
    static int callback(void *self, int count);
    bool keepWaiting(int count);
    void showWindow();
    void restoreWindow();

    int m_askAfterMs;
    QElapsedTimer m_waited;
    ProgressWindow *m_window = nullptr;
    std::unique_ptr<ProgressWindow> m_own;
    QString m_savedText;
    bool m_savedVisible = false;
    QObject m_timers; // context of the pending restore
};
