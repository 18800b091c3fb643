#include "ConditionFixture.h"
#include "support/PgCluster.h"
#include "data/condition/Condition.h"
#include "data/condition/ConditionEngineRefusal.h"
#include "data/condition/EConditionError.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

using Ids = QList<int>;
Q_DECLARE_METATYPE(ConditionDialect)

namespace {

Ids matchingIds(const Condition &c, const QList<ConditionRowMap> &rows)
{
    Ids ids;
    for (const ConditionRowMap &r : rows)
        if (c.matches(r))
            ids << r.value(QStringLiteral("Id")).toInt();
    return ids;
}

Ids selectIds(QSqlDatabase db, const SqlCondition &sql)
{
    QSqlQuery q(db);
    // The condition follows a query that already has a named parameter of its own.
    q.prepare(QStringLiteral("SELECT \"Id\" FROM \"T\" WHERE \"Id\" > :Od AND %1 ORDER BY \"Id\"").arg(sql.sql));
    q.bindValue(QStringLiteral(":Od"), 0);
    for (int i = 0; i < sql.placeholders.size(); ++i)
        q.bindValue(sql.placeholders.at(i), sql.values.at(i));
    if (!q.exec()) {
        qWarning() << sql.sql << q.lastError().text();
        return {-1};
    }
    Ids ids;
    while (q.next())
        ids << q.value(0).toInt();
    return ids;
}

// Table "Y": "Id", "D" (a date, stored in both SQLite forms) and "S" (text).
bool createYearTable(QSqlDatabase db, bool postgres)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("CREATE TABLE \"Y\" (\"Id\" INTEGER, \"D\" %1, \"S\" TEXT)")
                    .arg(postgres ? QStringLiteral("TIMESTAMP(3)") : QStringLiteral("TEXT"))))
        return false;
    const char *const rows[][2] = {
        {"2025-12-31 23:59:59", "Ab"}, {"2025-12-31T23:59:59", "ab"}, {"2026-01-01", "Ab"},
        {"2026-01-01 00:00:00", "ab"}, {"2026-01-01T00:00:00", "Ab"}, {"2026-01-01 09:00:00", "AB"},
        {"2026-01-01T09:00:00", "Ab"}, {"2026-12-31 23:59:59.999", "ab"}, {"2026-12-31T23:59:59", "Ab"},
        {"2027-01-01 00:00:00", "Ab"}, {"2027-01-01T00:00:00", "ab"}, {nullptr, nullptr},
    };
    int id = 0;
    for (const auto &r : rows) {
        q.prepare(QStringLiteral("INSERT INTO \"Y\" VALUES (?, ?, ?)"));
        q.addBindValue(++id);
        q.addBindValue(r[0] ? QVariant(QString::fromLatin1(r[0])) : QVariant(QMetaType::fromType<QString>()));
        q.addBindValue(r[1] ? QVariant(QString::fromLatin1(r[1])) : QVariant(QMetaType::fromType<QString>()));
        if (!q.exec())
            return false;
    }
    return true;
}

// Ids of "Y" that the condition selects in SQL, and those it matches locally.
std::pair<Ids, Ids> yearIds(QSqlDatabase db, SqlEngine engine, const Condition &c)
{
    const SqlCondition sql = c.toSql(engine);
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT \"Id\" FROM \"Y\" %1 ORDER BY \"Id\"")
                  .arg(sql.sql.isEmpty() ? QString() : QStringLiteral("WHERE ") + sql.sql));
    for (int i = 0; i < sql.placeholders.size(); ++i)
        q.bindValue(sql.placeholders.at(i), sql.values.at(i));
    Ids selected, matched;
    if (!q.exec())
        return {{-1}, {}};
    while (q.next())
        selected << q.value(0).toInt();
    q.exec(QStringLiteral("SELECT \"Id\", \"D\", \"S\" FROM \"Y\" ORDER BY \"Id\""));
    while (q.next())
        if (c.matches(ConditionRowMap({{QStringLiteral("D"), q.value(1)}, {QStringLiteral("S"), q.value(2)}})))
            matched << q.value(0).toInt();
    return {selected, matched};
}

} // namespace

class tst_Condition : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    // Every condition form the program builds or a user may type: local evaluation and SQL on
    // SQLite (and PostgreSQL when a cluster can be started) select the same rows.
    void filters_data();
    void filters();
    void filtersOnPostgres_data() { filters_data(); }
    void filtersOnPostgres();

    // Conditions the program builds: the year of receipt on stored dates of both forms at the
    // year's edges, exact text comparisons; the same rows on both engines and locally.
    void builtConditions_data();
    void builtConditions();
    void builtConditionsRenderBareColumns();

    void renderedSql_data();
    void renderedSql();
    void placeholderNamesAndEmptyCondition();

    void rejected_data();
    void rejected();
    void errorMessageNamesThePlace();
    void limits_data();
    void limits();
    void sqliteNesting();
    void engineRefusals();

private:
    QTemporaryDir m_dir;
    QSqlDatabase m_sqlite;
    QList<ConditionRowMap> m_rows;
    PgCluster *m_pg = nullptr;
    QSqlDatabase m_postgres;
    QList<ConditionRowMap> m_pgRows;
    QString m_pgWhyNot;
};

