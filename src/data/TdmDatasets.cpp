/*
 * Builds the module's datasets and wires them together, with the SQL of most of them put together
 * by small text helpers. Control goes through one long method whose order matters: a list must
 * exist before a lookup field names it, and a data source before a dataset takes it as master. The
 * row of the chosen centre is the master of the organisation lists and the invoices, and the
 * current invoice is the master of its two item sets. The cover sheets repeat that pattern for
 * printing. The connection has to be there beforehand, as the datasets are attached to it here.
 */
#include "data/Tdm.h"

// The datasets of the data module: their queries, parameters, masters, field lists and lookups.
// Identifiers are double-quoted so that they keep their case on every engine.

namespace {

// One row of a field list, so that a dataset's columns can be written as a table instead of one
// AddField call each.
struct FieldDef
{
    // Turned into a QString as Latin-1 by addFields, so keep the names plain ASCII; they must
    // match the column names the query returns.
    const char *name;
    TFieldType type;
    // Width of a text field; the lists here give 0 for numbers, dates, money and booleans, which
    // have no width.
    int size;
};

using T = TFieldType;

// Adds the fields in the order of the list. It has to run before FieldByName is used to hide, lock
// or label one of them, which is why the lists come first in each dataset's setup.
void addFields(TDataSet *ds, std::initializer_list<FieldDef> defs)
{
    for (const FieldDef &d : defs)
        ds->AddField(QLatin1String(d.name), d.type, d.size);
}

// The four creation and change columns shared by the invoices and both item sets. The two OSC
// numbers matter beyond the audit: on the invoices the names of the creator and the last editor
// are looked up by them.
void addAudit(TDataSet *ds)
{
    addFields(ds, {{"DatumVytvoreni", T::DateTime, 0}, {"DatumZmeny", T::DateTime, 0},
                   {"VytvorilOSC", T::SmallInt, 0}, {"ZmenilOSC", T::SmallInt, 0}});
}

// The row version the server keeps; every update and delete names the one read.
void addVersion(TSqlDataSet *ds)
{
    // Read-only because the server alone sets it; a value typed on the client would break the
    // comparison with the stored row.
    ds->AddField(QStringLiteral("Verze"), T::Integer)->SetReadOnly(true);
    // Makes the version part of the check on writing. If a row was read with version 4 and someone
    // has since brought it to 5, an update naming 4 finds no row, so the other user's change is
    // not silently overwritten.
    ds->SetVersionField(QStringLiteral("Verze"));
}

// The number of the region office, derived from any centre of the region. Integer division drops
// the last three digits: 12345 / 1000 = 12, times 1000 is 12000, plus 100 gives 12100. A region
// office yields itself. The CAST keeps the division an integer one whatever type the parameter is
// bound as; with a fraction kept, the result would be 12445.
const QString kRegionOffice = QStringLiteral("(CAST(:StrediskoCislo AS INTEGER) / 1000) * 1000 + 100");

// Employees with their full name ("P J, T, Z") and telephone come from the view VZamestnanci.
QString heads(const QString &centre)
{
    // The argument becomes part of the SQL text, so pass a parameter name or an expression, never
    // a value from outside. The conditions on u sit in WHERE, so employees who head no department
    // drop out in spite of the LEFT JOIN. Someone heading two active departments of the same
    // centre comes back twice.
    return QStringLiteral("SELECT v.* FROM \"VZamestnanci\" v "
                          "LEFT JOIN \"adresar\".\"T_Utvar\" u ON v.\"Osc\" = u.\"Vedouci\" "
                          "WHERE u.\"Aktivni\" = 1 AND u.\"UPCisloDlouhe\" = %1")
        .arg(centre);
}

// Query for a code table whose code is a number: the code comes twice, once as it is for matching
// and once as text for display. With byText the rows are ordered by their description; without it
// their order is left to the engine.
QString codeWithText(const char *table, const char *code, const char *textAs, int textSize, bool byText)
{
    // The first arg call fills %1 to %3 in one pass and leaves %4 for the second. For the centres
    // this gives CAST("StrediskoKod" AS VARCHAR(6)) AS "StrediskoKodText".
    QString sql = QStringLiteral("SELECT \"%2\", CAST(\"%2\" AS VARCHAR(%4)) AS \"%3\", \"Text\" FROM \"%1\"")
                      .arg(QLatin1String(table), QLatin1String(code), QLatin1String(textAs))
                      .arg(textSize);
    if (byText)
        sql += QStringLiteral(" ORDER BY \"Text\"");
    return sql;
}

// The simpler form for tables whose code the item fields already hold as text, so no second column
// is needed. The table and column names go into the SQL as they are and must be constants.
QString codeAndText(const char *table, const char *code, bool byText)
{
    QString sql = QStringLiteral("SELECT \"%2\", \"Text\" FROM \"%1\"").arg(QLatin1String(table), QLatin1String(code));
    if (byText)
        sql += QStringLiteral(" ORDER BY \"Text\"");
    return sql;
}

// Accounts together with the paragraph, budget item and action each one points to, and their
// texts. The LEFT JOINs keep an account that lacks one of the three; the joined text is then null.
// An inner join would make such an account vanish from the lists and its lookups come out empty.
QString accounts(bool byText)
{
    QString sql = QStringLiteral(
        "SELECT u.\"UcetKod\", u.\"Text\", u.\"ParagrafKod\", p.\"Text\" AS \"ParagrafText\", "
        "u.\"RozpoctovaPolozkaKod\", r.\"Text\" AS \"RozpoctovaPolozkaText\", u.\"AkceKod\", a.\"Text\" AS \"AkceText\" "
        "FROM \"CfpUcty\" u "
        "LEFT JOIN \"CfpParagrafy\" p ON p.\"ParagrafKod\" = u.\"ParagrafKod\" "
        "LEFT JOIN \"CfpRozpoctovePolozky\" r ON r.\"RozpoctovaPolozkaKod\" = u.\"RozpoctovaPolozkaKod\" "
        "LEFT JOIN \"CfpAkce\" a ON a.\"AkceKod\" = u.\"AkceKod\"");
    if (byText)
        sql += QStringLiteral(" ORDER BY u.\"Text\"");
    return sql;
}

// Contracts with the name of their centre. The centre number is matched to the accounting code of
// the centre; where there is no such code the contract stays in the list with a null name.
QString contracts(bool ordered)
{
    QString sql = QStringLiteral(
        "SELECT z.\"SystemoveCisloVZ\", z.\"TypProVykazy\", z.\"Cislo\", z.\"ICOViteznehoDodavatele\", "
        "z.\"NazevViteznehoDodavatele\", z.\"UPCisloDlouhe\", s.\"Text\" AS \"StrediskoNazev\", z.\"Blocked\" "
        "FROM \"CZakazkyFaktury\" z LEFT JOIN \"CfpStrediska\" s ON z.\"UPCisloDlouhe\" = s.\"StrediskoKod\"");
    if (ordered)
        sql += QStringLiteral(" ORDER BY z.\"Cislo\"");
    return sql;
}

} // namespace

