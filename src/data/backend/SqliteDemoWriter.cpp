/*
 * Loads demo invoices in parts through the SQLite C interface instead of row by row. Rows collect
 * in memory until endPart() writes them with multi-row inserts, while the insert triggers are
 * dropped, and sets ids, counters and sums with a few statements over the whole part. invoice()
 * starts a new part when the current one is full; the last part needs its own endPart(), as the
 * destructor writes no rows. No transaction is begun here, so the caller must hold one if a failed
 * part is to be undone, dropped triggers included.
 */
#include "data/backend/SqliteDemoWriter.h"

#include "data/backend/DirectSql.h"
#include "data/backend/EDatabaseError.h"

#include <QSqlDriver>
#include <sqlite3.h>

namespace {

// Finalizes the statement on any way out, including a throw from bind() or step(). Finalizing null
// does nothing, so one that was never prepared is fine.
struct Statement
{
    sqlite3_stmt *st = nullptr;
    ~Statement() { sqlite3_finalize(st); }
};

} // namespace

std::unique_ptr<DemoInvoiceWriter> SqliteDemoWriter::open(const QSqlDatabase &db, int rows)
{
    sqlite3 *s = DirectSql::sqliteHandle(db);
    if (!s)
        return nullptr;
    // At least 1, because invoice() compares for equality: with 0 the test would hold only for an
    // empty buffer and no part would ever be ended by it.
    std::unique_ptr<SqliteDemoWriter> w(new SqliteDemoWriter(s, std::max(1, rows)));
    // The history index takes rows all over the book: a page cache for the whole load.
    w->m_cacheSize = w->integer("PRAGMA cache_size");
    // Negative means KiB, here 512 MiB. The former size was read just before, so that the
    // destructor can set it back.
    w->exec("PRAGMA cache_size = -524288");
    return w;
}

SqliteDemoWriter::~SqliteDemoWriter()
{
    // Calls SQLite directly and drops the result, since exec() throws on failure and a destructor
    // must not.
    sqlite3_exec(m_db, ("PRAGMA cache_size = " + QByteArray::number(m_cacheSize)).constData(), nullptr, nullptr, nullptr);
}

void SqliteDemoWriter::invoice(const QVariantList &values)
{
    // Checked before the new invoice is added, so whatever was buffered up to then is written
    // together with the invoices before it.
    if (m_invoices.size() == m_rows)
        endPart();
    m_invoices.append(values);
}

void SqliteDemoWriter::fail(const QByteArray &sql)
{
    throw EDatabaseError(QStringLiteral("Zápis ukázkových faktur selhal: %1\r\n%2")
                             .arg(QString::fromUtf8(sqlite3_errmsg(m_db)), QString::fromUtf8(sql.left(200))));
}

sqlite3_stmt *SqliteDemoWriter::prepare(const QByteArray &sql)
{
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(m_db, sql.constData(), int(sql.size()), &st, nullptr) != SQLITE_OK)
        fail(sql);
    return st;
}

// Values bound as the Qt driver binds them, so that the rows are stored as the row-by-row inserts store them.
void SqliteDemoWriter::bind(sqlite3_stmt *st, int at, const QVariant &v)
{
    int rc;
    // Comes before the type switch, because a null QVariant can still carry a type and would be
    // bound as 0 or as empty text.
    if (v.isNull()) {
        rc = sqlite3_bind_null(st, at);
    } else {
        switch (v.typeId()) {
        case QMetaType::Bool:
        case QMetaType::Int: rc = sqlite3_bind_int(st, at, v.toInt()); break;
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong: rc = sqlite3_bind_int64(st, at, v.toLongLong()); break;
        case QMetaType::Double: rc = sqlite3_bind_double(st, at, v.toDouble()); break;
        case QMetaType::QDateTime: {
            // Gives text such as 2024-05-01T10:20:30.000. The byte array ends with this block,
            // before the statement runs, so SQLITE_TRANSIENT makes SQLite take its own copy.
            const QByteArray text = v.toDateTime().toString(Qt::ISODateWithMs).toUtf8();
            rc = sqlite3_bind_text(st, at, text.constData(), int(text.size()), SQLITE_TRANSIENT);
            break;
        }
        default: {
            const QByteArray text = v.toString().toUtf8();
            rc = sqlite3_bind_text(st, at, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        }
        }
    }
    if (rc != SQLITE_OK)
        fail("bind");
}

void SqliteDemoWriter::step(sqlite3_stmt *st, const QByteArray &sql)
{
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE)
        fail(sql);
    // Makes the statement ready for its next set of values; SQLite refuses to bind to one that has
    // been stepped and not reset.
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
}

void SqliteDemoWriter::exec(const QByteArray &sql, const QVariantList &params)
{
    Statement s{prepare(sql)};
    for (int i = 0; i < params.size(); ++i)
        bind(s.st, i + 1, params.at(i));
    step(s.st, sql);
}

