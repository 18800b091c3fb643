/*
 * Keeps rows in memory and gives them a current row, a filtered and sorted view, and editing with
 * post and cancel. Rows stay in m_store under fixed numbers; m_view lists the numbers in view in
 * their order, and m_pos is a position in m_view, not a row number. An edit collects values in
 * m_buffer, which RowValue shows for the current row until Post writes them to the store or Cancel
 * drops them. A deleted row is only flagged in m_deleted, so row numbers hold until the next open,
 * close or reload, which raises m_generation. Descendants do the real reading and writing in the
 * Internal methods.
 */
#include "data/dataset/TDataSet.h"

#include "app/Exception.h"
#include "app/XmlText.h"

#include <QCollator>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <algorithm>
#include <optional>

namespace {
bool isNull(const QVariant &v) { return !v.isValid() || v.isNull(); }

QStringList splitNames(const QString &names)
{
    QStringList out;
    for (const QString &n : names.split(QRegularExpression(QStringLiteral("[;,]")), Qt::SkipEmptyParts))
        out << n.trimmed();
    return out;
}

// A value as a hash key: equal values of the same meaning give equal keys across int types.
QString keyText(const QVariant &v)
{
    // Null gets a control character of its own, so that it does not fall together with an empty
    // text.
    if (isNull(v))
        return QStringLiteral("\x01");
    if (v.metaType() == QMetaType::fromType<Currency>())
        return v.value<Currency>().toSqlString();
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().toString(Qt::ISODateWithMs);
    // The same text as the integers 1 and 0, so a Boolean key finds an integer one.
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    return v.toString();
}
} // namespace

// Results of one lookup field by key text, with the state of the list they were taken from.
// LookupValue fills it again when the list, its generation or its revision differs.
struct TDataSet::LookupCache
{
    const TDataSet *list = nullptr;
    quint64 generation = 0, revision = ~quint64(0);
    QHash<QString, QVariant> values;
};

TDataSet::TDataSet(QObject *parent) : QObject(parent) {}

TDataSet::~TDataSet() = default;

// ---- fields

TField *TDataSet::AddField(const QString &name, TFieldType type, int size, TFieldKind kind)
{
    // The store gets its columns from the fields when the dataset opens, so a field added later
    // would have no column.
    if (Active())
        throw Exception(QStringLiteral("Položku %1 nelze přidat do otevřené datové sady.").arg(name));
    if (FindField(name))
        throw Exception(QStringLiteral("Položka %1 už v datové sadě je.").arg(name));
    auto f = std::make_unique<TField>(this, name, type, size, kind);
    f->m_index = int(m_fields.size());
    m_fields.push_back(std::move(f));
    // m_derived runs parallel to m_fields; whatever adds or removes a field has to change both.
    m_derived.push_back(false);
    return m_fields.back().get();
}

TField *TDataSet::AddLookupField(const QString &name, TFieldType type, int size, TDataSet *list,
                                 const QString &keyFields, const QString &lookupKeyFields, const QString &resultField)
{
    TField *f = AddField(name, type, size, TFieldKind::Lookup);
    f->SetLookup(list, keyFields, lookupKeyFields, resultField);
    return f;
}

TField *TDataSet::AddDerivedField(const QString &name, TFieldType type, int size)
{
    // Unlike AddField this checks neither for an open dataset nor for a name already present, so
    // it also works inside InternalOpen during Reload, when the dataset is still active. Of two
    // fields with the same name FindField returns the first.
    auto f = std::make_unique<TField>(this, name, type, size, TFieldKind::Data);
    f->m_index = int(m_fields.size());
    m_fields.push_back(std::move(f));
    m_derived.push_back(true);
    return m_fields.back().get();
}

void TDataSet::RemoveDerivedFields()
{
    std::vector<std::unique_ptr<TField>> kept;
    std::vector<bool> derived;
    for (size_t i = 0; i < m_fields.size(); ++i) {
        if (m_derived[i])
            continue;
        // Kept fields close the gaps: with A, a derived X and B, B moves from index 2 to 1. The
        // field objects themselves are moved by pointer, so pointers to kept fields stay good
        // while those to derived ones dangle.
        m_fields[i]->m_index = int(kept.size());
        kept.push_back(std::move(m_fields[i]));
        derived.push_back(false);
    }
    m_fields = std::move(kept);
    m_derived = std::move(derived);
    // The caches are held by field index, which may now mean another field.
    m_lookupCaches.clear();
}

TField *TDataSet::FindField(const QString &name) const
{
    for (const auto &f : m_fields)
        if (f->FieldName().compare(name, Qt::CaseInsensitive) == 0)
            return f.get();
    return nullptr;
}

