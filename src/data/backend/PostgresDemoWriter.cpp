/*
 * Loads demonstration invoices through COPY with the tables' own triggers suspended, and works out
 * itself what those triggers would have filled in. Invoices and items are gathered as COPY text in
 * three buffers. The current invoice is held back as values until the next one or the end of the
 * part, because its items and its send still change its row. endPart() writes the buffers, then
 * moves the number counters and sequences, adds the history and switches the triggers back on. All
 * of it relies on the caller's open transaction.
 */
#include "data/backend/PostgresDemoWriter.h"

#include "data/backend/DirectSql.h"
#include "data/backend/EDatabaseError.h"

#include <QSqlDriver>
#include <cmath>
#include <libpq-fe.h>

namespace {

// The tables whose row triggers the load stands in for.
const char kTables[] = "('dbo.\"DfpFaktury\"'::regclass, 'dbo.\"DfpFakturyUcetniPolozky\"'::regclass, "
                       "'dbo.\"DfpFakturyRozpoctovePolozky\"'::regclass)";

// COPY's text format: backslash, tab and line ends escaped, \N for null.
void appendText(QByteArray &out, const QByteArray &utf8)
{
    // Going byte by byte is right for UTF-8, since the bytes of a multibyte character are all
    // above 127 and cannot look like one of the four escaped ones.
    for (const char c : utf8) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
}

void appendValue(QByteArray &out, const QVariant &v)
{
    // Tested first so that null and an empty text stay apart: null becomes \N, an empty text an
    // empty field.
    if (v.isNull()) {
        out += "\\N";
        return;
    }
    switch (v.typeId()) {
    // Written without a zone, in the fixed form PostgreSQL reads whatever its date style.
    case QMetaType::QDateTime: out += v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toLatin1(); break;
    case QMetaType::Bool: out += v.toBool() ? "t" : "f"; break;
    // 17 significant digits are enough to read the same double back.
    case QMetaType::Double: out += QByteArray::number(v.toDouble(), 'g', 17); break;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: out += QByteArray::number(v.toLongLong()); break;
    default: appendText(out, v.toString().toUtf8());
    }
}

// Hellers as a decimal amount; null without items (the sum over no rows).
void appendSum(QByteArray &out, qint64 hellers, int items)
{
    // The remainder is padded to two digits: 123405 hellers split into 1234 and 5 and are written
    // as 1234.05, not 1234.5.
    if (items == 0)
        out += "\\N";
    else
        out += QByteArray::number(hellers / 100) + '.' + QByteArray::number(hellers % 100).rightJustified(2, '0');
}

// Sums are kept in whole hellers so that adding many items gathers no binary error. Rounding is
// needed because a product may fall just short: 1.15 * 100 is 114.99999999999999 as a double,
// which a plain cast would cut to 114.
qint64 hellersOf(const QVariant &amount)
{
    return qint64(std::llround(amount.toDouble() * 100.0));
}

// The insert history the trigger writes for each new invoice and item, in the order it writes it:
// an invoice's own columns, then its items part by part, then the send of an invoice sent after
// its items (version 2: it was not sent when it was inserted).
const char kHistory[] = R"(
WITH f AS (SELECT * FROM dbo."DfpFaktury" WHERE "FakturaId" BETWEEN $1 AND $2),
u AS (SELECT to_jsonb(p) AS j, p."FakturaUcetniPolozkaGuid" AS klic, p."FakturaGuid" AS faktura, f."FakturaId" AS poradi,
             f."StrediskoCislo" AS stredisko,
             row_number() OVER (PARTITION BY p."FakturaGuid" ORDER BY p."FakturaUcetniPolozkaId") AS dil
        FROM dbo."DfpFakturyUcetniPolozky" p JOIN f ON f."FakturaGuid" = p."FakturaGuid"),
r AS (SELECT to_jsonb(p) AS j, p."FakturaRozpoctovaPolozkaGuid" AS klic, p."FakturaGuid" AS faktura, f."FakturaId" AS poradi,
             f."StrediskoCislo" AS stredisko,
             row_number() OVER (PARTITION BY p."FakturaGuid" ORDER BY p."FakturaRozpoctovaPolozkaId") AS dil
        FROM dbo."DfpFakturyRozpoctovePolozky" p JOIN f ON f."FakturaGuid" = p."FakturaGuid"),
h AS (
    SELECT 'DfpFaktury' AS tabulka, f."FakturaGuid" AS klic, f."FakturaGuid" AS faktura, 'I' AS operace, e.k, e.n,
           f."FakturaId" AS poradi, 0 AS krok, 0::bigint AS dil, 0 AS druh, e.o, f."StrediskoCislo" AS stredisko
      FROM f, jsonb_each_text(to_jsonb(f)) WITH ORDINALITY AS e(k, n, o)
     WHERE NOT (f."Verze" = 2 AND e.k = 'DatumOdeslani')
    UNION ALL
    SELECT 'DfpFakturyUcetniPolozky', u.klic, u.faktura, 'I', e.k, e.n, u.poradi, 1, u.dil, 0, e.o, u.stredisko
      FROM u, jsonb_each_text(u.j) WITH ORDINALITY AS e(k, n, o)
    UNION ALL
    SELECT 'DfpFakturyRozpoctovePolozky', r.klic, r.faktura, 'I', e.k, e.n, r.poradi, 1, r.dil, 1, e.o, r.stredisko
      FROM r, jsonb_each_text(r.j) WITH ORDINALITY AS e(k, n, o)
    UNION ALL
    SELECT 'DfpFaktury', f."FakturaGuid", f."FakturaGuid", 'U', 'DatumOdeslani', to_jsonb(f) ->> 'DatumOdeslani',
           f."FakturaId", 2, 0, 0, 0, f."StrediskoCislo"
      FROM f WHERE f."Verze" = 2)
INSERT INTO dbo."DfpHistorieZmen" ("Tabulka", "Klic", "FakturaGuid", "Operace", "Sloupec", "StaraHodnota", "NovaHodnota",
                                   "Osc", "Cas", "VerzeProgramu", "DuvodSmazani", "StrediskoCislo")
SELECT h.tabulka, h.klic, h.faktura, h.operace, h.k, NULL, h.n,
       NULLIF(current_setting('ledvora.osc', true), '')::integer, clock_timestamp()::timestamp(3),
       NULLIF(current_setting('ledvora.verze', true), ''), NULL, h.stredisko
  FROM h
 WHERE h.n IS NOT NULL
   AND h.k NOT IN ('Verze', 'DatumZmeny', 'ESpisOperace', 'ESpisOperaceCas', 'ESpisOperaceServer',
                   'UcetniPolozkyCastka', 'RozpoctovePolozkyCastka')
 ORDER BY h.poradi, h.krok, h.dil, h.druh, h.o
)";

} // namespace

