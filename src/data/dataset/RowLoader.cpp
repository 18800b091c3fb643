/*
 * Reads a query on a second connection in a worker thread, while the calling thread stores the
 * rows and keeps its event loop running. A loader is made by copying the state of an open
 * connection; a Read then gives the worker one job through Run. The job passes pages of rows to
 * Hand, which queues them under m_mutex and wakes the caller's dispatcher, and Wait takes them out
 * in order and calls the page function. m_done tells that the job has ended, m_cancel asks it to
 * end. Jobs hold references into the caller's stack frame, so each way out of a read goes through
 * Finish before that frame is left.
 */
#include "data/dataset/RowLoader.h"

#include "app/Exception.h"
#include "app/ProgressWindow.h"
#include "data/backend/DirectSql.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QString>
#include <QThread>
#include <QTimer>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <cstring>
#include <utility>

// ---- SqliteRows

SqliteRows::SqliteRows(int columns) : m_columns(columns)
{
    // Room for the cells of a full page at once: 10 columns take 2048 * 10 = 20,480 cells, so
    // Append does not reallocate them.
    m_cells.reserve(size_t(RowLoader::kPageRows) * size_t(columns));
}

void SqliteRows::Clear()
{
    m_rows = 0;
    m_cells.clear();
    m_bytes.clear();
}

// Text and blobs lie end to end in m_bytes. A cell keeps an offset, not a pointer, because m_bytes
// may move as it grows: "ab" and then "xyz" in an empty page give offsets 0 and 2, lengths 2 and
// 3.
void SqliteRows::Append(sqlite3_stmt *st)
{
    const auto bytes = [this](Cell &cell, const void *data, int n) {
        cell.offset = quint64(m_bytes.size());
        cell.length = quint32(n);
        if (n > 0)
            m_bytes.insert(m_bytes.end(), static_cast<const char *>(data), static_cast<const char *>(data) + n);
    };
    for (int c = 0; c < m_columns; ++c) {
        Cell &cell = m_cells.emplace_back();
        // The type is asked before the value is fetched, since a conversion by a fetch would leave
        // the reported type undefined.
        cell.type = sqlite3_column_type(st, c);
        switch (cell.type) {
        case SQLITE_INTEGER: cell.integer = sqlite3_column_int64(st, c); break;
        case SQLITE_FLOAT: cell.real = sqlite3_column_double(st, c); break;
        case SQLITE_NULL: break;
        case SQLITE_BLOB: {
            const void *blob = sqlite3_column_blob(st, c);
            bytes(cell, blob, sqlite3_column_bytes(st, c));
            break;
        }
        default: {
            // The text is fetched before its length, so that the length counts the UTF-8 form.
            const unsigned char *text = sqlite3_column_text(st, c);
            bytes(cell, text, sqlite3_column_bytes(st, c));
            break;
        }
        }
    }
    ++m_rows;
}

// Copies the bytes, so the result outlives the page. For blob and text cells only: in a number's
// cell the offset shares its storage with the value.
QByteArray SqliteRows::Row::Blob(int col) const
{
    const Cell &c = rows->m_cells[size_t(at + col)];
    return QByteArray(rows->m_bytes.data() + c.offset, qsizetype(c.length));
}

// A view into the page, without a copy. It ends with the next Append or Clear, so a page function
// must copy what it keeps: Wait gives the page back for reuse after the call.
QByteArrayView SqliteRows::Row::Text(int col) const
{
    const Cell &c = rows->m_cells[size_t(at + col)];
    return QByteArrayView(rows->m_bytes.data() + c.offset, qsizetype(c.length));
}

// ---- making the worker's connection

