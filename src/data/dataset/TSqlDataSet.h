#pragma once

#include "data/condition/Condition.h"
#include "data/condition/OrderColumn.h"
#include "data/dataset/ClientColumns.h"
#include "data/dataset/TADODatabaseNoActive.h"
#include "data/dataset/TDataSet.h"
#include "data/dataset/TDataSource.h"

#include <QPointer>
#include <QSqlQuery>
#include <QStringList>
#include <QVariantMap>
#include <memory>
#include <optional>
#include <vector>

// A dataset read from the database: SQL text with :named parameters, or a routine of the backend
// (SqlBackend::routineSelect), restricted by a base and a filter condition and ordered by columns:
// "… WHERE (base) AND (filter) ORDER BY …", the conditions rendered for the connection's engine
// (ConditionSqlRenderer). Values are always bound. All rows are loaded on Open (static cursor).
//
// Declared data fields (AddField) choose and type the columns; without any, every column of the
// result becomes a field with the type the driver reports. Lookup and calculated fields may be
// declared either way.
//
// Writes go to the unique table only, for its columns only, and name the changed columns only:
// UPDATE "T" SET "a" = :v0 … WHERE "Key" = :k (the key's old value); INSERT INTO "T" (set columns);
// DELETE … WHERE "Key" = :k. A write that hits other than exactly one row throws EUpdateRowCount.
// With a version field (kept by the server) the WHERE also names the version the row was read with;
// hitting no row then reads once whether the row is still there and throws EKonfliktVerze. A write
// the server refuses for a sent invoice throws EOdeslanaFaktura.
// With cached updates the changes wait in a list until ApplyUpdates writes them in one transaction.
struct pg_conn;
struct pg_result;
class RowLoader;

class TSqlDataSet : public TDataSet
{
    Q_OBJECT
public:
    enum class LockType { Optimistic, ReadOnly };

    explicit TSqlDataSet(QObject *parent = nullptr);
    ~TSqlDataSet() override;

    TADODatabaseNoActive *Connection() const { return m_connection; }
    void SetConnection(TADODatabaseNoActive *connection) { m_connection = connection; }

    void SetCommandText(const QString &sql);
    const QString &CommandText() const { return m_sql; }
    // SELECT of a server routine with these parameters.
    void SetRoutine(const QString &routine, const QStringList &paramNames);
    const QString &Routine() const { return m_routine; }
    // The query's own restriction (e.g. the year of the invoice book) and the one a filter window
    // adds; an empty condition restricts nothing. Both take effect on the next Open.
    void SetBaseCondition(Condition condition) { m_base = std::move(condition); }
    const Condition &BaseCondition() const { return m_base; }
    void SetFilterCondition(Condition condition) { m_filter = std::move(condition); }
    const Condition &FilterCondition() const { return m_filter; }
    // onlyOn: the ORDER BY only on that engine (where the rows would come in another order).
    void SetOrder(QList<OrderColumn> order, std::optional<SqlEngine> onlyOn = {})
    {
        m_order = std::move(order);
        m_orderOnlyOn = onlyOn;
    }
    const QList<OrderColumn> &Order() const { return m_order; }
    // A text column the command leaves out, filled when the rows are read from `list` (held by
    // the program): its `listResult` where its `listKey` equals the row's integer `keyField`.
    // Conditions and the order name it on the server as `serverSql`, an expression on the
    // command's columns.
    void SetClientColumn(const QString &field, const QString &keyField, TDataSet *list, const QString &listKey,
                         const QString &listResult, const QString &serverSql, const ColumnLookup &serverLookup = {})
    {
        m_client.Add(field, keyField, list, listKey, listResult, serverSql, serverLookup);
    }
    // The statement Open sends, with its placeholders (for diagnostics).
    QString SelectSql() const { return Select().sql; }
    // Parameter names found in the command (":name", in order, each once).
    QStringList ParameterNames() const;
    void SetParameter(const QString &name, const QVariant &value) { m_params.insert(name, value); }
    QVariant Parameter(const QString &name) const { return m_params.value(name); }
    QVariantMap &Parameters() { return m_params; }

    // Parameters of the same names taken from the master's current row; reopened when they change.
    void SetMasterSource(TDataSource *master);
    TDataSource *MasterSource() const { return m_master; }
    void FollowMaster() override;

