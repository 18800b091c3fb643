/*
 * Lets code talk to libpq and SQLite directly through a connection that Qt opened. The handle
 * functions dig the C connection out of the Qt driver, scanPlaceholders() prepares the text of a
 * statement, and bindSqlite() and postgresText() carry values in. postgresValue() turns
 * PostgreSQL's text cells back into Qt values.
 */
#include "data/backend/DirectSql.h"

#include <QDate>
#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <libpq-fe.h>
#include <sqlite3.h>

namespace DirectSql {

namespace {
// The handle of the driver when it is of one of the type names (the PostgreSQL driver has used two).
void *handleOf(const QSqlDatabase &db, const char *typeName, const char *alias = nullptr)
{
    const QSqlDriver *driver = db.driver();
    const QVariant handle = driver ? driver->handle() : QVariant();
    // The type name is checked before the cast below, which checks nothing itself: another
    // engine's handle would be taken for a pointer of the wrong type.
    if (!handle.isValid() || !handle.constData()
        || (qstrcmp(handle.typeName(), typeName) != 0 && (!alias || qstrcmp(handle.typeName(), alias) != 0)))
        return nullptr;
    // The variant stores the pointer itself, so constData() is the address of that pointer and is
    // dereferenced once.
    return *static_cast<void *const *>(handle.constData());
}
} // namespace

// Both closers accept a null pointer, as PQclear() and sqlite3_finalize() do nothing with it.
ResultCloser::~ResultCloser() { PQclear(r); }

StatementCloser::~StatementCloser() { sqlite3_finalize(st); }

sqlite3 *sqliteHandle(const QSqlDatabase &db) { return static_cast<sqlite3 *>(handleOf(db, "sqlite3*")); }

pg_conn *postgresHandle(const QSqlDatabase &db) { return static_cast<pg_conn *>(handleOf(db, "PGconn*", "pg_conn*")); }

QStringList scanPlaceholders(const QString &sql, QString *positional)
{
    // For "a = :x AND b = :y OR c = :x" the names are x, y and the positional text is "a = $1 AND
    // b = $2 OR c = $1". The text is appended to `positional`, so the caller passes an empty
    // string.
    QStringList names;
    if (positional)
        positional->reserve(sql.size());
    QChar quote;
    qsizetype copied = 0; // sql[copied, i) is still to be copied to `positional`
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql[i];
        // Inside quotes only the same quote character ends the text. A doubled quote closes and
        // reopens it at once, so a colon after it still counts as quoted.
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char(':') && i + 1 < sql.size() && sql[i + 1] == QLatin1Char(':')) {
            // Skips the second colon as well; otherwise "x::int" would yield a placeholder named
            // int.
            ++i;
        } else if (c == QLatin1Char(':') && i + 1 < sql.size() && (sql[i + 1].isLetter() || sql[i + 1] == QLatin1Char('_'))) {
            qsizetype j = i + 1;
            while (j < sql.size() && (sql[j].isLetterOrNumber() || sql[j] == QLatin1Char('_')))
                ++j;
            const QString name = sql.mid(i + 1, j - i - 1);
            // A repeated name keeps its first number, so its value is bound once.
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
            // The loop's own ++i then lands on the first character after the name.
            i = j - 1;
        }
    }
    if (positional)
        *positional += QStringView(sql).mid(copied);
    return names;
}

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
        // SQLITE_TRANSIENT makes SQLite copy the bytes at once; `b` is gone before the statement
        // runs.
        return sqlite3_bind_blob(st, index, b.constData(), int(b.size()), SQLITE_TRANSIENT);
    }
    default: {
        // SQLite has no date type, so dates and times are stored as text. A QDate goes through
        // toString(), which gives yyyy-MM-dd.
        const QString text = v.typeId() == QMetaType::QDateTime ? v.toDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"))
            : v.typeId() == QMetaType::QTime                    ? v.toTime().toString(QStringLiteral("hh:mm:ss.zzz"))
                                                                : v.toString();
        // The length is in bytes, not characters: "abc" is passed as 6.
        return sqlite3_bind_text16(st, index, text.utf16(), int(text.size() * sizeof(char16_t)), SQLITE_TRANSIENT);
    }
    }
}

bool postgresText(const QVariant &v, QByteArray *text)
{
    // Null and invalid values are folded into UnknownType, whatever type they were declared with,
    // and return before the empty-text step at the end.
    switch (!v.isValid() || v.isNull() ? QMetaType::UnknownType : v.typeId()) {
    case QMetaType::UnknownType: *text = QByteArray(); return true;
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::Short: case QMetaType::UShort:
    case QMetaType::LongLong: case QMetaType::ULongLong: *text = v.toString().toUtf8(); break;
    // 17 significant digits are enough for a double to be read back exactly.
    case QMetaType::Double: *text = QByteArray::number(v.toDouble(), 'g', 17); break;
    case QMetaType::Bool: *text = v.toBool() ? "true" : "false"; break;
    case QMetaType::QString: *text = v.toString().toUtf8(); break;
    case QMetaType::QDate: *text = v.toDate().toString(QStringLiteral("yyyy-MM-dd")).toLatin1(); break;
    case QMetaType::QDateTime: *text = v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toLatin1(); break;
    default: return false;
    }
    // A null QString converts to a null array, which would be sent as NULL.
    if (text->isNull())
        *text = QByteArray(""); // an empty text is a value
    return true;
}

QVariant postgresValue(unsigned type, const char *cell, int length)
{
    const QString text = QString::fromUtf8(cell, length);
    switch (type) {
    case BoolOid: return text == QLatin1String("t");
    case Int2Oid: case Int4Oid: return text.toInt();
    case Int8Oid: return text.toLongLong();
    case Float4Oid: case Float8Oid: return text.toDouble();
    // NUMERIC stays text, so no digits are lost in a double.
    case NumericOid: case TextOid: case BpcharOid: case VarcharOid: return text;
    case DateOid: return QDate::fromString(text, Qt::ISODate);
    // PostgreSQL puts a space between date and time; the ISO form has a T there.
    case TimestampOid: return QDateTime::fromString(QString(text).replace(QLatin1Char(' '), QLatin1Char('T')), Qt::ISODateWithMs);
    default: return {};
    }
}

} // namespace DirectSql
