/*
 * Turns the errors of SQLite and PostgreSQL into a kind with a Czech message, and keeps a kind
 * that was already told from being told again in the same user action. The from… functions take
 * the native code and text of a failure, sqliteKind() or postgresKind() picks the kind, and of()
 * builds the message. raise() then looks into the set of told kinds and throws either the error or
 * a silent EAbort. tell() adds to that set and starts a timer, which empties it once control is
 * back in the event loop the action ran in.
 */
#include "data/backend/EDatabaseError.h"
#include "data/backend/DirectSql.h"

#include <QCoreApplication>
#include <QSet>
#include <QVariant>
#include <QSqlDriver>
#include <QThread>
#include <QTimer>
#include <libpq-fe.h>
#include <sqlite3.h>

namespace {

// Kind::Other has no sentence of its own and gives an empty text; of() handles it before asking.
// The switch has no default, so a compiler that warns about unhandled enum values points at a new
// kind left without a sentence.
QString sentence(EDatabaseError::Kind kind)
{
    using K = EDatabaseError::Kind;
    switch (kind) {
    case K::Locked: return QStringLiteral("Databáze faktur je právě používána jiným programem nebo uživatelem (je zamčená).");
    case K::DiskFull: return QStringLiteral("Na disku s databází faktur došlo místo.");
    case K::ReadOnly: return QStringLiteral("Databázi faktur nelze zapisovat (soubor je jen pro čtení).");
    case K::CannotOpen: return QStringLiteral("Soubor databáze faktur nelze otevřít.");
    case K::ConnectionLost: return QStringLiteral("Spojení s databází bylo přerušeno.");
    case K::Unique: return QStringLiteral("Záznam nelze uložit: stejná hodnota už v databázi faktur je.");
    case K::ForeignKey:
        return QStringLiteral("Záznam nelze zapsat: odkazuje na záznam, který v databázi faktur není, nebo na něj "
                              "odkazují jiné záznamy.");
    case K::NotNull: return QStringLiteral("Záznam nelze uložit: povinná položka nemá hodnotu.");
    case K::Check: return QStringLiteral("Záznam nelze uložit: hodnota nesplňuje podmínku databáze faktur.");
    case K::Constraint: return QStringLiteral("Databáze faktur záznam odmítla.");
    case K::Refused:
        return QStringLiteral("Server databáze faktur akci odmítl: k těmto údajům nebo k tomuto středisku nemáte "
                              "oprávnění (podle oprávnění zapsaných v knize faktur).");
    case K::SendRefused:
        return QStringLiteral("Server databáze faktur akci odmítl: nemáte oprávnění odesílat faktury (vyplnit nebo "
                              "smazat Datum odeslání).");
    case K::Other: break;
    }
    return {};
}

// Kinds told in the current user action, and the event-loop level that ran it.
struct Action
{
    // While a kind is in here, raise() throws EAbort for it instead of the error.
    QSet<EDatabaseError::Kind> told;
    int loopLevel = 0;
    // True from the first tell() until the kinds are cleared, so that one action has one timer
    // chain.
    bool ending = false;
    // A counter rather than a flag, so that nested guards work: the action may end only after the
    // last one is gone.
    int held = 0; // ActionGoesOn guards alive
};

Action &action()
{
    thread_local Action a;
    return a;
}

// Clears the told kinds once control is back in the loop of the action (not in a message box's loop).
void endActionLater()
{
    Action &a = action();
    // A second kind told in the same action joins the set and is cleared by the check already
    // waiting. Without an application object there is no event loop to run a timer.
    if (a.ending || !QCoreApplication::instance())
        return;
    a.ending = true;
    a.loopLevel = QThread::currentThread()->loopLevel();
    QTimer::singleShot(0, QCoreApplication::instance(), [] {
        // The lambda gets itself as an argument because it cannot name itself; each retry carries
        // a copy into the next timer.
        const auto check = [](const auto &self) -> void {
            Action &now = action();
            // Example: a kind told at loop level 1 opens a message box, whose loop runs at level
            // 2. The timer fires there, finds 2 > 1 and tries again after 50 ms; after the box
            // closes it finds level 1, and with no guard held it clears the kinds.
            if (QThread::currentThread()->loopLevel() > now.loopLevel || now.held > 0) {
                QTimer::singleShot(50, QCoreApplication::instance(), [self] { self(self); });
                return;
            }
            now.told.clear();
            now.ending = false;
        };
        check(check);
    });
}

} // namespace

EDatabaseError::ActionGoesOn::ActionGoesOn() { ++action().held; }
EDatabaseError::ActionGoesOn::~ActionGoesOn() { --action().held; }

// Builds the message by kind, and keeps the trimmed engine text in EngineText() in every case,
// even for a refusal whose message leaves it out. Without an engine text the sentence stands
// alone, with no empty "Hlášení databáze" part.
EDatabaseError EDatabaseError::of(Kind kind, const QString &engineText)
{
    const QString text = engineText.trimmed();
    if (kind == Kind::Other)
        return EDatabaseError(text, kind, text);
    if (kind == Kind::Refused || kind == Kind::SendRefused)
        return EDatabaseError(sentence(kind), kind, text);
    return EDatabaseError(sentence(kind) + (text.isEmpty() ? QString() : QStringLiteral("\r\n\r\nHlášení databáze: ") + text),
                          kind, text);
}

