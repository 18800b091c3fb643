#include "data/dataset/TSqlDataSet.h"

#include "app/Dialogs.h"

#include "data/condition/ConditionSqlRenderer.h"
#include "data/dataset/EUpdateRowCount.h"
#include "data/dataset/EKonfliktVerze.h"
#include "data/dataset/EOdeslanaFaktura.h"
#include "data/dataset/TADODatabaseNoActive.h"
#include "data/dataset/TDataSource.h"
#include "data/dataset/RowLoader.h"
#include "data/backend/SqlTransaction.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QThread>

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>
#include <QRegularExpression>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <cstdlib>
#include <optional>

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

int digits(QStringView s, int from, int count, bool *ok)
{
    int v = 0;
    for (int i = from; i < from + count; ++i) {
        const char16_t c = s[i].unicode();
        if (c < u'0' || c > u'9') {
            *ok = false;
            return 0;
        }
        v = v * 10 + (c - u'0');
    }
    return v;
}

// "yyyy-MM-dd", "yyyy-MM-dd HH:mm:ss[.zzz]" or with "T": packed as TRecordStore keeps dates.
bool fastIsoDate(QStringView s, qint64 *packed)
{
    if (s.size() < 10 || s[4] != u'-' || s[7] != u'-')
        return false;
    bool ok = true;
    const QDate d(digits(s, 0, 4, &ok), digits(s, 5, 2, &ok), digits(s, 8, 2, &ok));
    if (!ok || !d.isValid())
        return false;
    int ms = 0;
    if (s.size() > 10) {
        if (s.size() < 19 || (s[10] != u' ' && s[10] != u'T') || s[13] != u':' || s[16] != u':')
            return false;
        ms = ((digits(s, 11, 2, &ok) * 60 + digits(s, 14, 2, &ok)) * 60 + digits(s, 17, 2, &ok)) * 1000;
        if (s.size() > 19) {
            if (s[19] != u'.' || s.size() > 23 || s.size() < 21)
                return false;
            int frac = digits(s, 20, int(s.size()) - 20, &ok);
            for (qsizetype n = s.size() - 20; n < 3; ++n)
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

TSqlDataSet::Statement TSqlDataSet::Select() const
{
    Statement s{CommandSql(), {}};
    if (m_base.isEmpty() && m_filter.isEmpty() && m_order.isEmpty())
        return s;
    // A routine's SELECT ends with its FROM; a command of its own is read as a subquery.
    if (m_routine.isEmpty())
        s.sql = QStringLiteral("SELECT * FROM (%1) AS \"q\"").arg(s.sql);
    QStringList where;
    if (!m_base.isEmpty() || !m_filter.isEmpty()) {
        if (!m_connection)
            throw EDatabaseError(QStringLiteral("Databáze není připojena."));
        const SqlEngine engine = m_connection->Engine();
        for (const auto &[condition, prefix] : {std::pair{&m_base, "base"}, std::pair{&m_filter, "filter"}}) {
            const SqlCondition c = condition->toSql(engine, QLatin1String(prefix));
            if (c.sql.isEmpty())
                continue;
            where << c.sql;
            for (qsizetype i = 0; i < c.placeholders.size(); ++i)
                s.values.insert(c.placeholders[i].mid(1), c.values[i]);
        }
    }
    if (!where.isEmpty())
        s.sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    if (!m_order.isEmpty())
        s.sql += QLatin1Char(' ') + ConditionSqlRenderer::orderBy(m_order);
    return s;
}

// The one scan of :name placeholders (outside quotes; "::" is a cast): their names in order, each
// once, and, when `positional` is given, the text with $1, $2 … in their place (libpq).
static QStringList scanPlaceholders(const QString &sql, QString *positional = nullptr)
{
    QStringList names;
    if (positional)
        positional->reserve(sql.size());
    QChar quote;
    qsizetype copied = 0; // sql[copied, i) is still to be copied to `positional`
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char(':') && i + 1 < sql.size() && sql[i + 1] == QLatin1Char(':')) {
            ++i;
        } else if (c == QLatin1Char(':') && i + 1 < sql.size() && (sql[i + 1].isLetter() || sql[i + 1] == QLatin1Char('_'))) {
            qsizetype j = i + 1;
            while (j < sql.size() && (sql[j].isLetterOrNumber() || sql[j] == QLatin1Char('_')))
                ++j;
            const QString name = sql.mid(i + 1, j - i - 1);
            qsizetype n = names.indexOf(name);
            if (n < 0) {
                n = names.size();
                names.append(name);
            }
            if (positional) {
                *positional += QStringView(sql).mid(copied, i - copied);
                *positional += QLatin1Char('$') + QString::number(n + 1);
                copied = j;
            }
            i = j - 1;
        }
    }
    if (positional)
        *positional += QStringView(sql).mid(copied);
    return names;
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
    m_derivedFields = true;
    for (int i = 0; i < FieldCount(); ++i)
        if (Fields(i)->FieldKind() == TFieldKind::Data)
            m_derivedFields = false;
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
    if (!m_derivedFields && (LoadSqlite(sql, params) || LoadPostgres(sql, params)))
        return;
    QSqlQuery q = Prepare(sql, params);
    if (!q.exec())
        EDatabaseError::raise(q.lastError(), m_connection->Database());
    Load(q);
}

void TSqlDataSet::InternalClose()
{
    RemoveDerivedFields();
}

std::vector<TSqlDataSet::ColumnMap> TSqlDataSet::MapColumns(const std::function<int(const QString &)> &indexOf) const
{
    std::vector<ColumnMap> map;
    for (int i = 0; i < FieldCount(); ++i) {
        const TField *f = Fields(i);
        if (f->FieldKind() != TFieldKind::Data)
            continue;
        const int c = indexOf(f->FieldName());
        if (c < 0)
            throw EDatabaseError(QStringLiteral("Položka %1 nebyla ve výsledku dotazu nalezena.").arg(f->FieldName()));
        map.push_back({c, i, f->DataType()});
    }
    return map;
}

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
        if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int)
            store.SetInt(row, m.field, v.toLongLong() * 10000);
        else if (v.typeId() == QMetaType::Double)
            store.SetInt(row, m.field, Currency::fromDouble(v.toDouble()).scaled());
        else
            store.Set(row, m.field, Fields(m.field)->Coerce(v));
        break;
    case TFieldType::DateTime: {
        qint64 packed = 0;
        if (v.typeId() == QMetaType::QString && fastIsoDate(*static_cast<const QString *>(v.constData()), &packed))
            store.SetInt(row, m.field, packed);
        else
            store.Set(row, m.field, Fields(m.field)->Coerce(v));
        break;
    }
    default:
        store.Set(row, m.field, Fields(m.field)->Coerce(v));
        break;
    }
}