std::unique_ptr<DemoInvoiceWriter> PostgresDemoWriter::open(const QSqlDatabase &db, int rows)
{
    pg_conn *conn = DirectSql::postgresHandle(db);
    if (!conn)
        return nullptr;
    // At least 1, because with 0 the test in invoice() would never again be true after the first
    // invoice, and the buffers would grow until the caller ended the part.
    std::unique_ptr<PostgresDemoWriter> w(new PostgresDemoWriter(conn, std::max(1, rows)));
    // Suspending a trigger takes the table's owner.
    const QList<QByteArray> owner =
        w->exec(QByteArray("SELECT bool_and(pg_has_role(relowner, 'USAGE')) FROM pg_catalog.pg_class WHERE oid IN ") + kTables);
    // bool_and is true only when the role has the owner's rights to all three tables. The answer
    // comes as text, "t" or "f".
    if (owner.value(0) != "t")
        return nullptr;
    return w;
}

// Runs one statement with text parameters and returns the first row of its result, or an empty
// list when there is none. A null cell comes back as an empty array.
QList<QByteArray> PostgresDemoWriter::exec(const QByteArray &sql, const QList<QByteArray> &params)
{
    QList<const char *> values;
    for (const QByteArray &p : params)
        values.append(p.constData());
    PGresult *r = PQexecParams(m_conn, sql.constData(), int(values.size()), nullptr, values.data(), nullptr, nullptr, 0);
    const ExecStatusType status = PQresultStatus(r);
    QList<QByteArray> row;
    // The cells are copied because PQclear frees them; the error text read below belongs to the
    // connection and outlives the result.
    if (status == PGRES_TUPLES_OK && PQntuples(r) > 0)
        for (int c = 0; c < PQnfields(r); ++c)
            row.append(QByteArray(PQgetvalue(r, 0, c), PQgetlength(r, 0, c)));
    PQclear(r);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        throw EDatabaseError(QStringLiteral("Zápis ukázkových faktur selhal: %1").arg(QString::fromUtf8(PQerrorMessage(m_conn)).trimmed()));
    return row;
}