TField *TDataSet::FieldByName(const QString &name) const
{
    if (TField *f = FindField(name))
        return f;
    throw Exception(QStringLiteral("Položka %1 nebyla v datové sadě %2 nalezena.").arg(name, objectName()));
}

QStringList TDataSet::FieldNames() const
{
    QStringList out;
    for (const auto &f : m_fields)
        out << f->FieldName();
    return out;
}

// ---- values

int TDataSet::CurrentRow() const { return m_pos >= 0 && m_pos < int(m_view.size()) ? m_view[size_t(m_pos)] : -1; }

int TDataSet::PositionOf(int row) const
{
    // A linear search; -1 also for a row that exists in the store but is filtered out or deleted.
    const auto it = std::find(m_view.begin(), m_view.end(), row);
    return it == m_view.end() ? -1 : int(it - m_view.begin());
}

QVariant TDataSet::RowValue(int row, int fieldIndex) const
{
    if (row < 0 || fieldIndex < 0 || fieldIndex >= FieldCount() || row >= m_store.RowCount())
        return {};
    const TField &f = *m_fields[size_t(fieldIndex)];
    // Lookup values are not kept in the store or the buffer; they are worked out from the key at
    // each read, so they follow an edited key at once.
    if (f.FieldKind() == TFieldKind::Lookup)
        return LookupValue(f, row);
    // The row being edited shows its unsaved values, to filters, sorting and calculations as well.
    if (Editing() && row == CurrentRow())
        return m_buffer.value(fieldIndex);
    return m_store.Get(row, fieldIndex);
}

QVariant TDataSet::RowValue(int row, const QString &fieldName) const
{
    const TField *f = FindField(fieldName);
    return f ? RowValue(row, f->Index()) : QVariant();
}

QVariant TDataSet::FieldValue(const TField &f) const
{
    // While OnCalcFields runs, fields read the row being calculated, which need not be the current
    // one.
    return RowValue(m_calcActive ? m_calcRow : CurrentRow(), f.Index());
}

QVariant TDataSet::FieldOldValue(const TField &f) const
{
    // A new row has no stored state to go back to, and a lookup has no stored value.
    if (m_state == State::Insert || f.FieldKind() == TFieldKind::Lookup)
        return {};
    const int row = CurrentRow();
    return row < 0 ? QVariant() : m_store.Get(row, f.Index());
}

bool TDataSet::FieldChanged(int fieldIndex) const
{
    const QVariant now = m_buffer.value(fieldIndex);
    if (m_state == State::Insert)
        return !isNull(now);
    const QVariant old = m_store.Get(CurrentRow(), fieldIndex);
    // Null is compared apart from the values: going from null to 0 is a change, from null to null
    // is not.
    if (isNull(now) || isNull(old))
        return isNull(now) != isNull(old);
    return now != old;
}

void TDataSet::SetFieldValue(TField &f, const QVariant &value)
{
    if (m_calcActive) {
        // Calculated values skip the edit-mode and read-only checks and raise no notification. For
        // the row being edited they go to the buffer, because Post copies the buffer over the
        // store and would overwrite them there.
        const QVariant v = f.Coerce(value);
        if (Editing() && m_calcRow == CurrentRow())
            m_buffer[f.Index()] = v;
        else
            m_store.Set(m_calcRow, f.Index(), v);
        return;
    }
    CheckActive();
    if (!Editing())
        throw Exception(QStringLiteral("Datová sada %1 není v režimu úprav ani vkládání.").arg(objectName()));
    if (f.ReadOnly())
        throw Exception(QStringLiteral("Položku %1 nelze měnit.").arg(f.DisplayLabel()));
    if (f.FieldKind() == TFieldKind::Lookup) {
        // Writing a lookup chooses the key whose result is the value.
        TField *key = FindField(f.KeyFields());
        if (!key || !f.LookupDataSet())
            return;
        // A null value, or one the list does not hold, sets the key to null.
        const QVariant listKey = isNull(value) ? QVariant()
            : f.LookupDataSet()->Lookup(f.LookupResultField(), {value}, f.LookupKeyFields());
        key->SetValue(listKey);
        return;
    }
    if (f.DataType() == TFieldType::String && value.typeId() == QMetaType::QString) {
        const QString text = value.toString();
        if (const qsizetype at = XmlText::firstControl(text); at >= 0)
            throw EConvertError(QStringLiteral("Položka „%1“ obsahuje řídicí znak (U+%2), který do textu nepatří; "
                                               "text nebyl uložen.")
                                    .arg(f.DisplayLabel())
                                    .arg(uint(text[at].unicode()), 4, 16, QLatin1Char('0')));
    }
    m_buffer[f.Index()] = f.Coerce(value);
    m_modified = true;
    Touch();
    // Calculated fields are brought up to date before OnChange, so its handler already sees values
    // that fit the new one.
    if (OnCalcFields)
        CalcRow(CurrentRow());
    if (f.OnChange)
        f.OnChange(f);
    NotifyRecordChanged(&f);
}

