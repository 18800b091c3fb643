/*
 * Opens the PostgreSQL connection of the invoice book, brings its schema up to date and translates
 * routine calls into PostgreSQL's SQL. The constructor does its work in a fixed order: log in,
 * check how the login was made, set up the session, recognise the database, and apply pending
 * steps under a lock. It throws at the first obstacle, so an object that exists has a connected
 * book with its upgrade done. The other methods build SELECTs over views and functions and run
 * them through the base class.
 */
#include "data/backend/PostgresBackend.h"

#include "data/backend/DirectSql.h"
#include "data/backend/EDatabaseError.h"
#include "data/backend/SchemaMigrator.h"
#include "data/backend/SqlTransaction.h"

#include <QHash>
#include <QSet>
#include <QTimeZone>
#include <QSqlDriver>
#include <QSqlError>
#include <libpq-fe.h>

namespace {

const QString kNothingWritten = QStringLiteral("\r\nNic nebylo zapsáno.");
// Key of the advisory lock that keeps two programs from upgrading the schema at once.
constexpr qint64 kMigrationLock = 3700102;

QString serverName(const ConnectionParameters &p)
{
    // A port of 0 or less means none was given, and the messages then show the host alone;
    // otherwise for example "server:5433".
    return p.Port > 0 ? QStringLiteral("%1:%2").arg(p.Host).arg(p.Port) : p.Host;
}

// Relations without parameters that are selected like routines.
const QSet<QString> &views()
{
    // These are written without parentheses, which a view does not take and a function needs.
    static const QSet<QString> v{QStringLiteral("VZamestnanci"), QStringLiteral("VFaktury"),
                                 QStringLiteral("VPruvodniListFaktury"), QStringLiteral("VAdresyUP")};
    return v;
}

// Parameters of the table functions in their order; callers may name them in any order.
const QHash<QString, QStringList> &parameterOrder()
{
    // Arguments are passed to the functions by position, so the order here must match the order of
    // the parameters in the SQL functions.
    static const QHash<QString, QStringList> order{
        {QStringLiteral("FIPruvodniListFaktury"), {QStringLiteral("StrediskoCislo"), QStringLiteral("DatumPrijeti")}},
        {QStringLiteral("FIPruvodniListFakturyCekajici"),
         {QStringLiteral("StrediskoCislo"), QStringLiteral("DatumPrijeti")}},
    };
    return order;
}

} // namespace

// Picks the message by phrases in the driver's text, compared in lower case. The Kerberos branch
// must come first: "authentication failed" also matches the password branch, which would blame a
// password the user never typed.
QString PostgresBackend::connectionFailure(const ConnectionParameters &p, const QString &driverText)
{
    const QString server = serverName(p);
    const QString text = driverText.toLower();
    // With the ticket a password question means the server does not take the ticket for this user.
    if (p.Integrated
        && (text.contains(QLatin1String("gssapi")) || text.contains(QLatin1String("kerberos"))
            || text.contains(QLatin1String("authentication failed"))
            || text.contains(QLatin1String("no password supplied"))))
        return QStringLiteral("Přihlášení k databázovému serveru %1 lístkem Kerberos se nezdařilo: server lístek "
                              "nepřijal nebo přihlášení lístkem nedovoluje.\r\n\r\nPřihlaste se znovu k doméně, "
                              "nebo si lístek vyžádejte příkazem kinit; trvá-li potíž, obraťte se na správce databáze.")
            .arg(server);
    if (text.contains(QLatin1String("password authentication failed")) || text.contains(QLatin1String("no password supplied"))
        || text.contains(QLatin1String("authentication failed")))
        return QStringLiteral("Přihlášení uživatele %1 k databázovému serveru %2 se nezdařilo: chybné jméno nebo heslo.")
                   .arg(p.UserName, server);
    // Both words are required, because PostgreSQL says "does not exist" of a missing role as well.
    if (text.contains(QLatin1String("does not exist")) && text.contains(QLatin1String("database")))
        return QStringLiteral("Databáze %1 na serveru %2 neexistuje.").arg(p.DatabaseName, server);
    return QStringLiteral("Databázový server %1 není dostupný.\r\n\r\n%2").arg(server, driverText.trimmed());
}

