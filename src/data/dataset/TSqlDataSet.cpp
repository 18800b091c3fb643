/*
 * Fills a dataset from an SQL command or a routine and writes posted rows back to one table.
 * InternalOpen merges the parameters, builds the SELECT and tries direct SQLite, then direct
 * PostgreSQL, and falls back to the Qt driver. Writing goes from BuildPost or BuildDelete to
 * ExecuteExpectingOne, at once or queued until ApplyUpdates, and finds the row by its stored key
 * and version. The direct paths answer false, null or -1 for what they do not handle, and the
 * caller then uses the driver.
 */
#include "data/dataset/TSqlDataSet.h"

#include "app/Dialogs.h"
#include "data/backend/DirectSql.h"
#include "data/backend/PostgresStatements.h"
#include "data/backend/SqlTransaction.h"
#include "data/condition/ConditionSqlRenderer.h"
#include "data/dataset/EKonfliktVerze.h"
#include "data/dataset/EOdeslanaFaktura.h"
#include "data/dataset/EUpdateRowCount.h"
#include "data/dataset/RowLoader.h"
#include "data/dataset/TADODatabaseNoActive.h"
#include "data/dataset/TDataSource.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>
#include <QThread>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <cstdlib>
#include <utility>

using namespace DirectSql;

namespace {
TFieldType typeOf(QMetaType t)
{
    switch (t.id()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::Short: case QMetaType::UShort: return TFieldType::Integer;
    case QMetaType::LongLong: case QMetaType::ULongLong: return TFieldType::LargeInt;
    case QMetaType::Double: case QMetaType::Float: return TFieldType::Float;
    case QMetaType::Bool: return TFieldType::Boolean;
    case QMetaType::QDate: case QMetaType::QDateTime: return TFieldType::DateTime;
    default: return TFieldType::String;
    }
}

// Reads count decimal digits from a fixed place. A character below '0' wraps to a huge unsigned
// number, so the one test d > 9 refuses both sides. ok is only ever cleared, so one flag can
// gather several calls.
template<typename Char>
int digits(const Char *s, qsizetype from, qsizetype count, bool *ok)
{
    int v = 0;
    for (qsizetype i = from; i < from + count; ++i) {
        const unsigned d = unsigned(s[i]) - unsigned('0');
        if (d > 9) {
            *ok = false;
            return 0;
        }
        v = v * 10 + int(d);
    }
    return v;
}

// "yyyy-MM-dd", "yyyy-MM-dd HH:mm:ss[.zzz]" or with "T" (UTF-8 or UTF-16): packed as TRecordStore
// keeps dates.
template<typename Char>
bool fastIsoDate(const Char *s, qsizetype size, qint64 *packed)
{
    if (size < 10 || s[4] != '-' || s[7] != '-')
        return false;
    bool ok = true;
    const QDate d(digits(s, 0, 4, &ok), digits(s, 5, 2, &ok), digits(s, 8, 2, &ok));
    if (!ok || !d.isValid())
        return false;
    int ms = 0;
    if (size > 10) {
        if (size < 19 || (s[10] != ' ' && s[10] != 'T') || s[13] != ':' || s[16] != ':')
            return false;
        // For "2024-01-02 03:04:05.6" this gives ((3 * 60 + 4) * 60 + 5) * 1000 = 11045000 ms; the
        // fraction 6 is scaled to 600 below, so the time part is 11045600.
        ms = ((digits(s, 11, 2, &ok) * 60 + digits(s, 14, 2, &ok)) * 60 + digits(s, 17, 2, &ok)) * 1000;
        if (size > 19) {
            if (s[19] != '.' || size > 23 || size < 21)
                return false;
            int frac = digits(s, 20, size - 20, &ok);
            for (qsizetype n = size - 20; n < 3; ++n)
                frac *= 10;
            ms += frac;
        }
    }
    if (!ok)
        return false;
    *packed = d.toJulianDay() * 86400000 + ms;
    return true;
}
} // namespace

TSqlDataSet::TSqlDataSet(QObject *parent) : TDataSet(parent) {}

TSqlDataSet::~TSqlDataSet() = default;

// An empty m_routine is what makes CommandSql use this text, so a routine set earlier has to go.
void TSqlDataSet::SetCommandText(const QString &sql)
{
    m_sql = sql;
    m_routine.clear();
}

void TSqlDataSet::SetRoutine(const QString &routine, const QStringList &paramNames)
{
    m_routine = routine;
    m_routineParams = paramNames;
}

// Gives the open database or throws. A lost connection is reopened first, so the check below
// already sees the outcome of that.
QSqlDatabase TSqlDataSet::Db() const
{
    if (m_connection)
        m_connection->ReopenIfLost();
    if (!m_connection || !m_connection->Connected())
        throw EDatabaseError(QStringLiteral("Databáze není připojena."));
    return m_connection->Database();
}

QString TSqlDataSet::CommandSql() const
{
    if (m_routine.isEmpty())
        return m_sql;
    if (!m_connection || !m_connection->Backend())
        throw EDatabaseError(QStringLiteral("Databáze není připojena."));
    return m_connection->Backend()->routineSelect(m_routine, m_routineParams);
}

// Adds base condition, filter and order to the command. "SELECT a FROM t" with a filter becomes
// SELECT * FROM (SELECT a FROM t) AS "q" WHERE ..., so conditions see only the columns the command
// returns. With nothing to add the command goes out unwrapped.
TSqlDataSet::Statement TSqlDataSet::Select() const
{
    Statement s{CommandSql(), {}};
    const bool ordered = !m_order.isEmpty() && (!m_orderOnlyOn || (m_connection && m_connection->Engine() == *m_orderOnlyOn));
    if (m_base.isEmpty() && m_filter.isEmpty() && !ordered)
        return s;
    // A routine's SELECT ends with its FROM; a command of its own is read as a subquery.
    if (m_routine.isEmpty())
        s.sql = QStringLiteral("SELECT * FROM (%1) AS \"q\"").arg(s.sql);
    QStringList where;
    if (!m_base.isEmpty() || !m_filter.isEmpty()) {
        if (!m_connection)
            throw EDatabaseError(QStringLiteral("Databáze není připojena."));
        const SqlEngine engine = m_connection->Engine();
        // The two prefixes keep the placeholders of base and filter apart, since both end up in
        // one statement and one map of values.
        for (const auto &[condition, prefix] : {std::pair{&m_base, "base"}, std::pair{&m_filter, "filter"}}) {
            const SqlCondition c =
                condition->toSql(engine, QLatin1String(prefix), 1, m_client.ServerSql(), m_client.ServerLookups());
            if (c.sql.isEmpty())
                continue;
            where << c.sql;
            for (qsizetype i = 0; i < c.placeholders.size(); ++i)
                s.values.insert(c.placeholders[i].mid(1), c.values[i]);
        }
    }
    if (!where.isEmpty())
        s.sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    if (ordered)
        s.sql += QLatin1Char(' ') + ConditionSqlRenderer::orderBy(m_order, m_client.ServerSql());
    return s;
}