QVariant TDataSet::LookupValue(const TField &f, int row) const
{
    TDataSet *list = f.LookupDataSet();
    if (!list || !list->Active())
        return {};
    const QStringList keys = splitNames(f.KeyFields());
    const QStringList listKeys = splitNames(f.LookupKeyFields());
    if (keys.isEmpty() || keys.size() != listKeys.size())
        return {};
    QString key;
    // The separator after each part keeps compound keys apart: 1 and 23 would otherwise give the
    // same text as 12 and 3. The list's keys below must be built in the same way.
    for (const QString &k : keys)
        key += keyText(RowValue(row, k)) + QChar(0x1f);
    // Grown on demand, because fields may have been added since the last lookup.
    if (m_lookupCaches.size() < m_fields.size())
        m_lookupCaches.resize(m_fields.size());
    auto &cache = m_lookupCaches[size_t(f.Index())];
    if (!cache)
        cache = std::make_unique<LookupCache>();
    // One pass over the list serves every later row, until the list is reopened or changes.
    if (cache->list != list || cache->generation != list->Generation() || cache->revision != list->Revision()) {
        cache->list = list;
        cache->generation = list->Generation();
        cache->revision = list->Revision();
        cache->values.clear();
        std::vector<int> idx;
        for (const QString &k : listKeys) {
            const TField *lf = list->FindField(k);
            // A key column missing from the list gets -1, for which RowValue gives null.
            idx.push_back(lf ? lf->Index() : -1);
        }
        const TField *result = list->FindField(f.LookupResultField());
        for (int p = 0; p < list->RecordCount(); ++p) {
            const int r = list->RowAt(p);
            QString k;
            for (int i : idx)
                k += keyText(list->RowValue(r, i)) + QChar(0x1f);
            // The first row of a key wins, as in Lookup, which stops at the first match.
            if (!cache->values.contains(k))
                cache->values.insert(k, result ? list->RowValue(r, result->Index()) : QVariant());
        }
    }
    return cache->values.value(key);
}

// ---- opening

void TDataSet::PrepareStore()
{
    // Lookup fields get a column too, although it stays unused, so that a field's index is also
    // its column number in the store.
    std::vector<TFieldType> types;
    for (const auto &f : m_fields)
        types.push_back(f->DataType());
    m_store.Reset(types);
}

void TDataSet::InternalOpen() { PrepareStore(); }

void TDataSet::Open()
{
    // An open asked for by work that a read under way let run: that read opens the dataset.
    if (Active() || m_opening)
        return;
    DoEvent(BeforeOpen);
    // The rows are read before the views hear of the open: a read that serves the event loop
    // meanwhile shows them a closed dataset until the last row is in.
    try {
        m_opening = true;
        InternalOpen();
        m_opening = false;
    } catch (...) {
        m_opening = false;
        // Views are told of a reset to an empty dataset, as a failed read may have left some rows
        // in the store. The state is still the one before the open.
        emit aboutToReset();
        m_store.Clear();
        m_view.clear();
        m_deleted.clear();
        emit reset();
        throw;
    }
    emit aboutToReset();
    ++m_generation;
    Touch();
    // The flags must cover all rows before BuildView reads them, and calculated fields must be
    // filled before it too, since filter and sort may use them.
    m_deleted.assign(size_t(m_store.RowCount()), 0);
    CalcAll();
    BuildView();
    m_pos = m_view.empty() ? -1 : 0;
    // Right after opening Bof is true on the first row, while Eof is true only when there are no
    // rows.
    m_bof = true;
    m_eof = m_view.empty();
    m_state = State::Browse;
    m_modified = false;
    emit reset();
    emit stateChanged();
    emit scrolled();
    DoEvent(AfterOpen);
    DoEvent(AfterScroll);
}

void TDataSet::Close()
{
    if (!Active())
        return;
    DoEvent(BeforeClose);
    emit aboutToReset();
    InternalClose();
    // An edit still under way here is dropped without being posted; a caller that wants it kept
    // posts it before closing.
    m_buffer.clear();
    m_insertRow = -1;
    m_store.Clear();
    m_view.clear();
    m_deleted.clear();
    m_pos = -1;
    m_bof = m_eof = true;
    m_state = State::Inactive;
    m_modified = false;
    // Makes bookmarks taken so far invalid and lookup caches over this dataset stale.
    ++m_generation;
    Touch();
    emit reset();
    emit stateChanged();
    emit scrolled();
    DoEvent(AfterClose);
}

void TDataSet::Refresh()
{
    CheckActive();
    CheckBrowseMode();
    InternalRefresh();
}

