#pragma once

#include "data/backend/DemoInvoiceWriter.h"

#include <QList>
#include <QPair>
#include <QSqlDatabase>

struct sqlite3;
struct sqlite3_stmt;

// Demonstration invoices into SQLite by prepared multi-row inserts, a part at a time, with the
// insert triggers of the invoices and items set aside for the part. The rows then get their ids in
// one UPDATE per table, which the connection's history triggers record as the inserts; sums,
// counters and the sends follow as set-based statements.
class SqliteDemoWriter : public DemoInvoiceWriter
{
public:
    // Null when the connection is not SQLite's.
    static std::unique_ptr<DemoInvoiceWriter> open(const QSqlDatabase &db, int rows);
    ~SqliteDemoWriter() override;

    void invoice(const QVariantList &values) override;
    void accountingItem(const QVariantList &values) override { m_accounting.append(values); }
    void budgetItem(const QVariantList &values) override { m_budget.append(values); }
    void send(const QString &key, const QDateTime &when) override { m_sends.append({key, when}); }
    void endPart() override;

private:
    SqliteDemoWriter(sqlite3 *db, int rows) : m_db(db), m_rows(rows) {}

    void insert(const char *table, const QStringList &columns, const QList<QVariantList> &rows);
    void exec(const QByteArray &sql, const QVariantList &params = {});
    qint64 integer(const QByteArray &sql, const QVariantList &params = {});
    sqlite3_stmt *prepare(const QByteArray &sql);
    void bind(sqlite3_stmt *st, int at, const QVariant &v);
    void step(sqlite3_stmt *st, const QByteArray &sql);
    [[noreturn]] void fail(const QByteArray &sql);

    sqlite3 *m_db;
    int m_rows;
    QList<QVariantList> m_invoices, m_accounting, m_budget;
    QList<QPair<QString, QDateTime>> m_sends;
    qint64 m_cacheSize = 0; // of the connection, given back at the end
};