void TSqlDataSet::StoreText(int row, const ColumnMap &m, QStringView text)
{
    qint64 packed = 0;
    if (m.type == TFieldType::String)
        Store().SetText(row, m.field, text);
    else if (m.type == TFieldType::DateTime && fastIsoDate(text, &packed))
        Store().SetInt(row, m.field, packed);
    else
        StoreValue(row, m, text.toString());
}

void TSqlDataSet::Load(QSqlQuery &q)
{
    const QSqlRecord rec = q.record();
    if (m_derivedFields) {
        RemoveDerivedFields();
        for (int c = 0; c < rec.count(); ++c) {
            const QSqlField f = rec.field(c);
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
    if (q.lastError().isValid())
        FetchError(EDatabaseError::fromSql(q.lastError(), m_connection->Database()).Message());
}

namespace {
// Binds a value as the Qt SQLite driver would.
int bindSqlite(sqlite3_stmt *st, int index, const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return sqlite3_bind_null(st, index);
    switch (v.typeId()) {
    case QMetaType::Bool: case QMetaType::Int: case QMetaType::UInt: case QMetaType::Short: case QMetaType::UShort:
    case QMetaType::LongLong: case QMetaType::ULongLong:
        return sqlite3_bind_int64(st, index, v.toLongLong());
    case QMetaType::Double: case QMetaType::Float:
        return sqlite3_bind_double(st, index, v.toDouble());
    case QMetaType::QByteArray: {
        const QByteArray b = v.toByteArray();
        return sqlite3_bind_blob(st, index, b.constData(), int(b.size()), SQLITE_TRANSIENT);
    }
    default: {
        const QString text = v.typeId() == QMetaType::QDateTime ? v.toDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"))
            : v.typeId() == QMetaType::QTime                    ? v.toTime().toString(QStringLiteral("hh:mm:ss.zzz"))
                                                                : v.toString();
        return sqlite3_bind_text16(st, index, text.utf16(), int(text.size() * sizeof(char16_t)), SQLITE_TRANSIENT);
    }
    }
}

struct StatementCloser
{
    sqlite3_stmt *st;
    ~StatementCloser() { sqlite3_finalize(st); }
};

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
    QStringView Text(int col) const
    {
        const auto *text = static_cast<const char16_t *>(sqlite3_column_text16(st, col));
        return QStringView(text, sqlite3_column_bytes16(st, col) / qsizetype(sizeof(char16_t)));
    }
};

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

bool TSqlDataSet::LoadSqlite(const QString &sql, const QVariantMap &params, bool onWorker)
{
    const QSqlDatabase db = Db();
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return false;
    sqlite3 *conn = *static_cast<sqlite3 *const *>(handle.constData());
    if (!conn)
        return false;
    // (A transaction the program opened past SqlTransaction: its changes are seen here only.)
    RowLoader *loader = onWorker && sqlite3_get_autocommit(conn) ? WorkerLoader() : nullptr;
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
    const std::vector<ColumnMap> map = MapColumns([&names](const QString &name) {
        for (qsizetype c = 0; c < names.size(); ++c)
            if (names[c].compare(name, Qt::CaseInsensitive) == 0)
                return int(c);
        return -1;
    });
    PrepareStore();
    int rc = SQLITE_OK;
    try {
        if (loader) {
            RowLoader::Read read(*loader);
            rc = read.StepSqlite(st, [this, &map](const SqliteRows &rows) {
                for (int r = 0; r < rows.RowCount(); ++r)
                    StoreSqliteRow(rows.At(r), map);
            });
        } else {
            while ((rc = sqlite3_step(st)) == SQLITE_ROW)
                StoreSqliteRow(StatementRow{st}, map);
        }
    } catch (const EAbort &) {
        throw;
    } catch (const Exception &e) {
        FetchError(e.Message());
        return true;
    }
    if (loader && Store().RowCount() == 0 && busy(rc))
        return LoadSqlite(sql, params, false);
    if (rc != SQLITE_DONE)
        FetchError(EDatabaseError::fromSqlite(conn).Message());
    return true;
}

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
        default:
            StoreText(row, m, source.Text(m.column));
            break;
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
    disconnect(m_masterConnection);
    m_master = master;
    m_masterValues.clear();
    if (master)
        m_masterConnection = connect(master, &TDataSource::dataChanged, this, [this] {
            const QVariantMap before = m_masterValues;
            OnMasterChanged();
            if (!Active() || before == m_masterValues)
                return;
            // Called from a signal: an error must not unwind through Qt.
            try {
                CheckBrowseMode();
                Reload(m_keyFields);
            } catch (const EAbort &) {
            } catch (const Exception &e) {
                dialogs().error(e.Message());
            }
        });
}

void TSqlDataSet::OnMasterChanged()
{
    QVariantMap values;
    TDataSet *m = m_master ? m_master->DataSet() : nullptr;
    const QStringList names = scanPlaceholders(CommandSql());
    for (const QString &name : names) {
        TField *f = m ? m->FindField(name) : nullptr;
        if (f || (m && !m->Active()))
            values.insert(name, f && m->Active() && !m->IsEmpty() ? f->Value() : QVariant());
    }
    m_masterValues = values;
}

// ---- writing

QStringList TSqlDataSet::KeyList() const
{
    QStringList out;
    for (const QString &k : m_keyFields.split(QRegularExpression(QStringLiteral("[;,]")), Qt::SkipEmptyParts))
        out << k.trimmed();
    return out;
}

QString TSqlDataSet::Quote(const QString &identifier) const
{
    return Db().driver()->escapeIdentifier(identifier, QSqlDriver::FieldName);
}

QString TSqlDataSet::QuoteTable() const
{
    QStringList parts;
    for (const QString &p : m_uniqueTable.split(QLatin1Char('.')))
        parts << Db().driver()->escapeIdentifier(p, QSqlDriver::TableName);
    return parts.join(QLatin1Char('.'));
}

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
    const Write where = BuildDelete();
    w.sql = QStringLiteral("UPDATE %1 SET %2").arg(QuoteTable(), sets.join(QStringLiteral(", ")))
        + where.sql.mid(where.sql.indexOf(QStringLiteral(" WHERE ")));
    for (auto it = where.values.begin(); it != where.values.end(); ++it)
        w.values.insert(it.key(), it.value());
    w.exists = where.exists;
    return w;
}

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
        w.exists = QStringLiteral("SELECT 1 FROM %1 WHERE %2").arg(QuoteTable(), conditions.join(QStringLiteral(" AND ")));
        conditions << Quote(v->FieldName()) + QStringLiteral(" = :ver");
        w.values.insert(QStringLiteral("ver"), Store().Get(row, v->Index()));
    }
    w.sql = QStringLiteral("DELETE FROM %1 WHERE %2").arg(QuoteTable(), conditions.join(QStringLiteral(" AND ")));
    return w;
}