void tst_Condition::initTestCase()
{
    m_sqlite = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("lite"));
    m_sqlite.setDatabaseName(m_dir.filePath(QStringLiteral("t.sqlite")));
    QVERIFY(m_sqlite.open());
    QString error;
    QVERIFY2(ConditionFixture::create(m_sqlite, false, &error), qPrintable(error));
    m_rows = ConditionFixture::rows(m_sqlite, &error);
    QCOMPARE(m_rows.size(), 7);
    QVERIFY(createYearTable(m_sqlite, false));

    m_pg = PgCluster::shared(&m_pgWhyNot);
    if (!m_pg)
        return;
    const ConnectionParameters p = m_pg->ownerParameters(); // tables of its own in the database
    m_postgres = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("pg"));
    m_postgres.setHostName(p.Host);
    m_postgres.setPort(p.Port);
    m_postgres.setDatabaseName(p.DatabaseName);
    m_postgres.setUserName(p.UserName);
    m_postgres.setPassword(p.Password);
    if (!m_postgres.open()) {
        m_pgWhyNot = m_postgres.lastError().text();
        return;
    }
    QVERIFY2(ConditionFixture::create(m_postgres, true, &error), qPrintable(error));
    m_pgRows = ConditionFixture::rows(m_postgres, &error);
    QCOMPARE(m_pgRows.size(), 7);
    QVERIFY(createYearTable(m_postgres, true));
}

void tst_Condition::cleanupTestCase()
{
    m_sqlite.close();
    m_postgres.close();
}