namespace {

bool execSqlite(sqlite3 *db, const QByteArray &sql) { return sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK; }

// The rows of a one-statement query on `db`, each column as UTF-8.
std::vector<std::vector<QByteArray>> sqliteRows(sqlite3 *db, const char *sql)
{
    std::vector<std::vector<QByteArray>> rows;
    DirectSql::StatementCloser f;
    // A statement that cannot be prepared gives no rows, which the caller cannot tell from an
    // empty result.
    if (sqlite3_prepare_v2(db, sql, -1, &f.st, nullptr) != SQLITE_OK)
        return rows;
    while (sqlite3_step(f.st) == SQLITE_ROW) {
        std::vector<QByteArray> row;
        for (int c = 0; c < sqlite3_column_count(f.st); ++c)
            row.emplace_back(reinterpret_cast<const char *>(sqlite3_column_text(f.st, c)));
        rows.push_back(std::move(row));
    }
    return rows;
}

} // namespace

// The worker starts waiting before the factories set the connection. That works because it uses
// the connection only inside a job, and a job comes through m_mutex after the connection is set.
RowLoader::RowLoader()
{
    // Started once every member is made.
    m_thread = std::thread([this] { Worker(); });
}

// The worker is joined before the connections are closed, because a job may still be using them. A
// job already running is carried to its end; one not yet taken is dropped, as the worker looks at
// m_stop first.
RowLoader::~RowLoader()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
    if (m_sqlite)
        sqlite3_close_v2(m_sqlite);
    if (m_pgCancel)
        PQfreeCancel(m_pgCancel);
    if (m_pg)
        PQfinish(m_pg);
}