int TSqlDataSet::Execute(const Write &w)
{
    m_lastWriteSql = w.sql;
    if (PGresult *r = ExecPostgres(w.sql, w.values)) {
        const int rows = std::atoi(PQcmdTuples(r));
        PQclear(r);
        return rows;
    }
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

void TSqlDataSet::ExecuteExpectingOne(const Write &w)
{
    m_rowsAffected = Execute(w);
    if (m_rowsAffected == 0 && !w.exists.isEmpty()) {
        // Changed or deleted meanwhile: one read tells which.
        QSqlQuery q = Prepare(w.exists, w.values);
        if (!q.exec())
            EDatabaseError::raise(q.lastError(), m_connection->Database());
        throw EKonfliktVerze(!q.next());
    }
    if (m_rowsAffected != 1)
        throw EUpdateRowCount(QStringLiteral("Záznam se nepodařilo zapsat: v databázi ho mezitím někdo změnil "
                                             "nebo smazal (zasaženo řádků: %1).")
                                  .arg(m_rowsAffected),
                              m_rowsAffected);
}

void TSqlDataSet::CheckRowCurrent()
{
    if (m_versionField.isEmpty() || !FindField(m_versionField) || CurrentRow() < 0)
        return;
    const Write w = BuildDelete();
    const auto found = [this, &w](const QString &sql) {
        QSqlQuery q = Prepare(QStringLiteral("SELECT 1") + sql.mid(sql.indexOf(QStringLiteral(" FROM "))), w.values);
        if (!q.exec())
            EDatabaseError::raise(q.lastError(), m_connection->Database());
        return q.next();
    };
    if (!found(w.sql))
        throw EKonfliktVerze(!found(w.exists));
}

void TSqlDataSet::InternalPost(bool inserting)
{
    if (m_uniqueTable.isEmpty())
        throw EDatabaseError(QStringLiteral("Datová sada %1 nemá určenou tabulku pro zápis.").arg(objectName()));
    m_postedVersion = QVariant();
    const Write w = BuildPost(inserting);
    if (w.sql.isEmpty()) {
        m_rowsAffected = 0;
        return;
    }
    if (m_cachedUpdates) {
        m_pending.push_back(w);
        return;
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

void TSqlDataSet::VersionBumpedOutside()
{
    const QVariant v = CurrentVersion();
    if (v.isValid())
        Store().Set(CurrentRow(), FieldByName(m_versionField)->Index(),
                    FieldByName(m_versionField)->Coerce(v.toLongLong() + 1));
}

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
    const Write w = BuildDelete();
    if (m_cachedUpdates)
        m_pending.push_back(w);
    else
        ExecuteExpectingOne(w);
}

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

void TSqlDataSet::InternalRefresh()
{
    if (m_refreshByResync && !IsEmpty())
        Resync();
    else
        Reload(m_keyFields);
}

bool TSqlDataSet::Resync()
{
    CheckBrowseMode();
    const int row = CurrentRow();
    if (row < 0)
        return false;
    const QStringList keys = KeyList();
    if (keys.isEmpty())
        throw EDatabaseError(QStringLiteral("Datová sada %1 nemá určený klíč pro zápis.").arg(objectName()));
    QVariantMap params;
    for (const QString &k : keys)
        params.insert(k, Store().Get(row, FieldByName(k)->Index()));
    QString sql;
    if (!m_resyncRoutine.isEmpty()) {
        if (!m_connection || !m_connection->Backend())
            throw EDatabaseError(QStringLiteral("Databáze není připojena."));
        sql = m_connection->Backend()->routineSelect(m_resyncRoutine, keys);
    } else {
        QStringList conditions;
        for (const QString &k : keys)
            conditions << Quote(k) + QStringLiteral(" = :") + k;
        sql = QStringLiteral("SELECT * FROM %1 WHERE %2").arg(QuoteTable(), conditions.join(QStringLiteral(" AND ")));
    }
    if (bool found = false; ResyncPostgres(row, sql, params, &found))
        return found;
    QSqlQuery q = Prepare(sql, params);
    if (!q.exec())
        EDatabaseError::raise(q.lastError(), m_connection->Database());
    if (!q.next())
        return false;
    const QSqlRecord rec = q.record();
    QVariantList values;
    for (int i = 0; i < FieldCount(); ++i) {
        const TField *f = Fields(i);
        const int c = f->FieldKind() == TFieldKind::Data ? rec.indexOf(f->FieldName()) : -1;
        values << (c < 0 ? Store().Get(row, i) : f->Coerce(q.value(c)));
    }
    StoreRow(row, values);
    return true;
}

namespace {
// Column types of PostgreSQL read as text without the driver.
enum : Oid { BoolOid = 16, Int8Oid = 20, Int2Oid = 21, Int4Oid = 23, TextOid = 25, Float4Oid = 700, Float8Oid = 701,
             BpcharOid = 1042, VarcharOid = 1043, DateOid = 1082, TimestampOid = 1114, NumericOid = 1700 };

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
    for (int d = std::max(decimals, 0); d < 4; ++d)
        v *= 10;
    *scaled = negative ? -v : v;
    return true;
}

struct ResultCloser
{
    PGresult *r;
    ~ResultCloser() { PQclear(r); }
};
} // namespace

pg_conn *TSqlDataSet::PostgresHandle() const
{
    const QVariant handle = Db().driver()->handle();
    if (!handle.isValid() || (qstrcmp(handle.typeName(), "PGconn*") != 0 && qstrcmp(handle.typeName(), "pg_conn*") != 0))
        return nullptr;
    return *static_cast<PGconn *const *>(handle.constData());
}

PGresult *TSqlDataSet::ExecPostgres(const QString &sql, const QVariantMap &params) const
{
    PGconn *conn = PostgresHandle();
    if (!conn)
        return nullptr;
    PostgresCall call;
    if (!PreparePostgres(sql, params, &call))
        return nullptr;
    return CheckPostgres(
        PQexecParams(conn, call.text.constData(), int(call.pointers.size()), nullptr, call.pointers.data(), nullptr, nullptr, 0),
        conn);
}

bool TSqlDataSet::PreparePostgres(const QString &sql, const QVariantMap &params, PostgresCall *call) const
{
    QString positional;
    const QStringList names = scanPlaceholders(sql, &positional);
    call->text = positional.toUtf8();
    // Values as text, their types taken by the server from where they stand; anything else
    // (binary) goes through the driver.
    std::vector<QByteArray> &values = call->values;
    for (const QString &name : names) {
        QVariant v = params.value(name);
        for (auto it = params.begin(); !v.isValid() && it != params.end(); ++it)
            if (it.key().compare(name, Qt::CaseInsensitive) == 0)
                v = it.value();
        v = Bindable(v);
        switch (!v.isValid() || v.isNull() ? QMetaType::UnknownType : v.typeId()) {
        case QMetaType::UnknownType: values.emplace_back(); break;
        case QMetaType::Int: case QMetaType::UInt: case QMetaType::Short: case QMetaType::UShort:
        case QMetaType::LongLong: case QMetaType::ULongLong: values.push_back(v.toString().toUtf8()); break;
        case QMetaType::Double: values.push_back(QByteArray::number(v.toDouble(), 'g', 17)); break;
        case QMetaType::Bool: values.emplace_back(v.toBool() ? "true" : "false"); break;
        case QMetaType::QString: values.push_back(v.toString().toUtf8()); break;
        case QMetaType::QDate: values.push_back(v.toDate().toString(QStringLiteral("yyyy-MM-dd")).toLatin1()); break;
        case QMetaType::QDateTime:
            values.push_back(v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toLatin1());
            break;
        default: return false;
        }
        if (values.back().isNull() && v.isValid() && !v.isNull())
            values.back() = QByteArray(""); // an empty text is a value
    }
    for (size_t i = 0; i < values.size(); ++i)
        call->pointers.push_back(values[i].isNull() ? nullptr : values[i].constData());
    return true;
}

PGresult *TSqlDataSet::CheckPostgres(PGresult *r, PGconn *conn)
{
    const ExecStatusType status = PQresultStatus(r);
    if (status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK)
        return r;
    ResultCloser closer{r};
    const char *state = PQresultErrorField(r, PG_DIAG_SQLSTATE);
    const QString message = QString::fromUtf8(PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY));
    if ((state && QLatin1String(state) == EOdeslanaFaktura::KodServeru()) || message.contains(EOdeslanaFaktura::ZpravaServeru()))
        throw EOdeslanaFaktura(EOdeslanaFaktura::ZpravaServeru());
    EDatabaseError::raise(EDatabaseError::fromPostgres(r, conn));
}

