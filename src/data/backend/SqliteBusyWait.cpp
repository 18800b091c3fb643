/*
 * Decides, each time SQLite meets a lock, whether the statement tries again or fails as busy.
 * Every granted retry costs a sleep of 10 ms; after 200 ms the wait window appears, and after
 * m_askAfterMs the user is asked, where yes starts the time over and no ends the wait. The window
 * may be borrowed from a running action, so its text and visibility are saved and put back.
 */
#include "data/backend/SqliteBusyWait.h"

#include "app/AppErrorHandler.h"
#include "app/Dialogs.h"
#include "app/ProgressWindow.h"
#include "data/backend/EDatabaseError.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <sqlite3.h>

namespace {
constexpr int kWindowAfterMs = 200;
constexpr int kSleepMs = 10;
} // namespace

SqliteBusyWait::~SqliteBusyWait() { restoreWindow(); }

// SQLite keeps the bare pointer, so this object has to stay in place as long as the connection can
// report a lock.
void SqliteBusyWait::install(sqlite3 *conn) { sqlite3_busy_handler(conn, &SqliteBusyWait::callback, this); }

QString SqliteBusyWait::question()
{
    return EDatabaseError::of(EDatabaseError::Kind::Locked, {}).Message()
        + QStringLiteral("\r\n\r\nČekat na uvolnění databáze dál?");
}

int SqliteBusyWait::callback(void *self, int count) { return static_cast<SqliteBusyWait *>(self)->keepWaiting(count) ? 1 : 0; }

bool SqliteBusyWait::keepWaiting(int count)
{
    // SQLite counts the calls for one lock from 0, so 0 marks a new wait.
    if (count == 0)
        m_waited.start();
    // After a refusal in the same user action, further statements fail at once, without another
    // wait or question.
    if (EDatabaseError::told(EDatabaseError::Kind::Locked)) {
        restoreWindow();
        return false;
    }
    if (m_waited.elapsed() >= kWindowAfterMs)
        showWindow();
    if (m_waited.elapsed() >= m_askAfterMs) {
        restoreWindow();
        if (!dialogs().questionYesNo(question())) {
            EDatabaseError::tell(EDatabaseError::Kind::Locked);
            return false;
        }
        m_waited.start();
    }
    QThread::msleep(kSleepMs);
    return true;
}

void SqliteBusyWait::showWindow()
{
    if (m_window)
        return;
    m_window = AppErrorHandler::progressWindow();
    if (!m_window) {
        m_own.reset(createProgressWindow());
        m_window = m_own.get();
    }
    m_savedText = m_window->text();
    m_savedVisible = m_window->isVisible();
    m_window->setText(QStringLiteral("Databáze faktur je zamčená, čekám na její uvolnění..."));
    m_window->showAndPaint();
    // The engine does not say when a wait ended well: the window goes once the action is done.
    if (QCoreApplication::instance())
        QTimer::singleShot(0, &m_timers, [this, w = m_window] {
            // By now the window may be restored already or another one shown by a later wait,
            // which this timer must leave alone.
            if (m_window == w)
                restoreWindow();
        });
}

void SqliteBusyWait::restoreWindow()
{
    if (!m_window)
        return;
    m_window->setText(m_savedText);
    if (!m_savedVisible)
        m_window->hide();
    m_window = nullptr;
    m_own.reset();
}