QStringList TSqlDataSet::ParameterNames() const { return scanPlaceholders(CommandSql()); }

QVariant TSqlDataSet::Bindable(const QVariant &v) const
{
    if (!v.isValid() || v.isNull())
        return v;
    const bool sqlite = m_connection && m_connection->Backend()
        && m_connection->Backend()->engine() == SqlBackend::Engine::Sqlite;
    if (v.metaType() == QMetaType::fromType<Currency>())
        return sqlite ? QVariant(v.value<Currency>().toDouble()) : QVariant(v.value<Currency>().toSqlString());
    // The one stored form of SQLite dates (they compare as text).
    if (sqlite && v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    if (sqlite && v.typeId() == QMetaType::Bool)
        return v.toBool() ? 1 : 0;
    return v;
}

// The driver's way to a statement. Each placeholder in the text is bound, by its exact name first
// and then by one differing in letter case. A name without a value is bound as null; parameters
// the text does not mention are ignored.
QSqlQuery TSqlDataSet::Prepare(const QString &sql, const QVariantMap &params) const
{
    QSqlQuery q(Db());
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        EDatabaseError::raise(q.lastError(), m_connection->Database());
    for (const QString &name : scanPlaceholders(sql)) {
        QVariant v = params.value(name);
        for (auto it = params.begin(); !v.isValid() && it != params.end(); ++it)
            if (it.key().compare(name, Qt::CaseInsensitive) == 0)
                v = it.value();
        q.bindValue(QLatin1Char(':') + name, Bindable(v));
    }
    return q;
}

void TSqlDataSet::InternalOpen()
{
    // Without a single Data field defined, the fields come from the result. Only Load creates
    // them, so the direct paths are skipped then.
    m_derivedFields = true;
    for (int i = 0; i < FieldCount(); ++i)
        if (Fields(i)->FieldKind() == TFieldKind::Data)
            m_derivedFields = false;
    // Later inserts overwrite earlier ones: m_params, then the master's values, then those of base
    // and filter.
    QVariantMap params = m_params;
    if (m_master) {
        OnMasterChanged(); // refresh the remembered values
        for (auto it = m_masterValues.begin(); it != m_masterValues.end(); ++it)
            params.insert(it.key(), it.value());
    }
    const Statement select = Select();
    const QString &sql = select.sql;
    for (auto it = select.values.begin(); it != select.values.end(); ++it)
        params.insert(it.key(), it.value());
    m_filledRows = 0;
    if (!m_client.IsEmpty())
        m_client.Prepare(*this);
    // Each direct loader returns false when the connection or the statement is not for it, so
    // control falls through SQLite and PostgreSQL to the driver. A failed query throws instead.
    if (m_derivedFields || !(LoadSqlite(sql, params) || LoadPostgres(sql, params))) {
        QSqlQuery q = Prepare(sql, params);
        if (!q.exec())
            EDatabaseError::raise(q.lastError(), m_connection->Database());
        Load(q);
    }
    FillClientColumns();
}

// Fills the client columns of rows not done yet. Loaders call it after each stretch and
// InternalOpen at the end: with 500 rows filled and 800 stored, only the range from 500 to 800 is
// passed on.
void TSqlDataSet::FillClientColumns()
{
    const int rows = Store().RowCount();
    if (m_filledRows < rows && !m_client.IsEmpty())
        m_client.Fill(Store(), m_filledRows, rows);
    m_filledRows = rows;
}

void TSqlDataSet::InternalClose()
{
    RemoveDerivedFields();
}

// Pairs each Data field with its result column; indexOf answers a negative number for an unknown
// name. A field absent from the result is an error unless m_client supplies it; result columns
// without a field are not read.
std::vector<TSqlDataSet::ColumnMap> TSqlDataSet::MapColumns(const std::function<int(const QString &)> &indexOf) const
{
    std::vector<ColumnMap> map;
    for (int i = 0; i < FieldCount(); ++i) {
        const TField *f = Fields(i);
        if (f->FieldKind() != TFieldKind::Data)
            continue;
        const int c = indexOf(f->FieldName());
        if (c < 0 && m_client.Contains(f->FieldName()))
            continue;
        if (c < 0)
            throw EDatabaseError(QStringLiteral("Položka %1 nebyla ve výsledku dotazu nalezena.").arg(f->FieldName()));
        map.push_back({c, i, f->DataType()});
    }
    return map;
}

namespace {
// Result columns by name, whatever the letter case: the first column of a name.
QHash<QString, int> columnIndex(const QStringList &columns)
{
    QHash<QString, int> index;
    index.reserve(columns.size());
    // Backwards, so that the earliest column is inserted last and wins: ID, Name, id leaves id at
    // 0.
    for (qsizetype c = columns.size() - 1; c >= 0; --c)
        index.insert(columns[c].toCaseFolded(), int(c));
    return index;
}

QStringList columnNames(const PGresult *r)
{
    QStringList names;
    for (int c = 0; c < PQnfields(r); ++c)
        names << QString::fromUtf8(PQfname(r, c));
    return names;
}
} // namespace

std::vector<TSqlDataSet::ColumnMap> TSqlDataSet::MapColumns(const QStringList &columns) const
{
    const QHash<QString, int> index = columnIndex(columns);
    return MapColumns([&index](const QString &name) { return index.value(name.toCaseFolded(), -1); });
}

// Stores one cell converted to the field's type; the loaders skip nulls before calling. Common
// pairs of types go straight to the store, the rest through Coerce, whose errors the loaders
// report as a failed fetch.
void TSqlDataSet::StoreValue(int row, const ColumnMap &m, const QVariant &v)
{
    TRecordStore &store = Store();
    switch (m.type) {
    case TFieldType::String:
        store.SetText(row, m.field, v.typeId() == QMetaType::QString ? QStringView(*static_cast<const QString *>(v.constData()))
                                                                     : QStringView(v.toString()));
        break;
    case TFieldType::SmallInt: case TFieldType::Integer: case TFieldType::LargeInt:
        if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int)
            store.SetInt(row, m.field, v.toLongLong());
        else
            store.Set(row, m.field, Fields(m.field)->Coerce(v));
        break;
    case TFieldType::Float:
        store.SetReal(row, m.field, v.toDouble());
        break;
    case TFieldType::Currency:
        // Money is kept in ten-thousandths: the integer 12 is stored as 120000.
        if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int)
            store.SetInt(row, m.field, v.toLongLong() * 10000);
        else if (v.typeId() == QMetaType::Double)
            store.SetInt(row, m.field, Currency::fromDouble(v.toDouble()).scaled());
        else
            store.Set(row, m.field, Fields(m.field)->Coerce(v));
        break;
    case TFieldType::DateTime: {
        qint64 packed = 0;
        // ISO text is packed without building a QDateTime. The inner break leaves the switch, so
        // Coerce is reached only for other forms.
        if (v.typeId() == QMetaType::QString) {
            const QString &text = *static_cast<const QString *>(v.constData());
            if (fastIsoDate(text.utf16(), text.size(), &packed)) {
                store.SetInt(row, m.field, packed);
                break;
            }
        }
        store.Set(row, m.field, Fields(m.field)->Coerce(v));
        break;
    }
    default:
        store.Set(row, m.field, Fields(m.field)->Coerce(v));
        break;
    }
}