    // Types of columns that become fields without declared data fields, where the engine's own
    // type says less (SQLite hands dates over as text and money as REAL).
    void SetDerivedTypes(QHash<QString, TFieldType> types) { m_derivedTypes = std::move(types); }

    void SetLockType(LockType t) { m_lockType = t; }
    LockType GetLockType() const { return m_lockType; }
    // Forward-only, read-only reading (code tables).
    void SetForwardOnly(bool on) { m_forwardOnly = on; }
    bool ForwardOnly() const { return m_forwardOnly; }
    bool CanModify() const override;

    // Unique table ("DfpFaktury" or "dbo.DfpFaktury") and its key field(s), "A;B".
    void SetUniqueTable(const QString &table) { m_uniqueTable = table; m_tableColumns.clear(); }
    const QString &UniqueTable() const { return m_uniqueTable; }
    void SetKeyFields(const QString &keys) { m_keyFields = keys; }
    const QString &KeyFields() const { return m_keyFields; }
    // The unique table's columns as the engine names them; EDatabaseError when there is no table.
    QStringList TableColumns() const;
    // Resync routine taking the key (e.g. "PDfpFakturyResync"); without one the unique table is read.
    void SetResyncRoutine(const QString &routine) { m_resyncRoutine = routine; }
    const QString &ResyncRoutine() const { return m_resyncRoutine; }
    // Refresh re-reads only the current row through the resync routine.
    void SetRefreshByResync(bool on) { m_refreshByResync = on; }
    // The row-version column ("Verze"): never written; the server adds one on every UPDATE and a
    // new row starts at 1, which the dataset mirrors after a successful write.
    void SetVersionField(const QString &field) { m_versionField = field; }
    const QString &VersionField() const { return m_versionField; }
    // The current row's version after one UPDATE of it made outside the dataset.
    QVariant CurrentVersion() const;
    void VersionBumpedOutside();

    // Re-reads the current row from the server by its key; false when the server has no such row.
    bool Resync();
    // Each post reads its row back through the resync in the write's request (PostgreSQL), for
    // ResyncPosted; a failed read-back undoes the write.
    void SetReadBackOnPost(bool on) { m_readBackOnPost = on; }
    // Resync of the row just posted: the row read back with the write when there is one.
    bool ResyncPosted();
    // With a version field: throws EKonfliktVerze when the current row is no longer the version
    // read (a read, two when it is not), before work outside the database that a delete must not follow.
    void CheckRowCurrent();
    // Rows the last write hit.
    int RowsAffected() const { return m_rowsAffected; }
    // The last statement written (text with placeholders), for diagnostics.
    const QString &LastWriteSql() const { return m_lastWriteSql; }

    // Open reads the rows on the book's worker connection (RowLoader) while the event loop runs on
    // under a wait window with "Storno" (which makes Open throw EAbort and leaves the dataset
    // closed); the open's events come after the last row as ever. Reads inside a transaction, of a
    // book in memory and reloads of an open dataset stay on this thread.
    void SetLoadOnWorker(bool on) { m_loadOnWorker = on; }
    bool LoadOnWorker() const { return m_loadOnWorker; }

    void SetCachedUpdates(bool on) { m_cachedUpdates = on; }
    bool CachedUpdates() const { return m_cachedUpdates; }
    int PendingUpdates() const { return int(m_pending.size()); }
    void ApplyUpdates();
    void CancelUpdates();

protected:
    void InternalOpen() override;
    void InternalClose() override;
    void InternalPost(bool inserting) override;
    void InternalDelete() override;
    void InternalRefresh() override;
    void InternalAfterPost(int row) override;
    // An error while reading rows: thrown by default; keyed datasets keep the rows read so far.
    virtual void FetchError(const QString &message);

