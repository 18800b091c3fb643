/*
 * Fills text columns of a dataset from hashes of key to text, taken from other datasets that serve
 * as lists. Prepare has to run before a read: it fixes the field indices and refreshes the hashes,
 * which Fill then applies to a range of rows in the store and Resolve to the values of a single
 * row. An index of -1 switches a column off. Add also records the SQL expression under the field
 * name.
 */
#include "data/dataset/ClientColumns.h"

#include "data/dataset/TDataSet.h"
#include "data/dataset/TRecordStore.h"

void ClientColumns::Add(const QString &field, const QString &keyField, TDataSet *list, const QString &listKey,
                        const QString &listResult, const QString &serverSql, const ColumnLookup &serverLookup)
{
    Column c;
    c.field = field;
    c.keyField = keyField;
    c.list = list;
    c.listKey = listKey;
    c.listResult = listResult;
    m_columns.push_back(std::move(c));
    m_serverSql.insert(field, serverSql);
    if (!serverLookup.table.isEmpty())
        m_serverLookups.insert(field, serverLookup);
}

bool ClientColumns::Contains(const QString &field) const
{
    for (const Column &c : m_columns)
        if (c.field.compare(field, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

void ClientColumns::Prepare(const TDataSet &ds)
{
    for (Column &c : m_columns) {
        const TField *field = ds.FindField(c.field);
        const TField *key = ds.FindField(c.keyField);
        // Indices are looked up again at each Prepare, since the dataset's fields may have been
        // renumbered. A missing field, a target that is not text or a key that is not integral
        // gives -1.
        c.fieldIndex = field && field->DataType() == TFieldType::String ? field->Index() : -1;
        c.keyIndex = key && TRecordStore::IsIntegral(key->DataType()) ? key->Index() : -1;
        if (!c.list || c.fieldIndex < 0 || c.keyIndex < 0) {
            c.values.clear();
            // Marks the values as taken from no list, so the next Prepare that finds both fields
            // reads the list again.
            c.revision = ~quint64(0);
            continue;
        }
        if (!c.list->Active())
            c.list->Open();
        if (c.generation == c.list->Generation() && c.revision == c.list->Revision())
            continue; // the list as it was
        c.values.clear();
        c.generation = c.list->Generation();
        c.revision = c.list->Revision();
        const TField *listKey = c.list->FindField(c.listKey);
        const TField *result = c.list->FindField(c.listResult);
        if (!listKey || !result)
            continue;
        c.values.reserve(c.list->RecordCount());
        for (int p = 0; p < c.list->RecordCount(); ++p) {
            const int r = c.list->RowAt(p);
            const QVariant k = c.list->RowValue(r, listKey->Index());
            const QVariant v = c.list->RowValue(r, result->Index());
            if (!k.isNull() && !v.isNull() && !c.values.contains(k.toLongLong())) // the first row of a key
                c.values.insert(k.toLongLong(), v.toString().toUtf8());
        }
    }
}

void ClientColumns::Fill(TRecordStore &store, int from, int to) const
{
    for (const Column &c : m_columns) {
        if (c.fieldIndex < 0 || c.values.isEmpty())
            continue;
        for (int r = from; r < to; ++r) {
            // A cell that already holds text keeps it, and a row without a key stays null.
            if (!store.IsNull(r, c.fieldIndex) || store.IsNull(r, c.keyIndex))
                continue;
            const auto it = c.values.constFind(store.IntAt(r, c.keyIndex));
            if (it != c.values.cend())
                store.SetTextUtf8(r, c.fieldIndex, it->constData(), it->size());
        }
    }
}

void ClientColumns::Resolve(QVariantList &values, const std::vector<int> &fields) const
{
    for (const int field : fields)
        for (const Column &c : m_columns) {
            if (c.fieldIndex != field || c.keyIndex < 0 || c.keyIndex >= values.size() || field >= values.size())
                continue;
            const QVariant key = values[c.keyIndex];
            const auto it = key.isNull() ? c.values.cend() : c.values.constFind(key.toLongLong());
            // Unlike Fill this overwrites: a null key, or one the list does not hold, gives null,
            // so the text of the former key does not stay behind.
            values[field] = it == c.values.cend() ? QVariant() : QVariant(QString::fromUtf8(*it));
        }
}
