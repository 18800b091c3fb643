/*
 * Creates and updates an invoice book on a PostgreSQL server and registers or removes its clerks.
 * Two kinds of sessions are used, both logged in as the administrator: a plain one for roles and
 * databases, and one switched to the owner's role for work inside the book. Zalozit() comes first
 * and ends with Aktualizovat(); the clerk methods need the tables to be there. Strediska() turns
 * typed text into the ranges that PridatReferenta() takes. Errors are thrown as exceptions, except
 * in Strediska(), and the connections stay open until the object is destroyed.
 */
#include "SpravaKnihy.h"

#include "app/Exception.h"
#include "data/backend/BackendFactory.h"
#include "data/backend/DirectSql.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <libpq-fe.h>

namespace {

// Role names the command accepts: plain lower-case identifiers, never quoted by anybody.
void overitJmenoRole(const QString &role)
{
    // Role names are pasted unquoted into DDL and into connection options, where no value can be
    // bound, hence the narrow set of characters. One first character and up to 62 more make 63,
    // PostgreSQL's usual limit for a name. "novak_1" passes, "Novak" and "1novak" do not.
    static const QRegularExpression plain(QStringLiteral("^[a-z_][a-z0-9_]{0,62}$"));
    if (!plain.match(role).hasMatch())
        throw Exception(QStringLiteral("Jméno role „%1“ není platné: použijte malá písmena bez diakritiky, číslice a "
                                       "podtržítko (nejvýš 63 znaků, na začátku písmeno nebo podtržítko).")
                            .arg(role));
}

} // namespace

SpravaKnihy::SpravaKnihy(ConnectionParameters spravce, QString vlastnik)
    : m_spravce(std::move(spravce)), m_vlastnik(std::move(vlastnik))
{
    // Checked once here, because every owner session puts the name into its options.
    overitJmenoRole(m_vlastnik);
    if (m_vlastnik == skupinaReferentu())
        throw Exception(QStringLiteral("Vlastníkem knihy nemůže být skupina referentů %1.").arg(skupinaReferentu()));
}

// Closes every connection this object opened. Handles and queries obtained from kniha() have to be
// gone by then, as Qt does not keep a removed connection usable for them.
SpravaKnihy::~SpravaKnihy()
{
    for (const QString &name : std::as_const(m_spojeni))
        QSqlDatabase::removeDatabase(name);
}