// No row gives 0, so a table without an entry in SCitace starts its ids at 1.
qint64 SqliteDemoWriter::integer(const QByteArray &sql, const QVariantList &params)
{
    Statement s{prepare(sql)};
    for (int i = 0; i < params.size(); ++i)
        bind(s.st, i + 1, params.at(i));
    const int rc = sqlite3_step(s.st);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        fail(sql);
    return rc == SQLITE_ROW ? sqlite3_column_int64(s.st, 0) : 0;
}

void SqliteDemoWriter::insert(const char *table, const QStringList &columns, const QList<QVariantList> &rows)
{
    const int width = int(columns.size());
    // Keeps the placeholders of one statement within the connection's limit; -1 only asks for the
    // limit. With 20 columns, a limit of 999 allows 49 rows, and a limit of 32766 would allow
    // 1638, which is cut to 200.
    const int perStatement = std::max(1, std::min(200, sqlite3_limit(m_db, SQLITE_LIMIT_VARIABLE_NUMBER, -1) / width));
    QByteArray marks = "(?";
    for (int c = 1; c < width; ++c)
        marks += ",?";
    marks += ')';
    const QByteArray head = "INSERT INTO \"" + QByteArray(table) + "\" (" + quotedColumns(columns) + ") VALUES ";
    const auto sqlFor = [&](int n) {
        QByteArray sql = head + marks;
        for (int r = 1; r < n; ++r)
            sql += ',' + marks;
        return sql;
    };
    const QByteArray fullSql = sqlFor(perStatement);
    Statement full;
    // With 450 rows and 200 per statement this makes two runs of the full statement, prepared once
    // at its first use, and one of a shorter statement for the last 50. st only borrows; full and
    // rest own the statements.
    for (qsizetype at = 0; at < rows.size();) {
        const int n = int(std::min<qsizetype>(perStatement, rows.size() - at));
        Statement rest;
        QByteArray restSql;
        sqlite3_stmt *st;
        if (n == perStatement) {
            if (!full.st)
                full.st = prepare(fullSql);
            st = full.st;
        } else {
            restSql = sqlFor(n);
            st = rest.st = prepare(restSql);
        }
        // Placeholders count from 1 through the rows: with 20 columns, row 2, column 3 (both from
        // 0) is number 44.
        for (int r = 0; r < n; ++r)
            for (int c = 0; c < width; ++c)
                bind(st, r * width + c + 1, rows.at(at + r).at(c));
        step(st, n == perStatement ? fullSql : restSql);
        at += n;
    }
}