std::unique_ptr<RowLoader> RowLoader::likeSqlite(sqlite3 *main)
{
    // The file name is empty for a database in memory or a temporary one, which a second
    // connection could not open.
    const char *file = main ? sqlite3_db_filename(main, "main") : nullptr;
    if (!file || !*file || !sqlite3_threadsafe())
        return nullptr;
    sqlite3 *db = nullptr;
    // The connection goes without SQLite's own mutex, so the caller may prepare and bind on it
    // only while no job runs.
    if (sqlite3_open_v2(file, &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        // A failed open can still leave a handle that has to be closed; closing null does nothing.
        sqlite3_close_v2(db);
        return nullptr;
    }
    bool ok = true;
    for (const auto &row : sqliteRows(main, "PRAGMA cache_size"))
        ok = ok && execSqlite(db, "PRAGMA cache_size = " + QByteArray::number(row[0].toLongLong()));
    // Attached under the same names, so that a query naming a database by its prefix finds it here
    // too. Path and name are bound as values and need no quoting.
    for (const auto &row : sqliteRows(main, "SELECT name, file FROM pragma_database_list WHERE name NOT IN ('main', 'temp')")) {
        DirectSql::StatementCloser f;
        ok = ok && sqlite3_prepare_v2(db, "ATTACH DATABASE ?1 AS ?2", -1, &f.st, nullptr) == SQLITE_OK;
        if (!ok)
            break;
        sqlite3_bind_text(f.st, 1, row[1].constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(f.st, 2, row[0].constData(), -1, SQLITE_TRANSIENT);
        ok = sqlite3_step(f.st) == SQLITE_DONE;
    }
    // The temporary views, in the order they were made (later ones read earlier ones); their stored
    // text leaves out the TEMP.
    for (const auto &row : sqliteRows(main, "SELECT sql FROM sqlite_temp_master WHERE type = 'view' ORDER BY rowid")) {
        // "CREATE VIEW v AS ..." becomes "CREATE TEMP VIEW v AS ...". Without TEMP the view would
        // go into the main database, which is open read-only, and fail.
        QByteArray sql = row[0];
        if (sql.startsWith("CREATE VIEW"))
            sql.replace(0, 11, "CREATE TEMP VIEW");
        ok = ok && execSqlite(db, sql);
    }
    sqlite3_busy_timeout(db, 1000);
    // One failed step discards the connection: with a view or an attached database absent, queries
    // that work on the main connection would fail on this one.
    if (!ok) {
        sqlite3_close_v2(db);
        return nullptr;
    }
    std::unique_ptr<RowLoader> loader(new RowLoader);
    loader->m_sqlite = db;
    return loader;
}

std::unique_ptr<RowLoader> RowLoader::likePostgres(pg_conn *main)
{
    if (!main || PQstatus(main) != CONNECTION_OK || !PQisthreadsafe())
        return nullptr;
    std::vector<QByteArray> keys, values;
    PQconninfoOption *options = PQconninfo(main);
    // The list ends at a null keyword. Empty options are left out, and the rest are copied because
    // PQconninfoFree releases the strings.
    for (PQconninfoOption *o = options; o && o->keyword; ++o)
        if (o->val && *o->val) {
            keys.emplace_back(o->keyword);
            values.emplace_back(o->val);
        }
    PQconninfoFree(options);
    std::vector<const char *> k, v;
    for (size_t i = 0; i < keys.size(); ++i) {
        k.push_back(keys[i].constData());
        v.push_back(values[i].constData());
    }
    // libpq finds the end of both arrays by a null entry.
    k.push_back(nullptr);
    v.push_back(nullptr);
    PGconn *conn = PQconnectdbParams(k.data(), v.data(), 0);
    bool ok = PQstatus(conn) == CONNECTION_OK;
    // The settings the program (and the driver) made on the connection.
    PGresult *settings = ok ? PQexec(main, "SELECT name, setting FROM pg_settings WHERE source = 'session'") : nullptr;
    ok = ok && PQresultStatus(settings) == PGRES_TUPLES_OK;
    for (int row = 0; ok && row < PQntuples(settings); ++row) {
        // Name and value go as parameters, so a value with quotes needs no escaping; the false in
        // set_config keeps the setting for the session, beyond the transaction.
        const char *pair[] = {PQgetvalue(settings, row, 0), PQgetvalue(settings, row, 1)};
        PGresult *r = PQexecParams(conn, "SELECT set_config($1, $2, false)", 2, nullptr, pair, nullptr, nullptr, 0);
        ok = PQresultStatus(r) == PGRES_TUPLES_OK;
        PQclear(r);
    }
    PQclear(settings);
    // Reads go through cursors (see StreamPostgres) and are read whole: planned as plain queries.
    if (ok) {
        PGresult *r = PQexec(conn, "SET cursor_tuple_fraction = 1");
        ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        PQclear(r);
    }
    if (!ok) {
        PQfinish(conn);
        return nullptr;
    }
    std::unique_ptr<RowLoader> loader(new RowLoader);
    loader->m_pg = conn;
    // The cancel handle is taken while the connection is idle. Interrupt can then use it from the
    // caller's thread while the worker is busy on the connection itself.
    loader->m_pgCancel = PQgetCancel(conn);
    return loader;
}

bool RowLoader::Lost() const { return m_pg && PQstatus(m_pg) != CONNECTION_OK; }

// ---- the worker

void RowLoader::Worker()
{
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stop || m_job; });
            if (m_stop)
                return;
            // A moved-from function may still test as set, so m_job is cleared explicitly;
            // otherwise the same job could run again. The job runs outside the lock because Hand
            // and Spare take the same mutex.
            job = std::move(m_job);
            m_job = nullptr;
        }
        job();
        {
            // Set after the job's last Hand and under the lock, so whoever sees m_done there also
            // sees all its pages, and Finish cannot miss the change between its test and its
            // sleep.
            const std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_finished.notify_all();
        if (m_dispatcher)
            m_dispatcher->wakeUp();
    }
}

void RowLoader::Run(std::function<void()> job)
{
    // Both flags are reset before the job can start. A leftover m_done would let Wait return
    // before the first page, a leftover m_cancel would stop the new job at once.
    m_cancel = false;
    {
        const std::lock_guard lock(m_mutex);
        m_done = false;
        m_job = std::move(job);
    }
    m_wake.notify_all();
}

void RowLoader::Hand(std::unique_ptr<SqliteRows> rows)
{
    {
        const std::lock_guard lock(m_mutex);
        m_pages.push_back(std::move(rows));
    }
    if (m_dispatcher)
        m_dispatcher->wakeUp();
}

void RowLoader::Hand(pg_result *rows)
{
    {
        const std::lock_guard lock(m_mutex);
        m_pgPages.push_back(rows);
    }
    if (m_dispatcher)
        m_dispatcher->wakeUp();
}

