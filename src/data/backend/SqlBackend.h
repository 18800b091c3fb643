#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

class PreparedQuery;

// One open connection to the invoice database on one engine, and the few things that differ
// between the engines. Everything else the program sends is engine-neutral SQL: identifiers in
// double quotes (tables and columns keep their mixed case on both engines), the staff directory
// as "adresar"."T_…" (an attached database on SQLite, a schema on PostgreSQL, where the search path
// is dbo first), values always bound as parameters.
class SqlBackend
{
public:
    enum class Engine { Sqlite, PostgreSql };

    virtual ~SqlBackend() = default;

    virtual Engine engine() const = 0;
    virtual QSqlDatabase database() const = 0;
    // The connection was opened and has since been cut (server restarted, network gone).
    virtual bool connectionLost() const { return !database().isOpen(); }

    // A SELECT of the rows of a table-valued routine or resync procedure of the server
    // ("FIDfpGetFaktury", "PDfpFakturyResync", "PfpNabidkaStredisek", …) taking the named
    // parameters, written with :name placeholders, each once. The text is "SELECT * FROM (…) AS "r"",
    // so " WHERE …" and " ORDER BY …" over the result's column names may be appended. Besides the
    // routines of the server: "FIAdresyUP" (:UPCisloDlouhe; with JeKraj), "FIAdresyUPKraj"
    // (:StrediskoCislo; the office of the centre's region), "FIPruvodniListFaktury" (:StrediskoCislo,
    // :DatumPrijeti; cover-sheet candidates), "FIPruvodniListFakturyCekajici" (the same parameters;
    // those left out because their change in eSpis is pending), and the views "VZamestnanci"
    // (employees with PlneJmeno and TelefonLinka), "VPruvodniListFaktury" and "VAdresyUP" (no
    // parameters; also usable by name in SQL).
    virtual QString routineSelect(const QString &routine, const QStringList &paramNames) const = 0;

    // A procedure with output parameters (PGetLastVerzeDB): inputs by name, outputs by name.
    virtual QVariantMap callProcedure(const QString &procedure, const QVariantMap &inputs) = 0;

    // A scalar function of the server (FfpGetPlneJmenoZamestnace, FGetPlneJmeno).
    virtual QVariant callFunction(const QString &function, const QVariantList &arguments) = 0;

    // "select NewId = NewId()": a new key, 38 characters with braces.
    virtual QString newId() = 0;

    // The engine's equivalent of SET ARITHABORT ON (arithmetic errors abort the statement).
    virtual void setArithAbort() = 0;

    // The SELECT `sql` (:name placeholders) prepared on the engine, kept for the connection.
    virtual PreparedQuery &prepared(const QString &sql) = 0;
};