// Takes a cell that comes as UTF-8. Texts enter the store without a detour through UTF-16; only
// the types left over pay for a QString.
void TSqlDataSet::StoreText(int row, const ColumnMap &m, const char *utf8, qsizetype size)
{
    qint64 packed = 0;
    if (m.type == TFieldType::String)
        Store().SetTextUtf8(row, m.field, utf8, size);
    else if (m.type == TFieldType::DateTime && fastIsoDate(utf8, size, &packed))
        Store().SetInt(row, m.field, packed);
    else
        StoreValue(row, m, QString::fromUtf8(utf8, size));
}

// Reads through the driver, whatever the engine. It also creates the derived fields, where a type
// from m_derivedTypes takes precedence over the driver's.
void TSqlDataSet::Load(QSqlQuery &q)
{
    const QSqlRecord rec = q.record();
    if (m_derivedFields) {
        RemoveDerivedFields();
        for (int c = 0; c < rec.count(); ++c) {
            const QSqlField f = rec.field(c);
            // A repeated column name, or one a lookup or calculated field already has, gets no
            // second field.
            if (!FindField(f.name()))
                AddDerivedField(f.name(), m_derivedTypes.value(f.name(), typeOf(f.metaType())), 0);
        }
    }
    const std::vector<ColumnMap> map = MapColumns([&rec](const QString &name) { return rec.indexOf(name); });
    PrepareStore();
    TRecordStore &store = Store();
    const int size = q.size();
    if (size > 0)
        store.Reserve(size);
    try {
        while (q.next()) {
            const int row = store.AppendRow();
            for (const ColumnMap &m : map) {
                const QVariant v = q.value(m.column);
                if (!v.isNull())
                    StoreValue(row, m, v);
            }
        }
    } catch (const Exception &e) {
        FetchError(e.Message());
        return;
    }
    // next() returns false at the end and on failure alike; only the error tells a complete read
    // from a broken one.
    if (q.lastError().isValid())
        FetchError(EDatabaseError::fromSql(q.lastError(), m_connection->Database()).Message());
}

namespace {
// The current row of a statement, read as SqliteRows::Row reads a stretch handed over.
struct StatementRow
{
    sqlite3_stmt *st;
    int Type(int col) const { return sqlite3_column_type(st, col); }
    qint64 Integer(int col) const { return sqlite3_column_int64(st, col); }
    double Real(int col) const { return sqlite3_column_double(st, col); }
    QByteArray Blob(int col) const
    {
        return QByteArray(static_cast<const char *>(sqlite3_column_blob(st, col)), sqlite3_column_bytes(st, col));
    }
    QByteArrayView Text(int col) const // UTF-8
    {
        // The text call comes before the byte count: it may convert the value, and the count must
        // be that of the UTF-8 form. The view holds only until the statement steps on.
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(st, col));
        return QByteArrayView(text, sqlite3_column_bytes(st, col));
    }
};

// Extended codes carry the base code in the low byte: 517 (SQLITE_BUSY_SNAPSHOT) & 0xff is 5,
// SQLITE_BUSY.
bool busy(int rc) { return (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED; }
} // namespace

RowLoader *TSqlDataSet::WorkerLoader() const
{
    // Only into a dataset not open yet (nothing shows its rows meanwhile), outside a transaction
    // (whose changes the worker would not see), and where an event loop runs on the GUI thread.
    if (!m_loadOnWorker || Active() || !m_connection || m_connection->InTransaction()
        || !QAbstractEventDispatcher::instance() || !QCoreApplication::instance()
        || QThread::currentThread() != QCoreApplication::instance()->thread())
        return nullptr;
    RowLoader *loader = m_connection->Loader();
    return loader && !loader->Busy() ? loader : nullptr;
}