bool TSqlDataSet::ResyncPostgres(int row, const QString &sql, const QVariantMap &params, bool *found)
{
    PGresult *r = ExecPostgres(sql, params);
    if (!r)
        return false;
    ResultCloser closer{r};
    QVariantList values;
    for (int i = 0; i < FieldCount(); ++i) {
        const TField *f = Fields(i);
        int c = -1;
        for (int k = 0; f->FieldKind() == TFieldKind::Data && k < PQnfields(r) && c < 0; ++k)
            if (QString::fromUtf8(PQfname(r, k)).compare(f->FieldName(), Qt::CaseInsensitive) == 0)
                c = k;
        if (c < 0 || PQntuples(r) == 0) {
            values << Store().Get(row, i);
            continue;
        }
        if (PQgetisnull(r, 0, c)) {
            values << QVariant();
            continue;
        }
        const QString cell = QString::fromUtf8(PQgetvalue(r, 0, c), PQgetlength(r, 0, c));
        QVariant v;
        switch (PQftype(r, c)) {
        case BoolOid: v = cell == QLatin1String("t"); break;
        case Int2Oid: case Int4Oid: case Int8Oid: v = cell.toLongLong(); break;
        case Float4Oid: case Float8Oid: v = cell.toDouble(); break;
        case NumericOid: case TextOid: case BpcharOid: case VarcharOid: v = cell; break;
        case DateOid: v = QDate::fromString(cell, Qt::ISODate); break;
        case TimestampOid: v = QDateTime::fromString(QString(cell).replace(QLatin1Char(' '), QLatin1Char('T')), Qt::ISODateWithMs); break;
        default: return false; // the driver knows these
        }
        values << f->Coerce(v);
    }
    *found = PQntuples(r) > 0;
    if (*found)
        StoreRow(row, values);
    return true;
}