PostgresBackend::PostgresBackend(const ConnectionParameters &p) : SqlBackendBase(QStringLiteral("QPSQL"))
{
    QSqlDatabase db = database();
    db.setHostName(p.Host);
    if (p.Port > 0)
        db.setPort(p.Port);
    db.setDatabaseName(p.DatabaseName);
    db.setUserName(p.UserName);
    // With a ticket login the password is not handed to the driver, even if the parameters hold
    // one.
    if (!p.Integrated)
        db.setPassword(p.Password);
    db.setConnectOptions(p.Options);
    if (!db.open())
        throw EDatabaseError(connectionFailure(p, db.lastError().databaseText().isEmpty() ? db.lastError().text()
                                                                                          : db.lastError().databaseText()));
    // An open connection does not prove the ticket was used, since libpq can find a password
    // elsewhere, such as in a password file. The server is asked about this very session; COALESCE
    // turns a missing row into false, so it counts as not logged in by ticket.
    if (p.Integrated
        && !scalar(QStringLiteral("SELECT COALESCE((SELECT gss_authenticated FROM pg_catalog.pg_stat_gssapi "
                                  "WHERE pid = pg_catalog.pg_backend_pid()), false)"),
                   {}, QStringLiteral("Kontrola přihlášení"))
                .toBool()) {
        db.close();
        throw EDatabaseError(QStringLiteral("Databázový server %1 přihlásil uživatele %2 jinak než lístkem Kerberos "
                                            "(například heslem ze souboru). Program se k databázi přihlašuje jen "
                                            "lístkem; obraťte se na správce databáze.")
                                 .arg(serverName(p), p.UserName));
    }
    // Comes before the other book queries because the routines below are named without a schema.
    run(QStringLiteral("SET search_path TO dbo, adresar, public"), {}, QStringLiteral("Nastavení spojení"));
    run(QStringLiteral("SET client_encoding TO 'UTF8'"), {}, QStringLiteral("Nastavení spojení"));
    // Times without a zone are the client's local times.
    const QByteArray zone = QTimeZone::systemTimeZoneId();
    // An empty or unknown zone leaves the server's setting in place. set_config is used because
    // SET takes no bound parameters; its false makes the setting last for the session, not just
    // the transaction.
    if (!zone.isEmpty() && QTimeZone(zone).isValid())
        run(QStringLiteral("SELECT set_config('TimeZone', ?, false)"), {QString::fromLatin1(zone)},
            QStringLiteral("Nastavení časového pásma"));

    const SchemaMigrator migrator(
        QStringLiteral(":/sql/postgresql"), QStringLiteral("dbo.\"SchemaMigrace\""),
        QStringLiteral("SELECT 1 FROM pg_catalog.pg_tables WHERE schemaname = 'dbo' AND tablename = 'SchemaMigrace'"));
    // Without the migration table the database must be empty: a single table in dbo or adresar
    // means it belongs to something else, and the upgrade would write among foreign tables. An
    // empty database goes on and gets its schema below.
    if (!migrator.hasHistory(db)) {
        const QVariant foreign = scalar(QStringLiteral("SELECT 1 FROM pg_catalog.pg_tables WHERE schemaname IN ('dbo', 'adresar') LIMIT 1"),
                                        {}, QStringLiteral("Kontrola databáze"));
        if (foreign.isValid())
            throw EDatabaseError(QStringLiteral("Databáze %1 na serveru %2 není databází faktur programu Ledvora.")
                                     .arg(p.DatabaseName, serverName(p)) + kNothingWritten);
    }
    // Has to come before the steps are compared and applied, so that a database from a newer
    // program is turned away untouched.
    migrator.checkNotNewer(db);
    const QList<int> applied = migrator.appliedSteps(db);
    // The usual start ends here, without the owner check or the lock. The count is compared too
    // because the last number alone would hide a gap: with steps 1 to 4 known and 1, 2 and 4
    // applied, the last one matches but 3 is not 4.
    if (!applied.isEmpty() && applied.last() == migrator.lastKnownStep() && applied.size() == migrator.steps().size())
        return;

    // Only the book's owner upgrades it; a clerk's session is told so before anything is tried.
    const QVariant owner = scalar(QStringLiteral("SELECT COALESCE((SELECT pg_catalog.pg_has_role(session_user, n.nspowner, 'USAGE') "
                                                 "FROM pg_catalog.pg_namespace n WHERE n.nspname = 'dbo'), "
                                                 "pg_catalog.has_database_privilege(current_database(), 'CREATE'))"),
                                  {}, QStringLiteral("Kontrola vlastníka databáze"));
    // The query asks whether the login role has the rights of the owner of dbo. In a database
    // without that schema the subquery gives null, and the right to create schemas in the database
    // decides instead.
    if (!owner.toBool())
        throw EDatabaseError(QStringLiteral("Databázi faktur %1 na serveru %2 je třeba aktualizovat (na krok %3), "
                                            "což smí jen její vlastník, ne uživatel %4.\r\nPožádejte správce knihy faktur "
                                            "o aktualizaci (příkaz ledvora-admin).")
                                 .arg(p.DatabaseName, serverName(p))
                                 .arg(migrator.lastKnownStep())
                                 .arg(p.UserName)
                             + kNothingWritten);

    // The lock, the schema and the steps share one transaction, so the lock is held until they are
    // all committed or undone. A second program waits at the lock until then, and IF NOT EXISTS
    // lets it pass over a schema the first one has created.
    SqlTransaction t(db);
    run(QStringLiteral("SELECT pg_advisory_xact_lock(?)"), {kMigrationLock}, QStringLiteral("Zámek aktualizace databáze"));
    run(QStringLiteral("CREATE SCHEMA IF NOT EXISTS dbo"), {}, QStringLiteral("Založení schématu"));
    migrator.applyPending(db);
    t.commit();
}

