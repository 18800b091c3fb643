#pragma once

#include "data/backend/DemoInvoiceWriter.h"

#include <QByteArray>
#include <QHash>
#include <QSqlDatabase>

struct pg_conn;

// Demonstration invoices into PostgreSQL by COPY, a part at a time, with the row triggers of the
// invoices and items suspended for the part: the numbers, sums, versions and history the triggers
// would write come with the rows or from one statement per part.
class PostgresDemoWriter : public DemoInvoiceWriter
{
public:
    // Null when the connection is not libpq's or its user does not own the invoice tables.
    static std::unique_ptr<DemoInvoiceWriter> open(const QSqlDatabase &db, int rows);
    ~PostgresDemoWriter() override = default;

    void invoice(const QVariantList &values) override;
    void accountingItem(const QVariantList &values) override;
    void budgetItem(const QVariantList &values) override;
    void send(const QString &key, const QDateTime &when) override;
    void endPart() override;

private:
    PostgresDemoWriter(pg_conn *conn, int rows) : m_conn(conn), m_rows(rows) {}

    void item(const QVariantList &values, QByteArray &copy, qint64 &id, qint64 &sum, int &count);
    void closeInvoice();
    void startPart();
    void copy(const char *table, const QStringList &columns, const QByteArray &data);
    QList<QByteArray> exec(const QByteArray &sql, const QList<QByteArray> &params = {});

    pg_conn *m_conn;
    int m_rows;
    qint64 m_firstInvoice = 0, m_nextInvoice = 0;
    qint64 m_firstAccounting = 0, m_nextAccounting = 0, m_firstBudget = 0, m_nextBudget = 0;
    QByteArray m_invoices, m_accounting, m_budget;
    QVariantList m_invoice; // the last invoice, written when its items are known
    qint64 m_accountingSum = 0, m_budgetSum = 0;
    int m_accountingItems = 0, m_budgetItems = 0;
    bool m_sent = false;
    QHash<int, int> m_lastNumbers; // cost centre → highest number of the part
    QList<QByteArray> m_suspend, m_resume; // statements for the row triggers that were enabled
    int m_inPart = 0;
};
