#pragma once

#include "data/condition/ConditionTypes.h"

#include <QByteArray>
#include <QHash>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <vector>

class TDataSet;
class TRecordStore;

// Text columns a dataset's command leaves out and the program fills from a list it holds: the
// result column of the list row whose key equals the row's integer key column (the staff names of
// the invoices from the staff list). A condition naming such a column goes to the server as its
// SQL expression.
class ClientColumns
{
public:
    // serverLookup: the same as a lookup on the server, for conditions (empty table: none).
    void Add(const QString &field, const QString &keyField, TDataSet *list, const QString &listKey,
             const QString &listResult, const QString &serverSql, const ColumnLookup &serverLookup = {});
    bool IsEmpty() const { return m_columns.empty(); }
    bool Contains(const QString &field) const;
    // field name → SQL expression, for the condition renderer.
    const QHash<QString, QString> &ServerSql() const { return m_serverSql; }
    const QHash<QString, ColumnLookup> &ServerLookups() const { return m_serverLookups; }

    // Before a read into `ds`: the lists opened where they are not, the values taken from them.
    void Prepare(const TDataSet &ds);
    // Fills the null cells of these columns in rows [from, to) of the store.
    void Fill(TRecordStore &store, int from, int to) const;
    // The values of a row read again without these columns: `fields` (indices) from their keys.
    void Resolve(QVariantList &values, const std::vector<int> &fields) const;

private:
    struct Column
    {
        QString field, keyField, listKey, listResult;
        QPointer<TDataSet> list;
        int fieldIndex = -1, keyIndex = -1;
        QHash<qint64, QByteArray> values; // UTF-8
        quint64 generation = 0, revision = ~quint64(0); // of the list the values were taken from (none: ~0)
    };
    std::vector<Column> m_columns;
    QHash<QString, QString> m_serverSql;
    QHash<QString, ColumnLookup> m_serverLookups;
};