void TDataSet::InternalRefresh()
{
    CalcAll();
    ResetView(true);
}

void TDataSet::Reload(const QString &keyFields)
{
    // The key values have to be taken now, because InternalOpen replaces the store they are read
    // from.
    QVariantList keys;
    const int current = CurrentRow();
    if (!keyFields.isEmpty() && current >= 0)
        for (const QString &k : splitNames(keyFields))
            keys << RowValue(current, k);
    const int oldPos = m_pos;
    emit aboutToReset();
    try {
        InternalOpen();
    } catch (...) {
        // After a failed read the dataset is left without rows but keeps its state, so it still
        // counts as open.
        m_store.Clear();
        m_view.clear();
        m_deleted.clear();
        m_pos = -1;
        m_bof = m_eof = true;
        ++m_generation;
        emit reset();
        emit scrolled();
        throw;
    }
    ++m_generation;
    Touch();
    m_deleted.assign(size_t(m_store.RowCount()), 0);
    CalcAll();
    BuildView();
    int p = keys.isEmpty() ? -1 : FindRow(keyFields, keys, 0);
    // Without a key, or when its row is gone, the position stays as near as it can: position 7 in
    // a view that now has 5 rows becomes 4, and -1 if it has none.
    if (p < 0)
        p = m_view.empty() ? -1 : std::clamp(oldPos, 0, int(m_view.size()) - 1);
    m_pos = p;
    m_bof = m_eof = m_view.empty();
    emit reset();
    emit scrolled();
}

void TDataSet::CalcAll()
{
    if (!OnCalcFields)
        return;
    for (int r = 0; r < m_store.RowCount(); ++r)
        CalcRow(r);
}

void TDataSet::CalcRow(int row)
{
    // A calculation started from within OnCalcFields is ignored; it would move m_calcRow away from
    // the row the outer one is working on.
    if (!OnCalcFields || row < 0 || m_calcActive)
        return;
    m_calcActive = true;
    m_calcRow = row;
    try {
        OnCalcFields(*this);
    } catch (...) {
        // Left on, the flag would send later reads and writes of fields to m_calcRow instead of
        // the current row.
        m_calcActive = false;
        throw;
    }
    m_calcActive = false;
}

void TDataSet::StoreRow(int row, const QVariantList &values)
{
    // Values are matched to fields by index, and a shorter list leaves the remaining fields as
    // they were. Calculated fields are worked out afresh by CalcRow. The row keeps its place in
    // the view, even if the filter or the sort would now decide otherwise.
    for (int i = 0; i < FieldCount() && i < values.size(); ++i)
        if (m_fields[size_t(i)]->FieldKind() == TFieldKind::Data)
            m_store.Set(row, i, values[i]);
    CalcRow(row);
    Touch();
    if (row == CurrentRow())
        NotifyRecordChanged(nullptr);
}

// ---- view: filter and sort

void TDataSet::BuildView()
{
    m_view.clear();
    m_view.reserve(size_t(m_store.RowCount()));
    for (int r = 0; r < m_store.RowCount(); ++r) {
        if (m_deleted[size_t(r)])
            continue;
        // A row being inserted passes whatever the filter says, or it would vanish before the user
        // has filled it in.
        if (m_filtered && m_filter && r != m_insertRow && !m_filter(*this, r))
            continue;
        m_view.push_back(r);
    }
    SortView();
    // Remembers which state of the rows this order belongs to, for ViewInOrder.
    m_sortedAt = m_revision;
}