void tst_Condition::filters_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<ConditionDialect>("dialect");
    QTest::addColumn<Ids>("expected");
    const auto S = ConditionDialect::Server;
    const auto L = ConditionDialect::Local;

    // Date interval of the invoice book: received or sent within it.
    QTest::newRow("interval March") << "((DatumPrijeti >= #8.3.2021#) AND (DatumPrijeti <= #15.3.2021#)) or "
                                       "((DatumOdeslani >= #8.3.2021#) AND (DatumOdeslani <= #15.3.2021#))"
                                    << S << Ids{1, 2};
    QTest::newRow("interval December, sent in it") << "((DatumPrijeti >= #1.12.2019#) AND (DatumPrijeti <= #31.12.2019#)) or "
                                                      "((DatumOdeslani >= #1.12.2019#) AND (DatumOdeslani <= #31.12.2019#))"
                                                   << S << Ids{3, 7};

    // Simple server filter.
    QTest::newRow("starts") << "Dodavatel LIKE 'Stav%'" << S << Ids{1};
    QTest::newRow("ends, no row") << "Dodavatel LIKE '%Stav'" << S << Ids{};
    QTest::newRow("ends, other case") << "Dodavatel LIKE '%STAVBA'" << S << Ids{4};
    QTest::newRow("anywhere") << "Dodavatel LIKE '%brno%'" << S << Ids{1};
    QTest::newRow("text null") << "(Dodavatel is NULL)" << S << Ids{3};
    QTest::newRow("text empty") << "(Dodavatel is null) or (Dodavatel = '')" << S << Ids{3};
    QTest::newRow("quote doubled, like") << "Dodavatel LIKE '%O''Brien%'" << S << Ids{5};
    QTest::newRow("quote doubled, equal") << "Dodavatel = 'o''brien s.r.o.'" << S << Ids{5};
    QTest::newRow("Czech capital, like") << "Dodavatel LIKE 'čez%'" << S << Ids{2};
    QTest::newRow("Czech capital, equal") << "Dodavatel = 'škoda a.s.'" << S << Ids{6};
    QTest::newRow("Czech capitals only") << "Obec = 'žďár'" << S << Ids{6};
    QTest::newRow("escaped percent") << "Dodavatel LIKE '%50[%]%'" << S << Ids{7};
    QTest::newRow("escaped underscore") << "Dodavatel LIKE '%[_]'" << S << Ids{7};
    QTest::newRow("escape character in pattern") << "Dodavatel LIKE '%a! %' OR CisloFaktury LIKE '%\\%'" << S << Ids{7};
    QTest::newRow("placeholders after LIKE") << "Dodavatel LIKE 'S%' AND Cislo = 57 AND Obec LIKE 'b%'" << S << Ids{1};
    QTest::newRow("underscore wildcard") << "Obec LIKE 'Brn_'" << S << Ids{1, 7};
    QTest::newRow("integer null") << "PocetPriloh is null" << S << Ids{2, 3, 7};
    QTest::newRow("integer >=") << "PocetPriloh >= 25" << S << Ids{1, 6};
    QTest::newRow("money =") << "Castka = 1234.50" << S << Ids{1, 5};
    QTest::newRow("money <= 0") << "Castka <= 0.00" << S << Ids{4, 7};
    QTest::newRow("boolean null") << "FakturaObsahujePozastavku is null" << S << Ids{3, 7};
    QTest::newRow("boolean 0") << "FakturaObsahujePozastavku = 0" << S << Ids{1, 4, 6};
    QTest::newRow("boolean 1") << "FakturaObsahujePozastavku = 1" << S << Ids{2, 5};
    QTest::newRow("day <=, times of day") << "(DATEDIFF([day], CONVERT(DATETIME, '5.3.2008', 104), DatumPrijeti) <= 0)"
                                          << S << Ids{4, 6};
    QTest::newRow("day >=") << "(DATEDIFF([day], CONVERT(DATETIME, '5.3.2008', 104), DatumPrijeti) >= 0)" << S
                            << Ids{1, 2, 3, 4, 5, 7};
    QTest::newRow("day =") << "(DATEDIFF([day], CONVERT(DATETIME, '5.3.2008', 104), DatumPrijeti) = 0)" << S << Ids{4};

    // Simple local filter and the address book.
    QTest::newRow("local starts") << "Obec LIKE 'Brno%'" << L << Ids{1, 4, 7};
    QTest::newRow("local anywhere") << "Obec LIKE '%Brno%'" << L << Ids{1, 4, 7};
    QTest::newRow("local star") << "Obec LIKE 'Br*'" << L << Ids{1, 4, 7};
    QTest::newRow("local equal") << "Obec = 'Brno'" << L << Ids{1, 7};
    QTest::newRow("local empty") << "(Obec is null) or (Obec = '')" << L << Ids{3};
    QTest::newRow("local day <=") << "DatumPrijeti < #03/06/2008 00:00:00#" << L << Ids{4, 6};
    QTest::newRow("local day =") << "(DatumPrijeti >= #03/05/2008 00:00:00#) and (DatumPrijeti < #03/06/2008 00:00:00#)"
                                 << L << Ids{4};
    QTest::newRow("local day >=") << "DatumPrijeti >= #03/05/2008 00:00:00#" << L << Ids{1, 2, 3, 4, 5, 7};
    QTest::newRow("local year end") << "DatumPrijeti < #01/01/2009 00:00:00#" << L << Ids{4, 5, 6};
    QTest::newRow("stored address filter") << "DatumVytvoreni > #12/23/2006 00:00:00#" << L << Ids{1};
    QTest::newRow("address prefix") << "Nazev LIKE 'ČEZ%'" << L << Ids{2};
    QTest::newRow("local money") << "Castka = 1234.50" << L << Ids{1, 5};
    QTest::newRow("local boolean") << "FakturaObsahujePozastavku = 1" << L << Ids{2, 5};

    // Two-number filter.
    QTest::newRow("both numbers") << "(Cislo = 57) and (StrediskoCislo = 2100)" << S << Ids{1};
    QTest::newRow("first cleared") << "(Cislo is null) and (StrediskoCislo = 2100)" << S << Ids{4};
    QTest::newRow("second cleared") << "(Cislo >= 100) and (StrediskoCislo is null)" << S << Ids{5};
    QTest::newRow("both cleared") << "(Cislo is null) and (StrediskoCislo is null)" << S << Ids{};

    // Conditions of the edit panel, the public contract picker, the code tables, the cover sheets.
    QTest::newRow("same invoice number") << "CisloFaktury = '2021/15'" << S << Ids{1, 5};
    QTest::newRow("invoice number with quote") << "CisloFaktury = 'x''1'" << S << Ids{4};
    QTest::newRow("contract step 1") << "(Blocked = 0) AND ((UPCisloDlouhe >= 2100) AND (UPCisloDlouhe <= 2199)) AND "
                                        "(ICOViteznehoDodavatele = '12345678')"
                                     << S << Ids{1};
    QTest::newRow("contract step 2") << "(Blocked = 0) AND (NazevViteznehoDodavatele like '%STAVBY%')" << S << Ids{1};
    QTest::newRow("contract step 4") << "(Blocked = 0)" << S << Ids{1, 3};
    QTest::newRow("code table") << "ParagrafKod = '3111'" << S << Ids{1};
    QTest::newRow("cover sheets") << "FakturaGuid = '{11111111-0000-0000-0000-000000000001}' OR "
                                     "FakturaGuid = '{11111111-0000-0000-0000-000000000002}'"
                                  << S << Ids{1, 2};
    QTest::newRow("cover sheets, none chosen") << "FakturaGuid is null" << S << Ids{3, 4, 5, 6, 7};

    // Other forms a user may type.
    QTest::newRow("bracketed name") << "[Text] = 'PRVNÍ'" << S << Ids{1};
    QTest::newRow("not, nulls unknown") << "NOT (Castka > 100)" << S << Ids{2, 4, 7};
    QTest::newRow("not equal skips null") << "Dodavatel <> 'ČEZ Prodej'" << S << Ids{1, 4, 5, 6, 7};
    QTest::newRow("!=") << "Cislo != 57" << S << Ids{2, 3, 5, 6, 7};
    QTest::newRow("= NULL means is null") << "Dodavatel = NULL" << L << Ids{3};
    QTest::newRow("<> NULL") << "Cislo <> NULL" << S << Ids{1, 2, 3, 5, 6, 7};
    QTest::newRow("in") << "Cislo IN (57, 7)" << S << Ids{1, 6};
    QTest::newRow("not in with null") << "Cislo NOT IN (57, NULL)" << S << Ids{};
    QTest::newRow("in texts") << "Obec in ('brno', 'PRAHA')" << S << Ids{1, 5, 7};
    QTest::newRow("between money") << "Castka BETWEEN 0 AND 100" << S << Ids{2, 7};
    QTest::newRow("not between") << "PocetPriloh NOT BETWEEN 1 AND 25" << S << Ids{5, 6};
    QTest::newRow("between dates as text") << "DatumPrijeti BETWEEN '1.3.2008' AND '6.3.2008'" << S << Ids{4, 5, 6};
    QTest::newRow("date as ISO text") << "DatumPrijeti >= '2021-03-15'" << S << Ids{2};
    QTest::newRow("date with time") << "DatumPrijeti > #5.3.2008 16:00#" << S << Ids{1, 2, 3, 4, 5, 7};
    QTest::newRow("upper") << "UPPER(Dodavatel) LIKE 'ŠKODA%'" << S << Ids{6};
    QTest::newRow("days between columns") << "DATEDIFF(day, DatumPrijeti, DatumOdeslani) <= 1" << S << Ids{2, 7};
    QTest::newRow("number as text") << "StrediskoCislo = '2100'" << S << Ids{1, 2, 4, 6};
    QTest::newRow("integer with money") << "Cislo < 57.5" << S << Ids{1, 6};
    QTest::newRow("negative") << "Castka > -5.5 AND Castka < 0" << S << Ids{4};
    QTest::newRow("true literal") << "Blocked = TRUE" << S << Ids{2};
    QTest::newRow("case of keywords and names") << "cislo = 57 and NOT stredISKOcislo IS NULL" << S << Ids{1};
    QTest::newRow("literals only") << "1 = 1 AND 'a' = 'A'" << S << Ids{1, 2, 3, 4, 5, 6, 7};
}

