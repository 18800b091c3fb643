/*
 * Examines an installed invoice book through PostgreSQL's system catalogs and the book's clerk
 * tables, and writes the result as Czech lines into two lists, an overview and the problems.
 * Provest() drives it: it finds the book's owner and makes sure the clerks' group exists, then
 * runs the partial checks, which rely on both names. They send their SQL through radky() and turn
 * the rows into lines. A departure is added to the problems and the check goes on, while a failed
 * query throws and ends the run. The lists are not cleared, so a second run on the same object
 * appends to the first.
 */
#include "KontrolaInstalace.h"

#include "app/Exception.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// Grantee of an ACL entry by name, PUBLIC for 0.
const QString kKomu = QStringLiteral("CASE WHEN a.grantee = 0 THEN 'PUBLIC' ELSE a.grantee::regrole::text END");

} // namespace

KontrolaInstalace::KontrolaInstalace(QSqlDatabase kniha, QString skupina)
    : m_kniha(std::move(kniha)), m_skupina(std::move(skupina))
{ }

// Runs one query with its values bound in order and returns the rows as strings. NULL becomes an
// empty string and an SQL boolean the text "true" or "false", which is what the callers compare
// with. A failure throws, so an empty list means that no row was found.
QList<QStringList> KontrolaInstalace::radky(const QString &sql, const QVariantList &hodnoty)
{
    QSqlQuery q(m_kniha);
    q.prepare(sql);
    for (const QVariant &v : hodnoty)
        q.addBindValue(v);
    if (!q.exec())
        throw Exception(QStringLiteral("Kontrola se nezdařila: %1").arg(q.lastError().databaseText()));
    QList<QStringList> out;
    while (q.next()) {
        QStringList r;
        for (int i = 0; i < q.record().count(); ++i)
            r.append(q.value(i).toString());
        out.append(r);
    }
    return out;
}

void KontrolaInstalace::Provest()
{
    // Whoever owns schema dbo counts as the owner of the book; the later checks measure everything
    // against this role.
    const QList<QStringList> vlastnik = radky(QStringLiteral(
        "SELECT n.nspowner::regrole::text, current_database() FROM pg_catalog.pg_namespace n WHERE n.nspname = 'dbo'"));
    // The later queries cast 'dbo' to regnamespace, which is an error when the schema does not
    // exist, so the check ends here with a readable problem instead.
    if (vlastnik.isEmpty()) {
        m_problemy << QStringLiteral("Databáze nemá knihu faktur (chybí schéma dbo).");
        return;
    }
    m_vlastnik = vlastnik.first().value(0);
    m_prehled << QStringLiteral("Kniha faktur %1, vlastník %2, skupina referentů %3")
                     .arg(vlastnik.first().value(1), m_vlastnik, m_skupina);
    // The same holds for the group: ?::regrole fails for a role the server does not know.
    if (radky(QStringLiteral("SELECT 1 FROM pg_catalog.pg_roles WHERE rolname = ?"), {m_skupina}).isEmpty()) {
        m_problemy << QStringLiteral("Skupina referentů %1 na serveru není.").arg(m_skupina);
        return;
    }
    prehledReferentu();
    prehledPrav();
    kontrolaRoli();
    kontrolaTabulek();
    kontrolaFunkci();
}

void KontrolaInstalace::prehledReferentu()
{
    // Columns by index: 0 role, 1 personal number, 2 may write, 3 may send, 4 centres, 5 the role
    // exists and may log in, 6 it is a direct member of the group. A range with equal ends is
    // shown as one number, so 512201 to 512201 and 512300 to 512399 give "512201, 512300-512399";
    // a clerk without centres gets an empty string.
    const QList<QStringList> referenti = radky(
        QStringLiteral(
            "SELECT r.\"Role\", r.\"Osc\", r.\"Zapis\", r.\"Odesilani\", "
            "COALESCE((SELECT string_agg(CASE WHEN s.\"Od\" = s.\"Do\" THEN s.\"Od\"::text ELSE s.\"Od\" || '-' || "
            "s.\"Do\" END, "
            "', ' ORDER BY s.\"Od\") FROM dbo.\"DfpReferentiStrediska\" s WHERE s.\"Role\" = r.\"Role\"), ''), "
            "EXISTS (SELECT 1 FROM pg_catalog.pg_roles x WHERE x.rolname = r.\"Role\" AND x.rolcanlogin), "
            "EXISTS (SELECT 1 FROM pg_catalog.pg_auth_members a JOIN pg_catalog.pg_roles m ON m.oid = a.member "
            "        JOIN pg_catalog.pg_roles g ON g.oid = a.roleid WHERE m.rolname = r.\"Role\" AND g.rolname = ?) "
            "FROM dbo.\"DfpReferenti\" r ORDER BY r.\"Role\""),
        {m_skupina});
    m_prehled << QStringLiteral("Kdo smí co:");
    if (referenti.isEmpty())
        m_prehled << QStringLiteral("  (v knize není zapsán žádný referent)");
    for (const QStringList &r : referenti) {
        const bool zapis = r[2] == QLatin1String("true");
        const bool odesilani = r[3] == QLatin1String("true");
        // The texts go into one arg() call, which replaces all places in a single pass; a percent
        // sign inside a value is not taken for another place.
        m_prehled << QStringLiteral("  %1 (osobní číslo %2): %3%4; střediska %5")
                         .arg(r[0], r[1], zapis ? QStringLiteral("čtení a zápis") : QStringLiteral("jen čtení"),
                              odesilani ? QStringLiteral(", odesílání") : QString(),
                              r[4].isEmpty() ? QStringLiteral("žádná") : r[4]);
        // At most one of the two problems is reported for a clerk: membership matters only once
        // the role can log in.
        if (r[5] != QLatin1String("true"))
            m_problemy << QStringLiteral("Referent %1 nemá na serveru roli, která se smí přihlásit.").arg(r[0]);
        else if (r[6] != QLatin1String("true"))
            m_problemy << QStringLiteral("Role %1 není členem skupiny %2.").arg(r[0], m_skupina);
    }
}