bool TSqlDataSet::LoadPostgres(const QString &sql, const QVariantMap &params)
{
    RowLoader *loader = WorkerLoader();
    PostgresCall call;
    if (loader && (PQtransactionStatus(PostgresHandle()) != PQTRANS_IDLE || !PreparePostgres(sql, params, &call)))
        loader = nullptr;
    std::optional<RowLoader::Read> read;
    PGresult *r = nullptr;
    if (loader) {
        read.emplace(*loader);
        r = CheckPostgres(read->ExecPostgres(call.text, call.pointers), loader->Postgres());
    } else {
        r = ExecPostgres(sql, params);
    }
    if (!r)
        return false;
    ResultCloser closer{r};
    if (PQresultStatus(r) != PGRES_TUPLES_OK)
        throw EDatabaseError(QStringLiteral("Dotaz nevrátil žádné řádky."));
    const std::vector<ColumnMap> map = MapColumns([r](const QString &name) {
        for (int c = 0; c < PQnfields(r); ++c)
            if (QString::fromUtf8(PQfname(r, c)).compare(name, Qt::CaseInsensitive) == 0)
                return c;
        return -1;
    });
    std::vector<Oid> types;
    for (const ColumnMap &m : map) {
        types.push_back(PQftype(r, m.column));
        switch (types.back()) {
        case BoolOid: case Int8Oid: case Int2Oid: case Int4Oid: case TextOid: case Float4Oid: case Float8Oid:
        case BpcharOid: case VarcharOid: case DateOid: case TimestampOid: case NumericOid: break;
        default: return false; // the driver knows these
        }
    }
    PrepareStore();
    TRecordStore &store = Store();
    const int rows = PQntuples(r);
    store.Reserve(rows);
    try {
        for (int row = 0; row < rows; ++row) {
            if (read && row > 0 && row % RowLoader::kPageRows == 0)
                read->Serve();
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
                    if (m.type == TFieldType::Currency && exactMoney(cell, &n))
                        store.SetInt(stored, m.field, n);
                    else
                        StoreValue(stored, m, QByteArray(cell).toDouble());
                    break;
                default:
                    StoreText(stored, m, QString::fromUtf8(cell, PQgetlength(r, row, m.column)));
                    break;
                }
            }
        }
    } catch (const EAbort &) {
        throw;
    } catch (const Exception &e) {
        FetchError(e.Message());
    }
    return true;
}
