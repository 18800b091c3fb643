// Opening 100,000 invoice-like rows of 40 columns: TSqlDataSet against a raw sqlite3_step read.
// Usage: bench_datasetOpen [rows]
#include "SqliteTestBackend.h"
#include "data/dataset/TADODataSetPK1.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <cstdio>
#include <sqlite3.h>

// Fills a temporary SQLite file with one wide table, then times reading it back, first through a
// bare sqlite3_step loop and then through a dataset with declared fields, and finally times a sort
// of that dataset. The rows are committed and the writing backend is closed before either reader
// opens the file. Resident memory is sampled before the dataset's connection exists and again
// right after the dataset opens, so the figure leaves out the sort. The sampler reads VmRSS in kB
// from /proc and gives 0 where that file or line is missing.
static long rssKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? atoi(argv[1]) : 100000;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("b.sqlite"));
    {
        // The enclosing block ends this backend's life before the timed reads open the same file.
        SqliteTestBackend b(file);
        QSqlQuery q(b.database());
        QStringList cols;
        // Column kinds repeat every four columns: c4 is INTEGER, c5 MONEY, c6 DATETIME and c7
        // VARCHAR(50). The inserts and the dataset's fields below use the same c % 4 rule and must
        // change together with it.
        for (int c = 0; c < 40; ++c)
            cols << QStringLiteral("\"c%1\" %2").arg(c).arg(c % 4 == 0 ? "INTEGER" : c % 4 == 1 ? "MONEY" : c % 4 == 2 ? "DATETIME" : "VARCHAR(50)");
        q.exec(QStringLiteral("CREATE TABLE \"T\" (%1)").arg(cols.join(QStringLiteral(", "))));
        // One transaction holds all the inserts; without it SQLite would commit every row on its
        // own and the fill would take far longer.
        b.database().transaction();
        QStringList holders;
        for (int c = 0; c < 40; ++c)
            holders << QStringLiteral("?");
        q.prepare(QStringLiteral("INSERT INTO \"T\" VALUES (%1)").arg(holders.join(QLatin1Char(','))));
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < 40; ++c) {
                switch (c % 4) {
                case 0: q.bindValue(c, r * 40 + c); break;
                case 1: q.bindValue(c, (r % 1000) * 1.25); break;
                // The day stays within 01 to 28, which is valid in any month: row 30 gives 1 + 30
                // % 28 = 3, padded to "03".
                case 2: q.bindValue(c, QStringLiteral("2021-03-%1 10:30:00").arg(1 + r % 28, 2, 10, QLatin1Char('0'))); break;
                default: q.bindValue(c, QStringLiteral("Dodavatel s.r.o. číslo %1").arg(r)); break;
                }
            }
            q.exec();
        }
        b.database().commit();
    }

    QElapsedTimer t;
    // Raw read: step and fetch every column in its natural type.
    sqlite3 *db = nullptr;
    sqlite3_open(file.toUtf8().constData(), &db);
    t.start();
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, "SELECT * FROM \"T\"", -1, &st, nullptr);
    long long checksum = 0;
    while (sqlite3_step(st) == SQLITE_ROW)
        for (int c = 0; c < 40; ++c) {
            switch (sqlite3_column_type(st, c)) {
            case SQLITE_INTEGER: checksum += sqlite3_column_int64(st, c); break;
            case SQLITE_FLOAT: checksum += (long long)sqlite3_column_double(st, c); break;
            // Asking for UTF-16 makes any conversion from the stored encoding part of the raw
            // time. The length test skips empty texts before the first unit is read.
            case SQLITE_TEXT: checksum += sqlite3_column_bytes16(st, c) > 0 ? ((const char16_t *)sqlite3_column_text16(st, c))[0] : 0; break;
            default: break;
            }
        }
    sqlite3_finalize(st);
    const qint64 raw = t.elapsed();
    sqlite3_close(db);

    const long before = rssKb();
    // The factory ignores the settings it is handed and opens a second backend on the finished
    // file.
    TADODatabaseNoActive conn([file](const QVariantMap &) { return std::make_unique<SqliteTestBackend>(file); });
    conn.Open();
    TADODataSetPK1 ds;
    ds.SetConnection(&conn);
    ds.SetCommandText(QStringLiteral("SELECT * FROM \"T\""));
    for (int c = 0; c < 40; ++c)
        ds.AddField(QStringLiteral("c%1").arg(c),
                    c % 4 == 0 ? TFieldType::Integer : c % 4 == 1 ? TFieldType::Currency : c % 4 == 2 ? TFieldType::DateTime : TFieldType::String, 50);
    t.restart();
    ds.Open();
    const qint64 open = t.elapsed();
    const long after = rssKb();
    t.restart();
    ds.SetSort(QStringLiteral("c3,c0 DESC"));
    const qint64 sort = t.elapsed();
    std::printf("rows %d: raw sqlite3_step %lld ms, TSqlDataSet open %lld ms (%.2fx), memory +%ld MB, sort %lld ms (checksum %lld, %d)\n",
                rows, (long long)raw, (long long)open, raw ? double(open) / double(raw) : 0.0, (after - before) / 1024,
                (long long)sort, checksum % 10, ds.RecordCount());
    return 0;
}