// A page fits only its own column count. Spares of another width are freed on the way: after a
// read of 5 columns, one of 8 drops them and allocates anew.
std::unique_ptr<SqliteRows> RowLoader::Spare(int columns)
{
    {
        const std::lock_guard lock(m_mutex);
        while (!m_spare.empty()) {
            std::unique_ptr<SqliteRows> rows = std::move(m_spare.back());
            m_spare.pop_back();
            if (rows->ColumnCount() == columns)
                return rows;
        }
    }
    return std::make_unique<SqliteRows>(columns);
}

// Called once the page function is through with the rows. At most four pages are kept; a further
// one is freed on return.
void RowLoader::GiveBack(std::unique_ptr<SqliteRows> rows)
{
    rows->Clear();
    const std::lock_guard lock(m_mutex);
    if (m_spare.size() < 4)
        m_spare.push_back(std::move(rows));
}

// The flag stops the job between two steps or fetches, the engine calls break off one that is
// under way. Neither waits for the job, so Finish must follow.
void RowLoader::Interrupt()
{
    m_cancel = true;
    if (m_sqlite)
        sqlite3_interrupt(m_sqlite);
    if (m_pgCancel) {
        char why[256];
        PQcancel(m_pgCancel, why, int(sizeof why));
    }
}

// Returns at once when no job was started, as m_done begins true. The queues are emptied only
// after the job's end, when nothing can be added to them.
void RowLoader::Finish()
{
    std::unique_lock lock(m_mutex);
    m_finished.wait(lock, [this] { return bool(m_done); });
    m_pages.clear();
    for (pg_result *rows : m_pgPages)
        PQclear(rows);
    m_pgPages.clear();
}

// ---- one read

RowLoader::Read::Read(RowLoader &loader) : m_loader(loader), m_timer(std::make_unique<QTimer>())
{
    m_loader.m_busy = true;
    // The dispatcher of the thread that makes the Read, so the same thread must call Wait, or the
    // worker would wake the wrong loop.
    m_loader.m_dispatcher = QAbstractEventDispatcher::instance();
    // Wakes the wait below to put up the window.
    m_timer->setSingleShot(true);
    // Only sets a flag: the window is made in Serve, outside the timer's handler.
    QObject::connect(m_timer.get(), &QTimer::timeout, [this] { m_windowDue = true; });
    m_timer->start(kWindowAfterMs);
}

RowLoader::Read::~Read()
{
    if (!m_loader.m_done)
        m_loader.Interrupt();
    m_loader.Finish();
    m_loader.m_busy = false;
    if (m_window)
        m_window->hide();
}

void RowLoader::Read::Serve(bool wait)
{
    if (!m_window && m_windowDue) {
        m_window.reset(createProgressWindow());
        m_window->setText(QStringLiteral("Načítám záznamy ..."));
        m_window->setCancelable(true);
        m_window->showAndPaint();
    }
    CheckCancel();
    // Until the (modal) window takes the input, the input waits for the end of the read.
    QEventLoop::ProcessEventsFlags flags = m_window ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents;
    if (wait)
        flags |= QEventLoop::WaitForMoreEvents;
    QCoreApplication::processEvents(flags);
    // Checked again because a click on Storno arrives during processEvents.
    CheckCancel();
}

void RowLoader::Read::CheckCancel()
{
    if (m_window && m_window->cancelRequested()) {
        // The job is stopped and waited for before the throw, since unwinding destroys the
        // variables it writes to.
        m_loader.Interrupt();
        m_loader.Finish();
        throw EAbort();
    }
}

