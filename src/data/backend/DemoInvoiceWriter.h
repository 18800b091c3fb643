#pragma once

#include <QDateTime>
#include <QStringList>
#include <QVariantList>
#include <memory>

class SqlBackend;

// Where the demonstration invoices go. The generator hands over each invoice with its values in the
// order of invoiceColumns(), then its items (in the order of their column lists), then, for an
// invoice sent after its items were written, the send; endPart() closes a part of a big book that
// is committed on its own. The writer produces what the book's triggers would make of those rows.
class DemoInvoiceWriter
{
public:
    virtual ~DemoInvoiceWriter() = default;

    virtual void invoice(const QVariantList &values) = 0;
    virtual void accountingItem(const QVariantList &values) = 0;
    virtual void budgetItem(const QVariantList &values) = 0;
    // The last invoice (`key`) sent at `when`.
    virtual void send(const QString &key, const QDateTime &when) = 0;
    // Everything handed over so far is in the book (the caller commits after).
    virtual void endPart() = 0;

    static const QStringList &invoiceColumns();
    static const QStringList &accountingColumns();
    static const QStringList &budgetColumns();
    // "A", "B", … for a column list of SQL.
    static QByteArray quotedColumns(const QStringList &columns);
    // Positions of the values the writers read.
    enum InvoiceValue { Key = 0, Centre = 1, Number = 2, Amount = 13, SentAt = 23, ChangedAt = 25 };
    enum ItemValue { ItemKey = 0, ItemInvoice = 1, ItemAmount = 2, ItemCreatedAt = 7 };

    // A bulk writer of the backend's engine (COPY on PostgreSQL, multi-row inserts on SQLite) that
    // keeps at most `rows` invoices in memory; null when the connection does not allow one.
    static std::unique_ptr<DemoInvoiceWriter> bulk(SqlBackend &backend, int rows);

    // Whether the rows go into the history of changes as typed-in inserts would (off: none).
    void setHistory(bool on) { m_history = on; }

protected:
    bool history() const { return m_history; }

private:
    bool m_history = true;
};