void KontrolaInstalace::prehledPrav()
{
    m_prehled << QStringLiteral("Práva skupiny %1:").arg(m_skupina);
    // aclexplode() gives one row for each grantee and privilege, joined here to one line per
    // object, such as "INSERT, UPDATE". An object without an explicit ACL gives no row. SELECT is
    // left out because the fixed line below speaks for it.
    const QList<QStringList> prava =
        radky(QStringLiteral(
                  "SELECT c.relname, string_agg(a.privilege_type, ', ' ORDER BY a.privilege_type) "
                  "FROM pg_catalog.pg_class c, aclexplode(c.relacl) a "
                  "WHERE c.relnamespace IN ('dbo'::regnamespace, 'adresar'::regnamespace) AND a.grantee = ?::regrole "
                  "  AND a.privilege_type <> 'SELECT' GROUP BY c.relname ORDER BY c.relname"),
              {m_skupina});
    m_prehled << QStringLiteral("  čte tabulky a pohledy knihy a adresáře (kromě oprávnění referentů a čítačů)");
    for (const QStringList &r : prava)
        m_prehled << QStringLiteral("  %1: %2").arg(r[0], r[1]);
}

void KontrolaInstalace::kontrolaRoli()
{
    // MEMBER also covers membership through other roles. Any row returned means a problem; the
    // value itself is not read.
    if (!radky(QStringLiteral(
                   "SELECT 1 FROM pg_catalog.pg_roles WHERE rolname = ? AND (pg_catalog.pg_has_role(?, ?, 'MEMBER') "
                   "OR rolsuper)"),
               {m_vlastnik, m_vlastnik, m_skupina})
             .isEmpty())
        m_problemy
            << QStringLiteral("Vlastník knihy %1 je členem skupiny referentů nebo superuživatel.").arg(m_vlastnik);
    // Goes through the direct members of the group, whether or not the book lists them as clerks.
    // Superusers and BYPASSRLS roles are not subject to row policies. USAGE asks whether the
    // member holds the owner's rights without SET ROLE; the server answers yes for a superuser,
    // who therefore gets both problems.
    for (const QStringList &r :
         radky(QStringLiteral(
                   "SELECT m.rolname, m.rolsuper, m.rolbypassrls, pg_catalog.pg_has_role(m.oid, ?::regrole, 'USAGE') "
                   "FROM pg_catalog.pg_auth_members a JOIN pg_catalog.pg_roles m ON m.oid = a.member "
                   "JOIN pg_catalog.pg_roles g ON g.oid = a.roleid WHERE g.rolname = ? ORDER BY m.rolname"),
               {m_vlastnik, m_skupina})) {
        if (r[1] == QLatin1String("true") || r[2] == QLatin1String("true"))
            m_problemy
                << QStringLiteral("Referent %1 obchází řádková oprávnění (superuživatel nebo BYPASSRLS).").arg(r[0]);
        if (r[3] == QLatin1String("true"))
            m_problemy << QStringLiteral("Referent %1 smí jednat za vlastníka knihy %2.").arg(r[0], m_vlastnik);
    }
}