// Reads through SQLite's own interface. False means no row was stored and the driver should read
// instead: another engine, or a placeholder not written as :name. A failed prepare or bind throws.
bool TSqlDataSet::LoadSqlite(const QString &sql, const QVariantMap &params, bool onWorker)
{
    sqlite3 *conn = sqliteHandle(Db());
    if (!conn)
        return false;
    // (A transaction the program opened past SqlTransaction: its changes are seen here only.)
    RowLoader *loader = onWorker && sqlite3_get_autocommit(conn) ? WorkerLoader() : nullptr;
    // From here conn is the connection that prepares and steps, so error codes must be read from
    // it and not from the book's own.
    if (loader)
        conn = loader->Sqlite();
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare16_v2(conn, sql.utf16(), int(sql.size() * sizeof(char16_t)), &st, nullptr) != SQLITE_OK) {
        if (loader && busy(sqlite3_errcode(conn)))
            return LoadSqlite(sql, params, false); // the book's own connection waits as it does
        EDatabaseError::raise(EDatabaseError::fromSqlite(conn));
    }
    StatementCloser closer{st};
    for (int i = 1; i <= sqlite3_bind_parameter_count(st); ++i) {
        // SQLite returns the name with its marker character, and null for a bare question mark.
        const char *marked = sqlite3_bind_parameter_name(st, i);
        if (!marked || marked[0] != ':')
            return false; // positional placeholders: the driver's own reading
        const QString name = QString::fromUtf8(marked + 1);
        QVariant v = params.value(name);
        for (auto it = params.begin(); !v.isValid() && it != params.end(); ++it)
            if (it.key().compare(name, Qt::CaseInsensitive) == 0)
                v = it.value();
        if (bindSqlite(st, i, Bindable(v)) != SQLITE_OK)
            EDatabaseError::raise(EDatabaseError::fromSqlite(conn));
    }
    QStringList names;
    for (int c = 0; c < sqlite3_column_count(st); ++c)
        names << QString::fromUtf8(sqlite3_column_name(st, c)).remove(QLatin1Char('"'));
    // Mapped before PrepareStore, so a column that is not in the result throws before the store is
    // touched.
    const std::vector<ColumnMap> map = MapColumns(names);
    PrepareStore();
    int rc = SQLITE_OK;
    try {
        if (loader) {
            RowLoader::Read read(*loader);
            rc = read.StepSqlite(st, [this, &map](const SqliteRows &rows) {
                for (int r = 0; r < rows.RowCount(); ++r)
                    StoreSqliteRow(rows.At(r), map);
                FillClientColumns();
            });
        } else {
            while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
                StoreSqliteRow(StatementRow{st}, map);
                // Past what the connection's cache holds anyway, the pages read go back as they are
                // left: the cache of a big book would stay full beside its rows.
                const int row = Store().RowCount() - 1;
                // Runs first at row 135167 and then every 4096 rows: 131072 is a multiple of 4096,
                // and the low twelve bits must all be set.
                if (row >= (1 << 17) && (row & 4095) == 4095)
                    sqlite3_db_release_memory(conn);
            }
        }
    } catch (const EAbort &) {
        // An abort keeps its type; the handler below would make it an ordinary database error.
        throw;
    } catch (const Exception &e) {
        FetchError(e.Message());
        return true;
    }
    // A worker blocked before its first row is replaced by the book's own connection. Once rows
    // are stored there is no second start, and the code is reported below.
    if (loader && Store().RowCount() == 0 && busy(rc))
        return LoadSqlite(sql, params, false);
    if (rc != SQLITE_DONE)
        FetchError(EDatabaseError::fromSqlite(conn).Message());
    return true;
}

// Stores one row from a live statement or from a stretch handed over by the worker; both offer the
// same reading methods. SQLite types each value, not the column, so the way is chosen anew for
// every cell.
template <class Row>
void TSqlDataSet::StoreSqliteRow(const Row &source, const std::vector<ColumnMap> &map)
{
    TRecordStore &store = Store();
    const int row = store.AppendRow();
    for (const ColumnMap &m : map) {
        switch (source.Type(m.column)) {
        case SQLITE_NULL:
            break;
        case SQLITE_INTEGER: {
            const qint64 n = source.Integer(m.column);
            // A boolean takes 0 or 1 directly. Other numbers go to StoreValue, as does a whole
            // number in a money column, which has to be scaled.
            if (m.type == TFieldType::SmallInt || m.type == TFieldType::Integer || m.type == TFieldType::LargeInt
                || (m.type == TFieldType::Boolean && (n == 0 || n == 1)))
                store.SetInt(row, m.field, n);
            else
                StoreValue(row, m, qlonglong(n));
            break;
        }
        case SQLITE_FLOAT: {
            const double d = source.Real(m.column);
            if (m.type == TFieldType::Currency)
                store.SetInt(row, m.field, Currency::fromDouble(d).scaled());
            else
                StoreValue(row, m, d);
            break;
        }
        case SQLITE_BLOB:
            StoreValue(row, m, source.Blob(m.column));
            break;
        default: {
            const QByteArrayView text = source.Text(m.column);
            StoreText(row, m, text.data(), text.size());
            break;
        }
        }
    }
}

void TSqlDataSet::FetchError(const QString &message) { throw EDatabaseError(message); }

bool TSqlDataSet::CanModify() const
{
    return TDataSet::CanModify() && m_lockType != LockType::ReadOnly && !m_forwardOnly;
}

// ---- master / detail

void TSqlDataSet::SetMasterSource(TDataSource *master)
{
    // The old connection goes first; otherwise the former master would still trigger reloads.
    disconnect(m_masterConnection);
    m_master = master;
    m_masterValues.clear();
    if (master)
        m_masterConnection = connect(master, &TDataSource::dataChanged, this, [this] {
            // Called from a signal: an error must not unwind through Qt.
            try {
                FollowMaster();
            } catch (const EAbort &) {
            } catch (const Exception &e) {
                // An abort ends quietly; other errors are shown here, as no caller is there to
                // receive them.
                dialogs().error(e.Message());
            }
        });
}

// Reloads the detail only when a value its command uses has changed, since the master also signals
// edits of unrelated fields. A closed dataset just remembers the values, and InternalOpen collects
// them again.
void TSqlDataSet::FollowMaster()
{
    if (!m_master)
        return;
    const QVariantMap before = m_masterValues;
    OnMasterChanged();
    if (!Active() || before == m_masterValues)
        return;
    CheckBrowseMode();
    Reload(m_keyFields);
}

// Takes from the master's current row the values for placeholders that bear its field names; an
// empty or closed master gives null. A name an open master has no field for is left out, so the
// value in m_params holds.
void TSqlDataSet::OnMasterChanged()
{
    QVariantMap values;
    TDataSet *m = m_master ? m_master->DataSet() : nullptr;
    const QStringList names = scanPlaceholders(CommandSql());
    for (const QString &name : names) {
        TField *f = m ? m->FindField(name) : nullptr;
        // A closed master may have lost its derived fields, so a name it does not know may still
        // be its own; each placeholder is then null.
        if (f || (m && !m->Active()))
            values.insert(name, f && m->Active() && !m->IsEmpty() ? f->Value() : QVariant());
    }
    m_masterValues = values;
}

// ---- writing

QStringList TSqlDataSet::KeyList() const
{
    // Both separators are accepted: "ID; Kod" gives ID and Kod, with empty parts dropped and
    // spaces trimmed.
    static const QRegularExpression separators(QStringLiteral("[;,]"));
    QStringList out;
    for (const QString &k : m_keyFields.split(separators, Qt::SkipEmptyParts))
        out << k.trimmed();
    return out;
}

QString TSqlDataSet::Quote(const QString &identifier) const
{
    return Db().driver()->escapeIdentifier(identifier, QSqlDriver::FieldName);
}

// A qualified name is quoted part by part, the schema and the table each as an identifier of its
// own.
QString TSqlDataSet::QuoteTable() const
{
    QStringList parts;
    for (const QString &p : m_uniqueTable.split(QLatin1Char('.')))
        parts << Db().driver()->escapeIdentifier(p, QSqlDriver::TableName);
    return parts.join(QLatin1Char('.'));
}