void SqliteDemoWriter::endPart()
{
    if (m_invoices.isEmpty())
        return;
    // The insert triggers, in the order they were made, to be made again after the part; without
    // the history also the connection's history triggers, until the sends are written.
    const auto triggersOf = [this](const QByteArray &schema, const QByteArray &which) {
        QList<QPair<QByteArray, QByteArray>> found;
        const QByteArray sql = "SELECT name, sql FROM " + schema + ".sqlite_master WHERE type = 'trigger' " + which
                               + "AND tbl_name IN ('DfpFaktury', 'DfpFakturyUcetniPolozky', 'DfpFakturyRozpoctovePolozky') "
                                 "ORDER BY rowid";
        Statement s{prepare(sql)};
        int rc;
        while ((rc = sqlite3_step(s.st)) == SQLITE_ROW)
            found.append({QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(s.st, 0))),
                          QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(s.st, 1)))});
        if (rc != SQLITE_DONE)
            fail(sql);
        // Dropped only after the read has finished, since each drop changes the sqlite_master
        // table being read.
        for (auto &t : found) {
            exec("DROP TRIGGER " + schema + ".\"" + t.first + '"');
            // The first 14 characters are "CREATE TRIGGER". Run as stored, the text would make the
            // trigger in the main file instead of in this connection's temp schema.
            if (schema == "temp" && t.second.startsWith("CREATE TRIGGER ")) // stored without its TEMP
                t.second.replace(0, 14, "CREATE TEMP TRIGGER");
        }
        return found;
    };
    // Triggers on updates do not match and stay active, so the UPDATE statements below still fire
    // them.
    const QList<QPair<QByteArray, QByteArray>> triggers = triggersOf("main", "AND sql LIKE '% INSERT ON %' ");
    const QList<QPair<QByteArray, QByteArray>> historyTriggers = history() ? QList<QPair<QByteArray, QByteArray>>()
                                                                          : triggersOf("temp", QByteArray());

    struct Table
    {
        const char *name, *id;
        const QList<QVariantList> &rows;
        const QStringList &columns;
        qint64 lastRow = 0, lastId = 0;
    };
    Table tables[] = {{"DfpFaktury", "FakturaId", m_invoices, invoiceColumns()},
                      {"DfpFakturyUcetniPolozky", "FakturaUcetniPolozkaId", m_accounting, accountingColumns()},
                      {"DfpFakturyRozpoctovePolozky", "FakturaRozpoctovaPolozkaId", m_budget, budgetColumns()}};
    for (Table &t : tables) {
        // Both values are read before the insert: new rows get rowids above the old maximum, so
        // "rowid > lastRow" later picks out exactly this part.
        t.lastRow = integer("SELECT COALESCE(MAX(rowid), 0) FROM \"" + QByteArray(t.name) + '"');
        t.lastId = integer("SELECT \"Hodnota\" FROM \"SCitace\" WHERE \"Nazev\" = ?", {QString::fromLatin1(t.name)});
        insert(t.name, t.columns, t.rows);
    }
    // The ids in the order of the inserts, as the counters give them; the history triggers write
    // the inserts when a row gets its id.
    for (const Table &t : tables) {
        // An empty table has no ids to give, and its counter stays untouched.
        if (t.rows.isEmpty())
            continue;
        const QByteArray table = '"' + QByteArray(t.name) + '"';
        // With lastRow 500 and lastId 620, the first new row has rowid 501 and gets 501 - 500 +
        // 620 = 621. This needs the new rowids to be without gaps. The invoices also get their
        // number, such as 7/12100; item rows without a change date take their creation date.
        exec("UPDATE " + table + " SET \"" + t.id + "\" = rowid - ?1 + ?2"
                 + (&t == &tables[0] ? ", \"EvidencniCisloFaktury\" = \"Cislo\" || '/' || \"StrediskoCislo\""
                                             : ", \"DatumZmeny\" = COALESCE(\"DatumZmeny\", \"DatumVytvoreni\")")
                 + " WHERE rowid > ?1",
             {t.lastRow, t.lastId});
        // Sets the counter to the last id given: 620 and three rows make 623.
        exec("INSERT INTO \"SCitace\" (\"Nazev\", \"Hodnota\") VALUES (?, ?) "
             "ON CONFLICT (\"Nazev\") DO UPDATE SET \"Hodnota\" = excluded.\"Hodnota\"",
             {QString::fromLatin1(t.name), t.lastId + t.rows.size()});
    }
    // Raises each office's last invoice number to the highest in this part. MAX with two arguments
    // picks the larger, so a counter already further on is not set back.
    exec(R"(INSERT INTO "DfpFakturyCitac" ("StrediskoCislo", "PosledniCislo")
            SELECT "StrediskoCislo", MAX("Cislo") FROM "DfpFaktury" WHERE rowid > ? GROUP BY "StrediskoCislo"
            ON CONFLICT ("StrediskoCislo") DO UPDATE SET "PosledniCislo" = MAX("PosledniCislo", excluded."PosledniCislo"))",
         {tables[0].lastRow});
    // Invoices of this part with no items at all are left alone. One with items of a single kind
    // gets NULL for the other sum, as SUM over no rows is NULL. Rounding to four places matches
    // FIPruvodniListFaktury, which compares these sums for equality with the rounded amount.
    exec(R"(UPDATE "DfpFaktury" SET
              "UcetniPolozkyCastka" = (SELECT ROUND(SUM(u."Castka"), 4) FROM "DfpFakturyUcetniPolozky" u
                                        WHERE u."FakturaGuid" = "DfpFaktury"."FakturaGuid"),
              "RozpoctovePolozkyCastka" = (SELECT ROUND(SUM(r."Castka"), 4) FROM "DfpFakturyRozpoctovePolozky" r
                                            WHERE r."FakturaGuid" = "DfpFaktury"."FakturaGuid")
            WHERE rowid > ?1 AND ("FakturaGuid" IN (SELECT "FakturaGuid" FROM "DfpFakturyUcetniPolozky" WHERE rowid > ?2)
                                  OR "FakturaGuid" IN (SELECT "FakturaGuid" FROM "DfpFakturyRozpoctovePolozky" WHERE rowid > ?3)))",
         {tables[0].lastRow, tables[1].lastRow, tables[2].lastRow});
    for (const auto &t : std::as_const(triggers))
        exec(t.second);
    {
        const QByteArray sql = R"(UPDATE "DfpFaktury" SET "DatumOdeslani" = ?, "DatumZmeny" = ? WHERE "FakturaGuid" = ?)";
        Statement s{prepare(sql)};
        // Each pair holds the invoice's guid and its send time, which becomes the change date too.
        // One prepared statement serves all of them, as step() resets it.
        for (const auto &send : std::as_const(m_sends)) {
            bind(s.st, 1, send.second);
            bind(s.st, 2, send.second);
            bind(s.st, 3, send.first);
            step(s.st, sql);
        }
    }
    // Made again only now, so the ids, sums and sends written above leave no history entries when
    // the history is off. With it on, the list is empty and those triggers were active throughout.
    for (const auto &t : historyTriggers)
        exec(t.second);
    m_invoices.clear();
    m_accounting.clear();
    m_budget.clear();
    m_sends.clear();
}