void TDataSet::SortView()
{
    struct Key
    {
        int field;
        bool desc;
    };
    std::vector<Key> keys;
    // The sort text is a list such as "Name DESC, City": a field and an optional direction, where
    // anything but DESC means ascending. An unknown field throws.
    for (const QString &part : m_sort.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        QStringList words = part.simplified().split(QLatin1Char(' '));
        const TField *f = FindField(words.value(0));
        if (!f)
            throw Exception(QStringLiteral("Řazení: položka %1 nebyla v datové sadě nalezena.").arg(words.value(0)));
        const QString dir = words.value(1).toUpper();
        keys.push_back({f->Index(), dir == QLatin1String("DESC")});
    }
    if (keys.empty())
        return;
    // Texts compare by Czech collation through precomputed keys.
    QCollator collator(QLocale(QLocale::Czech, QLocale::CzechRepublic));
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::vector<std::vector<std::optional<QCollatorSortKey>>> textKeys(keys.size());
    for (size_t k = 0; k < keys.size(); ++k) {
        const TField &f = *m_fields[size_t(keys[k].field)];
        if (f.DataType() != TFieldType::String)
            continue;
        auto &tk = textKeys[k];
        // Indexed by row number, not by position in the view, because the comparison gets row
        // numbers. Rows outside the view and null texts have no key.
        tk.resize(size_t(m_store.RowCount()));
        for (int r : m_view) {
            const QVariant v = RowValue(r, f.Index());
            if (!isNull(v))
                tk[size_t(r)].emplace(collator.sortKey(v.toString()));
        }
    }
    auto compare = [&](int a, int b) {
        for (size_t k = 0; k < keys.size(); ++k) {
            const TField &f = *m_fields[size_t(keys[k].field)];
            int c = 0;
            if (f.DataType() == TFieldType::String) {
                const auto &ka = textKeys[k][size_t(a)];
                const auto &kb = textKeys[k][size_t(b)];
                // Null comes before every text, and two nulls are equal. The other branches order
                // nulls the same way.
                c = !ka ? (kb ? -1 : 0) : !kb ? 1 : ka->compare(*kb);
            } else if (f.FieldKind() != TFieldKind::Lookup && !(Editing() && (a == CurrentRow() || b == CurrentRow()))) {
                // Reads the store directly, without making a QVariant for each comparison. Lookups
                // and comparisons with the row being edited take the branch below, as their values
                // do not come from the store.
                const int i = f.Index();
                const bool na = m_store.IsNull(a, i), nb = m_store.IsNull(b, i);
                if (na || nb) {
                    c = na == nb ? 0 : na ? -1 : 1;
                } else if (f.DataType() == TFieldType::Float) {
                    const double x = m_store.RealAt(a, i), y = m_store.RealAt(b, i);
                    c = x < y ? -1 : x > y ? 1 : 0;
                } else {
                    // Types other than String and Float are compared by the integer the store
                    // holds for them.
                    const qint64 x = m_store.IntAt(a, i), y = m_store.IntAt(b, i);
                    c = x < y ? -1 : x > y ? 1 : 0;
                }
            } else {
                const QVariant x = RowValue(a, f.Index()), y = RowValue(b, f.Index());
                c = isNull(x) ? (isNull(y) ? 0 : -1) : isNull(y) ? 1
                    : QVariant::compare(x, y) == QPartialOrdering::Less ? -1
                    : QVariant::compare(x, y) == QPartialOrdering::Greater ? 1 : 0;
            }
            // Descending order turns the test round and stays strict, as the sort algorithms
            // require; the first key that differs decides.
            if (c != 0)
                return keys[k].desc ? c > 0 : c < 0;
        }
        // Rows equal in all keys keep the order of the store, since BuildView lists them by row
        // number and the sort is stable.
        return false;
    };
    // Rows mostly come in the order asked for (the query's index): then there is nothing to move.
    if (!std::is_sorted(m_view.begin(), m_view.end(), compare))
        std::stable_sort(m_view.begin(), m_view.end(), compare);
}

void TDataSet::ResetView(bool keepCurrent)
{
    const int current = CurrentRow();
    emit aboutToReset();
    Touch();
    try {
        BuildView();
    } catch (...) {
        // Every aboutToReset has to be followed by a reset, or a view would wait for its end for
        // good.
        emit reset();
        throw;
    }
    int p = keepCurrent && current >= 0 ? PositionOf(current) : -1;
    // A current row that fell out of the view is replaced by the one now at its position, or by
    // the last row when the view became shorter.
    if (p < 0)
        p = m_view.empty() ? -1 : std::clamp(m_pos, 0, int(m_view.size()) - 1);
    m_pos = p;
    m_bof = m_eof = m_view.empty();
    emit reset();
    emit scrolled();
}

bool TDataSet::ViewInOrder(const QString &sort) const
{
    if (sort != m_sort || m_sortedAt != m_revision)
        return false;
    // Looked-up and calculated keys may have changed without a change of the rows.
    for (const QString &part : sort.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const TField *f = FindField(part.simplified().section(QLatin1Char(' '), 0, 0));
        if (!f || f->FieldKind() != TFieldKind::Data)
            return false;
    }
    return true;
}

void TDataSet::SetSort(const QString &sort)
{
    if (Active() && m_state == State::Browse && ViewInOrder(sort))
        return; // the rows have not changed since they were put in this order
    // On a closed dataset the text is only remembered; Open applies it when it builds the view.
    m_sort = sort;
    if (Active()) {
        CheckBrowseMode();
        ResetView(true);
    }
}

void TDataSet::SetFilterPredicate(FilterPredicate predicate)
{
    // While filtering is off the predicate is only kept, and SetFiltered puts it to use.
    m_filter = std::move(predicate);
    if (Active() && m_filtered) {
        CheckBrowseMode();
        ResetView(true);
    }
}

void TDataSet::SetFiltered(bool on)
{
    if (m_filtered == on)
        return;
    m_filtered = on;
    if (Active()) {
        CheckBrowseMode();
        ResetView(true);
    }
}