// Column names of the table written to, asked once and then kept. An empty answer is not kept: it
// leads first to a check for a lost connection and then to an error about the table.
QStringList TSqlDataSet::TableColumns() const
{
    if (m_tableColumns.isEmpty()) {
        const QString table = m_uniqueTable.section(QLatin1Char('.'), -1);
        const QSqlRecord rec = Db().record(Db().driver()->escapeIdentifier(table, QSqlDriver::TableName));
        for (int i = 0; i < rec.count(); ++i)
            m_tableColumns << rec.fieldName(i);
        if (m_tableColumns.isEmpty() && m_connection)
            m_connection->CheckNotLost();
        if (m_tableColumns.isEmpty())
            throw EDatabaseError(QStringLiteral("Tabulka %1 pro zápis nebyla nalezena.").arg(m_uniqueTable));
    }
    return m_tableColumns;
}

// Builds the INSERT or UPDATE from changed Data fields that the table has, so columns joined in
// from elsewhere are not written. With field 2 changed, key ID and version field Ver, the update
// is SET "Nazev" = :v2 WHERE "ID" = :k0 AND "Ver" = :ver. An update without a change returns an
// empty Write.
TSqlDataSet::Write TSqlDataSet::BuildPost(bool inserting) const
{
    const QStringList columns = TableColumns();
    Write w;
    QStringList names, holders;
    for (int i = 0; i < FieldCount(); ++i) {
        const TField *f = Fields(i);
        if (f->FieldKind() != TFieldKind::Data || !columns.contains(f->FieldName(), Qt::CaseInsensitive) || !FieldChanged(i)
            || IsVersionField(f))
            continue;
        const QString holder = QStringLiteral("v%1").arg(i);
        names << Quote(f->FieldName());
        holders << QLatin1Char(':') + holder;
        w.values.insert(holder, EditBuffer().value(i));
    }
    if (inserting) {
        // A new row with nothing filled in is still inserted, with the table's defaults.
        w.sql = names.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(QuoteTable())
                                : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                      .arg(QuoteTable(), names.join(QStringLiteral(", ")), holders.join(QStringLiteral(", ")));
        return w;
    }
    if (names.isEmpty())
        return {};
    QStringList sets;
    for (qsizetype i = 0; i < names.size(); ++i)
        sets << names[i] + QStringLiteral(" = ") + holders[i];
    // The WHERE clause is borrowed from the DELETE. Its holders k0, k1 and ver do not clash with
    // the v0, v1 of the new values.
    const Write where = BuildDelete();
    w.sql = QStringLiteral("UPDATE %1 SET %2").arg(QuoteTable(), sets.join(QStringLiteral(", ")))
        + where.sql.mid(where.sql.indexOf(QStringLiteral(" WHERE ")));
    for (auto it = where.values.begin(); it != where.values.end(); ++it)
        w.values.insert(it.key(), it.value());
    w.exists = where.exists;
    return w;
}

// Addresses the row by key and, where there is a version field, by version. The values come from
// the store, not the edit buffer, so a row whose key was just edited is still found under its old
// one.
TSqlDataSet::Write TSqlDataSet::BuildDelete() const
{
    const QStringList keys = KeyList();
    if (keys.isEmpty())
        throw EDatabaseError(QStringLiteral("Datová sada %1 nemá určený klíč pro zápis.").arg(objectName()));
    Write w;
    QStringList conditions;
    const int row = CurrentRow();
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const TField *f = FieldByName(keys[i]);
        const QString holder = QStringLiteral("k%1").arg(i);
        conditions << Quote(f->FieldName()) + QStringLiteral(" = :") + holder;
        w.values.insert(holder, Store().Get(row, f->Index()));
    }
    if (const TField *v = m_versionField.isEmpty() ? nullptr : FindField(m_versionField)) {
        // Taken before the version joins the conditions: exists asks for the row under its key in
        // whatever version.
        w.exists = QStringLiteral("SELECT 1 FROM %1 WHERE %2").arg(QuoteTable(), conditions.join(QStringLiteral(" AND ")));
        conditions << Quote(v->FieldName()) + QStringLiteral(" = :ver");
        w.values.insert(QStringLiteral("ver"), Store().Get(row, v->Index()));
    }
    w.sql = QStringLiteral("DELETE FROM %1 WHERE %2").arg(QuoteTable(), conditions.join(QStringLiteral(" AND ")));
    return w;
}

// Returns the number of rows touched. -1 from ExecutePostgres means the statement was not sent
// there, so running it through the driver does not write twice.
int TSqlDataSet::Execute(const Write &w)
{
    m_lastWriteSql = w.sql;
    if (const int rows = ExecutePostgres(w); rows >= 0)
        return rows;
    QSqlQuery q = Prepare(w.sql, w.values);
    if (!q.exec()) {
        const QSqlError e = q.lastError();
        if (e.nativeErrorCode() == EOdeslanaFaktura::KodServeru() || e.databaseText().contains(EOdeslanaFaktura::ZpravaServeru()))
            throw EOdeslanaFaktura(EOdeslanaFaktura::ZpravaServeru());
        EDatabaseError::raise(e, m_connection->Database());
    }
    return q.numRowsAffected();
}

bool TSqlDataSet::IsVersionField(const TField *f) const
{
    return !m_versionField.isEmpty() && f->FieldName().compare(m_versionField, Qt::CaseInsensitive) == 0;
}

// Requires that a write hits exactly one row. When none is hit and a version took part, a second
// read by key alone tells the reason: EKonfliktVerze gets true when the row is gone and false when
// it only has another version. Other counts raise EUpdateRowCount.
void TSqlDataSet::ExecuteExpectingOne(const Write &w)
{
    m_rowsAffected = Execute(w);
    if (m_rowsAffected == 0 && !w.exists.isEmpty()) {
        // Changed or deleted meanwhile: one read tells which.
        throw EKonfliktVerze(!Found(w.exists, w.values));
    }
    if (m_rowsAffected != 1)
        throw EUpdateRowCount(QStringLiteral("Záznam se nepodařilo zapsat: v databázi ho mezitím někdo změnil "
                                             "nebo smazal (zasaženo řádků: %1).")
                                  .arg(m_rowsAffected),
                              m_rowsAffected);
}

// Asks ahead, without writing, whether the stored version still holds. The query is cut from the
// DELETE at FROM, so its condition is the one a write would use. Without a version field or a
// current row it does nothing.
void TSqlDataSet::CheckRowCurrent()
{
    if (m_versionField.isEmpty() || !FindField(m_versionField) || CurrentRow() < 0)
        return;
    const Write w = BuildDelete();
    if (!Found(QStringLiteral("SELECT 1") + w.sql.mid(w.sql.indexOf(QStringLiteral(" FROM "))), w.values))
        throw EKonfliktVerze(!Found(w.exists, w.values));
}