// Creates every dataset and data source but opens none of them. Dataset pointers are handed on to
// sources and lookups as they are at that moment, so moving a block above the one it depends on
// would pass on a pointer that is not set yet.
void Tdm::CreateDatasets()
{
    // Code tables: read once at start, forward-only.
    qrCfpStrediska = Query(QStringLiteral("qrCfpStrediska"),
                           codeWithText("CfpStrediska", "StrediskoKod", "StrediskoKodText", 6, false), true);
    // The same centres once more, ordered by name. The pair lets one picker list by code and
    // another by name without re-sorting a shared dataset; the accounts, activity types and
    // funding sources follow the same pattern.
    qrCfpStrediskaText = Query(QStringLiteral("qrCfpStrediskaText"),
                               codeWithText("CfpStrediska", "StrediskoKod", "StrediskoKodText", 6, true), true);
    qrCfpUcty = Query(QStringLiteral("qrCfpUcty"), accounts(false), true);
    qrCfpUctyText = Query(QStringLiteral("qrCfpUctyText"), accounts(true), true);
    qrCfpTypyCinnosti = Query(QStringLiteral("qrCfpTypyCinnosti"),
                              codeAndText("CfpTypyCinnosti", "TypCinnostiKod", false), true);
    qrCfpTypyCinnostiText = Query(QStringLiteral("qrCfpTypyCinnostiText"),
                                  codeAndText("CfpTypyCinnosti", "TypCinnostiKod", true), true);
    qrCfpZdrojeFinancovani = Query(QStringLiteral("qrCfpZdrojeFinancovani"),
                                   codeAndText("CfpZdrojeFinancovani", "ZdrojFinancovaniKod", false), true);
    qrCfpZdrojeFinancovaniText = Query(QStringLiteral("qrCfpZdrojeFinancovaniText"),
                                       codeAndText("CfpZdrojeFinancovani", "ZdrojFinancovaniKod", true), true);
    // No twin ordered by text here: the code lookup and the name lookup of the budget items both
    // read this one dataset.
    qrCfpRozpoctoveJednotky = Query(
        QStringLiteral("qrCfpRozpoctoveJednotky"),
        codeWithText("CfpRozpoctoveJednotky", "RozpoctovaJednotkaKod", "RozpoctovaJednotkaKodText", 3, false), true);
    qrCfpParagrafy = Query(QStringLiteral("qrCfpParagrafy"), codeAndText("CfpParagrafy", "ParagrafKod", false), true);
    // One row for each pair of paragraph and budget item, so an item code allowed under three
    // paragraphs occurs three times. A lookup by the item code alone still gets the right text,
    // since the text depends only on that code. To offer just the items of one paragraph, use the
    // ParagrafKod column.
    qrCfpRozpoctovePolozky = Query(
        QStringLiteral("qrCfpRozpoctovePolozky"),
        QStringLiteral("SELECT pr.\"ParagrafKod\", pr.\"RozpoctovaPolozkaKod\", r.\"Text\" "
                       "FROM \"CfpParagrafyToRozpoctovePolozky\" pr LEFT JOIN \"CfpRozpoctovePolozky\" r "
                       "ON r.\"RozpoctovaPolozkaKod\" = pr.\"RozpoctovaPolozkaKod\""),
        true);
    // Pairs again, of budget item and type of work: the same TypPraceKod may repeat, with the same
    // text each time. The LEFT JOIN keeps a pair even when its type has no row in CfpTypyPraci.
    qrCfpTypyPraci = Query(QStringLiteral("qrCfpTypyPraci"),
                           QStringLiteral("SELECT rt.\"RozpoctovaPolozkaKod\", rt.\"TypPraceKod\", t.\"Text\" "
                                          "FROM \"CfpRozpoctovePolozkyToTypyPraci\" rt LEFT JOIN \"CfpTypyPraci\" t "
                                          "ON t.\"TypPraceKod\" = rt.\"TypPraceKod\""),
                           true);
    qrCfpAkce = Query(QStringLiteral("qrCfpAkce"), codeAndText("CfpAkce", "AkceKod", false), true);
    // The accounts table read a second time with other columns and no joins. It carries codes only
    // for paragraph, item and action, not their texts as accounts() does.
    qrCfpUctyTisk = Query(QStringLiteral("qrCfpUctyTisk"),
                          QStringLiteral("SELECT \"UcetKod\", \"Text\", \"AkceKod\", \"NASTROJ\", \"ParagrafKod\", "
                                         "\"PODKLJEDN\", \"PODMNOZ\", \"RozpoctovaPolozkaKod\", \"UCEL\", \"ZDROJ\" "
                                         "FROM \"CfpUcty\""),
                          true);
    qrCZakazkyFaktury = Query(QStringLiteral("qrCZakazkyFaktury"), contracts(false), true);
    // The ordered twin is the one that gets a data source at the end of the method; the unordered
    // one above has none here.
    qrCZakazkyFakturyNabidka = Query(QStringLiteral("qrCZakazkyFakturyNabidka"), contracts(true), true);
    qrCPsc = Query(QStringLiteral("qrCPsc"),
                   QStringLiteral("SELECT \"NazevObce\", \"NazevPosty\", \"KodOkresu\", \"NazevOkresu\", \"Nazev2\", "
                                  "CAST(\"PSC\" AS VARCHAR(5)) AS \"SPSC\" FROM \"CPSC\" ORDER BY \"NazevObce\""),
                   false);
    qrCPsc->SetLockType(TSqlDataSet::LockType::ReadOnly);
    // The server orders names by bytes (SQLite) or by the cluster's collation: the pickers list
    // them in Czech order ("ch" after "h", accented letters beside their base).
    qrCPsc->SetSort(QStringLiteral("NazevObce"));

    // Organisation.
    qrCAdresyUP = Query(
        QStringLiteral("qrCAdresyUP"),
        QStringLiteral("SELECT \"UPCisloDlouhe\" AS \"StrediskoCislo\", "
                       "CASE WHEN \"UPCisloDlouhe\" - (\"UPCisloDlouhe\" / 1000) * 1000 = 100 THEN 1 ELSE 0 END "
                       "AS \"JeKraj\", \"Ulice\", \"PSC\", \"Mesto\", \"MestoKde\", \"Mesto6pad\", \"NazevUPven\", "
                       "\"Email\", \"Ve\", \"PuvodniUP\", \"UPCisloHlavni\", \"SERVERUP\", \"UPCisloKraje\", \"Pro\", "
                       "\"Utvar\", \"UPCisloSlejvani\", \"UPCisloSidlo\", \"ServerDisk\" "
                       "FROM \"CAdresyUP\" WHERE \"UPCisloDlouhe\" = :UPCisloDlouhe"),
        false);
    // The centre number is selected under the alias StrediskoCislo, and the queries that have this
    // dataset as master name their parameter the same way. Renaming the alias would cut them off
    // from it. JeKraj marks region offices by the last three digits: 12100 - 12000 = 100 gives 1,
    // 12345 - 12000 = 345 gives 0.
    qrCAdresyUP->SetLockType(TSqlDataSet::LockType::ReadOnly);
    // This dataset heads the chain and has no master to supply :UPCisloDlouhe, so the hook runs
    // ahead of each opening. The lambda holds the module's pointer, so the dataset must not
    // outlive the module.
    qrCAdresyUP->BeforeOpen = [this](TDataSet &ds) { qrCAdresyUPBeforeOpen(ds); };
    // Created right here, before the organisation lists and the invoices, because both take it as
    // their master source.
    dsCAdresyUP = new TDataSource(qrCAdresyUP, this);

    // Common setup of the lists that follow the chosen centre: read-only and tied to the centre's
    // row, which supplies their StrediskoCislo.
    auto organisation = [this](const QString &name, const QString &sql) {
        TSqlDataSet *ds = Query(name, sql, false);
        ds->SetLockType(TSqlDataSet::LockType::ReadOnly);
        ds->SetMasterSource(dsCAdresyUP);
        return ds;
    };
    // The address row of the region office above the chosen centre: for centre 12345 the row of
    // 12100. When the centre is a region office itself, it is its own row.
    qrCAdresyUPKraj = organisation(QStringLiteral("qrCAdresyUPKraj"),
                                   QStringLiteral("SELECT * FROM \"CAdresyUP\" WHERE \"UPCisloDlouhe\" = %1 LIMIT 1000")
                                       .arg(kRegionOffice));
    qrT_Utvar = organisation(QStringLiteral("qrT_Utvar"),
                             QStringLiteral("SELECT * FROM \"adresar\".\"T_Utvar\" WHERE \"Aktivni\" = 1 "
                                            "AND \"UPCisloDlouhe\" = :StrediskoCislo"));
    // Both lists of heads run the same query; this one takes the centre's own number, the next one
    // the number worked out for the region office. For a region office the two give the same
    // people.
    qrVedouciPobocky = organisation(QStringLiteral("qrVedouciPobocky"), heads(QStringLiteral(":StrediskoCislo")));
    qrVedouciKraje = organisation(QStringLiteral("qrVedouciKraje"), heads(kRegionOffice));
    // The SQL is left empty because the rows come from the routine named in the next call.
    PfpZamestnanciKraje = organisation(QStringLiteral("PfpZamestnanciKraje"), QString());
    PfpZamestnanciKraje->SetRoutine(QStringLiteral("PfpZamestnanciKraje"), {QStringLiteral("StrediskoCislo")});
    // Sorted by the dataset itself, since no ORDER BY is given for the routine.
    PfpZamestnanciKraje->SetSort(QStringLiteral("Prijmeni,Jmeno,TitulPred,TitulZa"));

    // The whole staff, not tied to a centre, because an invoice may carry the number of someone
    // from elsewhere. The invoices take their three names and the Vyrizoval lookup from it, so it
    // must be created before them, and the view must keep the columns Osc and PlneJmeno.
    qrT_Zamestnanci_Export =
        Query(QStringLiteral("qrT_Zamestnanci_Export"),
              QStringLiteral("SELECT * FROM \"VZamestnanci\" ORDER BY \"Prijmeni\", \"Jmeno\", \"TitulPred\", \"TitulZa\""),
              false);
    qrT_Zamestnanci_Export->SetLockType(TSqlDataSet::LockType::ReadOnly);

    PfpNabidkaStredisek = Query(QStringLiteral("PfpNabidkaStredisek"), QString(), false);
    // The routine takes a centre number, but no master source is set here, so the argument has to
    // be given before the dataset is opened.
    PfpNabidkaStredisek->SetRoutine(QStringLiteral("PfpNabidkaStredisek"), {QStringLiteral("StrediskoCislo")});
    PfpNabidkaStredisek->SetLockType(TSqlDataSet::LockType::ReadOnly);

    // Invoices.
    qrDfpFaktury = new TADODataSetPK1(this);
    qrDfpFaktury->setObjectName(QStringLiteral("qrDfpFaktury"));
    qrDfpFaktury->SetConnection(dbFaktury);
    // The rows of the routine FIDfpGetFaktury: the table's columns from the server, the three staff
    // names from the staff list below (reading them there costs the server more than the rows).
    qrDfpFaktury->SetCommandText(QStringLiteral("SELECT * FROM \"DfpFaktury\" WHERE \"StrediskoCislo\" = :StrediskoCislo"));
    // Ties the list to the centre's row, whose StrediskoCislo matches the parameter in the text
    // above.
    qrDfpFaktury->SetMasterSource(dsCAdresyUP);
    // Names the one table that edits are written to, with its key below. The rows also hold names
    // from the staff list, which are not columns of this table.
    qrDfpFaktury->SetUniqueTable(QStringLiteral("DfpFaktury"));
    qrDfpFaktury->SetKeyFields(QStringLiteral("FakturaGuid"));
    // Re-read from the table, the staff names again from the staff list (PDfpFakturyResync joins them).
    qrDfpFaktury->SetRefreshByResync(true);
    qrDfpFaktury->SetReadBackOnPost(true); // the data module re-reads every posted invoice
    qrDfpFaktury->SetLoadOnWorker(true);
    // In the grid's order from PostgreSQL (its unique index), so the view has nothing to sort. Not on
    // SQLite: its planner would then read the whole centre by that index instead of a filter's date
    // indexes (2.4 times the time), and its rows come nearly in this order anyway.
    qrDfpFaktury->SetOrder({{QStringLiteral("StrediskoCislo")}, {QStringLiteral("Cislo")}}, SqlEngine::PostgreSql);
    // The fields are declared by hand, so their types and widths do not depend on what an engine
    // reports, and the settings below find them before anything has been opened.
    addFields(qrDfpFaktury,
              {{"FakturaGuid", T::String, 38},          {"FakturaId", T::Integer, 0},
               {"StrediskoCislo", T::Integer, 0},       {"Cislo", T::Integer, 0},
               {"EvidencniCisloFaktury", T::String, 61}, {"DatumPrijeti", T::DateTime, 0},
               {"DatumVystaveniFaktury", T::DateTime, 0}, {"DatumSplatnostiFaktury", T::DateTime, 0},
               {"CisloFaktury", T::String, 50},         {"Dodavatel", T::String, 50},
               {"UliceDodavatele", T::String, 50},      {"MestoDodavatele", T::String, 50},
               {"PscDodavatele", T::String, 50},        {"Ident", T::String, 50},
               {"Predmet", T::String, 300},             {"Castka", T::Currency, 0},
               {"Prilohy", T::SmallInt, 0},             {"PocetPriloh", T::Integer, 0},
               {"VyrizovalOSC", T::SmallInt, 0},        {"Poznamka", T::String, 500},
               {"CisloJednaciPosty", T::String, 50},    {"DokumentSID", T::LargeInt, 0},
               {"DokumentUID", T::String, 20},          {"CisloVerejneZakazky", T::String, 100},
               {"SystemoveCisloVZ", T::String, 20},     {"CisloObjednavky", T::String, 100},
               {"CisloAkceISU", T::String, 10},         {"CisloSmlouvy", T::String, 100},
               {"FakturaObsahujePozastavku", T::Boolean, 0}, {"DatumOdeslani", T::DateTime, 0}});
    addAudit(qrDfpFaktury);
    addVersion(qrDfpFaktury);
    // The three names and the two item totals are for display and are locked below. The names are
    // filled by the client columns set further down.
    addFields(qrDfpFaktury, {{"ProgramId", T::SmallInt, 0},
                             {"VyrizovalPlneJmeno", T::String, 304},
                             {"VytvorilPlneJmeno", T::String, 304},
                             {"ZmenilPlneJmeno", T::String, 304},
                             {"UcetniPolozkyCastka", T::Currency, 0},
                             {"RozpoctovePolozkyCastka", T::Currency, 0}});
    // The eSpis journal of the invoice: written with the insert and the write-back, never shown.
    addFields(qrDfpFaktury, {{"ESpisOperace", T::String, 1},
                             {"ESpisOperaceCas", T::DateTime, 0},
                             {"ESpisOperaceServer", T::String, 300}});
    // Hidden only from view: they stay ordinary fields, so their values can still be written
    // together with the invoice.
    for (const char *journal : {"ESpisOperace", "ESpisOperaceCas", "ESpisOperaceServer"})
        qrDfpFaktury->FieldByName(QLatin1String(journal))->SetVisible(false);
    // Locked because their values come from the server or from the staff list. VytvorilOSC and
    // ZmenilOSC are not in this list and remain writable.
    for (const char *serverFilled : {"FakturaId", "EvidencniCisloFaktury", "DatumVytvoreni", "DatumZmeny",
                                     "VyrizovalPlneJmeno", "VytvorilPlneJmeno", "ZmenilPlneJmeno",
                                     "UcetniPolozkyCastka", "RozpoctovePolozkyCastka"})
        qrDfpFaktury->FieldByName(QLatin1String(serverFilled))->SetReadOnly(true);
    // Names the clerk knows from the panel, for the messages that name a field.
    for (const auto &[field, label] : std::initializer_list<std::pair<const char *, const char *>>{
             {"CisloFaktury", "Číslo faktury"}, {"Dodavatel", "Dodavatel"}, {"UliceDodavatele", "Ulice a číslo domu"},
             {"MestoDodavatele", "Obec"}, {"PscDodavatele", "PSČ"}, {"Ident", "IČ"}, {"Predmet", "Předmět"},
             {"Poznamka", "Poznámka"}, {"CisloJednaciPosty", "Číslo jednací pošty"}, {"DokumentUID", "UID pošty"},
             {"CisloVerejneZakazky", "Číslo veřejné zakázky"}, {"SystemoveCisloVZ", "Číslo veřejné zakázky"},
             {"CisloObjednavky", "Číslo objednávky"}, {"CisloAkceISU", "Číslo akce ISÚ"},
             {"CisloSmlouvy", "Číslo smlouvy"}, {"PocetPriloh", "Počet listů"}})
        qrDfpFaktury->FieldByName(QLatin1String(field))->SetDisplayLabel(QString::fromUtf8(label));
    // Works by the naming pattern of the columns: each role has a number ending in OSC and a name
    // ending in PlneJmeno. A new role needs both fields declared above.
    for (const char *role : {"Vyrizoval", "Vytvoril", "Zmenil"}) {
        const QString osc = QLatin1String(role) + QLatin1String("OSC");
        // For the role Zmenil, the column ZmenilPlneJmeno takes PlneJmeno from the staff row whose
        // Osc equals ZmenilOSC. The subselect expresses the same rule in SQL. Its "ZmenilOSC" has
        // no table prefix and refers to the surrounding invoice row, which holds only as long as
        // the view VZamestnanci has no column of that name.
        qrDfpFaktury->SetClientColumn(QLatin1String(role) + QLatin1String("PlneJmeno"), osc, qrT_Zamestnanci_Export,
                                      QStringLiteral("Osc"), QStringLiteral("PlneJmeno"),
                                      QStringLiteral("SELECT z.\"PlneJmeno\" FROM \"VZamestnanci\" z WHERE z.\"Osc\" = \"%1\"").arg(osc),
                                      {osc, QStringLiteral("VZamestnanci"), QStringLiteral("Osc"), QStringLiteral("PlneJmeno")});
    }
    // The same name as in VyrizovalPlneJmeno, found by the same number in the same list, but as a
    // lookup field. The width of 304 matches the name columns above; keep them equal, or a long
    // name could differ between the two.
    qrDfpFaktury->AddLookupField(QStringLiteral("Vyrizoval"), T::String, 304, qrT_Zamestnanci_Export,
                                 QStringLiteral("VyrizovalOSC"), QStringLiteral("Osc"), QStringLiteral("PlneJmeno"));
    // Labels the grids show where their columns have no title of their own.
    qrDfpFaktury->FieldByName(QStringLiteral("DatumZmeny"))->SetDisplayLabel(QStringLiteral("Datum změny"));
    // Master of both item sets below, so it has to exist before the items helper is called.
    dsDfpFaktury = new TDataSource(qrDfpFaktury, this);
    // Typing into a bound control does not start an edit by itself; the code has to put the
    // dataset into edit mode first. The same holds for both item sets.
    dsDfpFaktury->SetAutoEdit(false);

    // Shared setup of the two item sets. Each reads its rows by a routine that takes the
    // FakturaGuid of the current invoice, writes to its own table by its own key, and re-reads a
    // row through its resync routine. What differs between the two is passed in; the fields are
    // added by the caller afterwards.
    auto items = [this](const QString &name, const QString &routine, const QString &table, const QString &key,
                        const QString &resync) {
        auto *ds = new TADODataSetPK1(this);
        ds->setObjectName(name);
        ds->SetConnection(dbFaktury);
        ds->SetRoutine(routine, {QStringLiteral("FakturaGuid")});
        ds->SetMasterSource(dsDfpFaktury);
        ds->SetUniqueTable(table);
        ds->SetKeyFields(key);
        ds->SetResyncRoutine(resync);
        ds->SetRefreshByResync(true);
        // Items are shown by amount, the same order the cover sheet queries ask for in SQL.
        ds->SetSort(QStringLiteral("Castka"));
        return ds;
    };
    // Covers the usual case in which the item's field and the list's key have the same name, hence
    // key is passed twice. A lookup whose two names differ must call AddLookupField directly.
    auto lookup = [](TDataSet *ds, const char *name, TFieldType type, int size, TDataSet *list, const char *key,
                     const char *result) {
        ds->AddLookupField(QLatin1String(name), type, size, list, QLatin1String(key), QLatin1String(key),
                           QLatin1String(result));
    };

    qrDfpFakturyUcetniPolozky =
        items(QStringLiteral("qrDfpFakturyUcetniPolozky"), QStringLiteral("FIDfpGetFakturyUcetniPolozky"),
              QStringLiteral("DfpFakturyUcetniPolozky"), QStringLiteral("FakturaUcetniPolozkaGuid"),
              QStringLiteral("PDfpFakturyUcetniPolozkyResync"));
    // An item stores codes only. The texts beside them are lookup fields added below and are not
    // columns of the table.
    addFields(qrDfpFakturyUcetniPolozky,
              {{"FakturaUcetniPolozkaGuid", T::String, 38}, {"FakturaUcetniPolozkaId", T::Integer, 0},
               {"FakturaGuid", T::String, 38}, {"Castka", T::Currency, 0}, {"StrediskoKod", T::Integer, 0},
               {"UcetKod", T::String, 6}, {"TypCinnostiKod", T::String, 2}, {"MajetekId", T::String, 50},
               {"ZdrojFinancovaniKod", T::String, 10}});
    addAudit(qrDfpFakturyUcetniPolozky);
    addVersion(qrDfpFakturyUcetniPolozky);
    {
        TDataSet *u = qrDfpFakturyUcetniPolozky;
        u->AddLookupField(QStringLiteral("StediskoKodLookup"), T::Integer, 0, qrCfpStrediska,
                          QStringLiteral("StrediskoKod"), QStringLiteral("StrediskoKod"),
                          QStringLiteral("StrediskoKodText"));
        // Name lookups read the twin ordered by text and code lookups the other one. The value
        // found is the same in either; only the order of the offered list differs.
        lookup(u, "StrediskoNazevLookup", T::String, 50, qrCfpStrediskaText, "StrediskoKod", "Text");
        // Key and result are the same column, so the field repeats the item's own code when the
        // list knows it and serves as a picker of codes.
        lookup(u, "UcetKodLookup", T::String, 6, qrCfpUcty, "UcetKod", "UcetKod");
        lookup(u, "UcetNazevLookup", T::String, 30, qrCfpUctyText, "UcetKod", "Text");
        lookup(u, "TypCinnostiKodLookup", T::String, 2, qrCfpTypyCinnosti, "TypCinnostiKod", "TypCinnostiKod");
        lookup(u, "TypCinnostiNazevLookup", T::String, 50, qrCfpTypyCinnostiText, "TypCinnostiKod", "Text");
        lookup(u, "ZdrojFinancovaniKodLookup", T::String, 10, qrCfpZdrojeFinancovani, "ZdrojFinancovaniKod",
               "ZdrojFinancovaniKod");
        lookup(u, "ZdrojFinancovaniNazevLookup", T::String, 50, qrCfpZdrojeFinancovaniText, "ZdrojFinancovaniKod",
               "Text");
    }
    qrDfpFakturyUcetniPolozky->FieldByName(QStringLiteral("MajetekId"))->SetDisplayLabel(QStringLiteral("Majetek ID"));
    dsDfpFakturyUcetniPolozky = new TDataSource(qrDfpFakturyUcetniPolozky, this);
    dsDfpFakturyUcetniPolozky->SetAutoEdit(false);

    qrDfpFakturyRozpoctovePolozky =
        items(QStringLiteral("qrDfpFakturyRozpoctovePolozky"), QStringLiteral("FIDfpGetFakturyRozpoctovePolozky"),
              QStringLiteral("DfpFakturyRozpoctovePolozky"), QStringLiteral("FakturaRozpoctovaPolozkaGuid"),
              QStringLiteral("PDfpFakturyRozpoctovePolozkyResync"));
    // RozpoctovaJednotkaKod is the only numeric code among these; the other codes are text and can
    // be shown as they are.
    addFields(qrDfpFakturyRozpoctovePolozky,
              {{"FakturaRozpoctovaPolozkaGuid", T::String, 38}, {"FakturaRozpoctovaPolozkaId", T::Integer, 0},
               {"FakturaGuid", T::String, 38}, {"Castka", T::Currency, 0}, {"RozpoctovaJednotkaKod", T::Integer, 0},
               {"ParagrafKod", T::String, 4}, {"RozpoctovaPolozkaKod", T::String, 7}, {"AkceKod", T::String, 20},
               {"TypPraceKod", T::String, 3}, {"CisloJednaciZPRK", T::String, 50}});
    addAudit(qrDfpFakturyRozpoctovePolozky);
    addVersion(qrDfpFakturyRozpoctovePolozky);
    {
        TDataSet *r = qrDfpFakturyRozpoctovePolozky;
        // Matches by the number but shows its text form, the column codeWithText adds with CAST to
        // VARCHAR(3), hence the text field of width 3.
        lookup(r, "RozpoctovaJednotkaKodLookup", T::String, 3, qrCfpRozpoctoveJednotky, "RozpoctovaJednotkaKod",
               "RozpoctovaJednotkaKodText");
        lookup(r, "RozpoctovaJednotkaNazevLookup", T::String, 50, qrCfpRozpoctoveJednotky, "RozpoctovaJednotkaKod",
               "Text");
        lookup(r, "ParagrafKodLookup", T::String, 4, qrCfpParagrafy, "ParagrafKod", "ParagrafKod");
        lookup(r, "ParagrafNazevLookup", T::String, 30, qrCfpParagrafy, "ParagrafKod", "Text");
        // Looks up by the item code alone, although the list holds pairs with a paragraph. The
        // lookup therefore does not check that the item belongs to the paragraph chosen on the
        // row.
        lookup(r, "RozpoctovaPolozkaKodLookup", T::String, 7, qrCfpRozpoctovePolozky, "RozpoctovaPolozkaKod",
               "RozpoctovaPolozkaKod");
        lookup(r, "RozpoctovaPolozkaNazevLookup", T::String, 70, qrCfpRozpoctovePolozky, "RozpoctovaPolozkaKod",
               "Text");
        lookup(r, "AkceKodLookup", T::String, 20, qrCfpAkce, "AkceKod", "AkceKod");
        lookup(r, "AkceNazevLookup", T::String, 50, qrCfpAkce, "AkceKod", "Text");
        // Also by one half of a pair: the type of work is found whatever budget item it is listed
        // under.
        lookup(r, "TypPraceKodLookup", T::String, 3, qrCfpTypyPraci, "TypPraceKod", "TypPraceKod");
        lookup(r, "TypPraceNazevLookup", T::String, 50, qrCfpTypyPraci, "TypPraceKod", "Text");
    }
    dsDfpFakturyRozpoctovePolozky = new TDataSource(qrDfpFakturyRozpoctovePolozky, this);
    dsDfpFakturyRozpoctovePolozky->SetAutoEdit(false);

    // The user's saved addresses.
    qrDfpKontaktniAdresy = new TADODataSetPK(this);
    qrDfpKontaktniAdresy->setObjectName(QStringLiteral("qrDfpKontaktniAdresy"));
    qrDfpKontaktniAdresy->SetConnection(dbFaktury);
    // The argument is the user's number. There is no master source, so it must be set before
    // opening.
    qrDfpKontaktniAdresy->SetRoutine(QStringLiteral("FIDfpGetKontaktniAdresy"), {QStringLiteral("Osc")});
    // The same four columns in the same order as in SetSort below, so the rows arrive about as the
    // view wants them. Change both together.
    qrDfpKontaktniAdresy->SetOrder({{QStringLiteral("Nazev")}, {QStringLiteral("Obec")}, {QStringLiteral("Ulice")},
                                    {QStringLiteral("Psc")}});
    qrDfpKontaktniAdresy->SetUniqueTable(QStringLiteral("DfpKontaktniAdresy"));
    qrDfpKontaktniAdresy->SetKeyFields(QStringLiteral("KontaktniAdresaGuid"));
    qrDfpKontaktniAdresy->SetResyncRoutine(QStringLiteral("PDfpKontaktniAdresyResync"));
    qrDfpKontaktniAdresy->SetSort(QStringLiteral("Nazev,Obec,Ulice,Psc"));
    addFields(qrDfpKontaktniAdresy,
              {{"KontaktniAdresaGuid", T::String, 38}, {"Osc", T::SmallInt, 0}, {"Nazev", T::String, 50},
               {"Ulice", T::String, 30}, {"Obec", T::String, 30}, {"Psc", T::String, 10},
               {"Poznamka", T::String, 255}, {"DatumVytvoreni", T::DateTime, 0},
               {"DatumPoslednihoPouziti", T::DateTime, 0}, {"PocetPouziti", T::Integer, 0},
               {"AutomatickyNemazat", T::Boolean, 0}, {"Ident", T::String, 50}, {"Dic", T::String, 20},
               {"CisloUctu", T::String, 50}});
    // The only field locked here; the date of last use and the use count stay writable, as do the
    // address columns.
    qrDfpKontaktniAdresy->FieldByName(QStringLiteral("DatumVytvoreni"))->SetReadOnly(true);
    dsDfpKontaktniAdresy = new TDataSource(qrDfpKontaktniAdresy, this);

    // Report templates.
    qrSTiskoveSestavy = Query(QStringLiteral("qrSTiskoveSestavy"),
                              QStringLiteral("SELECT \"TiskovaSestavaId\", \"BLOB\" FROM \"STiskoveSestavy\" "
                                             "WHERE \"ProgramId\" = :ProgramId AND \"TiskovaSestavaId\" = :TiskovaSestavaId"),
                              true);
    // The same key as the query above but without the BLOB column, so asking for a report's name
    // does not fetch the whole template.
    qrSTiskoveSestavyNapovedaFileName =
        Query(QStringLiteral("qrSTiskoveSestavyNapovedaFileName"),
              QStringLiteral("SELECT \"TiskovaSestavaId\", \"NazevSestavy\" FROM \"STiskoveSestavy\" "
                             "WHERE \"ProgramId\" = :ProgramId AND \"TiskovaSestavaId\" = :TiskovaSestavaId"),
              true);

    // Cover sheets.
    qrPruvodniListFaktury = Query(QStringLiteral("qrPruvodniListFaktury"), QString(), true);
    // Both arguments, the centre and the date of receipt, have to be set before opening, as there
    // is no master.
    qrPruvodniListFaktury->SetRoutine(QStringLiteral("FIPruvodniListFaktury"),
                                      {QStringLiteral("StrediskoCislo"), QStringLiteral("DatumPrijeti")});
    qrPruvodniListFakturyCekajici = Query(QStringLiteral("qrPruvodniListFakturyCekajici"), QString(), true);
    // Takes the same two arguments as the candidates; give both the same values, or the two lists
    // will speak of different invoices.
    qrPruvodniListFakturyCekajici->SetRoutine(QStringLiteral("FIPruvodniListFakturyCekajici"),
                                              {QStringLiteral("StrediskoCislo"), QStringLiteral("DatumPrijeti")});
    qrPruvodniListFakturyTisk =
        Query(QStringLiteral("qrPruvodniListFakturyTisk"), QStringLiteral("SELECT * FROM \"VPruvodniListFaktury\""), false);
    // The view joins more than one source of data, so the table to write to and its key are named
    // explicitly.
    qrPruvodniListFakturyTisk->SetUniqueTable(QStringLiteral("DfpFaktury"));
    qrPruvodniListFakturyTisk->SetKeyFields(QStringLiteral("FakturaGuid"));
    // Changes to the rows being printed are held in memory until they are applied, instead of
    // going to the server with each post.
    qrPruvodniListFakturyTisk->SetCachedUpdates(true);
    dsPruvodniListFakturyTisk = new TDataSource(qrPruvodniListFakturyTisk, this);
    // Items of one printed invoice with the texts of their codes joined in, so the report needs no
    // lookup fields. The LEFT JOINs keep an item whose code is missing from a code table; without
    // them its amount would be absent from the sheet.
    qrPruvodniListFakturyTiskUcetniPolozky = Query(
        QStringLiteral("qrPruvodniListFakturyTiskUcetniPolozky"),
        QStringLiteral("SELECT u.*, s.\"Text\" AS \"StrediskoNazev\", uc.\"Text\" AS \"UcetNazev\", "
                       "tc.\"Text\" AS \"TypCinnsotiNazev\", z.\"Text\" AS \"ZdrojFinancovaniNazev\" "
                       "FROM \"DfpFakturyUcetniPolozky\" u "
                       "LEFT JOIN \"CfpStrediska\" s ON s.\"StrediskoKod\" = u.\"StrediskoKod\" "
                       "LEFT JOIN \"CfpUcty\" uc ON uc.\"UcetKod\" = u.\"UcetKod\" "
                       "LEFT JOIN \"CfpTypyCinnosti\" tc ON tc.\"TypCinnostiKod\" = u.\"TypCinnostiKod\" "
                       "LEFT JOIN \"CfpZdrojeFinancovani\" z ON z.\"ZdrojFinancovaniKod\" = u.\"ZdrojFinancovaniKod\" "
                       "WHERE u.\"FakturaGuid\" = :FakturaGuid ORDER BY u.\"Castka\""),
        true);
    // Follows the current row of the print set, whose FakturaGuid fills the parameter: moving to
    // the next invoice changes the items with it.
    qrPruvodniListFakturyTiskUcetniPolozky->SetMasterSource(dsPruvodniListFakturyTisk);
    // The budget side of the same sheet, built the same way and tied to the same master, so both
    // item lists belong to one invoice at any time.
    qrPruvodniListFakturyTiskRozpoctovePolozky = Query(
        QStringLiteral("qrPruvodniListFakturyTiskRozpoctovePolozky"),
        QStringLiteral("SELECT r.*, j.\"Text\" AS \"RozpoctovaJednotkaNazev\", p.\"Text\" AS \"ParagrafNazev\", "
                       "rp.\"Text\" AS \"RozpoctovaPolozkaNazev\", a.\"Text\" AS \"AkceNazev\", "
                       "t.\"Text\" AS \"TypPraceNazev\" "
                       "FROM \"DfpFakturyRozpoctovePolozky\" r "
                       "LEFT JOIN \"CfpRozpoctoveJednotky\" j ON j.\"RozpoctovaJednotkaKod\" = r.\"RozpoctovaJednotkaKod\" "
                       "LEFT JOIN \"CfpParagrafy\" p ON p.\"ParagrafKod\" = r.\"ParagrafKod\" "
                       "LEFT JOIN \"CfpRozpoctovePolozky\" rp ON rp.\"RozpoctovaPolozkaKod\" = r.\"RozpoctovaPolozkaKod\" "
                       "LEFT JOIN \"CfpAkce\" a ON a.\"AkceKod\" = r.\"AkceKod\" "
                       "LEFT JOIN \"CfpTypyPraci\" t ON t.\"TypPraceKod\" = r.\"TypPraceKod\" "
                       "WHERE r.\"FakturaGuid\" = :FakturaGuid ORDER BY r.\"Castka\""),
        true);
    qrPruvodniListFakturyTiskRozpoctovePolozky->SetMasterSource(dsPruvodniListFakturyTisk);
    // Their columns become fields as read; dates and money keep their kind on every engine.
    const QHash<QString, TFieldType> typy{
        {QStringLiteral("DatumPrijeti"), TFieldType::DateTime}, {QStringLiteral("DatumVystaveniFaktury"), TFieldType::DateTime},
        {QStringLiteral("DatumSplatnostiFaktury"), TFieldType::DateTime}, {QStringLiteral("DatumOdeslani"), TFieldType::DateTime},
        {QStringLiteral("DatumVytvoreni"), TFieldType::DateTime}, {QStringLiteral("DatumZmeny"), TFieldType::DateTime},
        {QStringLiteral("Castka"), TFieldType::Currency}, {QStringLiteral("UcetniPolozkyCastka"), TFieldType::Currency},
        {QStringLiteral("RozpoctovePolozkyCastka"), TFieldType::Currency},
        {QStringLiteral("FakturaObsahujePozastavku"), TFieldType::Boolean}};
    // One map of types serves all five, although none needs every entry: Castka, for example, also
    // occurs in the item rows. SQLite has no column types of its own for dates or booleans, so
    // without the map the same column could become text or a number there. A new date or money
    // column in these queries needs an entry too.
    for (TSqlDataSet *q : {qrPruvodniListFaktury, qrPruvodniListFakturyCekajici, qrPruvodniListFakturyTisk,
                           qrPruvodniListFakturyTiskUcetniPolozky, qrPruvodniListFakturyTiskRozpoctovePolozky})
        q->SetDerivedTypes(typy);

    // These sources can come last because no dataset above has them as its master.
    dsPfuNabidkaStredisek = new TDataSource(PfpNabidkaStredisek, this);
    dsCZakazkyFakturyNabidka = new TDataSource(qrCZakazkyFakturyNabidka, this);
    dsPfpZamestnanciKraje = new TDataSource(PfpZamestnanciKraje, this);
    dsT_Zamestnanci_Export = new TDataSource(qrT_Zamestnanci_Export, this);
    dsCPsc = new TDataSource(qrCPsc, this);
}