// Opens a new connection under a unique name, so that administrator and owner sessions can exist
// side by side. The name is recorded before opening, so the destructor also removes a connection
// that failed to open.
QSqlDatabase SpravaKnihy::pripojit(const QString &databaze, bool jakoVlastnik)
{
    const QString name = QStringLiteral("ledvora-admin-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    m_spojeni.append(name);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
    db.setHostName(m_spravce.Host);
    if (m_spravce.Port > 0)
        db.setPort(m_spravce.Port);
    db.setDatabaseName(databaze);
    db.setUserName(m_spravce.UserName);
    db.setPassword(m_spravce.Password);
    QString options = QStringLiteral("connect_timeout=10");
    // libpq hands "-crole=..." to the server, which switches to the owner's role as the session
    // starts. Login and password remain the administrator's, who must therefore be allowed to take
    // on that role; whatever is created then belongs to the owner.
    if (jakoVlastnik)
        options += QStringLiteral(";options=-crole=") + m_vlastnik;
    db.setConnectOptions(options);
    if (!db.open())
        throw Exception(QStringLiteral("Přihlášení k databázi %1 na serveru %2 se nezdařilo: %3")
                            .arg(databaze, m_spravce.Host, db.lastError().text()));
    return db;
}

void SpravaKnihy::provest(QSqlDatabase &db, const QString &sql, const QVariantList &hodnoty)
{
    // Statements without values (the roles' and grants' DDL) are not prepared: the server prepares no DDL.
    QSqlQuery q(db);
    bool ok = false;
    if (hodnoty.isEmpty()) {
        ok = q.exec(sql);
    } else {
        q.prepare(sql);
        for (const QVariant &v : hodnoty)
            q.addBindValue(v);
        ok = q.exec();
    }
    if (!ok)
        throw Exception(QStringLiteral("Server příkaz odmítl: %1").arg(q.lastError().databaseText()));
}

// Returns the first column of the first row as a boolean. No row or NULL counts as false, while a
// failed query throws.
bool SpravaKnihy::existuje(QSqlDatabase &db, const QString &sql, const QVariantList &hodnoty)
{
    QSqlQuery q(db);
    q.prepare(sql);
    for (const QVariant &v : hodnoty)
        q.addBindValue(v);
    if (!q.exec())
        throw Exception(QStringLiteral("Dotaz na server se nezdařil: %1").arg(q.lastError().databaseText()));
    return q.next() && q.value(0).toBool();
}

// The same switch to the owner's role as in pripojit(), in the form BackendFactory takes.
ConnectionParameters SpravaKnihy::parametryVlastnika() const
{
    ConnectionParameters p = m_spravce;
    p.Driver = QStringLiteral("QPSQL");
    p.Options = QStringLiteral("connect_timeout=10;options=-crole=") + m_vlastnik;
    return p;
}

QSqlDatabase SpravaKnihy::kniha()
{
    return pripojit(m_spravce.DatabaseName, true);
}

void SpravaKnihy::Zalozit()
{
    // The book's database may not exist yet, so the work starts in the maintenance database
    // "postgres".
    QSqlDatabase server = pripojit(QStringLiteral("postgres"), false);
    const QString role = QStringLiteral("SELECT EXISTS (SELECT 1 FROM pg_catalog.pg_roles WHERE rolname = ?)");
    if (!existuje(server, role, {skupinaReferentu()}))
        provest(server, QStringLiteral("CREATE ROLE %1 NOLOGIN").arg(skupinaReferentu()));
    // The roles come before the database, since CREATE DATABASE names its owner. A role created
    // just now has no memberships, so only one that was already there is tested.
    if (!existuje(server, role, {m_vlastnik}))
        provest(server, QStringLiteral("CREATE ROLE %1 NOLOGIN").arg(m_vlastnik));
    else if (existuje(server, QStringLiteral("SELECT pg_catalog.pg_has_role(?, ?, 'MEMBER')"),
                      {m_vlastnik, skupinaReferentu()}))
        throw Exception(QStringLiteral("Role %1 je členem skupiny referentů %2, knihu vlastnit nesmí.")
                            .arg(m_vlastnik, skupinaReferentu()));
    QSqlQuery q(server);
    // The database name is not limited like the role names, so the server quotes it for use in
    // DDL: kniha stays as it is, Kniha 2 becomes "Kniha 2" with the quotes. The cast tells the
    // server the type of the value, which format() alone does not determine.
    q.prepare(QStringLiteral("SELECT pg_catalog.format('%I', ?::text)"));
    q.addBindValue(m_spravce.DatabaseName);
    if (!q.exec() || !q.next())
        throw Exception(QStringLiteral("Dotaz na server se nezdařil: %1").arg(q.lastError().databaseText()));
    const QString databaze = q.value(0).toString();
    // Compared with the plain name, not the quoted one, because datname stores it without quotes.
    if (!existuje(server, QStringLiteral("SELECT EXISTS (SELECT 1 FROM pg_catalog.pg_database WHERE datname = ?)"),
                  {m_spravce.DatabaseName})) {
        provest(server, QStringLiteral("CREATE DATABASE %1 OWNER %2").arg(databaze, m_vlastnik));
        // Only the clerks connect; nobody but the owner creates anything in the book.
        provest(server, QStringLiteral("REVOKE ALL ON DATABASE %1 FROM PUBLIC").arg(databaze));
        // Grants on a schema live inside its database, so this needs a session in the new one.
        QSqlDatabase nova = pripojit(m_spravce.DatabaseName, true);
        provest(nova, QStringLiteral("REVOKE ALL ON SCHEMA public FROM PUBLIC"));
    }
    // Runs for an existing database as well; repeating a grant does no harm.
    provest(server, QStringLiteral("GRANT CONNECT ON DATABASE %1 TO %2").arg(databaze, skupinaReferentu()));
    Aktualizovat();
}

void SpravaKnihy::Aktualizovat()
{
    // Opens the book in the owner's role and discards the result; an error is thrown again with
    // the information that the update was what failed.
    try {
        BackendFactory::open(parametryVlastnika(), true);
    } catch (const Exception &e) {
        throw Exception(QStringLiteral("Aktualizace knihy faktur se nezdařila: %1").arg(e.Message()));
    }
}

// Adds a clerk or, for a role already registered, replaces the rights and centres. The arguments
// are checked before the first connection, so a refused call changes nothing. The role, its group
// and its password are separate statements outside the transaction below: if writing to the book
// fails, they remain, and a repeated call carries on from them.
void SpravaKnihy::PridatReferenta(const QString &role, int osc, bool zapis, bool odesilani,
                                  const QList<QPair<int, int>> &strediska, const QString &heslo)
{
    overitJmenoRole(role);
    if (role == m_vlastnik || role == skupinaReferentu())
        throw Exception(QStringLiteral("Role %1 nemůže být referentem.").arg(role));
    if (osc <= 0 || osc > 32767)
        throw Exception(QStringLiteral("Osobní číslo %1 není platné (1 až 32767).").arg(osc));
    if (strediska.isEmpty())
        throw Exception(QStringLiteral("Referent musí mít aspoň jedno středisko."));

    QSqlDatabase server = pripojit(m_spravce.DatabaseName, false);
    if (!existuje(server, QStringLiteral("SELECT EXISTS (SELECT 1 FROM pg_catalog.pg_roles WHERE rolname = ?)"),
                  {role}))
        provest(server, QStringLiteral("CREATE ROLE %1 LOGIN").arg(role));
    // Row policies would not hold such a role back. The test precedes the GRANT and the password,
    // so an existing role that fails it is left as it was.
    if (existuje(server,
                 QStringLiteral("SELECT rolsuper OR rolbypassrls OR pg_catalog.pg_has_role(rolname, ?, 'USAGE') "
                                "FROM pg_catalog.pg_roles WHERE rolname = ?"),
                 {m_vlastnik, role}))
        throw Exception(QStringLiteral("Role %1 smí obcházet oprávnění knihy (je superuživatel, má BYPASSRLS nebo smí "
                                       "jednat za vlastníka %2); referentem být nesmí.")
                            .arg(role, m_vlastnik));
    provest(server, QStringLiteral("GRANT %1 TO %2").arg(skupinaReferentu(), role));
    // An empty password leaves the role's present one unchanged.
    if (!heslo.isEmpty()) {
        // The password travels and is stored only as its SCRAM verifier.
        PGconn *conn = DirectSql::postgresHandle(server);
        char *overovac = conn
            ? PQencryptPasswordConn(conn, heslo.toUtf8().constData(), role.toUtf8().constData(), "scram-sha-256")
            : nullptr;
        if (!overovac)
            throw Exception(QStringLiteral("Heslo role %1 nelze připravit.").arg(role));
        // ALTER ROLE takes no bound values. The verifier is plain ASCII without quotes, so it can
        // stand in the literal as it is. The buffer belongs to libpq and is freed with its own
        // function once the text is copied.
        const QString text = QString::fromLatin1(overovac);
        PQfreemem(overovac);
        provest(server, QStringLiteral("ALTER ROLE %1 PASSWORD '%2'").arg(role, text));
    }

    QSqlDatabase kniha = pripojit(m_spravce.DatabaseName, true);
    // The clerk's row and the centres change together. An exception on the way leaves the
    // transaction uncommitted, and the server drops it when the session ends.
    if (!kniha.transaction())
        throw Exception(QStringLiteral("Transakci nelze začít: %1").arg(kniha.lastError().text()));
    provest(kniha,
            QStringLiteral(
                "INSERT INTO dbo.\"DfpReferenti\" (\"Role\", \"Osc\", \"Zapis\", \"Odesilani\") VALUES (?, ?, ?, ?) "
                "ON CONFLICT (\"Role\") DO UPDATE SET \"Osc\" = EXCLUDED.\"Osc\", \"Zapis\" = EXCLUDED.\"Zapis\", "
                "\"Odesilani\" = EXCLUDED.\"Odesilani\""),
            {role, osc, zapis, odesilani});
    // The given list replaces the earlier centres as a whole; without this step ranges no longer
    // listed would stay valid.
    provest(kniha, QStringLiteral("DELETE FROM dbo.\"DfpReferentiStrediska\" WHERE \"Role\" = ?"), {role});
    for (const auto &[od, po] : strediska)
        provest(kniha,
                QStringLiteral("INSERT INTO dbo.\"DfpReferentiStrediska\" (\"Role\", \"Od\", \"Do\") VALUES (?, ?, ?) "
                               "ON CONFLICT DO NOTHING"),
                {role, od, po});
    if (!kniha.commit())
        throw Exception(QStringLiteral("Zápis referenta se nezdařil: %1").arg(kniha.lastError().text()));
}

void SpravaKnihy::OdebratReferenta(const QString &role, bool smazatRoli)
{
    overitJmenoRole(role);
    QSqlDatabase kniha = pripojit(m_spravce.DatabaseName, true);
    // Besides giving a clear message, this keeps smazatRoli from dropping a server role that is
    // not a clerk of this book.
    if (!existuje(kniha, QStringLiteral("SELECT EXISTS (SELECT 1 FROM dbo.\"DfpReferenti\" WHERE \"Role\" = ?)"),
                  {role}))
        throw Exception(QStringLiteral("Role %1 není v knize faktur referentem.").arg(role));
    provest(kniha, QStringLiteral("DELETE FROM dbo.\"DfpReferenti\" WHERE \"Role\" = ?"), {role});
    // The entry in the book is already deleted for good here, even if the server refuses the DROP,
    // as it does while the role owns objects. Dropping a role is the administrator's work, hence
    // the second session.
    if (smazatRoli) {
        QSqlDatabase server = pripojit(m_spravce.DatabaseName, false);
        provest(server, QStringLiteral("DROP ROLE IF EXISTS %1").arg(role));
    }
}

// Reads a comma-separated list of centres and ranges: "512201, 512300-512399" gives (512201,
// 512201) and (512300, 512399). One wrong item discards the whole list. An empty result means
// failure, with the reason in *chyba unless chyba is null; on success *chyba is not touched.
QList<QPair<int, int>> SpravaKnihy::Strediska(const QString &text, QString *chyba)
{
    // Nine digits at most keep the number within an int.
    static const QRegularExpression polozka(QStringLiteral("^(\\d{6,9})(?:-(\\d{6,9}))?$"));
    QList<QPair<int, int>> out;
    for (const QString &cast : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch m = polozka.match(cast.trimmed());
        const int od = m.captured(1).toInt();
        const int po = m.captured(2).isEmpty() ? od : m.captured(2).toInt();
        // Without a match both numbers are 0. A range must not run backwards, and its start has to
        // lie above 500000, so 500000 itself is refused and 500001 accepted.
        if (!m.hasMatch() || od > po || od <= 500000) {
            if (chyba)
                *chyba = QStringLiteral("„%1“ není středisko ani rozsah středisek mimo Ústředí (např. 512201 nebo "
                                        "512000-512999).")
                             .arg(cast.trimmed());
            return {};
        }
        out.append({od, po});
    }
    if (out.isEmpty() && chyba)
        *chyba = QStringLiteral("Nebylo zadáno žádné středisko.");
    return out;
}