// True when the query returns a row. Values the text does not name are ignored, so callers can
// pass the whole map of a write.
bool TSqlDataSet::Found(const QString &sql, const QVariantMap &params) const
{
    if (PGresult *r = ExecPostgres(sql, params, true)) {
        const bool found = PQntuples(r) > 0;
        PQclear(r);
        return found;
    }
    QSqlQuery q = Prepare(sql, params);
    if (!q.exec())
        EDatabaseError::raise(q.lastError(), m_connection->Database());
    return q.next();
}

void TSqlDataSet::InternalPost(bool inserting)
{
    if (m_uniqueTable.isEmpty())
        throw EDatabaseError(QStringLiteral("Datová sada %1 nemá určenou tabulku pro zápis.").arg(objectName()));
    // Left from an earlier post, these two would be taken for the result of this one.
    m_postedVersion = QVariant();
    m_readBack.reset();
    Write w = BuildPost(inserting);
    if (w.sql.isEmpty()) {
        m_rowsAffected = 0;
        return;
    }
    // A queued write returns before m_postedVersion is set, so the row keeps its old version in
    // the store.
    if (m_cachedUpdates) {
        m_pending.push_back(w);
        return;
    }
    if (m_readBackOnPost) {
        // The row by its key as the post leaves it.
        const QStringList keys = KeyList();
        m_readBackKey.clear();
        for (const QString &k : keys) {
            // From the edit buffer, since an edited key is already the new one when the row is
            // read back. ResyncPosted later compares it with the current row.
            m_readBackKey << EditBuffer().value(FieldByName(k)->Index());
            // ResyncSql names its placeholders after the keys, so one map serves both the write
            // and the read.
            w.values.insert(k, m_readBackKey.back());
        }
        w.readBack = ResyncSql(keys);
    }
    ExecuteExpectingOne(w);
    // The server's version of the row now: a new row starts at 1, an update added one.
    if (!m_versionField.isEmpty() && FindField(m_versionField))
        m_postedVersion = inserting ? QVariant(1) : QVariant(w.values.value(QStringLiteral("ver")).toLongLong() + 1);
}

QVariant TSqlDataSet::CurrentVersion() const
{
    const TField *v = m_versionField.isEmpty() ? nullptr : FindField(m_versionField);
    return v && CurrentRow() >= 0 ? v->Value() : QVariant();
}

// For a version raised by one in the database apart from this dataset's own posts: a stored 4
// becomes 5. Otherwise the next write would look for version 4, find no row and report a conflict.
void TSqlDataSet::VersionBumpedOutside()
{
    const QVariant v = CurrentVersion();
    if (v.isValid())
        Store().Set(CurrentRow(), FieldByName(m_versionField)->Index(),
                    FieldByName(m_versionField)->Coerce(v.toLongLong() + 1));
}

// Puts the version remembered by InternalPost into the stored row and then forgets it, so it is
// used once. Queued and empty posts leave it invalid and the row as it is.
void TSqlDataSet::InternalAfterPost(int row)
{
    if (!m_postedVersion.isValid())
        return;
    Store().Set(row, FieldByName(m_versionField)->Index(), FieldByName(m_versionField)->Coerce(m_postedVersion));
    m_postedVersion = QVariant();
}

void TSqlDataSet::InternalDelete()
{
    if (m_uniqueTable.isEmpty())
        throw EDatabaseError(QStringLiteral("Datová sada %1 nemá určenou tabulku pro zápis.").arg(objectName()));
    m_readBack.reset();
    const Write w = BuildDelete();
    if (m_cachedUpdates)
        m_pending.push_back(w);
    else
        ExecuteExpectingOne(w);
}

// Runs the queue in order in one transaction. A failing write throws past commit and clear, so the
// queue stays as it was.
void TSqlDataSet::ApplyUpdates()
{
    if (m_pending.empty())
        return;
    SqlTransaction guard(m_connection->Database());
    for (const Write &w : m_pending)
        ExecuteExpectingOne(w);
    guard.commit();
    m_pending.clear();
}

void TSqlDataSet::CancelUpdates()
{
    m_pending.clear();
    if (Active())
        Reload(m_keyFields);
}

// An empty dataset has no row to resync, so it reloads in either setting.
void TSqlDataSet::InternalRefresh()
{
    if (m_refreshByResync && !IsEmpty())
        Resync();
    else
        Reload(m_keyFields);
}

// Reads one row by key. The placeholders are named after the key fields: ID and Kod give "ID" =
// :ID AND "Kod" = :Kod. A resync routine takes the same names as parameters, so callers fill the
// map alike for both.
QString TSqlDataSet::ResyncSql(const QStringList &keys) const
{
    if (keys.isEmpty())
        throw EDatabaseError(QStringLiteral("Datová sada %1 nemá určený klíč pro zápis.").arg(objectName()));
    if (!m_resyncRoutine.isEmpty()) {
        if (!m_connection || !m_connection->Backend())
            throw EDatabaseError(QStringLiteral("Databáze není připojena."));
        return m_connection->Backend()->routineSelect(m_resyncRoutine, keys);
    }
    QStringList conditions;
    for (const QString &k : keys)
        conditions << Quote(k) + QStringLiteral(" = :") + k;
    return QStringLiteral("SELECT * FROM %1 WHERE %2").arg(QuoteTable(), conditions.join(QStringLiteral(" AND ")));
}

// Uses the row that came back with the post and saves a query, provided the current row still has
// the key it was read for. Otherwise Resync asks the database.
bool TSqlDataSet::ResyncPosted()
{
    const std::shared_ptr<pg_result> readBack = std::exchange(m_readBack, nullptr);
    CheckBrowseMode();
    const int row = CurrentRow();
    bool current = readBack && row >= 0;
    const QStringList keys = KeyList();
    for (qsizetype i = 0; current && i < keys.size(); ++i)
        current = i < m_readBackKey.size() && Store().Get(row, FieldByName(keys[i])->Index()) == m_readBackKey[i];
    if (bool found = false; current && StoreResynced(row, readBack.get(), &found))
        return found;
    return Resync();
}

