#pragma once

#include "data/dataset/TField.h"
#include "data/dataset/TRecordStore.h"

#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <memory>
#include <vector>

// A dataset: rows with named fields, a current row and the states Inactive, Browse, Edit, Insert.
// TDataSet itself holds its rows in memory (fields declared with AddField, rows added with
// Append/Post); TSqlDataSet fills them from a query and writes changes back.
//
//   ds.AddField("Cislo", TFieldType::Integer);           // declare (before Open)
//   ds.AddLookupField("Vyrizoval", TFieldType::String, 50, &zam, "VyrizovalOSC", "Osc", "PlneJmeno");
//   ds.BeforePost = [](TDataSet &d) { if (d.FieldByName("Cislo")->IsNull()) throw EAbort(); };
//   ds.Open(); for (ds.First(); !ds.Eof(); ds.Next()) use(ds.FieldByName("Cislo")->AsInteger());
//   ds.Edit(); ds.FieldByName("Cislo")->SetAsInteger(5); ds.Post();
//
// Events are std::function members taking the dataset. A handler that throws (EAbort or anything
// else) stops the operation: the exception propagates and the dataset keeps its state and the
// user's input. Order of events:
//   Open:   BeforeOpen, (load), OnCalcFields per row, AfterOpen, AfterScroll
//   Close:  BeforeClose, AfterClose
//   Insert/Append: BeforeInsert, BeforeScroll, OnNewRecord, AfterInsert, AfterScroll
//   Edit:   BeforeEdit, AfterEdit            Cancel: BeforeCancel, AfterCancel
//   Post:   BeforePost, (required check, write), AfterPost
//   Delete: BeforeDelete, (write), AfterDelete, AfterScroll
//   Moving: BeforeScroll, AfterScroll (a pending edit is posted first; unchanged ones are cancelled)
// An exception in OnNewRecord cancels the insert.
//
// Rows are addressed in two ways: RecNo (1-based position in the current order and filter) and
// a row handle (an int that names a stored row for good: filters, lookups and bookmarks use it).
class TDataSet : public QObject
{
    Q_OBJECT
public:
    enum class State { Inactive, Browse, Edit, Insert };
    enum LocateOption { CaseInsensitive = 1, PartialKey = 2 };
    using LocateOptions = int;
    using Event = std::function<void(TDataSet &)>;
    // A local filter: keep the stored row `row` (read it with RowValue).
    using FilterPredicate = std::function<bool(const TDataSet &, int row)>;

    struct Bookmark
    {
        int row = -1;
        quint64 generation = 0;
        bool isValid() const { return row >= 0; }
    };

    explicit TDataSet(QObject *parent = nullptr);
    ~TDataSet() override;

    // Fields. Declared fields are kept across Open/Close.
    TField *AddField(const QString &name, TFieldType type, int size = 0, TFieldKind kind = TFieldKind::Data);
    TField *AddLookupField(const QString &name, TFieldType type, int size, TDataSet *list,
                           const QString &keyFields, const QString &lookupKeyFields, const QString &resultField);
    int FieldCount() const { return int(m_fields.size()); }
    TField *Fields(int index) const { return m_fields[size_t(index)].get(); }
    TField *FindField(const QString &name) const; // case-insensitive; nullptr when none
    TField *FieldByName(const QString &name) const; // throws when none
    QStringList FieldNames() const;

    // Opening and state.
    void Open();
    void Close();
    bool Active() const { return m_state != State::Inactive; }
    void SetActive(bool on) { on ? Open() : Close(); }
    State GetState() const { return m_state; }
    bool Modified() const { return m_modified; }
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool on) { m_readOnly = on; }
    virtual bool CanModify() const { return !m_readOnly; }
    // Re-reads the data; keeps the current row when it is still there.
    void Refresh();

    // Navigation.
    void First();
    void Last();
    void Next();
    void Prior();
    int MoveBy(int distance);
    bool Bof() const { return m_bof; }
    bool Eof() const { return m_eof; }
    bool IsEmpty() const { return RecordCount() == 0; }
    int RecordCount() const { return int(m_view.size()); }
    int RecNo() const; // 1-based, 0 when empty
    void SetRecNo(int recNo);
    Bookmark GetBookmark() const;
    bool BookmarkValid(const Bookmark &b) const;
    void GotoBookmark(const Bookmark &b);
    bool Locate(const QString &keyFields, const QVariantList &values, LocateOptions options = 0);
    bool Locate(const QString &keyField, const QVariant &value, LocateOptions options = 0)
    {
        return Locate(keyField, QVariantList{value}, options);
    }
    // Locate among the rows after the current one (a search continued).
    bool LocateNext(const QString &keyFields, const QVariantList &values, LocateOptions options = 0);
    // The result field of the first row matching the keys; the cursor does not move.
    QVariant Lookup(const QString &keyFields, const QVariantList &values, const QString &resultField) const;

    // Editing.
    void Append();
    void Insert();
    void Edit();
    void Post();
    void Cancel();
    void Delete();
    // Posts a pending change, or cancels one that changed nothing.
    void CheckBrowseMode();

    // Client-side order: "StrediskoCislo,Cislo" or "Castka DESC"; empty = stored order.
    void SetSort(const QString &sort);
    const QString &Sort() const { return m_sort; }
    // Client-side filter, applied while Filtered is on.
    void SetFilterPredicate(FilterPredicate predicate);
    void SetFiltered(bool on);
    bool Filtered() const { return m_filtered; }
    // The text the predicate was built from (kept for showing and restoring it).
    void SetFilterText(const QString &text) { m_filterText = text; }
    const QString &FilterText() const { return m_filterText; }

    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return m_disableCount > 0; }
    // A detail set re-read for its master's current row, also while the master's controls are
    // disabled (which stops the master's notices); nothing for a set without a master.
    virtual void FollowMaster() {}

    // Rows by handle (see above). RowOf/RowAt map between RecNo-1 positions and handles.
    int CurrentRow() const;
    int RowAt(int position) const { return m_view[size_t(position)]; }
    int PositionOf(int row) const;
    // A field's value in a stored row; the edit buffer for the row being edited.
    QVariant RowValue(int row, int fieldIndex) const;
    QVariant RowValue(int row, const QString &fieldName) const;
    // Value of a field for the row at a position (grids); no cursor movement.
    QVariant ValueAt(int position, int fieldIndex) const { return RowValue(RowAt(position), fieldIndex); }
    // Writes a field of the current row as the user would (Edit when browsing).
    void SetValueAt(int position, int fieldIndex, const QVariant &value);
    quint64 Generation() const { return m_generation; }
    // Grows on every change of the data; a cache built from this dataset compares it.
    quint64 Revision() const { return m_revision; }

    Event BeforeOpen, AfterOpen, BeforeClose, AfterClose;
    Event BeforeInsert, AfterInsert, BeforeEdit, AfterEdit, BeforePost, AfterPost;
    Event BeforeCancel, AfterCancel, BeforeDelete, AfterDelete;
    Event OnNewRecord, BeforeScroll, AfterScroll, OnCalcFields;