void PostgresDemoWriter::startPart()
{
    // The trigger list is read for the first part only; later parts reuse the same pairs of
    // statements.
    if (m_suspend.isEmpty()) {
        // Triggers already disabled are left out, so that the load does not switch them on at its
        // end, and the CASE brings ALWAYS and REPLICA triggers back in their own mode. Internal
        // triggers, which enforce foreign keys, stay active.
        PGresult *r = PQexec(m_conn, (QByteArray(R"(
SELECT format('ALTER TABLE %s DISABLE TRIGGER %I', tgrelid::regclass, tgname),
       format('ALTER TABLE %s ENABLE %s TRIGGER %I', tgrelid::regclass,
              CASE tgenabled WHEN 'A' THEN 'ALWAYS' WHEN 'R' THEN 'REPLICA' ELSE '' END, tgname)
  FROM pg_catalog.pg_trigger WHERE NOT tgisinternal AND tgenabled <> 'D' AND tgrelid IN )") + kTables).constData());
        const bool ok = PQresultStatus(r) == PGRES_TUPLES_OK;
        for (int i = 0; ok && i < PQntuples(r); ++i) {
            m_suspend.append(PQgetvalue(r, i, 0));
            m_resume.append(PQgetvalue(r, i, 1));
        }
        PQclear(r);
        if (!ok)
            throw EDatabaseError(QStringLiteral("Zápis ukázkových faktur selhal: %1").arg(QString::fromUtf8(PQerrorMessage(m_conn)).trimmed()));
    }
    // Repeated for each part, since endPart() resumes the triggers. ALTER TABLE also takes a lock
    // that keeps other sessions from writing these tables until the transaction ends, so the ids
    // can be counted here instead of drawn one by one.
    for (const QByteArray &s : std::as_const(m_suspend))
        exec(s);
    // Memory for the sorts and joins of the history query. SET LOCAL ends with the transaction, so
    // each part sets it again.
    exec("SET LOCAL work_mem = '256MB'");
    const QList<QByteArray> ids = exec(R"(SELECT nextval('dbo."DfpFaktury_FakturaId"'), nextval('dbo."DfpFakturyUcetniPolozky_Id"'),
                                              nextval('dbo."DfpFakturyRozpoctovePolozky_Id"'))");
    // The drawn values are the ids of the first rows themselves; the following rows count on from
    // them.
    m_firstInvoice = m_nextInvoice = ids.value(0).toLongLong();
    m_firstAccounting = m_nextAccounting = ids.value(1).toLongLong();
    m_firstBudget = m_nextBudget = ids.value(2).toLongLong();
}

void PostgresDemoWriter::invoice(const QVariantList &values)
{
    // The previous invoice must be closed before the part may end. Example with m_rows = 2: the
    // third invoice closes the second, endPart() writes both and resets m_inPart to 0, then a new
    // part starts with the third.
    closeInvoice();
    if (m_inPart == m_rows)
        endPart();
    if (m_inPart == 0)
        startPart();
    ++m_inPart;
    m_invoice = values;
    m_accountingSum = m_budgetSum = 0;
    m_accountingItems = m_budgetItems = 0;
    m_sent = false;
    const int centre = values.at(Centre).toInt(), number = values.at(Number).toInt();
    // The register number and the centre's counter are made from this value, so an invoice without
    // one stops the load.
    if (number <= 0)
        throw EDatabaseError(QStringLiteral("Ukázková faktura nemá číslo."));
    // A centre seen for the first time starts at 0. The maximum makes the order of the numbers
    // irrelevant.
    int &last = m_lastNumbers[centre];
    last = std::max(last, number);
}

// Appends one row to the given buffer: the id, the values and the time of change. The column lists
// in endPart() must keep this order. The sum and the count go into the invoice's row when it is
// closed.
void PostgresDemoWriter::item(const QVariantList &values, QByteArray &copy, qint64 &id, qint64 &sum, int &count)
{
    copy += QByteArray::number(id++);
    for (const QVariant &v : values) {
        copy += '\t';
        appendValue(copy, v);
    }
    copy += '\t';
    appendValue(copy, values.at(ItemCreatedAt)); // changed when created
    copy += '\n';
    sum += hellersOf(values.at(ItemAmount));
    ++count;
}

void PostgresDemoWriter::accountingItem(const QVariantList &values)
{
    item(values, m_accounting, m_nextAccounting, m_accountingSum, m_accountingItems);
}

void PostgresDemoWriter::budgetItem(const QVariantList &values)
{
    item(values, m_budget, m_nextBudget, m_budgetSum, m_budgetItems);
}

// The key is not needed, as the invoice in question is the one still held in m_invoice. Its values
// are changed before its row is written, which saves an UPDATE.
void PostgresDemoWriter::send(const QString &, const QDateTime &when)
{
    m_invoice[SentAt] = when;
    m_invoice[ChangedAt] = when;
    m_sent = true;
}

// The invoice row as the triggers leave it: its id, its register number, the version the send
// raised and the sums of its items.
void PostgresDemoWriter::closeInvoice()
{
    // Nothing is open before the first invoice, or when endPart() follows one that invoice() has
    // already closed; the clear() at the end makes a second call harmless.
    if (m_invoice.isEmpty())
        return;
    const qint64 id = m_nextInvoice++;
    m_invoices += QByteArray::number(id);
    for (const QVariant &v : std::as_const(m_invoice)) {
        m_invoices += '\t';
        appendValue(m_invoices, v);
    }
    // Number 17 of centre 512201 gives the register number 17/512201.
    m_invoices += '\t' + QByteArray::number(m_invoice.at(Number).toInt()) + '/' + QByteArray::number(m_invoice.at(Centre).toInt());
    // The history query reads the 2 as "sent after its items" and records the send as a separate
    // change.
    m_invoices += m_sent ? "\t2\t" : "\t1\t";
    appendSum(m_invoices, m_accountingSum, m_accountingItems);
    m_invoices += '\t';
    appendSum(m_invoices, m_budgetSum, m_budgetItems);
    m_invoices += '\n';
    m_invoice.clear();
}

// Sends one buffer to a table. The columns must be listed in the order the row was written,
// because COPY matches fields by position.
void PostgresDemoWriter::copy(const char *table, const QStringList &columns, const QByteArray &data)
{
    PGresult *r = PQexec(m_conn, "COPY dbo.\"" + QByteArray(table) + "\" (" + quotedColumns(columns) + ") FROM STDIN");
    bool ok = PQresultStatus(r) == PGRES_COPY_IN;
    PQclear(r);
    constexpr qsizetype kPiece = 1 << 20;
    // PQputCopyData takes its length as an int, so the buffer goes in pieces of 1 MiB. A piece may
    // end in the middle of a row, since the server joins them again.
    for (qsizetype at = 0; ok && at < data.size(); at += kPiece)
        ok = PQputCopyData(m_conn, data.constData() + at, int(std::min(kPiece, data.size() - at))) == 1;
    // A text in place of null makes the server fail the COPY, so a transfer broken halfway leaves
    // no rows.
    if (PQputCopyEnd(m_conn, ok ? nullptr : "přerušeno") != 1)
        ok = false;
    // libpq accepts the next command only after the results have been read to the closing null.
    // The server's verdict on the rows arrives here too, not while they are being sent.
    while ((r = PQgetResult(m_conn)) != nullptr) {
        ok = ok && PQresultStatus(r) == PGRES_COMMAND_OK;
        PQclear(r);
    }
    if (!ok)
        throw EDatabaseError(QStringLiteral("Zápis ukázkových faktur do tabulky %1 selhal: %2")
                                 .arg(QLatin1String(table), QString::fromUtf8(PQerrorMessage(m_conn)).trimmed()));
}

void PostgresDemoWriter::endPart()
{
    closeInvoice();
    // An empty part has suspended no triggers and drawn no ids, so there is nothing to write or
    // restore. Past this point m_lastNumbers holds at least one centre, which the VALUES list
    // below needs.
    if (m_inPart == 0)
        return;
    // The columns follow the order in which closeInvoice() writes a row: id, the given values,
    // register number, version and the two sums.
    copy("DfpFaktury",
         QStringList{QStringLiteral("FakturaId")} + invoiceColumns()
             + QStringList{QStringLiteral("EvidencniCisloFaktury"), QStringLiteral("Verze"), QStringLiteral("UcetniPolozkyCastka"),
                           QStringLiteral("RozpoctovePolozkyCastka")},
         m_invoices);
    copy("DfpFakturyUcetniPolozky",
         QStringList{QStringLiteral("FakturaUcetniPolozkaId")} + accountingColumns() + QStringList{QStringLiteral("DatumZmeny")},
         m_accounting);
    copy("DfpFakturyRozpoctovePolozky",
         QStringList{QStringLiteral("FakturaRozpoctovaPolozkaId")} + budgetColumns() + QStringList{QStringLiteral("DatumZmeny")},
         m_budget);
    QByteArray numbers;
    for (auto it = m_lastNumbers.cbegin(); it != m_lastNumbers.cend(); ++it)
        numbers += (numbers.isEmpty() ? "(" : ", (") + QByteArray::number(it.key()) + ", " + QByteArray::number(it.value()) + ')';
    // GREATEST never lowers a counter: a centre already at 40 stays there when the part reaches
    // only 17, and moves to 52 when the part ends at 52.
    exec(R"(INSERT INTO dbo."DfpFakturyCitac" AS c ("StrediskoCislo", "PosledniCislo") VALUES )" + numbers
         + R"( ON CONFLICT ("StrediskoCislo") DO UPDATE SET "PosledniCislo" = GREATEST(c."PosledniCislo", EXCLUDED."PosledniCislo"))");
    // Puts a sequence where drawing each id would have left it. With first 101 and three rows,
    // next is 104, so it is set to 103 as used and the next draw gives 104. With no rows it is set
    // to 101 as unused, which returns the value startPart() drew.
    const auto sequence = [this](const char *name, qint64 first, qint64 next) {
        exec("SELECT setval('dbo.\"" + QByteArray(name) + "\"', $1, $2)",
             {QByteArray::number(next > first ? next - 1 : first), next > first ? "true" : "false"});
    };
    sequence("DfpFaktury_FakturaId", m_firstInvoice, m_nextInvoice);
    sequence("DfpFakturyUcetniPolozky_Id", m_firstAccounting, m_nextAccounting);
    sequence("DfpFakturyRozpoctovePolozky_Id", m_firstBudget, m_nextBudget);
    // Reads the rows back from the tables by their range of ids, so it must run after the copies.
    // BETWEEN includes both ends, hence the - 1.
    if (history())
        exec(kHistory, {QByteArray::number(m_firstInvoice), QByteArray::number(m_nextInvoice - 1)});
    // Back on before the caller commits, so that other sessions never see the tables with their
    // triggers off.
    for (const QByteArray &s : std::as_const(m_resume))
        exec(s);
    m_invoices.clear();
    m_accounting.clear();
    m_budget.clear();
    m_lastNumbers.clear();
    // Makes the next invoice() start a new part, with the triggers suspended again and fresh first
    // ids.
    m_inPart = 0;
}