// ---- navigation

void TDataSet::CheckActive() const
{
    if (!Active())
        throw Exception(QStringLiteral("Datová sada %1 není otevřená.").arg(objectName()));
}

void TDataSet::CheckCanModify() const
{
    if (!CanModify())
        throw Exception(QStringLiteral("Datovou sadu %1 nelze měnit, je jen pro čtení.").arg(objectName()));
}

void TDataSet::CheckBrowseMode()
{
    CheckActive();
    if (!Editing())
        return;
    // An edit nothing was written to is cancelled, so an untouched new row disappears when the
    // user moves on. If Post throws, the caller's move does not take place and the edit goes on.
    if (m_modified)
        Post();
    else
        Cancel();
}

void TDataSet::MoveTo(int position, bool force)
{
    if (m_view.empty())
        return;
    position = std::clamp(position, 0, int(m_view.size()) - 1);
    // First, Last, locating and bookmarks pass force, so their scroll events come even when the
    // position stays the same. An empty view raises none.
    if (position == m_pos && !force)
        return;
    DoEvent(BeforeScroll);
    m_pos = position;
    emit scrolled();
    DoEvent(AfterScroll);
}

void TDataSet::First()
{
    CheckBrowseMode();
    MoveTo(0, true);
    // MoveTo leaves both flags alone; each caller sets them once the move is done.
    m_bof = true;
    m_eof = m_view.empty();
}

void TDataSet::Last()
{
    CheckBrowseMode();
    MoveTo(int(m_view.size()) - 1, true);
    m_eof = true;
    m_bof = m_view.empty();
}

void TDataSet::Next()
{
    CheckBrowseMode();
    if (m_pos + 1 < int(m_view.size())) {
        MoveTo(m_pos + 1);
        m_bof = m_eof = false;
    } else {
        // Eof comes on only with a step past the last row, which leaves the position as it is.
        // With 3 rows, the third Next after First sets it, so a loop until Eof visits each row
        // once.
        m_eof = true;
    }
}

void TDataSet::Prior()
{
    CheckBrowseMode();
    if (m_pos > 0) {
        MoveTo(m_pos - 1);
        m_bof = m_eof = false;
    } else {
        m_bof = true;
    }
}

int TDataSet::MoveBy(int distance)
{
    CheckBrowseMode();
    if (m_view.empty() || distance == 0)
        return 0;
    const int from = m_pos;
    // The flags are set from the target before clamping. From position 2 of 5 rows, a distance of
    // 10 aims at 12, lands on 4, sets Eof and returns 2.
    const int target = m_pos + distance;
    MoveTo(target);
    m_bof = target < 0;
    m_eof = target >= int(m_view.size());
    return m_pos - from;
}

int TDataSet::RecNo() const { return Active() && !m_view.empty() ? m_pos + 1 : 0; }

void TDataSet::SetRecNo(int recNo)
{
    CheckBrowseMode();
    // Record numbers start at 1; one outside the range goes to the nearest row.
    MoveTo(recNo - 1);
    m_bof = m_eof = false;
}

TDataSet::Bookmark TDataSet::GetBookmark() const { return {CurrentRow(), m_generation}; }

bool TDataSet::BookmarkValid(const Bookmark &b) const
{
    // A bookmark holds a row number, so it survives sorting but not a reopening. It is also
    // invalid while its row is deleted or filtered out.
    return Active() && b.isValid() && b.generation == m_generation && b.row < int(m_deleted.size())
        && !m_deleted[size_t(b.row)] && PositionOf(b.row) >= 0;
}

void TDataSet::GotoBookmark(const Bookmark &b)
{
    // Comes before the validity check, because cancelling a new row can take away the very row the
    // bookmark points to.
    CheckBrowseMode();
    if (!BookmarkValid(b))
        throw Exception(QStringLiteral("Záznam nebyl nalezen (záložka už neplatí)."));
    MoveTo(PositionOf(b.row), true);
    m_bof = m_eof = false;
}

bool TDataSet::Matches(int row, const std::vector<int> &fields, const QVariantList &values,
                       LocateOptions options) const
{
    for (size_t i = 0; i < fields.size(); ++i) {
        const TField &f = *m_fields[size_t(fields[i])];
        const QVariant have = RowValue(row, f.Index());
        const QVariant want = values.value(int(i));
        if (isNull(want) || isNull(have)) {
            // Null matches only null, not an empty text or zero.
            if (isNull(want) != isNull(have))
                return false;
            continue;
        }
        if (f.DataType() == TFieldType::String) {
            const QString h = have.toString(), w = want.toString();
            const Qt::CaseSensitivity cs = options & CaseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
            // With PartialKey the wanted text only has to be the beginning: "Nov" finds "Novák".
            if (options & PartialKey ? !h.startsWith(w, cs) : h.compare(w, cs) != 0)
                return false;
        } else {
            QVariant w;
            try {
                // The wanted value is brought to the field's type, so that both key texts have the
                // same form. One that cannot be converted matches no row.
                w = f.Coerce(want);
            } catch (const EConvertError &) {
                return false;
            }
            if (keyText(w) != keyText(have))
                return false;
        }
    }
    return true;
}

