#pragma once

#include "data/backend/EDatabaseError.h"

#include <QByteArray>
#include <QStringView>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;
struct pg_conn;
struct pg_result;
struct pg_cancel;
class ProgressWindow;
class QAbstractEventDispatcher;
class QTimer;

// A stretch of rows of an SQLite statement, every column as the engine handed it over.
class SqliteRows
{
public:
    explicit SqliteRows(int columns);
    int RowCount() const { return m_rows; }
    int ColumnCount() const { return m_columns; }
    void Append(sqlite3_stmt *st); // the statement's current row
    void Clear(); // keeps the memory for the next stretch

    // The accessors of a row, as sqlite3_column_*.
    struct Row
    {
        const SqliteRows *rows;
        int at; // first cell of the row
        int Type(int col) const { return rows->m_cells[size_t(at + col)].type; }
        qint64 Integer(int col) const { return rows->m_cells[size_t(at + col)].integer; }
        double Real(int col) const { return rows->m_cells[size_t(at + col)].real; }
        QByteArray Blob(int col) const;
        QByteArrayView Text(int col) const; // UTF-8
    };
    Row At(int row) const { return {this, row * m_columns}; }

private:
    struct Cell
    {
        int type;
        quint32 length; // bytes (text as UTF-8)
        union {
            qint64 integer;
            double real;
            quint64 offset;
        };
    };
    int m_columns;
    int m_rows = 0;
    std::vector<Cell> m_cells;
    std::vector<char> m_bytes;
};

// Reads a list on a connection of its own to the same book, on a worker thread, while this thread
// serves its event loop: input is held back, and after a moment a modal wait window with "Storno"
// comes up (and takes the input). The worker only steps the statement and hands the rows over in
// stretches; the caller stores them here, on its own thread. One loader per book keeps its
// connection open (and its cache warm) between reads.
class RowLoader
{
public:
    // A read-only connection like `main` (its attached databases, temporary views and cache size),
    // or null when none can be made: a database in memory, an open transaction.
    static std::unique_ptr<RowLoader> likeSqlite(sqlite3 *main);
    // A connection with the login and the session settings of `main`; null when it cannot be made.
    static std::unique_ptr<RowLoader> likePostgres(pg_conn *main);
    ~RowLoader();
    RowLoader(const RowLoader &) = delete;
    RowLoader &operator=(const RowLoader &) = delete;

    // The worker's connection, for preparing and binding a statement while no read runs.
    sqlite3 *Sqlite() const { return m_sqlite; }
    pg_conn *Postgres() const { return m_pg; }
    // A read runs; the connection is lost (PostgreSQL).
    bool Busy() const { return m_busy; }
    bool Lost() const;

    // One read at a time, from construction to destruction; the wait window goes with it.
    class Read
    {
    public:
        explicit Read(RowLoader &loader);
        ~Read();
        // Steps `st` (of Sqlite()) on the worker; `page` gets each stretch of rows here as it
        // comes. Returns the statement's last code (SQLITE_DONE after the last row). Storno
        // interrupts the statement and throws EAbort.
        int StepSqlite(sqlite3_stmt *st, const std::function<void(const SqliteRows &)> &page);
        // Runs the statement on Postgres() on the worker through a cursor; `page` gets each
        // stretch of rows here (a result of up to kPageRows rows, freed after it) as they come.
        // Returns the statement's last result (its end or its error), to be freed by the caller.
        // Storno cancels it and throws EAbort.
        pg_result *StreamPostgres(const QByteArray &text, const std::vector<const char *> &values,
                                  const std::function<void(pg_result *)> &page);
        // Serves the event loop once (waiting for an event with `wait`), between stretches of
        // work done here too; Storno throws EAbort.
        void Serve(bool wait = false);

    private:
        // Until the worker is done, hands each stretch to `page` and serves the loop meanwhile.
        void Wait(const std::function<void(const SqliteRows &)> &page,
                  const std::function<void(pg_result *)> &pgPage = {});
        void CheckCancel();
        RowLoader &m_loader;
        EDatabaseError::ActionGoesOn m_action;
        bool m_windowDue = false;
        std::unique_ptr<QTimer> m_timer;
        std::unique_ptr<ProgressWindow> m_window;
    };

    // Rows per stretch handed over.
    static constexpr int kPageRows = 2048;
    // The wait window comes up after this.
    static constexpr int kWindowAfterMs = 80;

private:
    RowLoader();
    void Run(std::function<void()> job); // on the worker
    void Hand(std::unique_ptr<SqliteRows> rows); // from the worker
    void Hand(pg_result *rows);                    // from the worker
    // Stretches handed back once stored, for the worker's next ones (their memory stays mapped).
    std::unique_ptr<SqliteRows> Spare(int columns);
    void GiveBack(std::unique_ptr<SqliteRows> rows);
    void Interrupt();
    void Finish(); // waits for the job's end; drops what it left
    void Worker();

    sqlite3 *m_sqlite = nullptr;
    pg_conn *m_pg = nullptr;
    pg_cancel *m_pgCancel = nullptr;
    bool m_busy = false;
    bool m_pgEndPending = false; // the worker's: the answer to the last read's COMMIT not taken yet
    QAbstractEventDispatcher *m_dispatcher = nullptr;

    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_wake, m_finished;
    std::function<void()> m_job; // guarded by m_mutex
    bool m_stop = false;
    std::atomic<bool> m_done{true};
    std::atomic<bool> m_cancel{false};
    std::deque<std::unique_ptr<SqliteRows>> m_pages; // guarded by m_mutex
    std::vector<std::unique_ptr<SqliteRows>> m_spare; // guarded by m_mutex
    std::deque<pg_result *> m_pgPages;                // guarded by m_mutex
};