void tst_Condition::filters()
{
    QFETCH(QString, text);
    QFETCH(ConditionDialect, dialect);
    QFETCH(Ids, expected);
    const Condition c = Condition::parse(text, ConditionFixture::columns(), dialect);
    QCOMPARE(matchingIds(c, m_rows), expected);
    QCOMPARE(selectIds(m_sqlite, c.toSql(SqlEngine::Sqlite)), expected);
}

void tst_Condition::filtersOnPostgres()
{
    if (!m_postgres.isOpen())
        QSKIP(qPrintable(QStringLiteral("PostgreSQL is not available: %1").arg(m_pgWhyNot)));
    QFETCH(QString, text);
    QFETCH(ConditionDialect, dialect);
    QFETCH(Ids, expected);
    const Condition c = Condition::parse(text, ConditionFixture::columns(), dialect);
    QCOMPARE(matchingIds(c, m_pgRows), expected);
    QCOMPARE(selectIds(m_postgres, c.toSql(SqlEngine::PostgreSql)), expected);
}

void tst_Condition::builtConditions_data()
{
    QTest::addColumn<int>("which");
    QTest::addColumn<Ids>("expected");
    QTest::newRow("year 2026") << 0 << Ids{3, 4, 5, 6, 7, 8, 9};
    QTest::newRow("first day only") << 1 << Ids{3, 4, 5, 6, 7};
    QTest::newRow("exact text") << 2 << Ids{1, 3, 5, 7, 9, 10};
    QTest::newRow("exact not equal skips null") << 3 << Ids{1, 2, 3, 4, 5, 7, 8, 9, 10, 11};
    QTest::newRow("all of them") << 4 << Ids{3, 5, 7, 9};
    QTest::newRow("null matches nothing") << 5 << Ids{};
    QTest::newRow("empty parts restrict nothing") << 6 << Ids{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    QTest::newRow("exact IN") << 7 << Ids{1, 3, 5, 7, 9, 10};
    QTest::newRow("IN of 2,500 values in three lists") << 8 << Ids{1, 2, 3, 4, 5, 7, 8, 9, 10, 11};
    QTest::newRow("IN of no values matches nothing") << 9 << Ids{};
}

void tst_Condition::builtConditions()
{
    QFETCH(int, which);
    QFETCH(Ids, expected);
    const QString d = QStringLiteral("D"), t = QStringLiteral("S");
    const auto build = [&]() -> Condition {
        switch (which) {
        case 0: return Condition::dayRange(d, QDate(2026, 1, 1), QDate(2027, 1, 1));
        case 1: return Condition::dayRange(d, QDate(2026, 1, 1), QDate(2026, 1, 2));
        case 2: return Condition::equal(t, ColumnType::String, QStringLiteral("Ab"));
        case 3: return Condition::notEqual(t, ColumnType::String, QStringLiteral("AB"));
        case 4: return Condition::all(Condition::dayRange(d, QDate(2026, 1, 1), QDate(2027, 1, 1)),
                                      Condition::equal(t, ColumnType::String, QStringLiteral("Ab")));
        case 5: return Condition::equal(t, ColumnType::String, QVariant());
        case 7: return Condition::in(t, ColumnType::String, {QStringLiteral("Ab"), QStringLiteral("x")});
        case 8: {
            QVariantList many;
            for (int i = 0; i < 2498; ++i)
                many << QStringLiteral("v%1").arg(i);
            many.insert(700, QStringLiteral("ab"));
            many << QStringLiteral("Ab");
            return Condition::in(t, ColumnType::String, many);
        }
        case 9: return Condition::in(t, ColumnType::String, {});
        default: return Condition::all(Condition(), Condition());
        }
    };
    const Condition c = build();
    QCOMPARE(yearIds(m_sqlite, SqlEngine::Sqlite, c), std::make_pair(expected, expected));
    if (!m_postgres.isOpen())
        QSKIP(qPrintable(QStringLiteral("PostgreSQL is not available: %1").arg(m_pgWhyNot)));
    QCOMPARE(yearIds(m_postgres, SqlEngine::PostgreSql, c), std::make_pair(expected, expected));
}

void tst_Condition::builtConditionsRenderBareColumns()
{
    const Condition year = Condition::all(Condition::dayRange(QStringLiteral("D"), QDate(2026, 1, 1), QDate(2027, 1, 1)),
                                          Condition::equal(QStringLiteral("S"), ColumnType::String, QStringLiteral("Ab")));
    const SqlCondition lite = year.toSql(SqlEngine::Sqlite);
    QCOMPARE(lite.sql, QStringLiteral("(\"D\" >= :c1 AND \"D\" < :c2 AND \"S\" = :c3)"));
    QCOMPARE(lite.values, (QVariantList{QStringLiteral("2026-01-01"), QStringLiteral("2027-01-01"), QStringLiteral("Ab")}));
    const SqlCondition pg = year.toSql(SqlEngine::PostgreSql);
    QCOMPARE(pg.sql, QStringLiteral("(\"D\" >= CAST(:c1 AS timestamp) AND \"D\" < CAST(:c2 AS timestamp) AND "
                                    "\"S\" = CAST(:c3 AS text))"));
    QCOMPARE(pg.values.first(), QVariant(QStringLiteral("2026-01-01 00:00:00")));
    const SqlCondition in = Condition::in(QStringLiteral("S"), ColumnType::String, {1, 2}).toSql(SqlEngine::Sqlite);
    QCOMPARE(in.sql, QStringLiteral("(\"S\" IN (:c1, :c2))"));
    QVariantList tooMany;
    for (int i = 0; i <= Condition::MaxInValues * Condition::MaxInLists; ++i)
        tooMany << i;
    QVERIFY_THROWS_EXCEPTION(EConditionError, Condition::in(QStringLiteral("S"), ColumnType::String, tooMany));
}

void tst_Condition::renderedSql_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("engine");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QVariantList>("values");
    const int lite = int(SqlEngine::Sqlite), pg = int(SqlEngine::PostgreSql);
    QTest::newRow("two numbers, SQLite") << "(cislo = 57) and (StrediskoCislo is null)" << lite
                                         << "(\"Cislo\" = :c1 AND \"StrediskoCislo\" IS NULL)" << QVariantList{57LL};
    QTest::newRow("two numbers, PostgreSQL") << "(Cislo >= 100) and (StrediskoCislo = 2100)" << pg
                                             << "(\"Cislo\" >= CAST(:c1 AS bigint) AND \"StrediskoCislo\" = CAST(:c2 AS bigint))"
                                             << QVariantList{100LL, 2100LL};
    // Dates on SQLite: ranges on the bare column in the stored form, to the second.
    QTest::newRow("date, SQLite") << "DatumPrijeti >= #8.3.2021#" << lite << "(\"DatumPrijeti\" >= :c1)"
                                  << QVariantList{QStringLiteral("2021-03-08T00:00:00.000")};
    QTest::newRow("date <=, SQLite") << "#15.3.2021# >= DatumOdeslani" << lite << "(\"DatumOdeslani\" < :c1)"
                                     << QVariantList{QStringLiteral("2021-03-15T00:00:01.000")};
    QTest::newRow("date =, SQLite") << "DatumPrijeti = #5.3.2008 16:45#" << lite
                                    << "((\"DatumPrijeti\" >= :c1 AND \"DatumPrijeti\" < :c2))"
                                    << QVariantList{QStringLiteral("2008-03-05T16:45:00.000"), QStringLiteral("2008-03-05T16:45:01.000")};
    QTest::newRow("date not between, SQLite") << "DatumPrijeti not between #1.3.2021# and #2.3.2021#" << lite
                                              << "((\"DatumPrijeti\" < :c1 OR \"DatumPrijeti\" >= :c2))"
                                              << QVariantList{QStringLiteral("2021-03-01T00:00:00.000"),
                                                              QStringLiteral("2021-03-02T00:00:01.000")};
    QTest::newRow("local date, PostgreSQL") << "DatumPrijeti < #03/06/2008 00:00:00#" << pg
                                            << "(\"DatumPrijeti\" < CAST(:c1 AS timestamp))"
                                            << QVariantList{QStringLiteral("2008-03-06 00:00:00")};
    QTest::newRow("days, PostgreSQL") << "DATEDIFF([day], CONVERT(DATETIME, '5.3.2008', 104), DatumPrijeti) <= 0" << pg
                                      << "((CAST(\"DatumPrijeti\" AS date) - CAST(CAST(:c1 AS timestamp) AS date)) <= "
                                         "CAST(:c2 AS bigint))"
                                      << QVariantList{QStringLiteral("2008-03-05 00:00:00"), 0LL};
    QTest::newRow("money, SQLite") << "Castka = 1234.5" << lite << "(\"Castka\" = CAST(:c1 AS numeric))"
                                   << QVariantList{QStringLiteral("1234.5000")};
    QTest::newRow("boolean, PostgreSQL") << "FakturaObsahujePozastavku = 0" << pg
                                         << "(\"FakturaObsahujePozastavku\" = CAST(:c1 AS boolean))" << QVariantList{false};
}