// Builds the text with :name placeholders for the caller to bind. For FIPruvodniListFaktury with
// the names DatumPrijeti, StrediskoCislo it gives SELECT * FROM
// "FIPruvodniListFaktury"(:StrediskoCislo, :DatumPrijeti) AS "r".
QString PostgresBackend::routineSelect(const QString &routine, const QStringList &paramNames) const
{
    if (views().contains(routine) && paramNames.isEmpty())
        return QStringLiteral("SELECT * FROM \"%1\" AS \"r\"").arg(routine);
    QStringList names = paramNames;
    const QStringList known = parameterOrder().value(routine);
    // Compared as sets, so only the order may differ. With a missing or extra name, or a routine
    // not in the table, the caller's order stays as it is.
    if (!known.isEmpty() && QSet<QString>(known.begin(), known.end()) == QSet<QString>(names.begin(), names.end()))
        names = known;
    QStringList placeholders;
    for (const QString &name : names)
        placeholders.append(QLatin1Char(':') + name);
    return QStringLiteral("SELECT * FROM \"%1\"(%2) AS \"r\"").arg(routine, placeholders.join(QStringLiteral(", ")));
}

// PGetLastVerzeDB is the one procedure known here; another name throws.
QVariantMap PostgresBackend::callProcedure(const QString &procedure, const QVariantMap &inputs)
{
    if (procedure == QLatin1String("PGetLastVerzeDB")) {
        QSqlQuery q = run(QStringLiteral("SELECT * FROM \"PGetLastVerzeDB\"(?)"), {inputs.value(QStringLiteral("ProgramId"))},
                          QStringLiteral("Zjištění verze databáze"));
        QVariantMap row = firstRow(q);
        // A missing or null VerzeDb is reported as an empty map, so callers need to test only for
        // emptiness.
        if (row.value(QStringLiteral("VerzeDb")).isNull())
            return {};
        return row;
    }
    throw EDatabaseError(QStringLiteral("Databáze nezná proceduru %1.").arg(procedure));
}

QVariant PostgresBackend::callFunction(const QString &function, const QVariantList &arguments)
{
    static const QSet<QString> known{QStringLiteral("FGetPlneJmeno"), QStringLiteral("FfpGetPlneJmenoZamestnace"),
                                     QStringLiteral("NewId")};
    // The name goes into the SQL text itself, where it cannot be bound, so only names from the
    // list get that far. The arguments are bound.
    if (!known.contains(function))
        throw EDatabaseError(QStringLiteral("Databáze nezná funkci %1.").arg(function));
    QStringList marks;
    QVariantList values;
    for (const QVariant &a : arguments) {
        // Untyped nulls would leave the function unresolved.
        marks.append(function == QLatin1String("FfpGetPlneJmenoZamestnace") ? QStringLiteral("CAST(? AS integer)")
                                                                             : QStringLiteral("CAST(? AS varchar)"));
        values.append(a);
    }
    // One integer argument gives, for example, SELECT "FfpGetPlneJmenoZamestnace"(CAST(? AS
    // integer)); no arguments leave the parentheses empty, as for NewId.
    return scalar(QStringLiteral("SELECT \"%1\"(%2)").arg(function, marks.join(QStringLiteral(", "))), values,
                  QStringLiteral("Volání funkce %1").arg(function));
}

QString PostgresBackend::newId()
{
    return scalar(QStringLiteral("SELECT \"NewId\"()"), {}, QStringLiteral("Získání nového klíče")).toString();
}

bool PostgresBackend::connectionLost() const
{
    const QSqlDatabase db = database();
    if (!db.isOpen())
        return true;
    // Statements read straight through libpq leave the driver unaware of a broken connection.
    PGconn *conn = DirectSql::postgresHandle(db);
    // PQstatus reads the state libpq keeps in memory and sends nothing to the server, so a break
    // shows only after some statement has run into it.
    return conn && PQstatus(conn) == CONNECTION_BAD;
}