// Reads the current row anew by its stored key. False means there is no current row or the
// database no longer has it; the stored values then stay.
bool TSqlDataSet::Resync()
{
    m_readBack.reset();
    CheckBrowseMode();
    const int row = CurrentRow();
    if (row < 0)
        return false;
    const QStringList keys = KeyList();
    const QString sql = ResyncSql(keys);
    QVariantMap params;
    for (const QString &k : keys)
        params.insert(k, Store().Get(row, FieldByName(k)->Index()));
    if (bool found = false; ResyncPostgres(row, sql, params, &found))
        return found;
    QSqlQuery q = Prepare(sql, params);
    if (!q.exec())
        EDatabaseError::raise(q.lastError(), m_connection->Database());
    if (!q.next())
        return false;
    const QSqlRecord rec = q.record();
    QVariantList values;
    std::vector<int> filled;
    // values needs one entry per field, in field order. A field the result lacks keeps its stored
    // value; client columns are also noted in filled for Resolve.
    for (int i = 0; i < FieldCount(); ++i) {
        const TField *f = Fields(i);
        const int c = f->FieldKind() == TFieldKind::Data ? rec.indexOf(f->FieldName()) : -1;
        if (c < 0 && m_client.Contains(f->FieldName()))
            filled.push_back(i);
        values << (c < 0 ? Store().Get(row, i) : f->Coerce(q.value(c)));
    }
    m_client.Resolve(values, filled);
    StoreRow(row, values);
    return true;
}

namespace {
// "123.4500" → ten-thousandths; false for anything else (more decimals, exponents, NaN).
bool exactMoney(const char *s, qint64 *scaled)
{
    const bool negative = *s == '-';
    if (negative)
        ++s;
    qint64 v = 0;
    int decimals = -1, digits = 0;
    for (; *s; ++s) {
        if (*s == '.' && decimals < 0) {
            decimals = 0;
        } else if (*s >= '0' && *s <= '9' && digits < 15 && decimals < 4) {
            v = v * 10 + (*s - '0');
            ++digits;
            if (decimals >= 0)
                ++decimals;
        } else {
            return false;
        }
    }
    if (digits == 0)
        return false;
    // "-12.5" has v = 125 and one decimal, so three rounds give 125000 and the result is -125000;
    // "7" has no point, gets four rounds and gives 70000.
    for (int d = std::max(decimals, 0); d < 4; ++d)
        v *= 10;
    *scaled = negative ? -v : v;
    return true;
}
} // namespace

pg_conn *TSqlDataSet::PostgresHandle() const
{
    return postgresHandle(Db());
}

// Turns named placeholders into positional ones with a text value for each. False means a value
// has no text form here and the statement must go through the driver.
bool TSqlDataSet::ToPostgres(const QString &sql, const QVariantMap &params, PgCall *out) const
{
    QString positional;
    const QStringList names = scanPlaceholders(sql, &positional);
    out->text = positional.toUtf8();
    // Values as text, their types taken by the server from where they stand; anything else
    // (binary) goes through the driver.
    out->values.clear();
    for (const QString &name : names) {
        QVariant v = params.value(name);
        for (auto it = params.begin(); !v.isValid() && it != params.end(); ++it)
            if (it.key().compare(name, Qt::CaseInsensitive) == 0)
                v = it.value();
        if (!postgresText(Bindable(v), &out->values.emplace_back()))
            return false;
    }
    out->pointers.clear();
    // A null byte array becomes SQL NULL, an empty one the empty text. The pointers lead into
    // out->values, so the PgCall has to outlive the call with its values unchanged.
    for (const QByteArray &v : out->values)
        out->pointers.push_back(v.isNull() ? nullptr : v.constData());
    return true;
}

static bool succeeded(const PGresult *r)
{
    return PQresultStatus(r) == PGRES_TUPLES_OK || PQresultStatus(r) == PGRES_COMMAND_OK;
}

// Takes over the result and throws. The error fields point into it, so it may be freed only after
// they have been read.
void TSqlDataSet::RaisePostgres(PGresult *r, pg_conn *conn) const
{
    ResultCloser closer{r};
    const char *state = PQresultErrorField(r, PG_DIAG_SQLSTATE);
    const QString message = QString::fromUtf8(PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY));
    if ((state && QLatin1String(state) == EOdeslanaFaktura::KodServeru()) || message.contains(EOdeslanaFaktura::ZpravaServeru()))
        throw EOdeslanaFaktura(EOdeslanaFaktura::ZpravaServeru());
    EDatabaseError::raise(EDatabaseError::fromPostgres(r, conn));
}

// Runs one statement over libpq. Null means it was not sent, because the connection is not
// PostgreSQL or a value has no text form; a failed statement throws. The caller owns the result.
// With keep the statement goes through PostgresStatements, as the reads by key do; a load is sent
// without it.
PGresult *TSqlDataSet::ExecPostgres(const QString &sql, const QVariantMap &params, bool keep) const
{
    PGconn *conn = PostgresHandle();
    PgCall call;
    if (!conn || !ToPostgres(sql, params, &call))
        return nullptr;
    const int count = int(call.pointers.size());
    PGresult *r = keep ? PostgresStatements::of(Db())->exec(call.text, count, call.pointers.data())
                       : PQexecParams(conn, call.text.constData(), count, nullptr, call.pointers.data(), nullptr, nullptr, 0);
    if (!succeeded(r))
        RaisePostgres(r, conn);
    return r;
}

bool TSqlDataSet::ResyncPostgres(int row, const QString &sql, const QVariantMap &params, bool *found)
{
    PGresult *r = ExecPostgres(sql, params, true);
    if (!r)
        return false;
    ResultCloser closer{r};
    return StoreResynced(row, r, found);
}

// Stores the first row of a result into an existing row. All values are converted before StoreRow,
// so a type only the driver reads returns false with the row unchanged. An empty result is an
// answer too: true, with found false and nothing stored.
bool TSqlDataSet::StoreResynced(int row, PGresult *r, bool *found)
{
    QVariantList values;
    std::vector<int> filled;
    const QHash<QString, int> index = columnIndex(columnNames(r));
    for (int i = 0; i < FieldCount(); ++i) {
        const TField *f = Fields(i);
        const int c = f->FieldKind() == TFieldKind::Data ? index.value(f->FieldName().toCaseFolded(), -1) : -1;
        if (c < 0 && m_client.Contains(f->FieldName()))
            filled.push_back(i);
        if (c < 0 || PQntuples(r) == 0) {
            values << Store().Get(row, i);
            continue;
        }
        QVariant v;
        if (!PostgresStatements::value(r, 0, c, &v))
            return false; // the driver knows these
        values << (v.isNull() ? QVariant() : f->Coerce(v));
    }
    *found = PQntuples(r) > 0;
    m_client.Resolve(values, filled);
    if (*found)
        StoreRow(row, values);
    return true;
}

