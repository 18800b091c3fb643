#pragma once

#include "app/Exception.h"

#include <QSqlDatabase>
#include <QSqlError>

struct sqlite3;
struct pg_conn;
struct pg_result;

// The invoice database could not be opened, checked, upgraded, asked or written. Errors of the
// engine are told in Czech by their native code (SQLite result codes, PostgreSQL SQLSTATE) with the
// engine's own text as detail; an error of no known kind carries the engine's text alone.
class EDatabaseError : public Exception
{
public:
    // Refused and SendRefused: the server refused the clerk what the rights in the book do not allow.
    enum class Kind { Other, Locked, DiskFull, ReadOnly, CannotOpen, ConnectionLost, Unique, ForeignKey, NotNull, Check,
                      Constraint, Refused, SendRefused };

    explicit EDatabaseError(QString message = {}, Kind kind = Kind::Other, QString engineText = {})
        : Exception(std::move(message)), m_kind(kind), m_engineText(std::move(engineText))
    {
    }
    Kind kind() const { return m_kind; }
    const QString &EngineText() const { return m_engineText; }

    // The error of an engine's text and kind: the Czech sentence and "\r\n\r\nHlášení databáze: <text>"
    // (a refusal of the rights: the sentence alone).
    static EDatabaseError of(Kind kind, const QString &engineText);
    static Kind sqliteKind(int extendedCode);
    static Kind postgresKind(const QByteArray &sqlState);
    // A failed statement of a Qt connection; a connection the driver closed on the failure is lost.
    static EDatabaseError fromSql(const QSqlError &error, const QSqlDatabase &db);
    // The last error of an SQLite connection; a failed result of a libpq connection.
    static EDatabaseError fromSqlite(sqlite3 *conn);
    static EDatabaseError fromPostgres(const pg_result *result, const pg_conn *conn);

    // Throws the error, except that a kind already told in the current user action aborts silently
    // (EAbort). A lost connection is told once per action; the action ends when control is back in
    // the event loop that ran it.
    [[noreturn]] static void raise(const EDatabaseError &error);
    [[noreturn]] static void raise(const QSqlError &error, const QSqlDatabase &db) { raise(fromSql(error, db)); }
    // The same; an error of no known kind gets the message `otherwise` with %1 its engine's text.
    [[noreturn]] static void raise(const QSqlError &error, const QSqlDatabase &db, const QString &otherwise);
    static void tell(Kind kind);
    static bool told(Kind kind);
    // While alive, the event loop served by the current action (a read waiting for its rows) does
    // not end the action.
    struct ActionGoesOn
    {
        ActionGoesOn();
        ~ActionGoesOn();
        ActionGoesOn(const ActionGoesOn &) = delete;
        ActionGoesOn &operator=(const ActionGoesOn &) = delete;
    };

private:
    Kind m_kind = Kind::Other;
    QString m_engineText;
};