void tst_Condition::renderedSql()
{
    QFETCH(QString, text);
    QFETCH(int, engine);
    QFETCH(QString, sql);
    QFETCH(QVariantList, values);
    const auto dialect = text.contains(QLatin1Char('/')) ? ConditionDialect::Local : ConditionDialect::Server;
    const SqlCondition out = Condition::parse(text, ConditionFixture::columns(), dialect).toSql(SqlEngine(engine));
    QCOMPARE(out.sql, sql);
    QCOMPARE(out.values, values);
}

void tst_Condition::placeholderNamesAndEmptyCondition()
{
    const ConditionColumns cols = ConditionFixture::columns();
    const SqlCondition like = Condition::parse(QStringLiteral("Dodavatel LIKE 'A%' AND Cislo = 1"), cols)
                                  .toSql(SqlEngine::Sqlite, QStringLiteral("f"), 3);
    QCOMPARE(like.placeholders, (QStringList{QStringLiteral(":f3"), QStringLiteral(":f4")}));
    QCOMPARE(like.values.first().toString(), QStringLiteral("a%")); // folded like the column
    QVERIFY(like.sql.contains(QLatin1String("LIKE :f3 ESCAPE '!'")));

    const Condition blank = Condition::parse(QStringLiteral("  \r\n "), cols);
    QVERIFY(blank.isEmpty());
    QVERIFY(blank.toSql(SqlEngine::PostgreSql).sql.isEmpty());
    QVERIFY(blank.matches(ConditionRowMap()));

    QCOMPARE(Condition::parse(QStringLiteral("[Cislo] = 1 OR cislo = 2 OR Obec IS NULL"), cols).columns(),
             (QStringList{QStringLiteral("Cislo"), QStringLiteral("Obec")}));
}