void RowLoader::Read::Wait(const std::function<void(const SqliteRows &)> &page,
                            const std::function<void(pg_result *)> &pgPage)
{
    // Frees a stretch of PostgreSQL rows however its page ends.
    struct Clear
    {
        pg_result *rows = nullptr;
        ~Clear() { PQclear(rows); }
    };
    try {
        for (;;) {
            std::unique_ptr<SqliteRows> rows;
            Clear pgRows;
            bool done = false;
            {
                // Page and m_done are read under one lock, and a page goes first. With three pages
                // queued and the job done, three passes deliver them and the fourth ends the loop.
                const std::lock_guard lock(m_loader.m_mutex);
                if (!m_loader.m_pages.empty()) {
                    rows = std::move(m_loader.m_pages.front());
                    m_loader.m_pages.pop_front();
                } else if (!m_loader.m_pgPages.empty()) {
                    pgRows.rows = m_loader.m_pgPages.front();
                    m_loader.m_pgPages.pop_front();
                }
                done = m_loader.m_done;
            }
            if (rows) {
                page(*rows);
                m_loader.GiveBack(std::move(rows));
                Serve(false);
            } else if (pgRows.rows) {
                pgPage(pgRows.rows);
                Serve(false);
            } else if (done) {
                break;
            } else {
                Serve(true);
            }
        }
    } catch (...) {
        // The job writes into its caller's frame: it ends before that goes.
        m_loader.Interrupt();
        m_loader.Finish();
        throw;
    }
    // A job stopped by m_cancel ends like a complete one, so the flag is what keeps a cut-off list
    // from passing as whole.
    if (m_loader.m_cancel)
        throw EAbort();
}

int RowLoader::Read::StepSqlite(sqlite3_stmt *st, const std::function<void(const SqliteRows &)> &page)
{
    // Written by the worker and read here only after Wait has seen the job's end.
    int rc = SQLITE_OK;
    RowLoader &l = m_loader;
    l.Run([&l, st, &rc] {
        const int columns = sqlite3_column_count(st);
        std::unique_ptr<SqliteRows> rows = l.Spare(columns);
        qint64 read = 0;
        while (!l.m_cancel && (rc = sqlite3_step(st)) == SQLITE_ROW) {
            rows->Append(st);
            // 5000 rows come as pages of 2048, 2048 and 904. The cache release below begins with
            // the eighth full page, 8 * 2048 = 16,384.
            if (rows->RowCount() == kPageRows) {
                l.Hand(std::move(rows));
                rows = l.Spare(columns);
                // Past 16,384 rows the pages read go back as they are left: a big read would fill
                // the cache beside its rows; the lists of a day or a month keep it warm.
                if ((read += kPageRows) >= (1 << 14))
                    sqlite3_db_release_memory(l.m_sqlite);
            }
        }
        // The part-filled last page. An empty one is not handed over, so a result without rows
        // never calls the page function.
        if (rows->RowCount() > 0)
            l.Hand(std::move(rows));
    });
    Wait(page);
    return rc;
}

namespace {

// Results up to the pipeline's sync: the first failed one (or null), the rows of `rows` (or null).
struct PipelineResults
{
    PGresult *failed = nullptr;
    PGresult *rows = nullptr;
};

// Keeps the first failure and the first rows, both for the caller to free. When DECLARE is
// refused, BEGIN gives a plain success, DECLARE the failure kept here, and FETCH only an aborted
// result, which is cleared.
PipelineResults collectPipeline(PGconn *conn)
{
    PipelineResults out;
    for (;;) {
        PGresult *r = PQgetResult(conn);
        if (!r) {
            // Between the commands of a pipeline; a broken connection has no sync to come.
            if (PQstatus(conn) != CONNECTION_OK)
                break;
            continue;
        }
        const ExecStatusType status = PQresultStatus(r);
        if (status == PGRES_PIPELINE_SYNC) {
            PQclear(r);
            break;
        }
        if (status == PGRES_TUPLES_OK && !out.rows && !out.failed) {
            out.rows = r;
        } else if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK && status != PGRES_PIPELINE_ABORTED
                   && !out.failed) {
            out.failed = r;
        } else {
            PQclear(r);
        }
    }
    return out;
}

} // namespace