int TDataSet::FindRow(const QString &keyFields, const QVariantList &values, LocateOptions options, int from) const
{
    if (!Active())
        return -1;
    std::vector<int> fields;
    // An unknown key field throws, whereas a key that is not found gives -1. The result is a
    // position in the view, and rows filtered out are not searched.
    for (const QString &n : splitNames(keyFields))
        fields.push_back(FieldByName(n)->Index());
    for (int p = std::max(from, 0); p < int(m_view.size()); ++p)
        if (Matches(m_view[size_t(p)], fields, values, options))
            return p;
    return -1;
}

bool TDataSet::Locate(const QString &keyFields, const QVariantList &values, LocateOptions options)
{
    return LocateFrom(keyFields, values, options, false);
}

bool TDataSet::LocateNext(const QString &keyFields, const QVariantList &values, LocateOptions options)
{
    return LocateFrom(keyFields, values, options, true);
}

bool TDataSet::LocateFrom(const QString &keyFields, const QVariantList &values, LocateOptions options, bool next)
{
    CheckBrowseMode();
    // LocateNext starts behind the current row, so repeated calls step through the matches without
    // stopping at the same one. When nothing is found the position stays.
    const int p = FindRow(keyFields, values, options, next ? m_pos + 1 : 0);
    if (p < 0)
        return false;
    MoveTo(p, true);
    m_bof = m_eof = false;
    return true;
}

QVariant TDataSet::Lookup(const QString &keyFields, const QVariantList &values, const QString &resultField) const
{
    // Reads the result without moving the current row or ending an edit.
    const int p = FindRow(keyFields, values, 0);
    return p < 0 ? QVariant() : RowValue(m_view[size_t(p)], resultField);
}

// ---- editing

void TDataSet::BeginInsertRow(bool append)
{
    CheckBrowseMode();
    CheckCanModify();
    DoEvent(BeforeInsert);
    DoEvent(BeforeScroll);
    // The row goes to the end of the store wherever it appears in the view, so the numbers of
    // other rows, and bookmarks to them, stay valid.
    const int row = m_store.AppendRow();
    m_deleted.push_back(0);
    // Insert puts the new row before the current one; Append, or an empty view, puts it at the
    // end.
    const int p = append || m_pos < 0 ? int(m_view.size()) : m_pos;
    emit rowAboutToBeInserted(p);
    m_view.insert(m_view.begin() + p, row);
    m_pos = p;
    m_insertRow = row;
    m_buffer = QVariantList(FieldCount());
    m_state = State::Insert;
    m_bof = m_eof = false;
    Touch();
    emit rowInserted(p);
    emit stateChanged();
    emit scrolled();
    try {
        // The handler runs with the row in place and in insert state, so it can set default values
        // through the fields. If it throws, the row is taken out again.
        DoEvent(OnNewRecord);
    } catch (...) {
        DropPendingInsert();
        m_state = State::Browse;
        emit stateChanged();
        throw;
    }
    // Defaults do not count as changes by the user: leaving the row without further input cancels
    // it.
    m_modified = false;
    NotifyRecordChanged(nullptr);
    DoEvent(AfterInsert);
    DoEvent(AfterScroll);
}

void TDataSet::Append() { BeginInsertRow(true); }
void TDataSet::Insert() { BeginInsertRow(false); }

void TDataSet::Edit()
{
    CheckActive();
    if (Editing())
        return;
    // With no row to edit, editing starts a new one.
    if (m_view.empty()) {
        Insert();
        return;
    }
    CheckCanModify();
    DoEvent(BeforeEdit);
    const int row = CurrentRow();
    m_buffer = QVariantList(FieldCount());
    // The buffer starts as a copy of the stored row, since Post writes the whole buffer back, not
    // just the changed fields.
    for (int i = 0; i < FieldCount(); ++i)
        if (m_fields[size_t(i)]->FieldKind() != TFieldKind::Lookup)
            m_buffer[i] = m_store.Get(row, i);
    m_state = State::Edit;
    m_modified = false;
    emit stateChanged();
    DoEvent(AfterEdit);
}