void tst_Condition::rejected_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<ConditionDialect>("dialect");
    QTest::addColumn<QString>("token");
    const auto S = ConditionDialect::Server;
    QTest::newRow("second statement") << "1=1; DROP TABLE DfpFaktury" << S << ";";
    QTest::newRow("statement after condition") << "Cislo = 1 DROP TABLE DfpFaktury" << S << "DROP";
    QTest::newRow("union") << "Cislo = 1 OR 1=1 UNION SELECT 1" << S << "UNION";
    QTest::newRow("subquery in") << "Cislo IN (SELECT Cislo FROM DfpFaktury)" << S << "SELECT";
    QTest::newRow("subquery") << "Cislo = (SELECT 1)" << S << "(";
    QTest::newRow("line comment") << "Cislo = 1 -- ignored" << S << "--";
    QTest::newRow("block comment") << "Cislo = 1 /* x */" << S << "/*";
    QTest::newRow("exec") << "exec xp_cmdshell 'dir'" << S << "exec";
    QTest::newRow("unknown column") << "Neznamy = 1" << S << "Neznamy";
    QTest::newRow("qualified name") << "dbo.DfpFaktury = 1" << S << ".";
    QTest::newRow("unknown function") << "LEN(Dodavatel) > 3" << S << "LEN";
    QTest::newRow("double quotes") << "Dodavatel = \"x\"" << S << "\"";
    QTest::newRow("unterminated text") << "Dodavatel = 'abc" << S << "'abc";
    QTest::newRow("unterminated name") << "[Dodavatel = 'abc'" << S << "[Dodavatel = 'abc'";
    QTest::newRow("pattern is a column") << "Dodavatel LIKE Obec" << S << "Obec";
    QTest::newRow("like on a number") << "Cislo LIKE '5%'" << S << "Cislo";
    QTest::newRow("text is no number") << "Cislo = 'abc'" << S << "'abc'";
    QTest::newRow("date does not exist") << "DatumPrijeti = #31.2.2021#" << S << "#31.2.2021#";
    QTest::newRow("local form in server") << "DatumPrijeti = #03/08/2021#" << S << "#03/08/2021#";
    QTest::newRow("column types differ") << "Dodavatel = DatumPrijeti" << S << "=";
    QTest::newRow("less than null") << "Cislo < NULL" << S << "<";
    QTest::newRow("incomplete") << "Castka > " << S << "";
    QTest::newRow("open parenthesis") << "(Cislo = 1" << S << "";
    QTest::newRow("extra parenthesis") << "Cislo = 1)" << S << ")";
    QTest::newRow("bare column") << "FakturaObsahujePozastavku" << S << "";
    QTest::newRow("five decimals") << "Castka = 1.23456" << S << "1.23456";
    QTest::newRow("datediff month") << "DATEDIFF(month, DatumPrijeti, DatumOdeslani) = 0" << S << "month";
    QTest::newRow("convert style") << "DatumPrijeti > CONVERT(DATETIME, '5.3.2008', 120)" << S << "120";
    QTest::newRow("boolean ordering") << "Blocked > 0" << S << ">";
    QTest::newRow("boolean two") << "Blocked = 2" << S << "2";
    QTest::newRow("arithmetic") << "Cislo + 1 = 2" << S << "+";
    QTest::newRow("huge integer") << "Cislo = 99999999999999999999" << S << "99999999999999999999";
}

void tst_Condition::rejected()
{
    QFETCH(QString, text);
    QFETCH(ConditionDialect, dialect);
    QFETCH(QString, token);
    try {
        Condition::parse(text, ConditionFixture::columns(), dialect);
        QFAIL("accepted");
    } catch (const EConditionError &e) {
        QCOMPARE(e.token(), token);
        QVERIFY(e.position() >= 0 && e.position() <= text.size());
        QVERIFY2(e.Message().startsWith(QStringLiteral("Chyba v podmínce filtru ")), qPrintable(e.Message()));
    }
}

void tst_Condition::errorMessageNamesThePlace()
{
    const ConditionColumns cols = ConditionFixture::columns();
    QVERIFY_THROWS_EXCEPTION(EConditionError, Condition::parse(QStringLiteral("x"), cols));
    try {
        Condition::parse(QStringLiteral("1=1; DROP TABLE DfpFaktury"), cols);
    } catch (const EConditionError &e) {
        QCOMPARE(e.Message(), QStringLiteral("Chyba v podmínce filtru u „;“ (znak 4): podmínka nesmí obsahovat "
                                             "středník ani další příkazy."));
        QCOMPARE(e.position(), 3);
    }
    try {
        Condition::parse(QStringLiteral("Cislo ="), cols);
    } catch (const EConditionError &e) {
        QCOMPARE(e.Message(), QStringLiteral("Chyba v podmínce filtru na konci textu: podmínka není úplná."));
    }
}