void KontrolaInstalace::kontrolaTabulek()
{
    // The LEFT JOIN starts from the fixed list of names, so a missing table has NULL in
    // relrowsecurity, and IS NOT TRUE reports it just like a table with the security switched off.
    // An inner join would pass over it in silence.
    for (const QStringList &r : radky(QStringLiteral(
             "SELECT t.n FROM unnest(ARRAY['DfpFaktury', 'DfpFakturyUcetniPolozky', 'DfpFakturyRozpoctovePolozky', "
             "'DfpFakturySkeny', 'DfpHistorieZmen', 'DfpKontaktniAdresy']) AS t(n) "
             "LEFT JOIN pg_catalog.pg_class c ON c.relname = t.n AND c.relnamespace = 'dbo'::regnamespace "
             "WHERE c.relrowsecurity IS NOT TRUE")))
        m_problemy << QStringLiteral("Tabulka %1 nemá zapnuté řádkové zabezpečení.").arg(r[0]);
    // The history and its sequence: nothing for anybody but the owner, the clerks may only read.
    for (const QStringList &r : radky(
             QStringLiteral("SELECT c.relname, %1, a.privilege_type FROM pg_catalog.pg_class c, aclexplode(c.relacl) a "
                            "WHERE c.oid IN ('dbo.\"DfpHistorieZmen\"'::regclass, "
                            "'dbo.\"DfpHistorieZmen_HistorieZmenId_seq\"'::regclass, "
                            "'dbo.\"DfpReferenti\"'::regclass, 'dbo.\"DfpReferentiStrediska\"'::regclass) "
                            "AND a.grantee <> c.relowner AND NOT (c.relkind = 'r' AND c.relname = 'DfpHistorieZmen' "
                            "AND a.privilege_type = 'SELECT') ORDER BY 1, 2, 3")
                 .arg(kKomu)))
        m_problemy << QStringLiteral("%2 má právo %3 na %1.").arg(r[0], r[1], r[2]);
    // A schema without an explicit ACL gives no row, which is right here: by default PostgreSQL
    // lets only the owner create in a schema. The grantee 0, PUBLIC, differs from every owner and
    // is reported too.
    for (const QStringList &r :
         radky(QStringLiteral("SELECT n.nspname, %1 FROM pg_catalog.pg_namespace n, aclexplode(n.nspacl) a "
                              "WHERE n.nspname IN ('dbo', 'adresar', 'public') AND a.privilege_type = 'CREATE' AND "
                              "a.grantee <> n.nspowner "
                              "ORDER BY 1, 2")
                   .arg(kKomu)))
        m_problemy << QStringLiteral("%2 smí zakládat objekty ve schématu %1.").arg(r[0], r[1]);
    // An owner can change the grants and policies of its object, so each one in the two schemas
    // has to belong to the book's owner. pg_class also holds views, sequences and indexes, and
    // they are compared as well.
    for (const QStringList &r : radky(
             QStringLiteral(
                 "SELECT c.relname, c.relowner::regrole::text FROM pg_catalog.pg_class c "
                 "WHERE c.relnamespace IN ('dbo'::regnamespace, 'adresar'::regnamespace) AND c.relowner <> ?::regrole "
                 "ORDER BY 1"),
             {m_vlastnik}))
        m_problemy << QStringLiteral("Objekt %1 vlastní %2, ne vlastník knihy.").arg(r[0], r[1]);
}

void KontrolaInstalace::kontrolaFunkci()
{
    // These routines run with their owner's rights, so the path, the right to execute and the
    // owner are each tested. A setting "search_path=pg_catalog, dbo, pg_temp" passes;
    // "search_path=dbo, pg_catalog" does not, nor does a routine with no setting at all. A NULL
    // proacl counts as open to PUBLIC, because that is PostgreSQL's default for functions.
    for (const QStringList &r :
         radky(QStringLiteral(
                   "SELECT p.oid::regprocedure::text, "
                   "  NOT EXISTS (SELECT 1 FROM unnest(p.proconfig) c WHERE c LIKE 'search_path=pg_catalog, %' "
                   "              AND c LIKE '%, pg_temp'), "
                   "  p.proacl IS NULL OR EXISTS (SELECT 1 FROM aclexplode(p.proacl) a WHERE a.grantee = 0), "
                   "  p.proowner <> ?::regrole "
                   "FROM pg_catalog.pg_proc p WHERE p.pronamespace = 'dbo'::regnamespace AND p.prosecdef ORDER BY 1"),
               {m_vlastnik})) {
        // The three tests are independent, so one routine can add up to three problems.
        if (r[1] == QLatin1String("true"))
            m_problemy << QStringLiteral("Funkce %1 (SECURITY DEFINER) nemá pevnou cestu search_path "
                                         "(pg_catalog na začátku, pg_temp na konci).")
                              .arg(r[0]);
        if (r[2] == QLatin1String("true"))
            m_problemy << QStringLiteral("Funkci %1 (SECURITY DEFINER) smí spouštět PUBLIC.").arg(r[0]);
        if (r[3] == QLatin1String("true"))
            m_problemy << QStringLiteral("Funkci %1 (SECURITY DEFINER) nevlastní vlastník knihy.").arg(r[0]);
    }
}