int TSqlDataSet::ExecutePostgres(const Write &w)
{
    // calls below points into these two, so they must live until exec returns.
    PgCall write, read;
    PGconn *conn = PostgresHandle();
    if (!conn || !ToPostgres(w.sql, w.values, &write))
        return -1;
    PostgresStatements *kept = PostgresStatements::of(Db());
    std::vector<PostgresStatements::Call> calls{{write.text, int(write.pointers.size()), write.pointers.data()}};
    // If the read-back has no text form the write goes alone; ResyncPosted then has no result and
    // queries the database.
    if (!w.readBack.isEmpty() && ToPostgres(w.readBack, w.values, &read))
        calls.push_back({read.text, int(read.pointers.size()), read.pointers.data()});
    // Written and read back in one transaction: a failed read undoes the write and is told.
    const std::vector<PGresult *> r = kept->exec(calls);
    ResultCloser readBack{calls.size() > 1 ? r[1] : nullptr};
    if (!succeeded(r[0]))
        RaisePostgres(r[0], conn);
    const int rows = std::atoi(PQcmdTuples(r[0]));
    PQclear(r[0]);
    // exchange empties the closer, so that it and RaisePostgres do not both free the result.
    if (readBack.r && !succeeded(readBack.r))
        RaisePostgres(std::exchange(readBack.r, nullptr), conn);
    if (readBack.r && rows == 1)
        m_readBack.reset(std::exchange(readBack.r, nullptr), PQclear);
    return rows;
}

// Loads over libpq, streamed through the worker when there is one, else as one result. False means
// another engine or a column type only the driver reads; InternalOpen then runs the query through
// the driver.
bool TSqlDataSet::LoadPostgres(const QString &sql, const QVariantMap &params)
{
    RowLoader *loader = WorkerLoader();
    PgCall call;
    // The worker reads only while this connection is idle: changes of an open transaction would be
    // invisible to it. On another engine the handle is null, whose status is unknown and not idle.
    if (loader && (PQtransactionStatus(PostgresHandle()) != PQTRANS_IDLE || !ToPostgres(sql, params, &call)))
        loader = nullptr;
    if (!loader && !PostgresHandle())
        return false;

    // The columns are mapped from the first result that describes them.
    std::vector<ColumnMap> map;
    std::vector<Oid> types;
    bool mapped = false;
    // Decides whether the direct path can go on. Types are checked for mapped columns only, and
    // types[k] belongs to map[k]. PrepareStore comes last, so a refusal leaves the store alone.
    const auto mapFrom = [&](PGresult *r) {
        map = MapColumns(columnNames(r));
        types.clear();
        for (const ColumnMap &m : map) {
            types.push_back(PQftype(r, m.column));
            switch (types.back()) {
            case BoolOid: case Int8Oid: case Int2Oid: case Int4Oid: case TextOid: case Float4Oid: case Float8Oid:
            case BpcharOid: case VarcharOid: case DateOid: case TimestampOid: case NumericOid: break;
            default: return false; // the driver knows these
            }
        }
        mapped = true;
        PrepareStore();
        return true;
    };
    TRecordStore &store = Store();
    const auto storeRow = [&](PGresult *r, int row) {
        const int stored = store.AppendRow();
        for (size_t k = 0; k < map.size(); ++k) {
            const ColumnMap &m = map[k];
            if (PQgetisnull(r, row, m.column))
                continue;
            const char *cell = PQgetvalue(r, row, m.column);
            qint64 n = 0;
            switch (types[k]) {
            case BoolOid:
                StoreValue(stored, m, cell[0] == 't');
                break;
            case Int2Oid: case Int4Oid: case Int8Oid:
                n = std::strtoll(cell, nullptr, 10);
                if (m.type == TFieldType::SmallInt || m.type == TFieldType::Integer || m.type == TFieldType::LargeInt)
                    store.SetInt(stored, m.field, n);
                else
                    StoreValue(stored, m, types[k] == Int8Oid ? QVariant(qlonglong(n)) : QVariant(int(n)));
                break;
            case NumericOid: case Float4Oid: case Float8Oid:
                // Decimal text goes to ten-thousandths digit by digit, "19.99" to 199900, without
                // passing through a double. What exactMoney refuses is read as a double.
                if (m.type == TFieldType::Currency && exactMoney(cell, &n))
                    store.SetInt(stored, m.field, n);
                else
                    StoreValue(stored, m, QByteArray(cell).toDouble());
                break;
            default:
                StoreText(stored, m, cell, PQgetlength(r, row, m.column));
                break;
            }
        }
    };

    if (loader) {
        // Rows are stored as they come; a type only the driver reads leaves the read to it.
        bool driverTypes = false;
        QString fetchError;
        RowLoader::Read read(*loader);
        PGresult *last = read.StreamPostgres(call.text, call.pointers, [&](PGresult *r) {
            // After a refusal or an error the remaining results pass without being stored.
            // driverTypes becomes true only when there is no fetch error, so the two outcomes stay
            // apart.
            if (driverTypes || !fetchError.isNull() || (!mapped && !mapFrom(r))) {
                driverTypes = fetchError.isNull();
                return;
            }
            try {
                for (int row = 0; row < PQntuples(r); ++row)
                    storeRow(r, row);
            } catch (const Exception &e) {
                fetchError = e.Message(); // the rest of the rows is not stored
            }
            FillClientColumns();
        });
        // RaisePostgres frees last itself, so the closer is created only after this check.
        if (!succeeded(last))
            RaisePostgres(last, loader->Postgres());
        ResultCloser closer{last};
        // When nothing was mapped on the way, the last result still has to describe the columns
        // and prepare the store, so a query without rows opens as an empty dataset.
        if (driverTypes || (!mapped && !mapFrom(last)))
            return false;
        if (!fetchError.isNull())
            FetchError(fetchError);
        return true;
    }

    PGresult *r = ExecPostgres(sql, params);
    if (!r)
        return false;
    ResultCloser closer{r};
    // A command that returns no rows passes succeeded as COMMAND_OK, but it cannot fill a dataset.
    if (PQresultStatus(r) != PGRES_TUPLES_OK)
        throw EDatabaseError(QStringLiteral("Dotaz nevrátil žádné řádky."));
    if (!mapFrom(r))
        return false;
    const int rows = PQntuples(r);
    store.Reserve(rows);
    try {
        for (int row = 0; row < rows; ++row)
            storeRow(r, row);
    } catch (const EAbort &) {
        throw;
    } catch (const Exception &e) {
        FetchError(e.Message());
    }
    return true;
}