namespace {

QString nested(int depth, const QString &inner = QStringLiteral("Cislo = 57"))
{
    return QString(depth, QLatin1Char('(')) + inner + QString(depth, QLatin1Char(')'));
}

// n comparisons joined by OR, only the last one true for row 1.
QString terms(int n)
{
    QStringList parts;
    for (int i = 1; i < n; ++i)
        parts << QStringLiteral("FakturaGuid = '{%1}'").arg(i);
    parts << QStringLiteral("Cislo = 57");
    return parts.join(QStringLiteral(" OR "));
}

// An IN list of n values, only 57 of row 1 among them.
QString inList(int n)
{
    QStringList values{QStringLiteral("57")};
    for (int i = 1; i < n; ++i)
        values << QString::number(100000 + i);
    return QStringLiteral("Cislo IN (%1)").arg(values.join(QStringLiteral(", ")));
}

QString pattern(int length)
{
    return QStringLiteral("Dodavatel LIKE 'Stav%1'").arg(QString(length - 4, QLatin1Char('%')));
}

} // namespace

void tst_Condition::limits_data()
{
    QTest::addColumn<QString>("accepted"); // at the limit: selects row 1 everywhere
    QTest::addColumn<QString>("refused");  // one over the limit
    QTest::addColumn<QString>("reason");
    const int depth = Condition::MaxDepth;
    QTest::newRow("parentheses") << nested(depth) << nested(depth + 1)
                                 << QStringLiteral("podmínka je vnořena příliš hluboko (nejvýše %1 úrovní).").arg(depth);
    QTest::newRow("NOTs") << QStringLiteral("NOT ").repeated(depth) + "Cislo = 57"
                          << QStringLiteral("NOT ").repeated(depth + 1) + "Cislo = 57"
                          << QStringLiteral("podmínka je vnořena příliš hluboko (nejvýše %1 úrovní).").arg(depth);
    QTest::newRow("very deep") << nested(depth) << QString(100000, QLatin1Char('('))
                               << QStringLiteral("podmínka je vnořena příliš hluboko (nejvýše %1 úrovní).").arg(depth);
    QTest::newRow("terms") << terms(Condition::MaxTerms) << terms(Condition::MaxTerms + 1)
                           << QStringLiteral("podmínka má příliš mnoho porovnání (nejvýše %1).").arg(Condition::MaxTerms);
    QTest::newRow("2000 ORs") << terms(2) << terms(2000)
                              << QStringLiteral("podmínka má příliš mnoho porovnání (nejvýše %1).").arg(Condition::MaxTerms);
    const QString inReason =
        QStringLiteral("seznamy za IN jsou příliš dlouhé (v celé podmínce nejvýše %1 hodnot).").arg(Condition::MaxInValues);
    QTest::newRow("IN list") << inList(Condition::MaxInValues) << inList(Condition::MaxInValues + 1) << inReason;
    QTest::newRow("IN lists together") << inList(Condition::MaxInValues / 2) + " AND " + inList(Condition::MaxInValues / 2)
                                       << inList(Condition::MaxInValues / 2) + " AND " + inList(Condition::MaxInValues / 2 + 1)
                                       << inReason;
    QTest::newRow("20000 IN values") << inList(2) << inList(20000) << inReason;
    const QString patternReason =
        QStringLiteral("vzor za LIKE je příliš dlouhý (nejvýše %1 znaků).").arg(Condition::MaxPatternLength);
    QTest::newRow("pattern") << pattern(Condition::MaxPatternLength) << pattern(Condition::MaxPatternLength + 1)
                             << patternReason;
    QTest::newRow("60000 pattern") << pattern(5) << pattern(60000) << patternReason;
    QTest::newRow("length") << QStringLiteral("Cislo = 57") + QString(Condition::MaxLength - 10, QLatin1Char(' '))
                            << QStringLiteral("Cislo = 57") + QString(Condition::MaxLength - 9, QLatin1Char(' '))
                            << QStringLiteral("podmínka je příliš dlouhá (nejvýše %1 znaků).").arg(Condition::MaxLength);

    // The text reaches the engine whole or not at all: a NUL would cut it there.
    const QString control = QStringLiteral("podmínka nesmí obsahovat řídicí znaky (například znak NUL).");
    const QChar nul(0);
    QTest::newRow("NUL in a text") << "Dodavatel = 'Stavby Brno s.r.o.'" << "Dodavatel = 'Stavby" + QString(nul) + "x'"
                                   << control;
    QTest::newRow("NUL in a pattern") << "Dodavatel LIKE 'Stav%'" << "Dodavatel LIKE 'Stav" + QString(nul) + "%'"
                                      << control;
    QTest::newRow("NUL after the condition") << "Cislo = 57" << "Cislo = 57" + QString(nul) + " OR 1 = 1" << control;
    QTest::newRow("line ends between, escape inside") << "Cislo = 57\r\n\tAND Obec = 'Brno'"
                                                      << "Obec = 'Br\x1bno'" << control;
    QTest::newRow("line end inside a text") << "Obec = 'Brno' AND Cislo = 57" << "Obec = 'Br\nno'" << control;
    QTest::newRow("control in a column name") << "[Cislo] = 57" << "[Cis\x01lo] = 57" << control;
}