EDatabaseError::Kind EDatabaseError::sqliteKind(int code)
{
    // Extended codes are compared whole first, because the primary code in their low byte says
    // less: SQLITE_CONSTRAINT_UNIQUE is 2067, and 2067 & 0xff is 19, plain SQLITE_CONSTRAINT.
    // SQLITE_READONLY_DBMOVED would likewise end as ReadOnly below.
    switch (code) {
    case SQLITE_CONSTRAINT_UNIQUE: case SQLITE_CONSTRAINT_PRIMARYKEY: return Kind::Unique;
    case SQLITE_CONSTRAINT_FOREIGNKEY: return Kind::ForeignKey;
    case SQLITE_CONSTRAINT_NOTNULL: return Kind::NotNull;
    case SQLITE_CONSTRAINT_CHECK: return Kind::Check;
    case SQLITE_READONLY_DBMOVED: return Kind::CannotOpen; // the file was deleted or moved away
    default: break;
    }
    switch (code & 0xff) {
    case SQLITE_BUSY: case SQLITE_LOCKED: return Kind::Locked;
    case SQLITE_FULL: return Kind::DiskFull;
    case SQLITE_READONLY: case SQLITE_PERM: return Kind::ReadOnly;
    case SQLITE_CANTOPEN: return Kind::CannotOpen;
    case SQLITE_CONSTRAINT: return Kind::Constraint;
    default: return Kind::Other;
    }
}

EDatabaseError::Kind EDatabaseError::postgresKind(const QByteArray &state)
{
    // The exact states of class 23 must stay above the test of the prefix "23", which would
    // otherwise take them all as Constraint.
    if (state == "23505")
        return Kind::Unique;
    if (state == "23503")
        return Kind::ForeignKey;
    if (state == "23502")
        return Kind::NotNull;
    if (state == "23514")
        return Kind::Check;
    if (state.startsWith("23"))
        return Kind::Constraint;
    if (state.startsWith("08") || state == "57P01" || state == "57P02" || state == "57P03")
        return Kind::ConnectionLost;
    if (state == "53100")
        return Kind::DiskFull;
    // A lock that could not be had, and a deadlock the server broke by ending this transaction.
    if (state == "55P03" || state == "40P01")
        return Kind::Locked;
    if (state == "25006")
        return Kind::ReadOnly;
    // insufficient_privilege, also a row the policies refuse
    if (state == "42501")
        return Kind::Refused;
    if (state == "LV003")
        return Kind::SendRefused;
    return Kind::Other;
}

EDatabaseError EDatabaseError::fromSql(const QSqlError &error, const QSqlDatabase &db)
{
    const QString text = error.databaseText().trimmed().isEmpty() ? error.text() : error.databaseText();
    Kind kind = Kind::Other;
    if (db.driverName() == QLatin1String("QSQLITE")) {
        int code = error.nativeErrorCode().toInt();
        // The driver reports the primary code; the connection still holds the extended one.
        if (sqlite3 *conn = db.isOpen() ? DirectSql::sqliteHandle(db) : nullptr) {
            // The extended code describes the connection's latest call, so it counts only when its
            // low byte matches the code the driver reported. With 19 reported, 2067 is taken and
            // gives Unique; a 0 left by a later successful call is ignored and 19 gives
            // Constraint.
            const int extended = sqlite3_extended_errcode(conn);
            if ((extended & 0xff) == code)
                code = extended;
        }
        kind = sqliteKind(code);
    } else if (db.driverName() == QLatin1String("QPSQL")) {
        kind = db.isOpen() ? postgresKind(error.nativeErrorCode().toLatin1()) : Kind::ConnectionLost;
    }
    return of(kind, text);
}

EDatabaseError EDatabaseError::fromSqlite(sqlite3 *conn)
{
    // Both the code and the text belong to the most recent call on the connection, so nothing else
    // may run on it between the failure and this.
    return of(sqliteKind(sqlite3_extended_errcode(conn)), QString::fromUtf8(sqlite3_errmsg(conn)));
}

EDatabaseError EDatabaseError::fromPostgres(const pg_result *result, const pg_conn *conn)
{
    const QString text = QString::fromUtf8(PQresultErrorMessage(result));
    // Asked before the SQLSTATE, because an error libpq makes itself when the connection breaks
    // carries none and would end as Other.
    if (PQstatus(conn) == CONNECTION_BAD)
        return of(Kind::ConnectionLost, text);
    return of(postgresKind(QByteArray(PQresultErrorField(result, PG_DIAG_SQLSTATE))), text);
}

void EDatabaseError::raise(const EDatabaseError &error)
{
    // Kind::Other is never silenced, since two such errors may have nothing in common.
    if (error.kind() != Kind::Other && told(error.kind()))
        throw EAbort();
    // A lost connection marks itself as told, as the statements that follow in the action would
    // fail the same way. Other kinds are silenced only after a call of tell().
    if (error.kind() == Kind::ConnectionLost)
        tell(error.kind());
    throw error;
}

void EDatabaseError::raise(const QSqlError &error, const QSqlDatabase &db, const QString &otherwise)
{
    const EDatabaseError e = fromSql(error, db);
    if (e.kind() == Kind::Other)
        throw EDatabaseError(otherwise.arg(error.text()), Kind::Other, e.EngineText());
    raise(e);
}

void EDatabaseError::tell(Kind kind)
{
    action().told.insert(kind);
    endActionLater();
}

bool EDatabaseError::told(Kind kind) { return action().told.contains(kind); }
