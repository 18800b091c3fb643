/*
 * Fills a database with made-up but consistent invoice data: code tables, offices, staff,
 * contracts, postal codes, invoices with their items, and contact addresses. DemoData::fill()
 * opens a transaction and runs Demo, whose steps insert rows built from the constant tables
 * through prepared statements. Invoices go through a DemoInvoiceWriter, either a bulk one or the
 * RowWriter here, and may be committed in parts. The steps share one seeded random generator, so
 * the order of the draws is part of the result: an added draw changes the values that follow it.
 * Many numbers tie the tables together by position, above all the order of kCentres and kPeople.
 */
#include "data/backend/DemoData.h"

#include "app/Psc.h"
#include "data/backend/DemoInvoiceWriter.h"
#include "data/backend/EDatabaseError.h"
#include "data/backend/SqlBackend.h"
#include "data/backend/SqlTransaction.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <algorithm>

namespace {

// One prepared INSERT executed for many rows.
class Inserter
{
public:
    // Quotes the column names but takes the table name as given, so the caller passes it quoted
    // and may add a schema. Columns StrediskoKod and Text give: INSERT INTO "CfpStrediska"
    // ("StrediskoKod", "Text") VALUES (?, ?). A wrong table or column can thus show up here,
    // before a row is sent.
    Inserter(const QSqlDatabase &db, const QString &table, const QStringList &columns) : m_query(db), m_table(table)
    {
        QStringList quoted, marks;
        for (const QString &c : columns) {
            quoted.append(QLatin1Char('"') + c + QLatin1Char('"'));
            marks.append(QStringLiteral("?"));
        }
        if (!m_query.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                 .arg(table, quoted.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")))))
            throw EDatabaseError(QStringLiteral("Nelze připravit zápis do tabulky %1: %2").arg(table, m_query.lastError().text()));
    }
    // Values are bound by position: they must come in the order and number of the columns given to
    // the constructor. Nothing here compares the two lists.
    void add(const QVariantList &values)
    {
        for (int i = 0; i < values.size(); ++i)
            m_query.bindValue(i, values.at(i));
        if (!m_query.exec())
            throw EDatabaseError(QStringLiteral("Zápis ukázkových dat do tabulky %1 selhal: %2")
                                     .arg(m_table, m_query.lastError().text()));
    }

private:
    QSqlQuery m_query;
    // Kept for the error text of add().
    QString m_table;
};

// The invoices row by row through the book's triggers.
class RowWriter : public DemoInvoiceWriter
{
public:
    // Prepares its four statements once for the whole run. invoiceColumns(), accountingColumns()
    // and budgetColumns() fix the order in which Demo::invoices() has to pass its values.
    explicit RowWriter(const QSqlDatabase &db)
        : m_invoices(db, QStringLiteral("\"DfpFaktury\""), invoiceColumns()),
          m_accounting(db, QStringLiteral("\"DfpFakturyUcetniPolozky\""), accountingColumns()),
          m_budget(db, QStringLiteral("\"DfpFakturyRozpoctovePolozky\""), budgetColumns()), m_send(db)
    {
        if (!m_send.prepare(QStringLiteral("UPDATE \"DfpFaktury\" SET \"DatumOdeslani\" = ?, \"DatumZmeny\" = ? "
                                           "WHERE \"FakturaGuid\" = ?")))
            throw EDatabaseError(QStringLiteral("Nelze připravit odeslání ukázkových faktur: %1").arg(m_send.lastError().text()));
    }
    void invoice(const QVariantList &values) override { m_invoices.add(values); }
    void accountingItem(const QVariantList &values) override { m_accounting.add(values); }
    void budgetItem(const QVariantList &values) override { m_budget.add(values); }
    void send(const QString &key, const QDateTime &when) override
    {
        // The same time is bound twice, so the date of the last change equals the date of sending.
        // A key that matches no invoice is not reported, as an UPDATE of no rows succeeds.
        m_send.bindValue(0, when);
        m_send.bindValue(1, when);
        m_send.bindValue(2, key);
        if (!m_send.exec())
            throw EDatabaseError(QStringLiteral("Odeslání ukázkové faktury selhalo: %1").arg(m_send.lastError().text()));
    }
    // Nothing to do: each row was executed when it was passed in, so none is waiting when a part
    // ends.
    void endPart() override {}

private:
    Inserter m_invoices, m_accounting, m_budget;
    QSqlQuery m_send;
};

// Invoices a bulk writer holds in memory at a time.
constexpr int kBulkRows = 20000;

struct Centre
{
    // The thousands are the region (512, 513, 514) and the last three digits the office: 100 is
    // the regional office, other values are its branches.
    int number;
    const char *city;
    const char *cityKde;  // after the preposition
    const char *city6;    // sixth case
    const char *ve;
    const char *street;
    // A number without the space, unlike Supplier::psc, which is text such as "140 53".
    int psc;
    const char *district;
};

// The order carries meaning. Index 1 is the branch of the demo user in staff() and invoices(),
// index 0 the regional office above it, and the handlers of the invoices are worked out from the
// index. Each region needs its office ending in 100, because branches look up their superior
// there.
const Centre kCentres[] = {
    {512100, "Plzeň", "Plzni", "Plzni", "v", "Náměstí Republiky 28", 30100, "Plzeň-město"},
    {512201, "Klatovy", "Klatovech", "Klatovech", "v", "Masarykova 412", 33901, "Klatovy"},
    {512202, "Domažlice", "Domažlicích", "Domažlicích", "v", "Chodské náměstí 96", 34401, "Domažlice"},
    {512203, "Rokycany", "Rokycanech", "Rokycanech", "v", "Jiráskova 75", 33701, "Rokycany"},
    {513100, "Karlovy Vary", "Karlových Varech", "Karlových Varech", "v", "Závodní 353/88", 36006, "Karlovy Vary"},
    {513201, "Cheb", "Chebu", "Chebu", "v", "Obrněné brigády 2166/14", 35002, "Cheb"},
    {513202, "Sokolov", "Sokolově", "Sokolově", "v", "Jednoty 1773", 35601, "Sokolov"},
    {514100, "Ústí nad Labem", "Ústí nad Labem", "Ústí nad Labem", "v", "Velká Hradební 3118/48", 40001, "Ústí nad Labem"},
    {514201, "Děčín", "Děčíně", "Děčíně", "v", "Masarykovo náměstí 60/1", 40502, "Děčín"},
};

// The short office number: 512100 gives (512 - 500) * 100 + 0 = 1200, 512201 gives 1201 and 514201
// gives 1401. Only the last two digits of a branch survive, so a centre 512301 would collide with
// 512201.
int shortNumber(int centre)
{
    return (centre / 1000 - 500) * 100 + (centre % 1000 == 100 ? 0 : centre % 100);
}

// By position the names of budget units 512, 513 and 514 in codeTables(); the order must follow
// the region numbers.
const char *kRegionNames[] = {"Plzeňský kraj", "Karlovarský kraj", "Ústecký kraj"};

struct Person
{
    const char *jmeno;
    const char *prijmeni;
    bool female;
};

// The position gives the personal number, 1001 for the first. The first entry becomes the demo
// user, the entries after it become the heads of the centres, and the last one is entered as no
// longer working. Inserting a person in the middle renumbers those behind.
const Person kPeople[] = {
    {"Jan", "Novák", false}, {"Petr", "Svoboda", false}, {"Jana", "Dvořáková", true}, {"Marie", "Černá", true},
    {"Josef", "Procházka", false}, {"Pavel", "Kučera", false}, {"Eva", "Veselá", true}, {"Hana", "Horáková", true},
    {"Martin", "Němec", false}, {"Tomáš", "Marek", false}, {"Lenka", "Pokorná", true}, {"Kateřina", "Pospíšilová", true},
    {"Jiří", "Hájek", false}, {"Miroslav", "Jelínek", false}, {"Lucie", "Králová", true}, {"Věra", "Růžičková", true},
    {"František", "Beneš", false}, {"Jaroslav", "Fiala", false}, {"Alena", "Sedláčková", true}, {"Zdeňka", "Doležalová", true},
    {"Karel", "Zeman", false}, {"Milan", "Kolář", false}, {"Ivana", "Navrátilová", true}, {"Monika", "Čermáková", true},
    {"Václav", "Urban", false}, {"Michal", "Vaněk", false}, {"Petra", "Blažková", true}, {"Markéta", "Kříženecká", true},
    {"Lukáš", "Kratochvíl", false}, {"Roman", "Bartoš", false}, {"Jitka", "Vlčková", true}, {"Dana", "Polášková", true},
    {"Zdeněk", "Musil", false}, {"Ladislav", "Šimek", false}, {"Helena", "Konečná", true}, {"Ludmila", "Malá", true},
    {"Stanislav", "Holub", false}, {"David", "Štěpánek", false}, {"Veronika", "Kadlecová", true}, {"Barbora", "Soukupová", true},
    {"Ondřej", "Bureš", false}, {"Radek", "Staněk", false}, {"Simona", "Šťastná", true}, {"Renata", "Moravcová", true},
    {"Vladimír", "Tichý", false}, {"Antonín", "Vávra", false}, {"Pavla", "Říhová", true}, {"Michaela", "Machová", true},
    {"Vojtěch", "Pešek", false}, {"Jindřich", "Sýkora", false}, {"Olga", "Jirešová", true}, {"Tereza", "Kubátová", true},
};

// Picked by position, with empty strings for people without a title. staff() steps through this
// table by one and through kTitlesAfter by three, so the pairs vary: person 3 gets "Ing." and,
// from index 9, "MBA". Both tables are read as Latin-1, so the entries should stay plain ASCII.
const char *kTitlesBefore[] = {"", "", "", "Ing.", "Bc.", "Mgr.", "", "JUDr.", "Ing.", ""};
const char *kTitlesAfter[] = {"", "", "", "", "Ph.D.", "", "DiS.", "", "", "MBA"};

struct Supplier
{
    const char *name;
    const char *street;
    const char *city;
    const char *psc;
    const char *ico;
    const char *subject;
};

// addresses() reads indexes 0, 3, 6 up to 15 without a bounds check, so at least 16 entries are
// needed. The other users take the index modulo the size or draw it within the size.
const Supplier kSuppliers[] = {
    {"ČEZ Prodej, a.s.", "Duhová 1/425", "Praha 4", "140 53", "27232433", "Dodávka elektrické energie"},
    {"innogy Energie, s.r.o.", "Limuzská 3135/12", "Praha 10", "108 00", "49903209", "Dodávka zemního plynu"},
    {"Vodárna Plzeň a.s.", "Malostranská 143/2", "Plzeň", "326 00", "25205625", "Vodné a stočné"},
    {"O2 Czech Republic a.s.", "Za Brumlovkou 266/2", "Praha 4", "140 22", "60193336", "Telekomunikační služby"},
    {"Česká pošta, s.p.", "Politických vězňů 909/4", "Praha 1", "110 00", "47114983", "Poštovní služby"},
    {"Kancelářské potřeby Klatovy s.r.o.", "Plzeňská 188", "Klatovy", "339 01", "26354921", "Kancelářské potřeby"},
    {"Stavby Šumava spol. s r.o.", "Nádražní 524", "Sušice", "342 01", "45357102", "Oprava střechy budovy"},
    {"AUTO Durych, s.r.o.", "Domažlická 1126", "Plzeň", "318 00", "26359045", "Servis služebního vozidla"},
    {"Benzina, s.r.o.", "Wellnerova 1322/3c", "Praha 9", "190 00", "60193328", "Pohonné hmoty"},
    {"ALFA Úklid a údržba s.r.o.", "Husova 12", "Rokycany", "337 01", "28011287", "Úklid kancelářských prostor"},
    {"Krušnohorská tiskárna s.r.o.", "Svatopluka Čecha 1109", "Sokolov", "356 01", "25226631", "Tisk formulářů"},
    {"Chebská realitní a.s.", "Evropská 2690/17", "Cheb", "350 02", "63509431", "Nájemné za kancelářské prostory"},
    {"Severočeské vodovody a kanalizace, a.s.", "Přítkovská 1689", "Teplice", "415 50", "49099469", "Vodné a stočné"},
    {"Elektro Děčín s.r.o.", "Teplická 212/41", "Děčín", "405 02", "27314189", "Revize elektrických zařízení"},
    {"Výpočetní technika Bohemia s.r.o.", "Klatovská třída 1482/51", "Plzeň", "301 00", "29112854", "Nákup počítačů a příslušenství"},
    {"Lázeňská školicí a.s.", "Zahradní 1922/7", "Karlovy Vary", "360 01", "26408301", "Školení zaměstnanců"},
    {"Advokátní kancelář Hrubý & partneři", "Pražská 18", "Ústí nad Labem", "400 01", "71234567", "Právní služby"},
    {"Zahrady Domažlice s.r.o.", "Husova třída 340", "Domažlice", "344 01", "28045912", "Údržba zeleně"},
    {"PROTEKTA požární ochrana s.r.o.", "Karlovarská 77", "Plzeň", "323 00", "25201840", "Kontrola hasicích přístrojů"},
    {"Nábytek Kovář s.r.o.", "Chomutovská 2340", "Most", "434 01", "27332497", "Kancelářský nábytek"},
};

// One row of the postal code table; postalCodes() uses the municipality's name for the post office
// as well.
struct Municipality
{
    const char *obec;
    int psc;
    const char *okresKod;
    const char *okres;
};

// Municipalities with their postal codes and districts.
const Municipality kMunicipalities[] = {
    {"Plzeň", 30100, "CZ0323", "Plzeň-město"}, {"Klatovy", 33901, "CZ0322", "Klatovy"},
    {"Sušice", 34201, "CZ0322", "Klatovy"}, {"Horažďovice", 34101, "CZ0322", "Klatovy"},
    {"Nýrsko", 34022, "CZ0322", "Klatovy"}, {"Železná Ruda", 34004, "CZ0322", "Klatovy"},
    {"Plánice", 34034, "CZ0322", "Klatovy"}, {"Janovice nad Úhlavou", 34021, "CZ0322", "Klatovy"},
    {"Domažlice", 34401, "CZ0321", "Domažlice"}, {"Horšovský Týn", 34601, "CZ0321", "Domažlice"},
    {"Kdyně", 34506, "CZ0321", "Domažlice"}, {"Poběžovice", 34522, "CZ0321", "Domažlice"},
    {"Holýšov", 34562, "CZ0321", "Domažlice"}, {"Staňkov", 34561, "CZ0321", "Domažlice"},
    {"Rokycany", 33701, "CZ0326", "Rokycany"}, {"Radnice", 33808, "CZ0326", "Rokycany"},
    {"Zbiroh", 33808, "CZ0326", "Rokycany"}, {"Mirošov", 33843, "CZ0326", "Rokycany"},
    {"Strašice", 33845, "CZ0326", "Rokycany"}, {"Hrádek", 33842, "CZ0326", "Rokycany"},
    {"Přeštice", 33401, "CZ0324", "Plzeň-jih"}, {"Blovice", 33601, "CZ0324", "Plzeň-jih"},
    {"Nepomuk", 33501, "CZ0324", "Plzeň-jih"}, {"Stod", 33301, "CZ0324", "Plzeň-jih"},
    {"Dobřany", 33441, "CZ0324", "Plzeň-jih"}, {"Spálené Poříčí", 33561, "CZ0324", "Plzeň-jih"},
    {"Nýřany", 33023, "CZ0325", "Plzeň-sever"}, {"Třemošná", 33011, "CZ0325", "Plzeň-sever"},
    {"Kralovice", 33141, "CZ0325", "Plzeň-sever"}, {"Město Touškov", 33033, "CZ0325", "Plzeň-sever"},
    {"Tachov", 34701, "CZ0327", "Tachov"}, {"Stříbro", 34901, "CZ0327", "Tachov"},
    {"Planá", 34815, "CZ0327", "Tachov"}, {"Bor", 34802, "CZ0327", "Tachov"},
    {"Karlovy Vary", 36001, "CZ0412", "Karlovy Vary"}, {"Ostrov", 36301, "CZ0412", "Karlovy Vary"},
    {"Nejdek", 36221, "CZ0412", "Karlovy Vary"}, {"Jáchymov", 36251, "CZ0412", "Karlovy Vary"},
    {"Nová Role", 36225, "CZ0412", "Karlovy Vary"}, {"Toužim", 36453, "CZ0412", "Karlovy Vary"},
    {"Bochov", 36471, "CZ0412", "Karlovy Vary"}, {"Žlutice", 36452, "CZ0412", "Karlovy Vary"},
    {"Cheb", 35002, "CZ0411", "Cheb"}, {"Mariánské Lázně", 35301, "CZ0411", "Cheb"},
    {"Františkovy Lázně", 35101, "CZ0411", "Cheb"}, {"Aš", 35201, "CZ0411", "Cheb"},
    {"Hranice", 35124, "CZ0411", "Cheb"}, {"Lázně Kynžvart", 35491, "CZ0411", "Cheb"},
    {"Teplá", 36461, "CZ0411", "Cheb"}, {"Luby", 35137, "CZ0411", "Cheb"},
    {"Sokolov", 35601, "CZ0413", "Sokolov"}, {"Chodov", 35735, "CZ0413", "Sokolov"},
    {"Kraslice", 35801, "CZ0413", "Sokolov"}, {"Habartov", 35709, "CZ0413", "Sokolov"},
    {"Loket", 35733, "CZ0413", "Sokolov"}, {"Horní Slavkov", 35731, "CZ0413", "Sokolov"},
    {"Kynšperk nad Ohří", 35751, "CZ0413", "Sokolov"}, {"Rotava", 35801, "CZ0413", "Sokolov"},
    {"Ústí nad Labem", 40001, "CZ0427", "Ústí nad Labem"}, {"Chabařovice", 40317, "CZ0427", "Ústí nad Labem"},
    {"Trmice", 40004, "CZ0427", "Ústí nad Labem"}, {"Libouchec", 40335, "CZ0427", "Ústí nad Labem"},
    {"Děčín", 40502, "CZ0421", "Děčín"}, {"Rumburk", 40801, "CZ0421", "Děčín"},
    {"Varnsdorf", 40747, "CZ0421", "Děčín"}, {"Česká Kamenice", 40721, "CZ0421", "Děčín"},
    {"Benešov nad Ploučnicí", 40722, "CZ0421", "Děčín"}, {"Šluknov", 40777, "CZ0421", "Děčín"},
    {"Krásná Lípa", 40746, "CZ0421", "Děčín"}, {"Jiříkov", 40753, "CZ0421", "Děčín"},
    {"Teplice", 41501, "CZ0426", "Teplice"}, {"Bílina", 41801, "CZ0426", "Teplice"},
    {"Duchcov", 41901, "CZ0426", "Teplice"}, {"Krupka", 41742, "CZ0426", "Teplice"},
    {"Osek", 41705, "CZ0426", "Teplice"}, {"Most", 43401, "CZ0425", "Most"},
    {"Litvínov", 43601, "CZ0425", "Most"}, {"Meziboří", 43513, "CZ0425", "Most"},
    {"Chomutov", 43001, "CZ0422", "Chomutov"}, {"Jirkov", 43111, "CZ0422", "Chomutov"},
    {"Kadaň", 43201, "CZ0422", "Chomutov"}, {"Klášterec nad Ohří", 43151, "CZ0422", "Chomutov"},
    {"Litoměřice", 41201, "CZ0423", "Litoměřice"}, {"Roudnice nad Labem", 41301, "CZ0423", "Litoměřice"},
    {"Lovosice", 41002, "CZ0423", "Litoměřice"}, {"Štětí", 41108, "CZ0423", "Litoměřice"},
    {"Terezín", 41155, "CZ0423", "Litoměřice"}, {"Louny", 44001, "CZ0424", "Louny"},
    {"Žatec", 43801, "CZ0424", "Louny"}, {"Podbořany", 44101, "CZ0424", "Louny"},
    {"Postoloprty", 43942, "CZ0424", "Louny"}, {"Praha", 11000, "CZ0100", "Hlavní město Praha"},
    {"Brno", 60200, "CZ0642", "Brno-město"}, {"Ostrava", 70200, "CZ0806", "Ostrava-město"},
    {"Olomouc", 77900, "CZ0712", "Olomouc"}, {"Liberec", 46001, "CZ0513", "Liberec"},
    {"České Budějovice", 37001, "CZ0311", "České Budějovice"}, {"Hradec Králové", 50002, "CZ0521", "Hradec Králové"},
    {"Pardubice", 53002, "CZ0532", "Pardubice"}, {"Zlín", 76001, "CZ0724", "Zlín"},
    {"Jihlava", 58601, "CZ0632", "Jihlava"}, {"Kladno", 27201, "CZ020A", "Kladno"},
    {"Příbram", 26101, "CZ020B", "Příbram"}, {"Beroun", 26601, "CZ0202", "Beroun"},
    {"Písek", 39701, "CZ0314", "Písek"}, {"Strakonice", 38601, "CZ0316", "Strakonice"},
    {"Tábor", 39002, "CZ0317", "Tábor"}, {"Jablonec nad Nisou", 46601, "CZ0512", "Jablonec nad Nisou"},
    {"Mladá Boleslav", 29301, "CZ0207", "Mladá Boleslav"}, {"Kolín", 28002, "CZ0204", "Kolín"},
    {"Kutná Hora", 28401, "CZ0205", "Kutná Hora"}, {"Havlíčkův Brod", 58001, "CZ0631", "Havlíčkův Brod"},
    {"Třebíč", 67401, "CZ0634", "Třebíč"}, {"Znojmo", 66902, "CZ0647", "Znojmo"},
    {"Prostějov", 79601, "CZ0713", "Prostějov"}, {"Přerov", 75002, "CZ0714", "Přerov"},
    {"Opava", 74601, "CZ0805", "Opava"}, {"Frýdek-Místek", 73801, "CZ0802", "Frýdek-Místek"},
    {"Karviná", 73301, "CZ0803", "Karviná"}, {"Havířov", 73601, "CZ0803", "Karviná"},
    {"Náchod", 54701, "CZ0523", "Náchod"}, {"Trutnov", 54101, "CZ0525", "Trutnov"},
    {"Chrudim", 53701, "CZ0531", "Chrudim"}, {"Svitavy", 56802, "CZ0533", "Svitavy"},
    {"Vsetín", 75501, "CZ0723", "Vsetín"}, {"Uherské Hradiště", 68601, "CZ0722", "Uherské Hradiště"},
    {"Hodonín", 69501, "CZ0645", "Hodonín"}, {"Břeclav", 69002, "CZ0644", "Břeclav"},
};

// This and the four arrays below are read with one index and belong together: city, first postal
// code, number of post offices, district and district code. A new city needs an entry in all of
// them and a higher loop limit in postalCodes().
const char *kPostNames[] = {"Plzeň", "Praha", "Brno", "Ostrava"};
const int kPostBase[] = {30100, 11000, 60200, 70200};
const int kPostCount[] = {26, 10, 43, 30};
const char *kPostDistrict[] = {"Plzeň-město", "Hlavní město Praha", "Brno-město", "Ostrava-město"};
const char *kPostDistrictCode[] = {"CZ0323", "CZ0100", "CZ0642", "CZ0806"};

// Writes the data set once. Apart from the open database it depends on the options and the seed.
class Demo
{
public:
    Demo(SqlBackend &backend, const DemoData::Options &o)
        : m_backend(backend), m_db(backend.database()), m_random(o.seed), m_options(o)
    {
        // The options are a private copy, so the defaults filled in here do not reach the caller.
        // Fixing `today` matters for a repeatable result, because invoice dates, ages and the last
        // use of addresses are counted from it.
        if (m_options.today.isNull())
            m_options.today = QDate::currentDate();
        // Tries USER, then USERNAME, then a fixed word, so the first employee has an account name
        // on Unix and on Windows alike.
        if (m_options.userName.isEmpty())
            m_options.userName = qEnvironmentVariable("USER", qEnvironmentVariable("USERNAME", QStringLiteral("uzivatel")));
    }

    // Code tables come first, so the codes are there before the rows that use them. The order also
    // decides which random numbers each step gets: swapping two steps that draw changes the data
    // of both.
    void run()
    {
        codeTables();
        offices();
        staff();
        contracts();
        postalCodes();
        invoices();
        addresses();
    }

private:
    // Makes a random (version 4) UUID from the seeded generator instead of QUuid::createUuid(),
    // which would give different keys on each run.
    QString guid()
    {
        quint64 a = m_random.generate64();
        quint64 b = m_random.generate64();
        // The masks set the fixed bits of the format: 12 random bits such as 0xabc become 0x4abc,
        // where the 4 is the version, and the next byte stays between 0x80 and 0xbf, which is the
        // variant.
        QUuid u(uint(a >> 32), ushort(a >> 16), ushort((a & 0x0fff) | 0x4000), uchar(0x80 | ((b >> 56) & 0x3f)),
                uchar(b >> 48), uchar(b >> 40), uchar(b >> 32), uchar(b >> 24), uchar(b >> 16), uchar(b >> 8), uchar(b));
        // QUuid writes lower-case digits; the keys of this data set are upper-case text in braces.
        return u.toString(QUuid::WithBraces).toUpper();
    }
    // A number from 0 to n - 1; n must be positive.
    int pick(int n) { return int(m_random.bounded(n)); }

    // Fills the code lists and the tables of permitted combinations. The codes are repeated as
    // literals here and in invoices(), so a code removed from a list has to be removed from the
    // pairs, the accounts and the invoice items too.
    void codeTables()
    {
        Inserter strediska(m_db, QStringLiteral("\"CfpStrediska\""), {QStringLiteral("StrediskoKod"), QStringLiteral("Text")});
        for (const Centre &c : kCentres)
            strediska.add({c.number, QStringLiteral("%1 %2").arg(c.number % 1000 == 100 ? QStringLiteral("Krajské pracoviště")
                                                                                        : QStringLiteral("Pobočka"),
                                                                 QString::fromUtf8(c.city))});
        // The headquarters is not in kCentres, so it gets no office, staff or invoices of its own.
        // staff() names it as the superior of the regional offices.
        strediska.add({500100, QStringLiteral("Ústředí Praha")});

        Inserter paragrafy(m_db, QStringLiteral("\"CfpParagrafy\""), {QStringLiteral("ParagrafKod"), QStringLiteral("Text")});
        const QList<QPair<QString, QString>> paragraphs{
            {QStringLiteral("6172"), QStringLiteral("Činnost regionální správy")},
            {QStringLiteral("2212"), QStringLiteral("Silnice")},
            {QStringLiteral("3639"), QStringLiteral("Komunální služby a rozvoj")},
            {QStringLiteral("5311"), QStringLiteral("Bezpečnost a veřejný pořádek")},
            {QStringLiteral("5512"), QStringLiteral("Požární ochrana")},
            {QStringLiteral("3322"), QStringLiteral("Obnova kulturních památek")},
        };
        for (const auto &p : paragraphs)
            paragrafy.add({p.first, p.second});

        Inserter polozky(m_db, QStringLiteral("\"CfpRozpoctovePolozky\""),
                         {QStringLiteral("RozpoctovaPolozkaKod"), QStringLiteral("Text")});
        const QList<QPair<QString, QString>> items{
            {QStringLiteral("5137"), QStringLiteral("Drobný hmotný dlouhodobý majetek")},
            {QStringLiteral("5139"), QStringLiteral("Nákup materiálu jinde nezařazený")},
            {QStringLiteral("5151"), QStringLiteral("Studená voda")},
            {QStringLiteral("5153"), QStringLiteral("Plyn")},
            {QStringLiteral("5154"), QStringLiteral("Elektrická energie")},
            {QStringLiteral("5156"), QStringLiteral("Pohonné hmoty a maziva")},
            {QStringLiteral("5161"), QStringLiteral("Poštovní služby")},
            {QStringLiteral("5162"), QStringLiteral("Služby elektronických komunikací")},
            {QStringLiteral("5164"), QStringLiteral("Nájemné")},
            {QStringLiteral("5166"), QStringLiteral("Konzultační, poradenské a právní služby")},
            {QStringLiteral("5167"), QStringLiteral("Služby školení a vzdělávání")},
            {QStringLiteral("5169"), QStringLiteral("Nákup ostatních služeb")},
            {QStringLiteral("5171"), QStringLiteral("Opravy a udržování")},
            {QStringLiteral("6121"), QStringLiteral("Budovy, haly a stavby")},
            {QStringLiteral("6122"), QStringLiteral("Stroje, přístroje a zařízení")},
        };
        for (const auto &p : items)
            polozky.add({p.first, p.second});

        // Which budget item may go with which paragraph. The accounts below and the invoice items
        // use only pairs entered here, for example 2212 with 6121 and 5512 with 6122.
        Inserter povolene(m_db, QStringLiteral("\"CfpParagrafyToRozpoctovePolozky\""),
                          {QStringLiteral("ParagrafKod"), QStringLiteral("RozpoctovaPolozkaKod")});
        // Paragraph 6172 takes the whole list of items, so a new item is permitted there at once;
        // the other paragraphs have short lists of their own.
        for (const auto &p : items)
            povolene.add({QStringLiteral("6172"), p.first});
        for (const char *code : {"5139", "5169", "5171", "6121"})
            povolene.add({QStringLiteral("2212"), QString::fromLatin1(code)});
        for (const char *code : {"5139", "5151", "5169", "5171"})
            povolene.add({QStringLiteral("3639"), QString::fromLatin1(code)});
        for (const char *code : {"5137", "5139", "5169"})
            povolene.add({QStringLiteral("5311"), QString::fromLatin1(code)});
        for (const char *code : {"5137", "5139", "5169", "5171", "6122"})
            povolene.add({QStringLiteral("5512"), QString::fromLatin1(code)});
        for (const char *code : {"5169", "5171", "6121"})
            povolene.add({QStringLiteral("3322"), QString::fromLatin1(code)});

        Inserter prace(m_db, QStringLiteral("\"CfpTypyPraci\""), {QStringLiteral("TypPraceKod"), QStringLiteral("Text")});
        const QList<QPair<QString, QString>> works{
            {QStringLiteral("001"), QStringLiteral("Běžná údržba")},
            {QStringLiteral("002"), QStringLiteral("Havarijní oprava")},
            {QStringLiteral("003"), QStringLiteral("Revize a kontroly")},
            {QStringLiteral("004"), QStringLiteral("Projektová dokumentace")},
            {QStringLiteral("005"), QStringLiteral("Stavební práce")},
            {QStringLiteral("099"), QStringLiteral("Ostatní")},
        };
        for (const auto &p : works)
            prace.add({p.first, p.second});
        // Work types are given to three items only: 5171, 6121 and 5169.
        Inserter pracePolozky(m_db, QStringLiteral("\"CfpRozpoctovePolozkyToTypyPraci\""),
                              {QStringLiteral("RozpoctovaPolozkaKod"), QStringLiteral("TypPraceKod")});
        for (const char *code : {"001", "002", "003", "099"})
            pracePolozky.add({QStringLiteral("5171"), QString::fromLatin1(code)});
        for (const char *code : {"004", "005"})
            pracePolozky.add({QStringLiteral("6121"), QString::fromLatin1(code)});
        for (const char *code : {"003", "099"})
            pracePolozky.add({QStringLiteral("5169"), QString::fromLatin1(code)});

        Inserter akce(m_db, QStringLiteral("\"CfpAkce\""), {QStringLiteral("AkceKod"), QStringLiteral("Text")});
        // The code for no action is a real row, because accounts and budget items store it instead
        // of leaving the column empty.
        akce.add({QStringLiteral("0000000000"), QStringLiteral("Bez akce")});
        akce.add({QStringLiteral("112V011000001"), QStringLiteral("Rekonstrukce budovy pracoviště Klatovy")});
        akce.add({QStringLiteral("112V011000002"), QStringLiteral("Výměna oken budovy Cheb")});
        akce.add({QStringLiteral("112V012000003"), QStringLiteral("Obnova výpočetní techniky")});
        akce.add({QStringLiteral("112V013000004"), QStringLiteral("Zateplení budovy Děčín")});

        Inserter cinnosti(m_db, QStringLiteral("\"CfpTypyCinnosti\""), {QStringLiteral("TypCinnostiKod"), QStringLiteral("Text")});
        cinnosti.add({QStringLiteral("01"), QStringLiteral("Hlavní činnost")});
        cinnosti.add({QStringLiteral("02"), QStringLiteral("Hospodářská činnost")});
        cinnosti.add({QStringLiteral("03"), QStringLiteral("Jiná činnost")});

        Inserter zdroje(m_db, QStringLiteral("\"CfpZdrojeFinancovani\""),
                        {QStringLiteral("ZdrojFinancovaniKod"), QStringLiteral("Text")});
        zdroje.add({QStringLiteral("1"), QStringLiteral("Státní rozpočet")});
        zdroje.add({QStringLiteral("11"), QStringLiteral("Státní rozpočet – provozní výdaje")});
        zdroje.add({QStringLiteral("12"), QStringLiteral("Státní rozpočet – investice")});
        zdroje.add({QStringLiteral("5"), QStringLiteral("Prostředky Evropské unie")});
        zdroje.add({QStringLiteral("9"), QStringLiteral("Vlastní zdroje")});

        Inserter jednotky(m_db, QStringLiteral("\"CfpRozpoctoveJednotky\""),
                          {QStringLiteral("RozpoctovaJednotkaKod"), QStringLiteral("Text")});
        // Unit codes equal the thousands of the centre numbers: invoices() writes centre / 1000
        // into a budget item, so 512201 belongs to unit 512.
        jednotky.add({500, QStringLiteral("Ústředí")});
        for (int i = 0; i < 3; ++i)
            jednotky.add({512 + i, QString::fromUtf8(kRegionNames[i])});

        Inserter ucty(m_db, QStringLiteral("\"CfpUcty\""),
                      {QStringLiteral("UcetKod"), QStringLiteral("Text"), QStringLiteral("ParagrafKod"),
                       QStringLiteral("RozpoctovaPolozkaKod"), QStringLiteral("AkceKod"), QStringLiteral("NASTROJ"),
                       QStringLiteral("PODKLJEDN"), QStringLiteral("PODMNOZ"), QStringLiteral("UCEL"), QStringLiteral("ZDROJ")});
        struct Account { const char *code, *text, *par, *pol, *akce; };
        // Each account carries its default paragraph, item and action, which must exist in the
        // lists above. The accounts that invoices() draws from are among these, with the same item
        // and paragraph.
        const Account accounts[] = {
            {"501100", "Spotřeba materiálu", "6172", "5139", "0000000000"},
            {"501300", "Spotřeba pohonných hmot", "6172", "5156", "0000000000"},
            {"502100", "Spotřeba elektrické energie", "6172", "5154", "0000000000"},
            {"502200", "Spotřeba plynu", "6172", "5153", "0000000000"},
            {"502300", "Spotřeba vody", "6172", "5151", "0000000000"},
            {"511100", "Opravy a udržování", "6172", "5171", "0000000000"},
            {"518100", "Ostatní služby", "6172", "5169", "0000000000"},
            {"518200", "Telekomunikační služby", "6172", "5162", "0000000000"},
            {"518300", "Nájemné", "6172", "5164", "0000000000"},
            {"518400", "Poštovné", "6172", "5161", "0000000000"},
            {"518500", "Školení a vzdělávání", "6172", "5167", "0000000000"},
            {"518600", "Právní a poradenské služby", "6172", "5166", "0000000000"},
            {"558100", "Drobný hmotný majetek", "6172", "5137", "112V012000003"},
            {"042100", "Nedokončený hmotný majetek – stavby", "2212", "6121", "112V011000001"},
            {"042200", "Nedokončený hmotný majetek – stroje", "5512", "6122", "112V013000004"},
        };
        // Codes are ASCII and read as Latin-1; the names contain Czech letters and must be read as
        // UTF-8. The last five columns get the same values for each account.
        for (const Account &a : accounts)
            ucty.add({QString::fromLatin1(a.code), QString::fromUtf8(a.text), QString::fromLatin1(a.par),
                      QString::fromLatin1(a.pol), QString::fromLatin1(a.akce), QStringLiteral("110"),
                      QStringLiteral("0000"), QStringLiteral("000"), QStringLiteral("000000"), QStringLiteral("1100")});
    }

    // One row for each centre. The region's data is worked out from the number alone, so the
    // regional office need not be written before its branches.
    void offices()
    {
        Inserter adresy(m_db, QStringLiteral("\"CAdresyUP\""),
                        {QStringLiteral("UPCisloDlouhe"), QStringLiteral("UPCislo"), QStringLiteral("Ulice"), QStringLiteral("PSC"),
                         QStringLiteral("Mesto"), QStringLiteral("MestoKde"), QStringLiteral("Mesto6pad"),
                         QStringLiteral("NazevUPven"), QStringLiteral("Email"), QStringLiteral("Ve"), QStringLiteral("PuvodniUP"),
                         QStringLiteral("UPCisloHlavni"), QStringLiteral("SERVERUP"), QStringLiteral("UPCisloKraje"),
                         QStringLiteral("Pro"), QStringLiteral("Utvar"), QStringLiteral("UPCisloSlejvani"),
                         QStringLiteral("UPCisloSidlo"), QStringLiteral("ServerDisk")});
        for (const Centre &c : kCentres) {
            const bool region = c.number % 1000 == 100;
            const QString city = QString::fromUtf8(c.city);
            const QString name = (region ? QStringLiteral("Krajské pracoviště ") : QStringLiteral("Pobočka ")) + city;
            // Integer division cuts off the office part: 512201 / 1000 * 1000 + 100 = 512100,
            // whose short number is 1200. A regional office gets its own number this way.
            const int regionShort = shortNumber(c.number / 1000 * 1000 + 100);
            const QString mail = QStringLiteral("podatelna.%1@urad.example.cz").arg(c.number);
            // The region's short number fills three columns and the office name three others. The
            // region itself is stored as 512 - 500 = 12. The values have to follow the column list
            // above one by one.
            adresy.add({c.number, shortNumber(c.number), QString::fromUtf8(c.street), c.psc, city, QString::fromUtf8(c.cityKde),
                        QString::fromUtf8(c.city6), name, mail, QString::fromLatin1(c.ve), name, regionShort,
                        QStringLiteral("SRV%1").arg(c.number), c.number / 1000 - 500, QStringLiteral("pro"), name, regionShort,
                        regionShort, QStringLiteral("\\\\SRV%1\\data").arg(c.number)});
        }
    }

    // Writes the employees, their contacts under the same personal number, and the departments.
    // Places and heads are settled before the first row is written, because an employee's superior
    // may stand later in kPeople.
    void staff()
    {
        Inserter zam(m_db, QStringLiteral("\"adresar\".\"T_Zamestnanec_export\""),
                     {QStringLiteral("Osc"), QStringLiteral("TitulPred"), QStringLiteral("Jmeno"), QStringLiteral("Prijmeni"),
                      QStringLiteral("TitulZa"), QStringLiteral("UPCislo"), QStringLiteral("Funkce"),
                      QStringLiteral("PrimyNadrizeny"), QStringLiteral("Pracuje"), QStringLiteral("rowguid"),
                      QStringLiteral("DatumVytvoreni"), QStringLiteral("AuditorPravo"), QStringLiteral("CeleJmeno"),
                      QStringLiteral("DepartmentName"), QStringLiteral("DepartmentCode"), QStringLiteral("ZobrazWeb"),
                      QStringLiteral("FunkceWeb"), QStringLiteral("UserName")});
        Inserter kontakt(m_db, QStringLiteral("\"adresar\".\"T_Zamestnanec\""),
                         {QStringLiteral("Osc"), QStringLiteral("Telefon"), QStringLiteral("Linka"), QStringLiteral("Kancelar"),
                          QStringLiteral("Email")});
        Inserter utvar(m_db, QStringLiteral("\"adresar\".\"T_Utvar\""),
                       {QStringLiteral("Nazev"), QStringLiteral("Vedouci"), QStringLiteral("Adresa_Ulice"),
                        QStringLiteral("Adresa_CP"), QStringLiteral("Adresa_Obec"), QStringLiteral("Adresa_PSC"),
                        QStringLiteral("Telefon1"), QStringLiteral("Fax"), QStringLiteral("Email"), QStringLiteral("SpravceSite"),
                        QStringLiteral("zkratka"), QStringLiteral("NazevUtvaruVen"), QStringLiteral("rowguid"),
                        QStringLiteral("DatumVytvoreni"), QStringLiteral("Zastupce"), QStringLiteral("UPCisloDlouhe"),
                        QStringLiteral("UPCisloNadrazenyUtvar"), QStringLiteral("ZobrazWeb"), QStringLiteral("Aktivni"),
                        QStringLiteral("Typ")});
        const int people = int(std::size(kPeople));
        const int centres = int(std::size(kCentres));
        const QDateTime created(QDate(2012, 1, 2), QTime(8, 0));
        // Employee 1001 is the user at 512201; the heads come first in each centre.
        QList<int> centreOf;
        // With nine centres, person 0 goes to centre 1, persons 1 to 8 to the centre of their own
        // index, and 9 to 17 to centres 0 to 8 again. The rest are spread at random. The early
        // rounds make sure that no centre stays empty.
        for (int i = 0; i < people; ++i)
            centreOf.append(i == 0 ? 1 : i < centres ? i : (i < 2 * centres ? i - centres : pick(centres)));
        // Person 1 would join the user at centre 1, leaving centre 0 to person 9. Moved here,
        // person 1 becomes the head of the regional office as 1002, and centre 1 gets person 10 as
        // its head.
        centreOf[1] = 0;
        QHash<int, int> head; // centre index → Osc of the head
        // The first person found in a centre becomes its head, except the user, who stays an
        // ordinary employee. This gives 1002 for centre 0, 1011 for centre 1 and 1001 plus the
        // index for the others, numbers that invoices() relies on.
        for (int i = 0; i < people; ++i)
            if (!head.contains(centreOf[i]) && i != 0)
                head.insert(centreOf[i], 1001 + i);
        for (int i = 0; i < people; ++i) {
            const Person &p = kPeople[i];
            const int osc = 1001 + i;
            const Centre &c = kCentres[centreOf[i]];
            const bool isHead = head.value(centreOf[i]) == osc;
            const QString before = QString::fromLatin1(kTitlesBefore[i % std::size(kTitlesBefore)]);
            const QString after = QString::fromLatin1(kTitlesAfter[(i * 3) % std::size(kTitlesAfter)]);
            const QString jmeno = QString::fromUtf8(p.jmeno), prijmeni = QString::fromUtf8(p.prijmeni);
            const QString funkce = isHead ? (c.number % 1000 == 100 ? QStringLiteral("ředitel krajského pracoviště")
                                                                    : QStringLiteral("vedoucí pobočky"))
                                          : (i % 3 == 0 ? QStringLiteral("referent ekonomického oddělení")
                                                        : QStringLiteral("referent"));
            // Finds the regional office of the person's centre by number: for 513202 it looks for
            // 513100, which is index 4. The start value 0 would remain if a region had no office
            // ending in 100.
            int regionIndex = 0;
            for (int k = 0; k < centres; ++k)
                if (kCentres[k].number == c.number / 1000 * 1000 + 100)
                    regionIndex = k;
            // Staff report to the head of their centre, a branch head to the head of the regional
            // office, and a regional head to nobody; the 0 is stored as NULL below. For the user
            // the chain is 1001, 1011, 1002.
            const int superior = isHead ? (regionIndex == centreOf[i] ? 0 : head.value(regionIndex)) : head.value(centreOf[i]);
            // The first employee gets the account name from the options, so whoever runs the
            // program under it is employee 1001. The others get the first letter of the first name
            // and the surname in lower case.
            const QString account = i == 0 ? m_options.userName
                                           : (QString::fromUtf8(p.jmeno).left(1) + QString::fromUtf8(p.prijmeni)).toLower();
            const QString unit = QString::fromUtf8(c.city);
            // simplified() removes the doubled and outer spaces that missing titles leave in the
            // full name. The last person is stored with Pracuje 0, so the data has an employee who
            // has left.
            zam.add({osc, before, jmeno, prijmeni, after, shortNumber(c.number), funkce, superior ? QVariant(superior) : QVariant(),
                     i == people - 1 ? 0 : 1, guid(), created, 0,
                     QStringLiteral("%1 %2 %3 %4").arg(before, jmeno, prijmeni, after).simplified(),
                     (c.number % 1000 == 100 ? QStringLiteral("Krajské pracoviště ") : QStringLiteral("Pobočka ")) + unit,
                     QString::number(c.number), 1, funkce, account});
            // Person 10 at 512201 gets 370000000 + 201 * 1000 + 10 = 370201010. Centres of
            // different regions can share the middle digits, but the person's index keeps the
            // numbers apart.
            const qint64 phone = 370000000LL + c.number % 1000 * 1000 + i;
            // Every fourth person has no extension, stored as NULL, so that case occurs in the
            // data too. Rooms run from 101 to 130 and then repeat.
            kontakt.add({osc, phone, i % 4 == 0 ? QVariant() : QVariant(100 + i), QStringLiteral("%1").arg(101 + i % 30),
                         QStringLiteral("%1.%2@urad.example.cz").arg(jmeno, prijmeni).toLower()});
        }
        for (int k = 0; k < centres; ++k) {
            const Centre &c = kCentres[k];
            const QString city = QString::fromUtf8(c.city);
            const bool region = c.number % 1000 == 100;
            const QString name = (region ? QStringLiteral("Krajské pracoviště ") : QStringLiteral("Pobočka ")) + city;
            // The address is split at its last space: "Obrněné brigády 2166/14" gives the street
            // "Obrněné brigády" and the number "2166/14". Each street in kCentres therefore has to
            // end with a house number that contains no space.
            utvar.add({name, head.value(k), QString::fromUtf8(c.street).section(QLatin1Char(' '), 0, -2),
                       QString::fromUtf8(c.street).section(QLatin1Char(' '), -1), city, c.psc,
                       qint64(370000000LL + c.number % 1000 * 1000), qint64(370000999LL + c.number % 1000 * 1000),
                       QStringLiteral("%1@urad.example.cz").arg(c.number), head.value(k),
                       (region ? QStringLiteral("KP") : QStringLiteral("P")) + QString::number(c.number), name, guid(), created,
                       QVariant(), c.number, region ? 500100 : c.number / 1000 * 1000 + 100, 1, 1,
                       region ? QStringLiteral("KP") : QStringLiteral("POB")});
        }
    }

    // Writes 16 contracts without drawing random numbers, so this step does not shift the data of
    // the later ones.
    void contracts()
    {
        Inserter z(m_db, QStringLiteral("\"CZakazkyFaktury\""),
                   {QStringLiteral("SystemoveCisloVZ"), QStringLiteral("TypProVykazy"), QStringLiteral("Cislo"),
                    QStringLiteral("ICOViteznehoDodavatele"), QStringLiteral("NazevViteznehoDodavatele"),
                    QStringLiteral("UPCisloDlouhe"), QStringLiteral("Blocked")});
        const char *kinds[] = {"VZMR", "VZMR", "podlimitní", "nadlimitní"};
        for (int i = 0; i < 16; ++i) {
            // 7 has no common factor with the 20 suppliers, so the 16 contracts get 16 different
            // suppliers instead of the first ones in order.
            const Supplier &s = kSuppliers[(i * 7) % std::size(kSuppliers)];
            const Centre &c = kCentres[i % std::size(kCentres)];
            // The first contract is "P15V00001200", the second "P16V00001237". Some invoices name
            // the first one, so its form has to match the text built in invoices(). Contracts 4, 9
            // and 14 are blocked.
            z.add({QStringLiteral("P%1V%2").arg(15 + i % 9).arg(1200 + i * 37, 8, 10, QLatin1Char('0')),
                   QString::fromUtf8(kinds[i % 4]), QStringLiteral("VZ/%1/%2").arg(2015 + i % 9).arg(i + 1, 3, 10, QLatin1Char('0')),
                   QString::fromLatin1(s.ico), QString::fromUtf8(s.name), c.number, i % 5 == 4 ? 1 : 0});
        }
    }

    // Writes one row for each municipality and then the numbered offices of four cities. These
    // cities are in the first table too, so 301 00 appears once as "Plzeň" and once as "Plzeň 1".
    void postalCodes()
    {
        Inserter psc(m_db, QStringLiteral("\"CPSC\""),
                     {QStringLiteral("NazevObce"), QStringLiteral("NazevPosty"), QStringLiteral("KodOkresu"),
                      QStringLiteral("NazevOkresu"), QStringLiteral("Nazev2"), QStringLiteral("PSC")});
        for (const Municipality &m : kMunicipalities) {
            const QString obec = QString::fromUtf8(m.obec);
            psc.add({obec, obec, QString::fromLatin1(m.okresKod), QString::fromUtf8(m.okres), obec, m.psc});
        }
        // Numbered post offices of the big cities ("Plzeň 3" 303 00, "Praha 10" 100 00 …).
        for (int k = 0; k < 4; ++k) {
            const QString city = QString::fromUtf8(kPostNames[k]);
            for (int n = 1; n <= kPostCount[k]; ++n) {
                // Offices follow each other by a hundred: the third in Plzeň gets 30100 + 200 =
                // 30300, the last in Brno 60200 + 4200 = 64400.
                int code = kPostBase[k] + (n - 1) * 100;
                // Prague steps by a thousand: office 1 gives 11000 and office 9 gives 19000, while
                // office 10 goes back to 10000.
                if (k == 1)
                    code = n < 10 ? 10000 + n * 1000 : 10000;
                psc.add({city, QStringLiteral("%1 %2").arg(city).arg(n), QString::fromLatin1(kPostDistrictCode[k]),
                         QString::fromUtf8(kPostDistrict[k]), city, code});
            }
        }
    }

    // Builds the invoices in order of date and passes them with their items to one writer. The
    // same draws are made for the bulk and the row writer. An invoice is written before its items,
    // and it is sent after them.
    void invoices()
    {
        // A null result of bulk() leads to the row writer, just as the option rowByRow does, so
        // the loop below need not know which one it has.
        std::unique_ptr<DemoInvoiceWriter> bulk;
        if (!m_options.rowByRow)
            bulk = DemoInvoiceWriter::bulk(m_backend, kBulkRows);
        if (bulk)
            bulk->setHistory(m_options.history);
        RowWriter rows(m_db);
        DemoInvoiceWriter &writer = bulk ? *bulk : rows;
        const char *accounts[][3] = {{"501100", "5139", "6172"}, {"502100", "5154", "6172"}, {"511100", "5171", "6172"},
                                     {"518100", "5169", "6172"}, {"518200", "5162", "6172"}, {"518300", "5164", "6172"}};
        const QDate first(2015, 1, 2);
        // Adding one in the draw makes today itself possible: with ten days between, bounded(11)
        // gives 0 to 10. At least one day is kept, so the range cannot be empty or negative.
        const qint64 span = std::max<qint64>(1, first.daysTo(m_options.today));
        QList<QDate> dates;
        dates.reserve(m_options.invoices);
        for (int i = 0; i < m_options.invoices; ++i)
            dates.append(first.addDays(qint64(m_random.bounded(quint32(span + 1)))));
        // Sorted before numbering, so that within a centre a higher invoice number does not have
        // an earlier date of receipt.
        std::sort(dates.begin(), dates.end());
        // The last number used in each centre. A new centre starts from 0, so its first invoice is
        // number 1; the count runs on across the years.
        QHash<int, int> numbers;
        const int centres = int(std::size(kCentres));
        // -1 means no restriction, and so does a centre of 0 in the options. An unknown centre is
        // refused before the first invoice is written.
        int onlyCentre = -1;
        for (int k = 0; k < centres && m_options.centre != 0; ++k)
            if (kCentres[k].number == m_options.centre)
                onlyCentre = k;
        if (m_options.centre != 0 && onlyCentre < 0)
            throw EDatabaseError(QStringLiteral("Středisko %1 v ukázkových datech není.").arg(m_options.centre));
        for (int i = 0; i < m_options.invoices; ++i) {
            const QDate received = dates.at(i);
            // the user's branch gets a third
            const int centreIndex = onlyCentre >= 0 ? onlyCentre : i % 3 == 0 ? 1 : pick(centres);
            const int centre = kCentres[centreIndex].number;
            const int cislo = ++numbers[centre];
            const Supplier &s = kSuppliers[pick(int(std::size(kSuppliers)))];
            // Amounts are kept in whole hellers, so that the parts below add up exactly. They run
            // from 500.00 to 25,499.99; one invoice in ten has the random part multiplied by 20
            // and can reach 500,499.80.
            const qint64 hellers = 50000 + qint64(m_random.bounded(2500000)) * (pick(10) == 0 ? 20 : 1);
            const QString key = guid();
            const qint64 age = received.daysTo(m_options.today);
            // Picks an employee who works at the centre: at the user's branch the user or the head
            // 1011, elsewhere the head. The numbers follow from how staff() places people and must
            // change with it.
            const int handler = centreIndex == 1 ? (pick(2) == 0 ? 1001 : 1011) : (centreIndex == 0 ? 1002 : 1001 + centreIndex);
            // Invoices older than 20 days are fully split into items, of the newer ones about a
            // third. Only split invoices older than 30 days can be sent, and about one in ten of
            // those stays unsent, so open invoices of any age occur.
            const bool split = age > 20 || pick(3) == 0;
            const bool sent = split && age > 30 && pick(10) != 0;
            const QDateTime created(received, QTime(8 + pick(9), pick(60)));
            // Counts up from a fixed start, so it is unique within one run.
            const qint64 sid = 4000000 + i;
            // A sent invoice locks its items: one that gets items is sent after them.
            const bool odeslatPozdeji = sent && m_options.items;
            QVariant odeslano;
            // Lets the sending date be drawn in its place among the invoice's values. When sending
            // has to wait for the items, the date is put by in `odeslano` and the row gets NULL;
            // otherwise the row gets the date at once.
            const auto datumOdeslani = [&](const QVariant &datum) {
                odeslano = datum;
                return odeslatPozdeji ? QVariant() : datum;
            };
            // The second date lies 1 to 10 days before receipt and the third 14 to 33 days after
            // it. The amount becomes a double only here, after the calculation in hellers. One
            // invoice in eight refers to the first row of contracts().
            writer.invoice({key, centre, cislo, QDateTime(received, QTime()), QDateTime(received.addDays(-pick(10) - 1), QTime()),
                            QDateTime(received.addDays(14 + pick(20)), QTime()),
                            QStringLiteral("%1%2").arg(received.year()).arg(100000 + pick(900000)), QString::fromUtf8(s.name),
                            QString::fromUtf8(s.street), QString::fromUtf8(s.city), QString::fromUtf8(s.psc),
                            QString::fromLatin1(s.ico), QString::fromUtf8(s.subject), double(hellers) / 100.0,
                            1 | (pick(3) == 0 ? 8 : 0) | (pick(4) == 0 ? 4 : 0), 1 + pick(3), handler,
                            QStringLiteral("UP-%1/%2").arg(sid).arg(received.year()), sid, QStringLiteral("UPXXX%1").arg(sid),
                            pick(8) == 0 ? QVariant(QStringLiteral("P%1V%2").arg(15).arg(1200, 8, 10, QLatin1Char('0')))
                                         : QVariant(QStringLiteral("Nepodléhá VZ")),
                            pick(2) == 0 ? QVariant(QStringLiteral("OBJ-%1/%2").arg(i + 1).arg(received.year())) : QVariant(),
                            pick(25) == 0,
                            datumOdeslani(sent ? QVariant(QDateTime(received.addDays(3 + pick(10)), QTime())) : QVariant()),
                            created, created, handler, handler, 37});
            // With a batch of 1000 the first part ends after i = 999. A batch of 0 or less means a
            // single part, committed by fill().
            const bool endOfPart = m_options.batch > 0 && (i + 1) % m_options.batch == 0;
            // Called on both ways out of the loop body, so that an invoice without items can end a
            // part too. The writer is told first: rows it still holds must reach the database
            // before the commit.
            const auto endPart = [&] {
                if (!endOfPart)
                    return;
                writer.endPart();
                commitBatch();
            };
            // Without the option no invoice has items. Otherwise about half of the unsplit
            // invoices get none and the rest are split in part.
            if (!m_options.items || (!split && pick(2) == 0)) {
                endPart();
                continue;
            }
            // Accounting items: one to three parts; unsplit invoices get only part of the amount.
            const int parts = 1 + pick(3);
            // Half the amount for an unsplit invoice, so its items do not cover the total.
            qint64 rest = split ? hellers : hellers / 2;
            for (int p = 0; p < parts; ++p) {
                // Each part is an even share of what remains plus up to 99 hellers, and the last
                // takes the rest, so nothing is lost by rounding. 100000 in three parts with draws
                // 40 and 7 gives 33373, 33320 and 33307.
                const qint64 part = p == parts - 1 ? rest : rest / (parts - p) + pick(100);
                rest -= part;
            const auto &a = accounts[pick(int(std::size(accounts)))];
                // The accounting and the budget item get the same amount, so both sides of an
                // invoice have equal sums.
                writer.accountingItem({guid(), key, double(part) / 100.0, centre, QString::fromLatin1(a[0]), QStringLiteral("01"),
                                       QStringLiteral("11"), created, handler});
                writer.budgetItem({guid(), key, double(part) / 100.0, centre / 1000, QString::fromLatin1(a[2]),
                                   QString::fromLatin1(a[1]), QStringLiteral("0000000000"), created, handler});
            }
            // Comes after the last item, because a sent invoice accepts no more of them.
            if (odeslatPozdeji)
                writer.send(key, odeslano.toDateTime());
            endPart();
        }
        // Hands over what the writer still holds from the last, unfinished part; fill() commits
        // it.
        writer.endPart();
    }

    // Ends the running transaction and begins the next one.
    void commitBatch()
    {
        // The next transaction is opened at once, because the code after it, up to the commit in
        // fill(), expects one to be running. Parts committed here stay in the database even when a
        // later one fails.
        if (!m_db.commit() || !m_db.transaction())
            throw EDatabaseError(QStringLiteral("Zápis ukázkových faktur selhal: %1").arg(m_db.lastError().text()));
    }

    // Gives the demo user six contact addresses taken from the suppliers.
    void addresses()
    {
        Inserter a(m_db, QStringLiteral("\"DfpKontaktniAdresy\""),
                   {QStringLiteral("KontaktniAdresaGuid"), QStringLiteral("Osc"), QStringLiteral("Nazev"), QStringLiteral("Ulice"),
                    QStringLiteral("Obec"), QStringLiteral("Psc"), QStringLiteral("DatumPoslednihoPouziti"),
                    QStringLiteral("PocetPouziti"), QStringLiteral("AutomatickyNemazat"), QStringLiteral("Ident")});
        for (int i = 0; i < 6; ++i) {
            const Supplier &s = kSuppliers[i * 3];
            // The texts are cut to 50 and 30 characters. The last use goes back by 20 days with
            // each address, from today to 100 days ago, while the number of uses rises from 1 to
            // 11. Only the first address is marked as not to be deleted automatically.
            a.add({guid(), DemoData::kUserOsc, QString::fromUtf8(s.name).left(50), QString::fromUtf8(s.street).left(30),
                   QString::fromUtf8(s.city).left(30), Psc::ulozene(QString::fromUtf8(s.psc)),
                   QDateTime(m_options.today.addDays(-i * 20), QTime(9, 0)), 1 + i * 2, i == 0, QString::fromLatin1(s.ico)});
        }
    }

    SqlBackend &m_backend;
    // QSqlDatabase is a handle whose copies share one connection, so the statements prepared on
    // this copy and the commits in commitBatch() work on the connection it was copied from.
    QSqlDatabase m_db;
    // The single source of chance for the whole run, seeded once in the constructor.
    QRandomGenerator m_random;
    DemoData::Options m_options;
};

} // namespace

void DemoData::fill(SqlBackend &backend, const Options &options)
{
    // An exception from Demo leaves this function before the commit below. Without batches that
    // means none of the data is committed.
    SqlTransaction t(backend.database());
    Demo(backend, options).run();
    t.commit();
    // Thousands of rows just copied in: the planner learns of them now rather than when the
    // server's own statistics run, so the first lists read plan with the real sizes.
    if (backend.engine() == SqlBackend::Engine::PostgreSql)
        QSqlQuery(backend.database())
            .exec(QStringLiteral("ANALYZE dbo.\"DfpFaktury\", dbo.\"DfpFakturyUcetniPolozky\", "
                                 "dbo.\"DfpFakturyRozpoctovePolozky\""));
}

// One row in the account table is enough as a sign, as codeTables() writes it for each data set. A
// query that fails, for example because the table does not exist, counts as not filled.
bool DemoData::isFilled(SqlBackend &backend)
{
    QSqlQuery q(backend.database());
    return q.exec(QStringLiteral("SELECT 1 FROM \"CfpUcty\" LIMIT 1")) && q.next();
}