// Each bound holds before the engine: at the bound the condition still runs on both engines and
// selects its rows, one over it is refused with the Czech reason naming the bound.
void tst_Condition::limits()
{
    QFETCH(QString, accepted);
    QFETCH(QString, refused);
    QFETCH(QString, reason);
    const ConditionColumns cols = ConditionFixture::columns();
    const Condition c = Condition::parse(accepted, cols);
    QCOMPARE(matchingIds(c, m_rows), Ids{1});
    QCOMPARE(selectIds(m_sqlite, c.toSql(SqlEngine::Sqlite)), Ids{1});
    if (m_postgres.isOpen())
        QCOMPARE(selectIds(m_postgres, c.toSql(SqlEngine::PostgreSql)), Ids{1});
    try {
        Condition::parse(refused, cols);
        QFAIL("accepted");
    } catch (const EConditionError &e) {
        QVERIFY2(e.Message().startsWith(QStringLiteral("Chyba v podmínce filtru ")), qPrintable(e.Message()));
        QVERIFY2(e.Message().endsWith(reason), qPrintable(e.Message()));
        QVERIFY(e.position() >= 0 && e.position() <= refused.size());
    }
    if (!m_postgres.isOpen())
        QSKIP(qPrintable(QStringLiteral("PostgreSQL is not available: %1").arg(m_pgWhyNot)));
}

// The deepest nesting accepted still runs on SQLite with folded Czech letters; where the folding
// would nest the SQL deeper than SQLite's parser takes, the renderer refuses before the engine.
void tst_Condition::sqliteNesting()
{
    const ConditionColumns cols = ConditionFixture::columns();
    QString deepest = QStringLiteral("Dodavatel LIKE '%ŠKODA ČEZ Ž%' OR Dodavatel = 'x'");
    for (int i = 0; i < Condition::MaxDepth / 2; ++i) // each level is a NOT and a parenthesis
        deepest = QStringLiteral("NOT (%1 OR Dodavatel IN ('ÁÉÍ', 'ÓÚŮ'))").arg(deepest);
    const Condition c = Condition::parse(deepest, cols);
    const Ids ids = matchingIds(c, m_rows);
    QCOMPARE(selectIds(m_sqlite, c.toSql(SqlEngine::Sqlite)), ids);

    // Every Czech capital in one value, at the deepest alternation of AND and OR.
    QString folded = QStringLiteral("Dodavatel = 'áäčďéěëíĺľňóôöŕřšťúůüýž'");
    for (int i = 0; i < Condition::MaxDepth; ++i)
        folded = QStringLiteral("(Cislo = 57 %1 %2)").arg(i % 2 ? "AND" : "OR", folded);
    const Condition heavy = Condition::parse(folded, cols);
    QVERIFY_THROWS_EXCEPTION(EConditionError, heavy.toSql(SqlEngine::Sqlite));
    try {
        heavy.toSql(SqlEngine::Sqlite);
    } catch (const EConditionError &e) {
        QVERIFY2(e.Message().contains(QStringLiteral("příliš složitá")), qPrintable(e.Message()));
    }
    if (!m_postgres.isOpen())
        QSKIP(qPrintable(QStringLiteral("PostgreSQL is not available: %1").arg(m_pgWhyNot)));
    QCOMPARE(selectIds(m_postgres, heavy.toSql(SqlEngine::PostgreSql)), matchingIds(heavy, m_pgRows));
}

// What the engines answer to conditions too complex for them is told in Czech, their text kept.
void tst_Condition::engineRefusals()
{
    QStringList ors;
    for (int i = 0; i < 2000; ++i)
        ors << QStringLiteral("\"Cislo\" = %1").arg(i);
    const QString tooDeep = QStringLiteral("SELECT \"Id\" FROM \"T\" WHERE ") + ors.join(QStringLiteral(" OR "));
    const QString tooLong = QStringLiteral("SELECT \"Id\" FROM \"T\" WHERE \"Obec\" LIKE '%1'").arg(QString(60000, QLatin1Char('x')));
    const QString plain = QStringLiteral("SELECT \"Id\" FROM \"T\" WHERE \"Neznamy\" = 1");
    const auto refusal = [](QSqlDatabase db, const QString &sql) {
        QSqlQuery q(db);
        if (q.exec(sql))
            return QString();
        const QString engine = q.lastError().databaseText();
        return ConditionEngineRefusal::message(engine) + QStringLiteral("|") + engine;
    };
    const auto check = [](const QString &got, const QString &czech) {
        const QString message = got.section(QLatin1Char('|'), 0, 0);
        const QString engine = got.section(QLatin1Char('|'), 1);
        QVERIFY2(!engine.isEmpty(), "the engine took it");
        QVERIFY2(message.startsWith(czech), qPrintable(got));
        QVERIFY2(message.endsWith(QStringLiteral("Hlášení databáze: ") + engine.trimmed()), qPrintable(got));
    };
    check(refusal(m_sqlite, tooDeep), QStringLiteral("Podmínka filtru je pro databázi příliš složitá"));
    check(refusal(m_sqlite, tooLong), QStringLiteral("Vzor za LIKE je pro databázi příliš složitý"));
    QCOMPARE(refusal(m_sqlite, plain).section(QLatin1Char('|'), 0, 0), QString());

    if (!m_postgres.isOpen())
        QSKIP(qPrintable(QStringLiteral("PostgreSQL is not available: %1").arg(m_pgWhyNot)));
    const QString pgDeep = QStringLiteral("SELECT \"Id\" FROM \"T\" WHERE ") + QStringLiteral("NOT (").repeated(100000)
        + QStringLiteral("\"Cislo\" = 1") + QString(100000, QLatin1Char(')'));
    check(refusal(m_postgres, pgDeep), QStringLiteral("Podmínka filtru je pro databázi příliš složitá"));
    QCOMPARE(refusal(m_postgres, plain).section(QLatin1Char('|'), 0, 0), QString());
}

QTEST_GUILESS_MAIN(tst_Condition)
#include "tst_Condition.moc"
