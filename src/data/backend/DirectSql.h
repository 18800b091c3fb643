#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

class QSqlDatabase;
struct sqlite3;
struct sqlite3_stmt;
struct pg_conn;
struct pg_result;

// The pieces shared by every read and write that goes to an engine's C API past the Qt driver:
// placeholders, bound values and PostgreSQL's text cells.
namespace DirectSql {

// Column types of PostgreSQL read as text without the driver.
enum : unsigned { BoolOid = 16, Int8Oid = 20, Int2Oid = 21, Int4Oid = 23, TextOid = 25, Float4Oid = 700, Float8Oid = 701,
                  BpcharOid = 1042, VarcharOid = 1043, DateOid = 1082, TimestampOid = 1114, NumericOid = 1700 };

// Frees a libpq result, finalizes an SQLite statement, at the end of a scope.
struct ResultCloser
{
    pg_result *r = nullptr;
    ~ResultCloser();
};
struct StatementCloser
{
    sqlite3_stmt *st = nullptr;
    ~StatementCloser();
};

// The engine's own connection behind a connection of the Qt driver; null for another engine.
sqlite3 *sqliteHandle(const QSqlDatabase &db);
pg_conn *postgresHandle(const QSqlDatabase &db);

// The one scan of :name placeholders (outside quotes; "::" is a cast): their names in order, each
// once, and, when `positional` is given, the text with $1, $2 … in their place (libpq).
QStringList scanPlaceholders(const QString &sql, QString *positional = nullptr);

// Binds a value as the Qt SQLite driver would; the SQLite result code.
int bindSqlite(sqlite3_stmt *st, int index, const QVariant &v);

// A value as libpq's text parameter: a null array for NULL, an empty one for an empty text; false
// for a type only the driver can send.
bool postgresText(const QVariant &v, QByteArray *text);

// A non-null text cell of a column of the given type; an invalid QVariant for a type left to the driver.
QVariant postgresValue(unsigned type, const char *cell, int length);

} // namespace DirectSql