pg_result *RowLoader::Read::StreamPostgres(const QByteArray &text, const std::vector<const char *> &values,
                                           const std::function<void(pg_result *)> &page)
{
    PGresult *last = nullptr;
    RowLoader &l = m_loader;
    l.Run([&l, &last, &text, &values] {
        // A cursor in a transaction of its own, read in stretches: the server sends the next stretch
        // while this thread's caller stores the one before. The transaction, the cursor and the
        // first stretch go in one request.
        PGconn *conn = l.m_pg;
        // The end of the read before (see below).
        if (std::exchange(l.m_pgEndPending, false))
            while (PGresult *r = PQgetResult(conn))
                PQclear(r);
        static const QByteArray fetch = "FETCH " + QByteArray::number(kPageRows) + " FROM \"ledvora_cteni\"";
        const QByteArray declare = "DECLARE \"ledvora_cteni\" NO SCROLL CURSOR FOR " + text;
        bool sent = PQenterPipelineMode(conn)
            && PQsendQueryParams(conn, "BEGIN READ ONLY", 0, nullptr, nullptr, nullptr, nullptr, 0)
            && PQsendQueryParams(conn, declare.constData(), int(values.size()), nullptr, values.data(), nullptr, nullptr, 0)
            && PQsendQueryParams(conn, fetch.constData(), 0, nullptr, nullptr, nullptr, nullptr, 0)
            && PQpipelineSync(conn);
        // Collected only when the sync was sent; otherwise the loop would wait for a sync that
        // never comes.
        PipelineResults first = sent ? collectPipeline(conn) : PipelineResults{};
        // PQexec, used from here on, is not allowed in pipeline mode.
        PQexitPipelineMode(conn);
        PGresult *rows = first.rows;
        last = first.failed;
        if (last && !l.m_cancel && PQstatus(conn) == CONNECTION_OK) {
            // Refused as a cursor: read plainly, for the engine's own answer to the statement (its
            // error told of the statement as written, or its rows where it is no cursor's query).
            PQclear(std::exchange(last, nullptr));
            PQclear(rows);
            rows = nullptr;
            // The refused statement leaves its transaction failed, and the server would reject the
            // plain query inside it.
            PQclear(PQexec(conn, "ROLLBACK"));
            PGresult *plain = PQexecParams(conn, text.constData(), int(values.size()), nullptr, values.data(), nullptr,
                                           nullptr, 0);
            // Here the whole result goes over as one page, which may exceed kPageRows. An empty
            // result or an error becomes the return value instead.
            if (PQresultStatus(plain) == PGRES_TUPLES_OK && PQntuples(plain) > 0)
                l.Hand(plain);
            else
                last = plain;
            if (!last)
                last = PQmakeEmptyPGresult(conn, PGRES_TUPLES_OK);
            return;
        }
        if (!last && !rows)
            last = PQmakeEmptyPGresult(conn, PGRES_FATAL_ERROR); // not sent, or the connection went
        while (rows && !last) {
            // Worked out before Hand, after which the caller may free the result. A short page is
            // the end: 5000 rows need three fetches, while exactly 4096 need a third one that
            // returns no rows.
            const bool more = PQntuples(rows) == kPageRows && !l.m_cancel;
            if (PQntuples(rows) > 0)
                l.Hand(rows);
            else
                last = rows; // describes the columns of an empty result
            if (!more)
                break;
            rows = PQexec(conn, fetch.constData());
            if (PQresultStatus(rows) != PGRES_TUPLES_OK) {
                last = rows;
                rows = nullptr;
            }
        }
        // The end of the transaction: after a read, its answer is taken at the start of the next
        // read (the rows are all here, a read-only transaction has nothing to keep).
        if (PQtransactionStatus(conn) != PQTRANS_IDLE && PQstatus(conn) == CONNECTION_OK) {
            // After an error the transaction is rolled back at once; otherwise COMMIT is only
            // sent, and m_pgEndPending makes the next read take its answer first.
            if (last && PQresultStatus(last) != PGRES_TUPLES_OK)
                PQclear(PQexec(conn, "ROLLBACK"));
            else
                l.m_pgEndPending = PQsendQuery(conn, "COMMIT");
        }
        if (!last && l.m_cancel)
            last = PQmakeEmptyPGresult(conn, PGRES_FATAL_ERROR);
        if (!last)
            last = PQmakeEmptyPGresult(conn, PGRES_TUPLES_OK);
    });
    try {
        Wait({}, page);
    } catch (...) {
        // Wait has ended the job before throwing, so last no longer changes and is freed here, as
        // the caller will not receive it.
        PQclear(last);
        throw;
    }
    return last;
}