signals:
    void stateChanged();
    // Open, close, refresh, sort, filter, and EnableControls after changes: everything may differ.
    void aboutToReset();
    void reset();
    // The current row moved.
    void scrolled();
    // A field of the current row changed (field nullptr: the whole row, e.g. after a post).
    void recordChanged(TField *field);
    // Structure, for grids: a row is about to appear at / leave a position.
    void rowAboutToBeInserted(int position);
    void rowInserted(int position);
    void rowAboutToBeRemoved(int position);
    void rowRemoved(int position);
    // EnableControls ended the last DisableControls: bound controls re-read everything.
    void controlsEnabled();

protected:
    // Hooks of the subclasses. InternalOpen fills Store() (and may add fields) for the current
    // field list; InternalPost/InternalDelete write the change; a throw leaves the dataset as it was.
    virtual void InternalOpen();
    virtual void InternalClose() {}
    virtual void InternalPost(bool inserting);
    virtual void InternalDelete();
    virtual void InternalRefresh();
    virtual void InternalAfterPost(int /*row*/) {}

    TRecordStore &Store() { return m_store; }
    const TRecordStore &Store() const { return m_store; }
    // The field values being posted (edit buffer) and whether each differs from the stored row.
    const QVariantList &EditBuffer() const { return m_buffer; }
    bool FieldChanged(int fieldIndex) const;
    // Replaces the stored values of a row (resync): data fields only, calculated fields redone.
    void StoreRow(int row, const QVariantList &values);
    // Empties the store and gives it one column per field (InternalOpen calls it before loading).
    void PrepareStore();
    // Drops the fields that were not declared (those derived from a result).
    void RemoveDerivedFields();
    TField *AddDerivedField(const QString &name, TFieldType type, int size);
    void NotifyRecordChanged(TField *field);
    void Touch() { ++m_revision; }
    void ResetView(bool keepCurrent);
    // Whether the view is in the order `sort` and no row changed since it was put so.
    bool ViewInOrder(const QString &sort) const;
    // Reloads the rows through InternalOpen without the open events, then returns to the row
    // with the same values of keyFields (or the same position).
    void Reload(const QString &keyFields);

private:
    friend class TField;
    QVariant FieldValue(const TField &f) const;
    QVariant FieldOldValue(const TField &f) const;
    void SetFieldValue(TField &f, const QVariant &value);
    QVariant LookupValue(const TField &f, int row) const;
    void CalcRow(int row);
    void DoEvent(const Event &e) { if (e) e(*this); }
    void CheckActive() const;
    void CheckEditing() const;
    void MoveTo(int position, bool force = false); // with the scroll events
    void BeginInsertRow(bool append);
    void DropPendingInsert();
    void RemoveFromView(int position);
    void BuildView();
    void SortView();
    void CheckRequired() const;
    void CheckCanModify() const;
    void CalcAll();
    bool Editing() const { return m_state == State::Edit || m_state == State::Insert; }
    bool Matches(int row, const std::vector<int> &fields, const QVariantList &values, LocateOptions options) const;
    int FindRow(const QString &keyFields, const QVariantList &values, LocateOptions options, int from = 0) const;
    bool LocateFrom(const QString &keyFields, const QVariantList &values, LocateOptions options, bool next);

    std::vector<std::unique_ptr<TField>> m_fields;
    TRecordStore m_store;
    std::vector<int> m_view;       // row handles in display order
    int m_pos = -1;                // index into m_view
    bool m_bof = true, m_eof = true;
    State m_state = State::Inactive;
    bool m_opening = false;        // Open is reading the rows
    bool m_readOnly = false;
    bool m_modified = false;
    QVariantList m_buffer;         // edit/insert buffer, one per field
    int m_insertRow = -1;          // handle of the pending inserted row
    int m_calcRow = -1;
    bool m_calcActive = false;
    std::vector<quint8> m_deleted; // per stored row
    std::vector<bool> m_derived;   // per field: taken from a result, not declared
    QString m_sort;
    FilterPredicate m_filter;
    bool m_filtered = false;
    QString m_filterText;
    int m_disableCount = 0;
    quint64 m_generation = 0;
    quint64 m_revision = 0;
    quint64 m_sortedAt = ~quint64(0); // m_revision when the view was last built and sorted
    struct LookupCache;
    mutable std::vector<std::unique_ptr<LookupCache>> m_lookupCaches;
};
