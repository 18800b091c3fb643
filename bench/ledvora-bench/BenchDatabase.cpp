// The invoice list of one cost centre with 100,000 invoices, opened through the data module
// against a read of the same rows with the engine's own C API; and the round trips of one post.
#include "Measure.h"
#include "RoundTripCounter.h"

#include "app/Exception.h"
#include "data/backend/DirectSql.h"
#include "data/Tdm.h"
#include "data/backend/BackendFactory.h"
#include "data/backend/DemoData.h"
#include "data/backend/SchemaMigrator.h"
#include "data/backend/SqlBackend.h"
#include "support/PgCluster.h"
#include "ui/filter/DataSetFilter.h"
#include "ui/main/FakturyDotaz.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <algorithm>
#include <utility>
#include <memory>

namespace {

constexpr int kBookInvoices = 100000;

// Invoices of the books of the open-* measures: LEDVORA_BENCH_INVOICES, else kBookInvoices.
int viewInvoices()
{
    // An unset variable or one that is no number reads as 0, so it falls back to the default like
    // a negative count does.
    const int n = qEnvironmentVariableIntValue("LEDVORA_BENCH_INVOICES");
    return n > 0 ? n : kBookInvoices;
}
constexpr int kRuns = 3;

// A fresh demonstration book whose invoices all belong to the user's cost centre. Books of 1,000
// invoices and more are kept in a cache folder (LEDVORA_BENCH_CACHE, else ledvora-bench-cache in
// the temporary folder), one per engine and size, and copied from there while the fill would be
// the same: the same options, schema scripts, day and bench build. Each book is a copy of its own.
class BenchBook
{
public:
    // Tries the cache first, then fills a new book and offers it to the cache. On false the reason
    // is in whyNot and the book is not usable.
    bool create(const QString &engine, int invoices, QString *whyNot)
    {
        const QString entry = cacheRoot().filePath(QStringLiteral("%1-%2").arg(engine).arg(invoices));
        const QString key = cacheKey(engine, invoices);
        // The books of 50 invoices used for single posts stay below the limit and are filled anew
        // each time; a book of exactly 1,000 is cached.
        const bool cache = invoices >= 1000;
        // An entry that does not exist reads as an empty key, which never equals the built one, so
        // the first run goes on to the fill.
        if (cache && readKey(entry) == key && fromCache(engine, entry))
            return true;
        if (engine == QLatin1String("sqlite")) {
            params.Driver = QStringLiteral("QSQLITE");
            params.DatabaseName = m_dir.filePath(QStringLiteral("Dravek.sqlite"));
        } else {
            m_cluster = std::make_unique<PgCluster>();
            if (!m_cluster->start(whyNot))
                return false;
            params = m_cluster->ownerParameters();
        }
        try {
            std::unique_ptr<SqlBackend> b = BackendFactory::open(params, true);
            DemoData::Options o;
            o.invoices = invoices;
            // The centre and the user name also appear in cacheKey(); keep the two places in step,
            // or the key no longer describes the fill.
            o.centre = DemoData::kUserCentre;
            o.userName = QStringLiteral("bench");
            DemoData::fill(*b, o);
        } catch (const Exception &e) {
            *whyNot = e.Message();
            return false;
        }
        // The owner fills the book; the measures read it as a clerk.
        if (m_cluster) {
            if (!m_cluster->addClerk(params.DatabaseName, DemoData::kUserOsc, whyNot))
                return false;
            // From here on the parameters are the clerk's; the fill above needed the owner's.
            params = m_cluster->connectionParameters();
        }
        // By now the backend of the fill is destroyed, as it lived in the try block, and the clerk
        // exists. A cluster restored from the cache can therefore be used with the clerk's
        // parameters without adding the clerk again.
        if (cache)
            toCache(engine, entry, key);
        return true;
    }
    ConnectionParameters params;

private:
    static QDir cacheRoot()
    {
        const QString root = qEnvironmentVariable("LEDVORA_BENCH_CACHE", QDir::tempPath() + QStringLiteral("/ledvora-bench-cache"));
        QDir().mkpath(root);
        return QDir(root);
    }
    // What the fill depends on: its options, the schema scripts, the day the dates end and the build.
    static QString cacheKey(const QString &engine, int invoices)
    {
        // The hash serves as a fingerprint of the scripts: a change in one of them gives another
        // key, and the cached book is no longer taken.
        QCryptographicHash h(QCryptographicHash::Sha1);
        QStringList scripts;
        for (QDirIterator it(QStringLiteral(":/sql"), QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
            scripts << it.next();
        // The directory iterator promises no order, and the hash depends on it; unsorted, equal
        // scripts could give different keys.
        scripts.sort();
        for (const QString &path : std::as_const(scripts)) {
            QFile f(path);
            f.open(QIODevice::ReadOnly);
            // The path goes into the hash too, so renaming or moving a script counts as a change
            // even when its text stays the same.
            h.addData(path.toUtf8());
            h.addData(f.readAll());
        }
        // The time and size of the running program stand for the fill code compiled into it, so a
        // rebuilt bench fills its books again.
        const QFileInfo binary(QCoreApplication::applicationFilePath());
        return QStringLiteral("%1 invoices=%2 centre=%3 user=bench today=%4 build=%5/%6 sql=%7")
            .arg(engine)
            .arg(invoices)
            .arg(DemoData::kUserCentre)
            .arg(QDate::currentDate().toString(Qt::ISODate), binary.lastModified().toString(Qt::ISODateWithMs))
            .arg(binary.size())
            .arg(QString::fromLatin1(h.result().toHex()));
    }
    static QString readKey(const QString &entry)
    {
        // A missing or unreadable key file gives an empty string, which create() treats as no
        // match.
        QFile f(entry + QStringLiteral("/key"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    static QStringList sqliteFiles() { return {QStringLiteral("Dravek.sqlite"), QStringLiteral("Dravek-adresar.sqlite")}; }

    // Works on a copy, so the edits a measure posts never reach the cached entry and the next run
    // starts from the same rows.
    bool fromCache(const QString &engine, const QString &entry)
    {
        if (engine == QLatin1String("sqlite")) {
            for (const QString &file : sqliteFiles())
                if (!QFile::copy(entry + QLatin1Char('/') + file, m_dir.filePath(file)))
                    return false;
            params.Driver = QStringLiteral("QSQLITE");
            params.DatabaseName = m_dir.filePath(QStringLiteral("Dravek.sqlite"));
            return true;
        }
        m_cluster = std::make_unique<PgCluster>();
        QString whyNot;
        if (!m_cluster->startCopyOf(entry + QStringLiteral("/data"), &whyNot)) {
            // Drops the cluster that failed to start, so create() goes on to set up a new one from
            // nothing.
            m_cluster.reset();
            return false;
        }
        // The clerk's parameters at once: the entry was stored after the clerk had been added.
        params = m_cluster->connectionParameters();
        return true;
    }
    // Best effort: a book that cannot be kept is filled again next time.
    void toCache(const QString &engine, const QString &entry, const QString &key)
    {
        // The entry is put together under a name of its own and renamed at the end. A run broken
        // off half way leaves a ".new" folder, which readKey() never looks at and the next attempt
        // clears.
        const QString building = entry + QStringLiteral(".new");
        QDir(building).removeRecursively();
        QDir().mkpath(building);
        bool ok = true;
        QString whyNot;
        if (engine == QLatin1String("sqlite")) {
            // Once a copy fails, the && skips the remaining ones and the key below as well.
            for (const QString &file : sqliteFiles())
                ok = ok && QFile::copy(m_dir.filePath(file), building + QLatin1Char('/') + file);
        } else {
            ok = m_cluster->copyDataTo(building + QStringLiteral("/data"), &whyNot);
        }
        QFile f(building + QStringLiteral("/key"));
        // Comparing the written length catches a short write, for instance on a full disk.
        ok = ok && f.open(QIODevice::WriteOnly) && f.write(key.toUtf8()) == key.toUtf8().size();
        f.close();
        // A rename does not replace a folder that has content, so the old entry has to go first.
        // If the rename then fails, no entry remains and the next run fills the book again.
        QDir(entry).removeRecursively();
        if (!ok || !QDir().rename(building, entry)) {
            QDir(building).removeRecursively();
            qWarning("ledvora-bench: the book was not kept in the cache %s", qPrintable(whyNot));
        }
    }

    // Holds the SQLite files of this book and deletes them when the book is destroyed, so a module
    // must not outlive its book.
    QTemporaryDir m_dir;
    std::unique_ptr<PgCluster> m_cluster;
};

// The data module on a book, connected, with the invoice list's master (the cost centre) and the
// list of its lookup open: what the main window has before it opens the invoices.
struct BenchModule
{
    // The user's rights, the cost centre and the login hook are set before the connection opens.
    // The book is needed for as long as the module lives, though its parameters are copied into
    // the factory.
    explicit BenchModule(const BenchBook &book)
    {
        const ConnectionParameters p = book.params;
        tdm = std::make_unique<Tdm>([p](const QVariantMap &) { return BackendFactory::open(p, false); });
        tdm->InterniInfo = std::make_unique<TInterniInfo>(false);
        tdm->InterniInfo->Opravneni = 1;
        tdm->InterniInfo->VybraneStredisko = DemoData::kUserCentre;
        tdm->dbFaktury->OnLogin = nullptr; // the factory knows the book
        tdm->dbFaktury->Open();
        tdm->qrCAdresyUP->Open();
        tdm->qrT_Zamestnanci_Export->Open();
    }
    std::unique_ptr<Tdm> tdm;
};

// Every column of every row in its stored form; the sum keeps the reads from being optimised away.
qint64 rawSqlite(sqlite3 *db, const QString &sql, int centre, int *rows)
{
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK)
        qFatal("raw prepare: %s", sqlite3_errmsg(db));
    // Found by name, because the SQL keeps the named placeholder that both raw readers are given.
    sqlite3_bind_int(st, sqlite3_bind_parameter_index(st, ":StrediskoCislo"), centre);
    qint64 sum = 0;
    *rows = 0;
    const int columns = sqlite3_column_count(st);
    while (sqlite3_step(st) == SQLITE_ROW) {
        ++*rows;
        for (int c = 0; c < columns; ++c) {
            // Each value is read in the type it is stored in, so SQLite converts nothing. NULLs
            // and blobs fall to the default and add nothing.
            switch (sqlite3_column_type(st, c)) {
            case SQLITE_INTEGER: sum += sqlite3_column_int64(st, c); break;
            case SQLITE_FLOAT: sum += qint64(sqlite3_column_double(st, c)); break;
            // An empty text is still readable at index 0, where its terminator stands, and adds 0.
            case SQLITE_TEXT: sum += sqlite3_column_text(st, c)[0] + sqlite3_column_bytes(st, c); break;
            default: break;
            }
        }
    }
    sqlite3_finalize(st);
    return sum;
}

qint64 rawPostgres(PGconn *conn, QString sql, int centre, int *rows)
{
    // libpq knows numbered parameters and no named ones. The colon is part of the search, so in
    // "StrediskoCislo" = :StrediskoCislo the column name stays and just the placeholder becomes
    // $1. The text is taken by value because it is changed here.
    sql.replace(QLatin1String(":StrediskoCislo"), QLatin1String("$1"));
    const QByteArray value = QByteArray::number(centre);
    const char *values[] = {value.constData()};
    // Without given types the server infers that of the parameter. The final 0 asks for the
    // results as text, and the whole result is in client memory when the call returns.
    PGresult *r = PQexecParams(conn, sql.toUtf8().constData(), 1, nullptr, values, nullptr, nullptr, 0);
    if (PQresultStatus(r) != PGRES_TUPLES_OK)
        qFatal("raw query: %s", PQerrorMessage(conn));
    qint64 sum = 0;
    *rows = PQntuples(r);
    const int columns = PQnfields(r);
    // Touches the first byte and the length of each value that is not NULL; an empty one adds 0,
    // as its first byte is the terminator.
    for (int row = 0; row < *rows; ++row)
        for (int c = 0; c < columns; ++c)
            if (!PQgetisnull(r, row, c))
                sum += PQgetvalue(r, row, c)[0] + PQgetlength(r, row, c);
    PQclear(r);
    return sum;
}

void openList(const QString &engine)
{
    const QString name = QStringLiteral("open-list-") + engine;
    BenchBook book;
    QString whyNot;
    QElapsedTimer fill;
    fill.start();
    if (!book.create(engine, kBookInvoices, &whyNot)) {
        reportLine(name, QStringLiteral("skipped: ") + whyNot);
        return;
    }
    // Covers create() as a whole, so with a cached book this is the time of the copy and not of a
    // fill.
    const double fillMs = fill.elapsed();
    BenchModule module(book);
    // Taken with the module already open, so its connection and lookup lists are not charged to
    // the invoice list.
    const double before = residentMemoryMiB();
    TSqlDataSet &list = *module.tdm->qrDfpFaktury;
    // The raw read runs the select the backend itself builds for this routine, so both sides ask
    // for the same rows and columns.
    const QString sql = module.tdm->Backend()->routineSelect(QStringLiteral("FIDfpGetFaktury"), {QStringLiteral("StrediskoCislo")});
    const QSqlDatabase db = module.tdm->Backend()->database();

    // Start values above any real time, so the first run replaces them.
    double ours = 1e300, raw = 1e300;
    int rawRows = 0;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer t;
        t.start();
        if (engine == QLatin1String("sqlite"))
            rawSqlite(DirectSql::sqliteHandle(db), sql, DemoData::kUserCentre, &rawRows);
        else
            rawPostgres(DirectSql::postgresHandle(db), sql, DemoData::kUserCentre, &rawRows);
        raw = std::min(raw, t.nsecsElapsed() / 1e6);

        // Closing the list of the previous run falls between the two timings and counts for
        // neither.
        list.Close();
        t.restart();
        list.Open();
        ours = std::min(ours, t.nsecsElapsed() / 1e6);
    }
    // Growth of the whole process over all the runs, so it also holds whatever the raw reads left
    // allocated, not purely the rows of the list.
    const double held = residentMemoryMiB() - before;
    QElapsedTimer sortTimer;
    sortTimer.start();
    list.SetSort(QStringLiteral("Dodavatel,Cislo DESC"));
    const double sortMs = sortTimer.nsecsElapsed() / 1e6;
    // Both reads must give the full book, since the fill puts all invoices in the user's centre. A
    // missing row would make the times incomparable.
    if (list.RecordCount() != rawRows || rawRows != kBookInvoices)
        qFatal("%s: dataset %d rows, raw %d rows", qPrintable(name), list.RecordCount(), rawRows);
    report(name, ours, raw,
           QStringLiteral("rows=%1 columns=%2 peak=%3MiB dataset=%4MiB sort=%5ms fill=%6s")
               .arg(rawRows)
               .arg(list.FieldCount())
               .arg(peakMemoryMiB(), 0, 'f', 0)
               .arg(held, 0, 'f', 0)
               .arg(sortMs, 0, 'f', 0)
               .arg(fillMs / 1000, 0, 'f', 1));
}

// A book of 50 invoices for the measures of one post; false (reported) when the engine is missing.
bool smallBook(BenchBook &book, const QString &engine, const QString &name)
{
    QString whyNot;
    if (book.create(engine, 50, &whyNot))
        return true;
    reportLine(name, QStringLiteral("engine=%1 skipped: %2").arg(engine, whyNot));
    return false;
}

// One edit of an invoice posted, as the invoice panel saves it (the post re-reads the row).
void postRoundTrips(const QString &engine)
{
    const QString name = QStringLiteral("post-roundtrips");
    BenchBook book;
    if (!smallBook(book, engine, name))
        return;
    BenchModule module(book);
    TSqlDataSet &list = *module.tdm->qrDfpFaktury;
    list.Open();
    list.Last();
    // Created after the list is open and placed on the last row, so the statements of opening it
    // are not counted.
    RoundTripCounter counter(module.tdm->Backend()->database());
    list.Edit();
    list.FieldByName(QStringLiteral("Poznamka"))->SetAsString(QStringLiteral("Zkontrolováno"));
    list.Post(); // the data module re-reads the posted row itself
    // Stops the counting before the check at the end reads the field again.
    const QStringList statements = counter.stop();
    reportLine(name, QStringLiteral("count=%1 engine=%2").arg(statements.size()).arg(engine));
    for (const QString &s : statements)
        reportLine(name, QStringLiteral("  ") + s.simplified());
    // By now the field shows the re-read row, so this proves that the note reached the database
    // and came back.
    if (list.FieldByName(QStringLiteral("Poznamka"))->AsString() != QStringLiteral("Zkontrolováno"))
        qFatal("post-roundtrips: the change did not come back (%s)", qPrintable(list.FieldByName(QStringLiteral("Poznamka"))->AsString()));
}

// The invoice list as the main window opens it: "start" the current year within the interval of
// the last seven days, "year" the last whole year (the current one may hold a few days), "book"
// every year; against the range query on the table that reads the same rows. The line names them.
void openView(const QString &view, const QString &engine)
{
    const QString name = QStringLiteral("open-%1-%2").arg(view, engine);
    BenchBook book;
    QString whyNot;
    if (!book.create(engine, viewInvoices(), &whyNot)) {
        reportLine(name, QStringLiteral("skipped: ") + whyNot);
        return;
    }
    BenchModule module(book);
    TSqlDataSet &list = *module.tdm->qrDfpFaktury;
    const QDate today = QDate::currentDate();
    const bool pg = engine == QLatin1String("postgresql");
    // Midnight at the start of a day as a quoted SQL literal in the form of the engine: 5 March
    // 2024 gives '2024-03-05 00:00:00' on PostgreSQL and '2024-03-05T00:00:00.000' on SQLite.
    // SQLite has no date type, so there the literal is plain text and its exact form matters in
    // comparisons.
    const auto at = [pg](const QDate &d) {
        return QStringLiteral("'%1'").arg(d.startOfDay().toString(pg ? QStringLiteral("yyyy-MM-dd HH:mm:ss")
                                                                     : QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")));
    };
    // Collects the raw query's counterpart of the conditions set on the list. Each part begins
    // with AND, so it can be appended to a WHERE that already has a condition; for "book" it stays
    // empty.
    QString range;
    const int year = view == QLatin1String("year") ? today.year() - 1 : today.year();
    QString chosen = QStringLiteral("years=2015-%1").arg(today.year());
    if (view != QLatin1String("book")) {
        // Set while the list is still closed, so its first Open already applies it. The raw range
        // is half open: for 2024 it runs from 1 January 2024 up to but not including 1 January
        // 2025, which keeps every hour of 31 December.
        list.SetBaseCondition(FakturyDotaz::Rok(year));
        range += QStringLiteral(" AND \"DatumPrijeti\" >= %1 AND \"DatumPrijeti\" < %2")
                     .arg(at(QDate(year, 1, 1)), at(QDate(year + 1, 1, 1)));
        chosen = QStringLiteral("year=%1").arg(year);
    }
    if (view == QLatin1String("start")) {
        // Seven days back plus today make eight calendar days. With today 15 March the raw range
        // runs from 8 March 00:00 up to but not including 16 March 00:00, so the whole of today is
        // in it.
        const QDate from = today.addDays(-7);
        list.SetFilterCondition(Condition::parse(FakturyDotaz::IntervalPodminka(FakturyDotaz::DatumText(from),
                                                                                FakturyDotaz::DatumText(today)),
                                                 DataSetFilter::ColumnsOf(list, true)));
        // An invoice counts when it was received or sent within the interval. The outer brackets
        // keep the OR from escaping the conditions on the centre and the year.
        range += QStringLiteral(" AND ((\"DatumPrijeti\" >= %1 AND \"DatumPrijeti\" < %2) OR (\"DatumOdeslani\" >= %1 "
                                "AND \"DatumOdeslani\" < %2))")
                     .arg(at(from), at(today.addDays(1)));
        chosen += QStringLiteral(" from=%1 to=%2").arg(from.toString(Qt::ISODate), today.toString(Qt::ISODate));
    }
    const QString raw = QStringLiteral("SELECT * FROM %1\"DfpFaktury\" WHERE \"StrediskoCislo\" = :StrediskoCislo")
                            .arg(pg ? QStringLiteral("dbo.") : QString()) + range;
    // The same rows through the list's own source, with the three names it joins on the server.
    const QString rawNamed = (pg ? QStringLiteral("SELECT * FROM dbo.\"FIDfpGetFaktury\"(:StrediskoCislo) AS \"r\" WHERE TRUE")
                                 : QStringLiteral("SELECT * FROM \"FIDfpGetFaktury\" WHERE \"StrediskoCislo\" = :StrediskoCislo"))
        + range;
    const QSqlDatabase db = module.tdm->Backend()->database();
    // Returns the milliseconds of one raw read, including the connection lookup and the conversion
    // of the SQL, and leaves the row count in rows.
    const auto rawRead = [&](const QString &sql, int *rows) {
        QElapsedTimer t;
        t.start();
        if (pg)
            rawPostgres(DirectSql::postgresHandle(db), sql, DemoData::kUserCentre, rows);
        else
            rawSqlite(DirectSql::sqliteHandle(db), sql, DemoData::kUserCentre, rows);
        return t.nsecsElapsed() / 1e6;
    };
    double ours = 1e300, best = 1e300, bestNamed = 1e300;
    int rawRows = 0, namedRows = 0;
    for (int run = 0; run < kRuns; ++run) {
        // The raw reads go first in each round, so the list is opened when the engine has just
        // read the same rows.
        best = std::min(best, rawRead(raw, &rawRows));
        bestNamed = std::min(bestNamed, rawRead(rawNamed, &namedRows));
        list.Close();
        QElapsedTimer t;
        t.start();
        list.Open();
        ours = std::min(ours, t.nsecsElapsed() / 1e6);
    }
    // The joined names must neither drop nor multiply invoices; otherwise the two raw times would
    // not describe the same work.
    if (namedRows != rawRows)
        qFatal("%s: raw %d rows, raw with names %d rows", qPrintable(name), rawRows, namedRows);
    // Also checks that the conditions given to the list and the hand-written range select equally
    // many rows.
    if (list.RecordCount() != rawRows)
        qFatal("%s: dataset %d rows, raw %d rows", qPrintable(name), list.RecordCount(), rawRows);
    // The main ratio compares the list with the bare table. The named one divides by the read that
    // does the same joins: 300 ms against 200 ms gives 1.50.
    report(name, ours, best, QStringLiteral("rows=%1 %2 invoices=%3 raw-named=%4ms ratio-named=%5")
                                 .arg(rawRows).arg(chosen).arg(viewInvoices()).arg(bestNamed, 0, 'f', 1).arg(ours / bestNamed, 0, 'f', 2));
}

// One edit of an invoice posted on PostgreSQL (with the re-read), against the raw UPDATE of the
// same column with the version check.
void postEditPg()
{
    const QString name = QStringLiteral("post-edit-pg");
    BenchBook book;
    QString whyNot;
    if (!book.create(QStringLiteral("postgresql"), 50, &whyNot)) {
        reportLine(name, QStringLiteral("skipped: ") + whyNot);
        return;
    }
    BenchModule module(book);
    TSqlDataSet &list = *module.tdm->qrDfpFaktury;
    list.Open();
    list.Last();
    PGconn *conn = DirectSql::postgresHandle(module.tdm->Backend()->database());
    // Read once, as all the rounds edit this same row.
    const QByteArray key = list.FieldByName(QStringLiteral("FakturaGuid"))->AsString().toUtf8();
    double ours = 1e300, raw = 1e300;
    for (int run = 0; run < 20; ++run) {
        QElapsedTimer t;
        t.start();
        list.Edit();
        // The round number makes the text differ from the stored one, so every post has a real
        // change to write.
        list.FieldByName(QStringLiteral("Poznamka"))->SetAsString(QStringLiteral("Zkontrolováno %1").arg(run));
        list.Post();
        ours = std::min(ours, t.nsecsElapsed() / 1e6);
        // Read after the post, because the raw UPDATE matches on the version. With the value from
        // before the post it would find no row and the check below would stop the run.
        const QByteArray version = QByteArray::number(list.FieldByName(QStringLiteral("Verze"))->AsInteger());
        const QByteArray note = QStringLiteral("Zkontrolováno znovu %1").arg(run).toUtf8();
        // These point into the byte arrays above, which therefore have to live until the query has
        // run.
        const char *values[] = {note.constData(), key.constData(), version.constData()};
        t.restart();
        PGresult *r = PQexecParams(conn, "UPDATE dbo.\"DfpFaktury\" SET \"Poznamka\" = $1 WHERE \"FakturaGuid\" = $2 AND \"Verze\" = $3",
                                   3, nullptr, values, nullptr, nullptr, 0);
        raw = std::min(raw, t.nsecsElapsed() / 1e6);
        // The command also succeeds when it matches no row, so the count of changed rows is
        // checked: exactly one, or the time is worthless.
        if (PQresultStatus(r) != PGRES_COMMAND_OK || QByteArray(PQcmdTuples(r)) != "1")
            qFatal("post-edit-pg raw: %s", PQerrorMessage(conn));
        PQclear(r);
        // The raw UPDATE went past the data set, which has to learn of it before the next round
        // edits the same row under a version check.
        list.VersionBumpedOutside();
    }
    report(name, ours, raw);
}

static RegisterMeasure postEdit{"post-edit-pg", "one invoice edit posted on PostgreSQL with its re-read, against the raw UPDATE with the version check", [] { postEditPg(); }};
// The engines run one after the other with a book each. One that is missing is reported as skipped
// and the other is still measured.
static RegisterMeasure openStart{"open-start", "the invoice list as the main window opens it (the current year, the last seven days), against the same rows read by the engine's C API", [] {
    openView(QStringLiteral("start"), QStringLiteral("sqlite"));
    openView(QStringLiteral("start"), QStringLiteral("postgresql"));
}};
static RegisterMeasure openYear{"open-year", "the invoice list of the last whole year, against the same rows read by the engine's C API", [] {
    openView(QStringLiteral("year"), QStringLiteral("sqlite"));
    openView(QStringLiteral("year"), QStringLiteral("postgresql"));
}};
static RegisterMeasure openBook{"open-book", "the invoice list of every year (the whole book), against the same rows read by the engine's C API", [] {
    openView(QStringLiteral("book"), QStringLiteral("sqlite"));
    openView(QStringLiteral("book"), QStringLiteral("postgresql"));
}};

static RegisterMeasure postSqlite{"post-roundtrips", "the statements one invoice edit sends to the engine, counted and listed", [] {
    postRoundTrips(QStringLiteral("sqlite"));
    postRoundTrips(QStringLiteral("postgresql"));
}};

static RegisterMeasure sqliteList{"open-list-sqlite", "the invoice list of one cost centre opened on SQLite, against the sqlite3 C API", [] { openList(QStringLiteral("sqlite")); }};
static RegisterMeasure postgresList{"open-list-postgresql", "the invoice list of one cost centre opened on PostgreSQL, against libpq", [] { openList(QStringLiteral("postgresql")); }};

// One edit of an invoice posted with the history triggers against the same post without them
// (dropped on SQLite, disabled on PostgreSQL); the best of a few rounds of posts each.
void historyPost(const QString &engine)
{
    const QString name = QStringLiteral("history-post");
    BenchBook book;
    if (!smallBook(book, engine, name))
        return;
    BenchModule module(book);
    TSqlDataSet &list = *module.tdm->qrDfpFaktury;
    list.Open();
    list.First();
    constexpr int kPosts = 200;
    // Counts on through all the rounds, so no post repeats the text before it: the warm-up writes
    // 1 to 200, the first round without triggers 201 to 400 and the one with them 401 to 600.
    int n = 0;
    // Returns the mean time of one post: 200 posts in 500 ms give 2.5 ms.
    const auto posts = [&] {
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < kPosts; ++i) {
            list.Edit();
            list.FieldByName(QStringLiteral("Poznamka"))->SetAsString(QStringLiteral("Kontrola %1").arg(++n));
            list.Post();
        }
        return t.nsecsElapsed() / 1e6 / kPosts;
    };
    QSqlDatabase db = module.tdm->Backend()->database();
    const QStringList tables{QStringLiteral("DfpFaktury"), QStringLiteral("DfpFakturyUcetniPolozky"),
                             QStringLiteral("DfpFakturyRozpoctovePolozky")};
    // A second connection with the owner's name, opened on PostgreSQL alone; on SQLite it stays
    // empty and unused.
    QSqlDatabase owner;
    if (engine != QLatin1String("sqlite")) {
        owner = QSqlDatabase::cloneDatabase(db, QStringLiteral("history-post-owner"));
        owner.setUserName(PgCluster::ownerName());
        if (!owner.open())
            qFatal("history-post: %s", qPrintable(owner.lastError().text()));
    }
    // Switches the history triggers of the three tables off or on. On SQLite they are temporary
    // and belong to the connection, so this must go through the very connection that posts.
    const auto historie = [&](bool on) {
        QSqlQuery q(db);
        if (engine == QLatin1String("sqlite")) {
            if (!on) {
                // Three triggers for each of the three tables, nine in all; PostgreSQL below has
                // one per table.
                for (const QString &t : tables)
                    for (const char *kind : {"Vlozeni", "Zmena", "Smazani"})
                        q.exec(QStringLiteral("DROP TRIGGER temp.\"%1_Historie%2\"").arg(t, QLatin1String(kind)));
                return;
            }
            // Removes the temporary table that dropping the triggers left behind, so the script
            // starts without it.
            q.exec(QStringLiteral("DROP TABLE temp.\"HistorieRelace\""));
            SchemaMigrator::runScript(db, QStringLiteral(":/sql/sqlite/historie.sql"));
            return;
        }
        // Only the book's owner switches its triggers; the posts are the clerk's.
        QSqlQuery o(owner);
        for (const QString &t : tables)
            o.exec(QStringLiteral("ALTER TABLE dbo.\"%1\" %2 TRIGGER \"%1_Historie\"")
                       .arg(t, on ? QStringLiteral("ENABLE") : QStringLiteral("DISABLE")));
    };
    // Number of history rows, or -1 when the query gives no row.
    const auto rows = [&] {
        QSqlQuery q(db);
        q.exec(QStringLiteral("SELECT COUNT(*) FROM \"DfpHistorieZmen\""));
        return q.next() ? q.value(0).toLongLong() : -1;
    };
    double with = 1e9, without = 1e9;
    // Runs with the triggers on and its time is dropped, so first-time costs do not fall on the
    // first measured round.
    posts(); // warm-up
    for (int round = 0; round < kRuns; ++round) {
        historie(false);
        // Counted with the triggers already off, so both checks below start from the same number.
        const qint64 before = rows();
        without = std::min(without, posts());
        // Proves that the triggers were really off; otherwise both times would measure the same
        // thing.
        if (rows() != before)
            qFatal("history-post: history written without the triggers");
        historie(true);
        with = std::min(with, posts());
        // At least one history row per post is required and more are accepted.
        if (rows() < before + kPosts)
            qFatal("history-post: the posts wrote no history");
    }
    // The time with triggers stands as ours and the one without as raw, so their ratio is the
    // price of the history.
    report(name, with, without, QStringLiteral("engine=%1 posts=%2 (per post)").arg(engine).arg(kPosts));
}

// On each engine the posts with and without triggers share one small book, so they edit the same
// invoice.
static RegisterMeasure historyPostMeasure{"history-post", "200 invoice edits posted with the history triggers, against the same posts without them", [] {
    historyPost(QStringLiteral("sqlite"));
    historyPost(QStringLiteral("postgresql"));
}};

} // namespace