    struct Write
    {
        QString sql;
        QVariantMap values;
        QString exists; // versioned writes: the SELECT that tells whether the row is still there
        QString readBack; // the row's resync, sent with the write where the engine can
    };
    Write BuildPost(bool inserting) const;
    Write BuildDelete() const;
    int Execute(const Write &w); // rows hit; throws EDatabaseError
    void ExecuteExpectingOne(const Write &w);
    QSqlDatabase Db() const;

private:
    struct Statement
    {
        QString sql;
        QVariantMap values; // of the conditions' placeholders
    };
    QString CommandSql() const;
    Statement Select() const;
    QSqlQuery Prepare(const QString &sql, const QVariantMap &params) const;
    struct ColumnMap
    {
        int column, field;
        TFieldType type;
    };
    std::vector<ColumnMap> MapColumns(const std::function<int(const QString &)> &indexOf) const;
    std::vector<ColumnMap> MapColumns(const QStringList &columns) const;
    void StoreValue(int row, const ColumnMap &m, const QVariant &v);
    void StoreText(int row, const ColumnMap &m, const char *utf8, qsizetype size);
    void Load(QSqlQuery &q);
    // Fills the client columns of the rows stored since the last call.
    void FillClientColumns();
    // Reads the rows straight from an SQLite connection (the worker's where WorkerLoader gives one);
    // false when the connection is another engine.
    bool LoadSqlite(const QString &sql, const QVariantMap &params, bool onWorker = true);
    template <class Row>
    void StoreSqliteRow(const Row &source, const std::vector<ColumnMap> &map);
    RowLoader *WorkerLoader() const;
    // The same from a PostgreSQL connection, in one round trip; false when the driver must read it.
    bool LoadPostgres(const QString &sql, const QVariantMap &params);
    // The connection's libpq handle; null for another engine.
    pg_conn *PostgresHandle() const;
    // One statement straight through libpq (PQexecParams: one round trip, where the driver takes
    // three); null when the connection is another engine or a value is one only the driver sends.
    // With `keep` the text stays prepared for the connection (PostgresStatements): for the
    // statements of one row, whose planning costs more than their run.
    // A failed statement throws EDatabaseError (EOdeslanaFaktura for the lock of a sent invoice).
    // The caller frees the result (PQclear).
    pg_result *ExecPostgres(const QString &sql, const QVariantMap &params, bool keep = false) const;
    // A statement for libpq: $1, $2 … and the values as text; false when a value is one only the
    // driver sends.
    struct PgCall
    {
        QByteArray text;
        std::vector<QByteArray> values;
        std::vector<const char *> pointers;
    };
    bool ToPostgres(const QString &sql, const QVariantMap &params, PgCall *out) const;
    // Throws the error of the statement failed on `conn` (EOdeslanaFaktura for the lock of a sent
    // invoice); frees r.
    [[noreturn]] void RaisePostgres(pg_result *r, pg_conn *conn) const;
    // A write (and its read-back) through kept statements; -1 when the driver must write it.
    int ExecutePostgres(const Write &w);
    // Stores the first row of a resync result; false when a column is of a type the driver reads.
    bool StoreResynced(int row, pg_result *r, bool *found);
    QString ResyncSql(const QStringList &keys) const;
    // Whether the SELECT finds a row.
    bool Found(const QString &sql, const QVariantMap &params) const;
    // Resync straight through libpq; false when the driver must read the row.
    bool ResyncPostgres(int row, const QString &sql, const QVariantMap &params, bool *found);
    void OnMasterChanged();
    QStringList KeyList() const;
    QString Quote(const QString &identifier) const;
    QString QuoteTable() const;
    bool IsVersionField(const TField *f) const;
    QVariant Bindable(const QVariant &v) const;

    QPointer<TADODatabaseNoActive> m_connection;
    QString m_sql, m_routine;
    QStringList m_routineParams;
    QVariantMap m_params;
    Condition m_base, m_filter;
    QList<OrderColumn> m_order;
    std::optional<SqlEngine> m_orderOnlyOn;
    QPointer<TDataSource> m_master;
    QVariantMap m_masterValues;
    QMetaObject::Connection m_masterConnection;
    LockType m_lockType = LockType::Optimistic;
    bool m_forwardOnly = false;
    bool m_derivedFields = false;
    QHash<QString, TFieldType> m_derivedTypes;
    QString m_uniqueTable, m_keyFields, m_resyncRoutine;
    bool m_refreshByResync = false;
    QString m_versionField;
    QVariant m_postedVersion; // the row's version after the last post, for InternalAfterPost
    mutable QStringList m_tableColumns;
    int m_rowsAffected = 0;
    QString m_lastWriteSql;
    bool m_cachedUpdates = false;
    std::vector<Write> m_pending;
    bool m_readBackOnPost = false;
    std::shared_ptr<pg_result> m_readBack; // the row as the last post left it, read with the write
    QVariantList m_readBackKey;
    bool m_loadOnWorker = false;
    ClientColumns m_client;
    int m_filledRows = 0;
};