void TDataSet::CheckRequired() const
{
    for (const auto &f : m_fields)
        if (f->Required() && f->FieldKind() == TFieldKind::Data && isNull(m_buffer.value(f->Index())))
            throw Exception(QStringLiteral("Položka „%1” musí mít hodnotu.").arg(f->DisplayLabel()));
}

// With no storage behind the dataset there is nothing to write; Post and Delete then change only
// the rows in memory.
void TDataSet::InternalPost(bool) {}
void TDataSet::InternalDelete() {}

void TDataSet::Post()
{
    CheckActive();
    if (!Editing())
        return;
    // Runs before the check of required fields, so a handler can still fill them in.
    DoEvent(BeforePost);
    CheckRequired();
    const bool inserting = m_state == State::Insert;
    // If this throws, nothing below has happened: the edit goes on with its buffer intact and can
    // be corrected or cancelled.
    InternalPost(inserting);
    const int row = CurrentRow();
    for (int i = 0; i < FieldCount(); ++i)
        if (m_fields[size_t(i)]->FieldKind() != TFieldKind::Lookup)
            m_store.Set(row, i, m_buffer[i]);
    m_buffer.clear();
    // From now on the filter applies to this row as well, but only when the view is next built;
    // until then it stays where it was posted.
    m_insertRow = -1;
    m_state = State::Browse;
    m_modified = false;
    Touch();
    // Runs after the state is back to browse, so that the calculated values go to the store and
    // not to the cleared buffer.
    CalcRow(row);
    InternalAfterPost(row);
    emit stateChanged();
    NotifyRecordChanged(nullptr);
    DoEvent(AfterPost);
}

void TDataSet::RemoveFromView(int position)
{
    emit rowAboutToBeRemoved(position);
    m_view.erase(m_view.begin() + position);
    // When the current row is removed, the next one slides into its position. Only after the last
    // row does the position step back, down to -1 in an empty view.
    if (m_pos >= int(m_view.size()))
        m_pos = int(m_view.size()) - 1;
    m_bof = m_eof = m_view.empty();
    Touch();
    emit rowRemoved(position);
}

void TDataSet::DropPendingInsert()
{
    const int row = m_insertRow;
    m_insertRow = -1;
    m_buffer.clear();
    m_state = State::Browse; // the rows left in view show their stored values
    if (row < 0)
        return;
    // The row stays in the store, flagged as deleted, since removing it would shift the numbers of
    // rows behind it.
    m_deleted[size_t(row)] = 1;
    const int p = PositionOf(row);
    if (p >= 0)
        RemoveFromView(p);
    emit scrolled();
}

void TDataSet::Cancel()
{
    CheckActive();
    if (!Editing())
        return;
    DoEvent(BeforeCancel);
    if (m_state == State::Insert)
        DropPendingInsert();
    m_buffer.clear();
    m_state = State::Browse;
    m_modified = false;
    Touch();
    emit stateChanged();
    NotifyRecordChanged(nullptr);
    DoEvent(AfterCancel);
}

void TDataSet::Delete()
{
    CheckActive();
    // A row not yet posted exists only here, so deleting it is a cancel and raises the cancel
    // events.
    if (m_state == State::Insert) {
        Cancel();
        return;
    }
    if (m_view.empty())
        throw Exception(QStringLiteral("Nelze mazat: datová sada %1 je prázdná.").arg(objectName()));
    CheckCanModify();
    DoEvent(BeforeDelete);
    DoEvent(BeforeScroll);
    // Comes before any change in memory: if it throws, the row, the position and an edit under way
    // stay as they were.
    InternalDelete();
    const bool wasEditing = Editing();
    m_buffer.clear();
    m_state = State::Browse;
    m_modified = false;
    // The row number has to be read before RemoveFromView, after which the position belongs to
    // another row.
    m_deleted[size_t(CurrentRow())] = 1;
    RemoveFromView(m_pos);
    if (wasEditing)
        emit stateChanged();
    emit scrolled();
    DoEvent(AfterDelete);
    DoEvent(AfterScroll);
}

void TDataSet::SetValueAt(int position, int fieldIndex, const QVariant &value)
{
    CheckActive();
    // Writing to another row first ends the edit of the current one, posting it if it was changed.
    // Further writes to the same row join the edit already under way.
    if (position != m_pos) {
        CheckBrowseMode();
        MoveTo(position);
    }
    if (!Editing())
        Edit();
    Fields(fieldIndex)->SetValue(value);
}

// ---- controls

void TDataSet::NotifyRecordChanged(TField *field) { emit recordChanged(field); }

void TDataSet::DisableControls() { ++m_disableCount; }

void TDataSet::EnableControls()
{
    // Calls nest: after two DisableControls only the second EnableControls sends the signal. One
    // without a matching DisableControls does nothing.
    if (m_disableCount > 0 && --m_disableCount == 0)
        emit controlsEnabled();
}
