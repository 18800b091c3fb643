/*
 * Runs the database's own logic on SQLite and PostgreSQL and holds both to the same expected
 * values. A test takes the engine name from its data row, gets a book from the shared fixture or
 * from demoBook, changes rows with plain SQL and reads them back, mostly through routineRows. What
 * is checked is therefore the work of the server: numbers, versions, sums, locks and names. Order
 * matters inside the tests: items go in before an invoice gets its send date, because the lock
 * refuses them afterwards. Expected values rest on fixed centres and dates, so a change to the
 * demo data or the schema may have to be followed here.
 */
#include "DbFixture.h"

#include "LedvoraVersion.h"
#include "data/backend/DemoData.h"
#include "data/backend/PlneJmeno.h"

#include <QSqlError>
#include <QSqlRecord>
#include <QUuid>

// The server side of the invoice book on both engines: numbering, audit, routines and their shapes.
class tst_Schema : public QObject
{
    Q_OBJECT

    DbFixture m_fixture;

    // Reads a routine as a query: the backend supplies the SELECT for the given parameter names,
    // tail is glued to its end, and the rows come back as maps from column name to value. A
    // statement that fails leaves a warning and gives an empty list, so a caller sees the same
    // result as from a routine without rows.
    QList<QVariantMap> routineRows(SqlBackend &b, const QString &routine, const QVariantMap &params,
                                   const QString &tail = QString())
    {
        QSqlQuery q(b.database());
        q.prepare(b.routineSelect(routine, params.keys()) + tail);
        // The map keys are the bare parameter names that routineSelect got; the placeholders in
        // its text carry a colon, which is added here.
        for (auto it = params.begin(); it != params.end(); ++it)
            q.bindValue(QLatin1Char(':') + it.key(), it.value());
        QList<QVariantMap> rows;
        if (!q.exec()) {
            qWarning("%s", qPrintable(q.lastError().text()));
            return rows;
        }
        while (q.next()) {
            QVariantMap row;
            // Columns are stored by name, so of two columns with the same name the later one would
            // remain.
            for (int i = 0; i < q.record().count(); ++i)
                row.insert(q.record().fieldName(i), q.value(i));
            rows.append(row);
        }
        return rows;
    }

    // A book filled with demo data. The user and the day are fixed, so the content does not depend
    // on who runs the test or when. Without a count no invoices are asked for, which suits the
    // tests that need only the centres, staff and code lists. A null backend from the fixture is
    // handed on unfilled.
    std::unique_ptr<SqlBackend> demoBook(const QString &engine, int invoices = 0)
    {
        auto b = m_fixture.freshOwned(engine);
        if (b) {
            DemoData::Options o;
            o.invoices = invoices;
            o.userName = QStringLiteral("tester");
            o.today = QDate(2021, 3, 15);
            DemoData::fill(*b, o);
        }
        return b;
    }

private slots:
    // Qt Test calls the function with the _data suffix first and then runs the test once for each
    // row it added; QFETCH picks the engine name out of the current row.
    void numbering_data() { DbFixture::engineRows(); }
    void numbering()
    {
        QFETCH(QString, engine);
        auto b = m_fixture.fresh(engine);
        const QString a1 = DbFixture::insertInvoice(*b, 512201);
        const QString a2 = DbFixture::insertInvoice(*b, 512201);
        const QString other = DbFixture::insertInvoice(*b, 513100);
        // A number given by hand moves the numbering of its centre: after 57 the next invoice of
        // 512202 gets 58, while 512201 goes on with its own numbers.
        DbFixture::exec(*b, QStringLiteral("INSERT INTO \"DfpFaktury\" (\"FakturaGuid\", \"StrediskoCislo\", \"Cislo\") VALUES (?, ?, 57)"),
                        {b->newId(), 512202});
        const QString after57 = DbFixture::insertInvoice(*b, 512202);
        // The invoice deleted is the one with the highest number of its centre, 2. Taking the
        // highest remaining number plus one would give 2 again; the next insert has to get 3.
        DbFixture::exec(*b, QStringLiteral("DELETE FROM \"DfpFaktury\" WHERE \"FakturaGuid\" = ?"), {a2});
        const QString a3 = DbFixture::insertInvoice(*b, 512201);

        // value(0) of an empty list is an empty map, so an invoice that is not found shows up as a
        // failed comparison with 0 or an empty text and not as an index out of range.
        auto row = [&](const QString &key) {
            const QList<QVariantMap> rows = routineRows(*b, QStringLiteral("PDfpFakturyResync"), {{QStringLiteral("FakturaGuid"), key}});
            return rows.value(0);
        };
        // Numbers start at 1 in each centre, and the printed form is number/centre: the first
        // invoice of 512201 is 1/512201 and that of 513100 is 1/513100.
        QCOMPARE(row(a1).value(QStringLiteral("Cislo")).toInt(), 1);
        QCOMPARE(row(a1).value(QStringLiteral("EvidencniCisloFaktury")).toString(), QStringLiteral("1/512201"));
        QCOMPARE(row(other).value(QStringLiteral("EvidencniCisloFaktury")).toString(), QStringLiteral("1/513100"));
        QCOMPARE(row(after57).value(QStringLiteral("Cislo")).toInt(), 58);
        // A deleted last number is not given again.
        QCOMPARE(row(a3).value(QStringLiteral("Cislo")).toInt(), 3);
        QVERIFY(row(a1).value(QStringLiteral("FakturaId")).toInt() > 0);
        QVERIFY(row(a1).value(QStringLiteral("FakturaId")) != row(a3).value(QStringLiteral("FakturaId")));
        QVERIFY(!row(a1).value(QStringLiteral("DatumVytvoreni")).isNull());
        QCOMPARE(row(a1).value(QStringLiteral("ProgramId")).toInt(), 37);
        // A key is a GUID in braces: 36 characters with the hyphens plus two braces make 38. The
        // next line parses another key, as fromString gives a null QUuid for malformed text.
        QCOMPARE(b->newId().size(), 38);
        QVERIFY(QUuid::fromString(b->newId()).isNull() == false);
    }

    void resyncReturnsChangedRow_data() { DbFixture::engineRows(); }
    // Changes an invoice, one of its items and an address behind the routines' back and expects
    // the resync routines to return the new values for the key. The budget item is left alone, so
    // its sum also shows that a change of one kind of item does not leak into the other.
    void resyncReturnsChangedRow()
    {
        QFETCH(QString, engine);
        auto b = m_fixture.fresh(engine);
        const QString key = DbFixture::insertInvoice(*b, 512201, 1000);
        const QString item = b->newId();
        DbFixture::exec(*b, QStringLiteral("INSERT INTO \"DfpFakturyUcetniPolozky\" (\"FakturaUcetniPolozkaGuid\", \"FakturaGuid\", "
                                           "\"Castka\", \"UcetKod\") VALUES (?, ?, 400, '501100')"),
                        {item, key});
        const QString budget = b->newId();
        DbFixture::exec(*b, QStringLiteral("INSERT INTO \"DfpFakturyRozpoctovePolozky\" (\"FakturaRozpoctovaPolozkaGuid\", "
                                           "\"FakturaGuid\", \"Castka\", \"ParagrafKod\") VALUES (?, ?, 250.5, '6172')"),
                        {budget, key});
        const QString address = b->newId();
        DbFixture::exec(*b, QStringLiteral("INSERT INTO \"DfpKontaktniAdresy\" (\"KontaktniAdresaGuid\", \"Osc\", \"Nazev\") "
                                           "VALUES (?, 1001, 'Stará')"),
                        {address});
        // The row before the changes, kept to show later that the number stayed and the change
        // time moved on.
        const QVariantMap before = routineRows(*b, QStringLiteral("PDfpFakturyResync"), {{QStringLiteral("FakturaGuid"), key}}).value(0);
        // The change time must be strictly later than the one just read. Without the pause both
        // could fall on the same tick of the clock and the comparison would fail.
        QTest::qWait(20);
        DbFixture::exec(*b, QStringLiteral("UPDATE \"DfpFaktury\" SET \"Dodavatel\" = 'Nový dodavatel a.s.', \"ZmenilOSC\" = 1002 "
                                           "WHERE \"FakturaGuid\" = ?"),
                        {key});
        DbFixture::exec(*b, QStringLiteral("UPDATE \"DfpFakturyUcetniPolozky\" SET \"Castka\" = 600 WHERE \"FakturaUcetniPolozkaGuid\" = ?"),
                        {item});
        DbFixture::exec(*b, QStringLiteral("UPDATE \"DfpKontaktniAdresy\" SET \"Nazev\" = 'Nová' WHERE \"KontaktniAdresaGuid\" = ?"),
                        {address});

        const QList<QVariantMap> invoice = routineRows(*b, QStringLiteral("PDfpFakturyResync"), {{QStringLiteral("FakturaGuid"), key}});
        QCOMPARE(invoice.size(), 1);
        QCOMPARE(invoice[0].value(QStringLiteral("Dodavatel")).toString(), QStringLiteral("Nový dodavatel a.s."));
        // The sum on the invoice follows the item's update from 400 to 600, although no statement
        // here writes it to the invoice.
        QCOMPARE(invoice[0].value(QStringLiteral("UcetniPolozkyCastka")).toDouble(), 600.0);
        QCOMPARE(invoice[0].value(QStringLiteral("RozpoctovePolozkyCastka")).toDouble(), 250.5);
        QCOMPARE(invoice[0].value(QStringLiteral("Cislo")), before.value(QStringLiteral("Cislo")));
        QVERIFY(invoice[0].value(QStringLiteral("DatumZmeny")).toDateTime() > before.value(QStringLiteral("DatumZmeny")).toDateTime());
        // Tests that the column is there; its value may be null, as no staff are added to this
        // book.
        QVERIFY(invoice[0].contains(QStringLiteral("VyrizovalPlneJmeno")));
        QCOMPARE(routineRows(*b, QStringLiteral("PDfpFakturyUcetniPolozkyResync"),
                             {{QStringLiteral("FakturaUcetniPolozkaGuid"), item}})
                     .value(0)
                     .value(QStringLiteral("Castka"))
                     .toDouble(),
                 600.0);
        QCOMPARE(routineRows(*b, QStringLiteral("PDfpFakturyRozpoctovePolozkyResync"),
                             {{QStringLiteral("FakturaRozpoctovaPolozkaGuid"), budget}})
                     .size(),
                 1);
        QCOMPARE(routineRows(*b, QStringLiteral("PDfpKontaktniAdresyResync"), {{QStringLiteral("KontaktniAdresaGuid"), address}})
                     .value(0)
                     .value(QStringLiteral("Nazev"))
                     .toString(),
                 QStringLiteral("Nová"));
        QCOMPARE(routineRows(*b, QStringLiteral("FIDfpGetFakturyUcetniPolozky"), {{QStringLiteral("FakturaGuid"), key}}).size(), 1);
        QCOMPARE(routineRows(*b, QStringLiteral("FIDfpGetKontaktniAdresy"), {{QStringLiteral("Osc"), 1001}}).size(), 1);
        // A condition may be appended to the routine's text.
        QCOMPARE(routineRows(*b, QStringLiteral("FIDfpGetFaktury"), {{QStringLiteral("StrediskoCislo"), 512201}},
                             QStringLiteral(" WHERE \"Cislo\" > 1"))
                     .size(),
                 0);
        // Deleting the invoice deletes its items.
        DbFixture::exec(*b, QStringLiteral("DELETE FROM \"DfpFaktury\" WHERE \"FakturaGuid\" = ?"), {key});
        // The count takes in the whole table, which works because the deleted invoice had the one
        // accounting item put in by this test.
        QCOMPARE(DbFixture::scalar(*b, QStringLiteral("SELECT COUNT(*) FROM \"DfpFakturyUcetniPolozky\"")).toInt(), 0);
    }

    void regionOffice_data() { DbFixture::engineRows(); }
    // Goes through centres of different standing and compares three routines: the centre's own
    // address row, the office of its region and the centres offered to it. A regional office is
    // offered its whole region, a branch just itself.
    void regionOffice()
    {
        QFETCH(QString, engine);
        auto b = demoBook(engine);
        // The centre asked about, then what is expected for it: the region flag, the long number
        // of the regional office and how many centres are offered. For 512100 these are 1, itself
        // and 4, namely 512100, 512201, 512202 and 512203.
        struct Case { int centre; int jeKraj; int office; int offered; };
        for (const Case c : {Case{512100, 1, 512100, 4}, Case{512201, 0, 512100, 1}, Case{514201, 0, 514100, 1},
                             Case{513100, 1, 513100, 3}, Case{999999, 0, 0, 0}}) {
            // The unknown centre 999999 yields no row, and value(0) turns that into an empty map
            // whose values read as 0. That is why its expected flag and office are zeros.
            const auto own = routineRows(*b, QStringLiteral("FIAdresyUP"), {{QStringLiteral("UPCisloDlouhe"), c.centre}});
            QCOMPARE(own.value(0).value(QStringLiteral("JeKraj")).toInt(), c.jeKraj);
            const auto office = routineRows(*b, QStringLiteral("FIAdresyUPKraj"), {{QStringLiteral("StrediskoCislo"), c.centre}});
            QCOMPARE(office.value(0).value(QStringLiteral("UPCisloDlouhe")).toInt(), c.office);
            const auto offered = routineRows(*b, QStringLiteral("PfpNabidkaStredisek"), {{QStringLiteral("StrediskoCislo"), c.centre}});
            QCOMPARE(offered.size(), c.offered);
            // The guard keeps the unknown centre from indexing an empty list.
            if (c.offered > 0) {
                // Where several centres are offered, the regional office has to come first; where
                // there is one, it is the centre asked about, so 512201 gets 512201 and not
                // 512100.
                QCOMPARE(offered[0].value(QStringLiteral("UPCisloDlouhe")).toInt(), c.offered > 1 ? c.office : c.centre);
                QVERIFY(!offered[0].value(QStringLiteral("StrediskoNazev")).toString().isEmpty());
            }
        }
        // Employees of the region of a branch: everybody at the region's centres, the user among them.
        const auto staff = routineRows(*b, QStringLiteral("PfpZamestnanciKraje"), {{QStringLiteral("StrediskoCislo"), 512203}});
        // A lower bound, so that the equality below cannot be met by two empty results.
        QVERIFY(staff.size() >= 10);
        // The same staff counted straight from the tables. Dividing the long number by 1000 leaves
        // the region: 512203 / 1000 = 512, the region of the branch asked about above.
        const int region512 = DbFixture::scalar(*b, QStringLiteral("SELECT COUNT(*) FROM \"adresar\".\"T_Zamestnanec_export\" e "
                                                                   "JOIN \"CAdresyUP\" a ON a.\"UPCislo\" = e.\"UPCislo\" "
                                                                   "WHERE a.\"UPCisloDlouhe\" / 1000 = 512"))
                                  .toInt();
        QCOMPARE(staff.size(), region512);
        bool user = false;
        for (const QVariantMap &e : staff)
            user = user || e.value(QStringLiteral("Osc")).toInt() == DemoData::kUserOsc;
        QVERIFY(user);
    }

    // Every update adds one to the row's version, a new row has 1, and the routines return it.
    void rowVersions_data() { DbFixture::engineRows(); }
    void rowVersions()
    {
        QFETCH(QString, engine);
        auto b = m_fixture.fresh(engine);
        const QString key = DbFixture::insertInvoice(*b, 512201, 1000);
        const QString item = b->newId();
        DbFixture::exec(*b, QStringLiteral("INSERT INTO \"DfpFakturyRozpoctovePolozky\" (\"FakturaRozpoctovaPolozkaGuid\", "
                                           "\"FakturaGuid\", \"Castka\") VALUES (?, ?, 10)"),
                        {item, key});
        // Gives the version through a resync routine, or -1 unless exactly one row came back. No
        // real version is -1, so a missing or doubled row fails the comparison.
        const auto verze = [&](const QString &routine, const QString &param, const QString &value) {
            const QList<QVariantMap> rows = routineRows(*b, routine, {{param, value}});
            return rows.size() == 1 ? rows[0].value(QStringLiteral("Verze")).toInt() : -1;
        };
        QCOMPARE(verze(QStringLiteral("PDfpFakturyResync"), QStringLiteral("FakturaGuid"), key), 1);
        QCOMPARE(verze(QStringLiteral("PDfpFakturyRozpoctovePolozkyResync"), QStringLiteral("FakturaRozpoctovaPolozkaGuid"), item), 1);
        // Two updates take the invoice from version 1 to 3. The texts differ, so both updates
        // really change the row.
        for (const char *predmet : {"první", "druhá"})
            DbFixture::exec(*b, QStringLiteral("UPDATE \"DfpFaktury\" SET \"Predmet\" = ? WHERE \"FakturaGuid\" = ?"),
                            {QString::fromUtf8(predmet), key});
        // The item goes from 1 to 2 while the invoice has to stay at 3: a write to an item is no
        // change of the invoice row.
        DbFixture::exec(*b, QStringLiteral("UPDATE \"DfpFakturyRozpoctovePolozky\" SET \"Castka\" = 11 WHERE \"FakturaGuid\" = ?"), {key});
        QCOMPARE(verze(QStringLiteral("PDfpFakturyResync"), QStringLiteral("FakturaGuid"), key), 3);
        QCOMPARE(routineRows(*b, QStringLiteral("FIDfpGetFaktury"), {{QStringLiteral("StrediskoCislo"), 512201}})
                     .value(0).value(QStringLiteral("Verze")).toInt(), 3);
        QCOMPARE(verze(QStringLiteral("PDfpFakturyRozpoctovePolozkyResync"), QStringLiteral("FakturaRozpoctovaPolozkaGuid"), item), 2);
        QCOMPARE(routineRows(*b, QStringLiteral("FIDfpGetFakturyRozpoctovePolozky"), {{QStringLiteral("FakturaGuid"), key}})
                     .value(0).value(QStringLiteral("Verze")).toInt(), 2);
        // No accounting item was added, so that routine has to come back empty and not with the
        // budget item.
        QCOMPARE(routineRows(*b, QStringLiteral("FIDfpGetFakturyUcetniPolozky"), {{QStringLiteral("FakturaGuid"), key}}).size(), 0);
    }

    // A sent invoice: only its send date may be cleared; its items are locked. Refused writes
    // leave the row as it was.
    void sentLock_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("statement");
        QTest::addColumn<bool>("refused");
        // Each case is run as it stands, with :f bound to the sent invoice and :g to the one not
        // sent. Clearing the send date may carry another column along in the same update, and
        // deleting the invoice may take its locked items with it; the other cases must be refused.
        const struct
        {
            const char *name, *sql;
            bool refused;
        } cases[] = {
            {"other column", "UPDATE \"DfpFaktury\" SET \"Predmet\" = 'jinak' WHERE \"FakturaGuid\" = :f", true},
            {"send date moved", "UPDATE \"DfpFaktury\" SET \"DatumOdeslani\" = \"DatumPrijeti\" WHERE \"FakturaGuid\" = :f", true},
            {"send date cleared", "UPDATE \"DfpFaktury\" SET \"DatumOdeslani\" = NULL, \"Predmet\" = 'jinak' "
                                  "WHERE \"FakturaGuid\" = :f", false},
            {"item added", "INSERT INTO \"DfpFakturyUcetniPolozky\" (\"FakturaUcetniPolozkaGuid\", \"FakturaGuid\", \"Castka\") "
                           "VALUES ('{N}', :f, 1)", true},
            {"item changed", "UPDATE \"DfpFakturyRozpoctovePolozky\" SET \"Castka\" = 2 WHERE \"FakturaGuid\" = :f", true},
            {"item deleted", "DELETE FROM \"DfpFakturyUcetniPolozky\" WHERE \"FakturaGuid\" = :f", true},
            {"item moved here", "UPDATE \"DfpFakturyUcetniPolozky\" SET \"FakturaGuid\" = :f WHERE \"FakturaGuid\" = :g", true},
            {"invoice deleted with its items", "DELETE FROM \"DfpFaktury\" WHERE \"FakturaGuid\" = :f", false},
        };
        // Two engines times eight cases make sixteen rows, with tags such as "sqlite:item added".
        for (const char *engine : {"sqlite", "postgresql"})
            for (const auto &c : cases)
                QTest::newRow(qPrintable(QStringLiteral("%1:%2").arg(QLatin1String(engine), QLatin1String(c.name))))
                    << QString::fromLatin1(engine) << QString::fromUtf8(c.sql) << c.refused;
    }
    void sentLock()
    {
        QFETCH(QString, engine);
        QFETCH(QString, statement);
        QFETCH(bool, refused);
        auto b = m_fixture.fresh(engine);
        const QString sent = DbFixture::insertInvoice(*b, 512201, 10);
        const QString other = DbFixture::insertInvoice(*b, 512201, 10);
        // Both invoices get one item of each kind while neither is sent; once the send date is
        // set, the lock would refuse the inserts.
        for (const QString &invoice : {sent, other}) {
            DbFixture::exec(*b, QStringLiteral("INSERT INTO \"DfpFakturyUcetniPolozky\" (\"FakturaUcetniPolozkaGuid\", "
                                               "\"FakturaGuid\", \"Castka\") VALUES (?, ?, 10)"), {b->newId(), invoice});
            DbFixture::exec(*b, QStringLiteral("INSERT INTO \"DfpFakturyRozpoctovePolozky\" (\"FakturaRozpoctovaPolozkaGuid\", "
                                               "\"FakturaGuid\", \"Castka\") VALUES (?, ?, 10)"), {b->newId(), invoice});
        }
        DbFixture::exec(*b, QStringLiteral("UPDATE \"DfpFaktury\" SET \"Predmet\" = 'předmět'"));
        // Setting the date is still an update of an unsent invoice and passes. From here on the
        // invoice is locked.
        DbFixture::exec(*b, QStringLiteral("UPDATE \"DfpFaktury\" SET \"DatumOdeslani\" = ? WHERE \"FakturaGuid\" = ?"),
                        {QDateTime(QDate(2021, 3, 10), QTime()), sent});
        // Sums up in one text what a refused write could have touched: version, subject and number
        // of accounting items of the sent invoice, and the budget amounts of both invoices. Before
        // the statement it starts with 3/předmět/1/, as the insert and two updates make version 3,
        // and the amounts add up to 20. The named placeholders become question marks because the
        // values are passed by position, one for each use.
        const auto state = [&] {
            return DbFixture::scalar(*b, QStringLiteral("SELECT (SELECT \"Verze\" || '/' || \"Predmet\" FROM \"DfpFaktury\" "
                                                        "WHERE \"FakturaGuid\" = :f) || '/' || (SELECT COUNT(*) FROM "
                                                        "\"DfpFakturyUcetniPolozky\" WHERE \"FakturaGuid\" = :f) || '/' || "
                                                        "(SELECT SUM(\"Castka\") FROM \"DfpFakturyRozpoctovePolozky\")")
                                            .replace(QLatin1String(":f"), QLatin1String("?")),
                                    {sent, sent})
                .toString();
        };
        const QString before = state();
        // The query is run directly, since a failure is an expected outcome here and its error
        // text is needed afterwards.
        QSqlQuery q(b->database());
        QVERIFY(q.prepare(statement));
        q.bindValue(QStringLiteral(":f"), sent);
        // Just the case that moves an item between invoices names the other invoice.
        if (statement.contains(QLatin1String(":g")))
            q.bindValue(QStringLiteral(":g"), other);
        // The result of exec is turned round: a refused statement is one that fails.
        QCOMPARE(!q.exec(), refused);
        if (refused) {
            // Any failure would satisfy the line above, so the text proves that it was the lock
            // that refused. It is searched for within the message, which leaves room for what an
            // engine or driver puts around it.
            QVERIFY2(q.lastError().databaseText().contains(
                         QStringLiteral("Fakturu nelze upravovat, protože už byla odeslána (má vyplněno Datum odeslání).")),
                     qPrintable(q.lastError().text()));
            QCOMPARE(state(), before);
        } else {
            // An allowed write has to leave a trace. Clearing the date changes the subject to
            // jinak and raises the version; after deleting the invoice its subquery is NULL, which
            // makes the whole joined text NULL and so empty.
            QVERIFY(state() != before);
        }
    }

    void coverSheetCandidates_data() { DbFixture::engineRows(); }
    // Puts in one invoice that qualifies and four that each miss by a single condition: item sums
    // equal to the amount for both kinds, not sent, and the right centre. The routine has to
    // return the first alone.
    void coverSheetCandidates()
    {
        QFETCH(QString, engine);
        auto b = m_fixture.fresh(engine);
        // Table and column names cannot be bound as values, so they are put into the text; the
        // key, invoice and amount are bound.
        auto item = [&](const QString &table, const QString &keyColumn, const QString &invoice, double amount) {
            DbFixture::exec(*b, QStringLiteral("INSERT INTO \"%1\" (\"%2\", \"FakturaGuid\", \"Castka\") VALUES (?, ?, ?)").arg(table, keyColumn),
                            {b->newId(), invoice, amount});
        };
        auto both = [&](const QString &invoice, double accounting, double budget) {
            item(QStringLiteral("DfpFakturyUcetniPolozky"), QStringLiteral("FakturaUcetniPolozkaGuid"), invoice, accounting);
            item(QStringLiteral("DfpFakturyRozpoctovePolozky"), QStringLiteral("FakturaRozpoctovaPolozkaGuid"), invoice, budget);
        };
        const QString full = DbFixture::insertInvoice(*b, 512201, 100.3);
        both(full, 0.1, 0.1);
        both(full, 0.2, 0.2);
        both(full, 100.0, 100.0); // 0.1 + 0.2 + 100.0 must still equal 100.3
        // The accounting items match the amount of 50 but the budget items reach just 20, so one
        // matching kind must not be enough.
        const QString oneKind = DbFixture::insertInvoice(*b, 512201, 50);
        both(oneKind, 50, 20);
        DbFixture::insertInvoice(*b, 512201, 70); // no items
        // Complete in both kinds, so the send date is the one thing that keeps it out. The items
        // come first because of the lock.
        const QString sent = DbFixture::insertInvoice(*b, 512201, 10);
        both(sent, 10, 10);
        DbFixture::exec(*b, QStringLiteral("UPDATE \"DfpFaktury\" SET \"DatumOdeslani\" = ? WHERE \"FakturaGuid\" = ?"),
                        {QDateTime(QDate(2021, 3, 10), QTime()), sent});
        // Complete and unsent, but it belongs to another centre than the one asked for.
        const QString otherCentre = DbFixture::insertInvoice(*b, 512202, 10);
        both(otherCentre, 10, 10);

        const auto rows = routineRows(*b, QStringLiteral("FIPruvodniListFaktury"),
                                      {{QStringLiteral("StrediskoCislo"), 512201},
                                       {QStringLiteral("DatumPrijeti"), QDateTime(QDate(2021, 3, 8), QTime())}});
        // The count comes before rows[0] is touched: a failed QCOMPARE leaves the test function,
        // so an empty list is not indexed.
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].value(QStringLiteral("FakturaGuid")).toString(), full);
        QVERIFY(rows[0].contains(QStringLiteral("VyrizovalTelefonLinka")));
        QVERIFY(rows[0].contains(QStringLiteral("CZakazkyFakturyCislo")));
        // Received before the date: not offered.
        QCOMPARE(routineRows(*b, QStringLiteral("FIPruvodniListFaktury"),
                             {{QStringLiteral("StrediskoCislo"), 512201},
                              {QStringLiteral("DatumPrijeti"), QDateTime(QDate(2021, 3, 9), QTime())}})
                     .size(),
                 0);
    }

    void removedAndSharedCodes_data() { DbFixture::engineRows(); }
    // Code lists and items are tied loosely: an account code may be deleted while an item uses it,
    // and a budget item code may occur in several rows of the paragraph list. Readers of these
    // tables must expect a missing text and repeated codes.
    void removedAndSharedCodes()
    {
        QFETCH(QString, engine);
        auto b = demoBook(engine);
        const QString invoice = DbFixture::insertInvoice(*b, 512201);
        DbFixture::exec(*b, QStringLiteral("INSERT INTO \"DfpFakturyUcetniPolozky\" (\"FakturaUcetniPolozkaGuid\", \"FakturaGuid\", "
                                           "\"Castka\", \"UcetKod\") VALUES (?, ?, 100, '518600')"),
                        {b->newId(), invoice});
        // The delete has to go through although an item carries the code; a restricting foreign
        // key would stop it here.
        DbFixture::exec(*b, QStringLiteral("DELETE FROM \"CfpUcty\" WHERE \"UcetKod\" = '518600'"));
        // The routine's text has a named placeholder, while the value is handed over by position,
        // hence the replacement.
        QSqlQuery q = DbFixture::exec(*b, b->routineSelect(QStringLiteral("FIDfpGetFakturyUcetniPolozky"), {QStringLiteral("FakturaGuid")})
                                              .replace(QStringLiteral(":FakturaGuid"), QStringLiteral("?")),
                                      {invoice});
        QVERIFY(q.next());
        QCOMPARE(q.value(QStringLiteral("UcetKod")).toString(), QStringLiteral("518600"));
        // The LEFT JOIN keeps the item and gives NULL for the text of the deleted code.
        QVERIFY(DbFixture::scalar(*b, QStringLiteral("SELECT u.\"Text\" FROM \"DfpFakturyUcetniPolozky\" p "
                                                     "LEFT JOIN \"CfpUcty\" u ON u.\"UcetKod\" = p.\"UcetKod\""))
                    .isNull());
        // A budget item code allowed for several paragraphs gives one row per paragraph.
        const int rows = DbFixture::scalar(*b, QStringLiteral("SELECT COUNT(*) FROM \"CfpParagrafyToRozpoctovePolozky\" pr "
                                                              "LEFT JOIN \"CfpRozpoctovePolozky\" r ON r.\"RozpoctovaPolozkaKod\" = "
                                                              "pr.\"RozpoctovaPolozkaKod\" WHERE pr.\"RozpoctovaPolozkaKod\" = '5169'"))
                             .toInt();
        QVERIFY(rows > 1);
    }

    void version_data() { DbFixture::engineRows(); }
    void version()
    {
        QFETCH(QString, engine);
        auto b = m_fixture.freshOwned(engine);
        const QVariantMap v = b->callProcedure(QStringLiteral("PGetLastVerzeDB"), {{QStringLiteral("ProgramId"), 37}});
        // The version row that comes with a fresh book must agree with the constants the program
        // is built with, so raising a constant without the schema's row fails here.
        QCOMPARE(v.value(QStringLiteral("VerzeDb")).toString(), QStringLiteral(LEDVORA_DATABASE_VERSION));
        QCOMPARE(v.value(QStringLiteral("VerzePrg")).toString(), QStringLiteral(LEDVORA_PROGRAM_VERSION));
        // The newest row counts.
        DbFixture::exec(*b, QStringLiteral("INSERT INTO \"SVerzeDatabaze\" (\"ProgramId\", \"VerzeDb\", \"VerzePrg\", "
                                           "\"DatumACasAktualizece\") VALUES (37, '1.0.3.0', '1.0.3.1', ?)"),
                        {QDateTime::currentDateTime().addDays(1)});
        // The added row is dated a day ahead, which makes it the latest by time whatever the
        // current version is. The routine has to go by the time of the update.
        QCOMPARE(b->callProcedure(QStringLiteral("PGetLastVerzeDB"), {{QStringLiteral("ProgramId"), 37}})
                     .value(QStringLiteral("VerzeDb"))
                     .toString(),
                 QStringLiteral("1.0.3.0"));
        // A program without a version row gives a null value, not an error.
        QVERIFY(b->callProcedure(QStringLiteral("PGetLastVerzeDB"), {{QStringLiteral("ProgramId"), 12}})
                    .value(QStringLiteral("VerzeDb"))
                    .isNull());
    }

    void plneJmeno_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QStringList>("parts"); // title before, first name, surname, title after
        QTest::addColumn<QString>("expected");
        for (const QString &engine : {QStringLiteral("sqlite"), QStringLiteral("postgresql")}) {
            // Adds one row for the engine of the current loop pass; the engine is part of the tag,
            // so the same case has a different name on each.
            auto row = [&](const char *name, QStringList parts, const char *expected) {
                QTest::newRow(qPrintable(engine + QLatin1Char(' ') + QLatin1String(name)))
                    << engine << parts << QString::fromUtf8(expected);
            };
            row("all", {QStringLiteral("Ing."), QStringLiteral("Jan"), QStringLiteral("Novák"), QStringLiteral("Ph.D.")},
                "Novák Jan, Ing., Ph.D.");
            row("no titles", {QString(), QStringLiteral("Jan"), QStringLiteral("Novák"), QString()}, "Novák Jan");
            row("title after only", {QString(), QStringLiteral("Eva"), QStringLiteral("Veselá"), QStringLiteral("DiS.")},
                "Veselá Eva, DiS.");
            // A title made up of a blank counts as missing: the result is Černá, with no comma or
            // space left behind.
            row("surname only", {QStringLiteral(" "), QString(), QStringLiteral("Černá"), QString()}, "Černá");
            // Without a surname the name starts with the first name directly, without a leading
            // space.
            row("no surname", {QStringLiteral("Mgr."), QStringLiteral("Hana"), QString(), QString()}, "Hana, Mgr.");
            row("nothing", {QString(), QString(), QString(), QString()}, "");
        }
    }
    // Holds three ways of building a name to one expected text: the program's own formatter, the
    // database function given the parts, and the database function that looks the employee up by
    // number. A change to the rules in one place has to be made in the others.
    void plneJmeno()
    {
        QFETCH(QString, engine);
        QFETCH(QStringList, parts);
        QFETCH(QString, expected);
        auto b = m_fixture.freshOwned(engine);
        const QString format = PlneJmeno::standardFormat();
        QCOMPARE(PlneJmeno::format(parts[0], parts[1], parts[2], parts[3], format), expected);
        QCOMPARE(b->callFunction(QStringLiteral("FGetPlneJmeno"), {parts[0], parts[1], parts[2], parts[3], format}).toString(), expected);
        // The employee views build the same name.
        DbFixture::exec(*b, QStringLiteral("INSERT INTO \"adresar\".\"T_Zamestnanec_export\" (\"Osc\", \"TitulPred\", \"Jmeno\", "
                                           "\"Prijmeni\", \"TitulZa\") VALUES (2001, ?, ?, ?, ?)"),
                        {parts[0], parts[1], parts[2], parts[3]});
        QCOMPARE(b->callFunction(QStringLiteral("FfpGetPlneJmenoZamestnace"), {2001}).toString(), expected);
        // No employee 2002 was added. The result must be null, which tells an unknown employee
        // from one whose name parts are all empty.
        QVERIFY(b->callFunction(QStringLiteral("FfpGetPlneJmenoZamestnace"), {2002}).isNull());
    }

    // The invoice list keeps the sums of the items on the invoice row and joins the staff names:
    // its rows are those of the former list, which counted the sums and looked the names up per
    // row, after items are added, changed, moved and deleted; item changes leave the invoice's
    // version alone.
    void listEqualsCountedList_data() { DbFixture::engineRows(); }
    void listEqualsCountedList()
    {
        QFETCH(QString, engine);
        auto b = demoBook(engine, 300);
        QVERIFY(b);
        const bool pg = engine == QLatin1String("postgresql");
        // The reference answer, worked out afresh from the items and the staff view. Both variants
        // give seven columns in the same order, with the key first. The amounts are brought to
        // four decimals, by a cast on PostgreSQL and by ROUND on SQLite, because the values are
        // compared as text later.
        const QString counted = pg
            ? QStringLiteral("SELECT f.\"FakturaGuid\", f.\"Verze\", "
                             "CAST(dbo.\"FGetPlneJmeno\"(vy.\"TitulPred\", vy.\"Jmeno\", vy.\"Prijmeni\", vy.\"TitulZa\", 'P J, T, Z') AS varchar(304)), "
                             "CAST(vt.\"PlneJmeno\" AS varchar(304)), CAST(zm.\"PlneJmeno\" AS varchar(304)), "
                             "(SELECT SUM(u.\"Castka\") FROM dbo.\"DfpFakturyUcetniPolozky\" u WHERE u.\"FakturaGuid\" = f.\"FakturaGuid\")::numeric(19,4), "
                             "(SELECT SUM(r.\"Castka\") FROM dbo.\"DfpFakturyRozpoctovePolozky\" r WHERE r.\"FakturaGuid\" = f.\"FakturaGuid\")::numeric(19,4) "
                             "FROM dbo.\"DfpFaktury\" f LEFT JOIN dbo.\"VZamestnanci\" vy ON vy.\"Osc\" = f.\"VyrizovalOSC\" "
                             "LEFT JOIN dbo.\"VZamestnanci\" vt ON vt.\"Osc\" = f.\"VytvorilOSC\" "
                             "LEFT JOIN dbo.\"VZamestnanci\" zm ON zm.\"Osc\" = f.\"ZmenilOSC\" ORDER BY 1")
            : QStringLiteral("SELECT f.\"FakturaGuid\", f.\"Verze\", "
                             "(SELECT v.\"PlneJmeno\" FROM \"VZamestnanci\" v WHERE v.\"Osc\" = f.\"VyrizovalOSC\"), "
                             "(SELECT v.\"PlneJmeno\" FROM \"VZamestnanci\" v WHERE v.\"Osc\" = f.\"VytvorilOSC\"), "
                             "(SELECT v.\"PlneJmeno\" FROM \"VZamestnanci\" v WHERE v.\"Osc\" = f.\"ZmenilOSC\"), "
                             "(SELECT ROUND(SUM(u.\"Castka\"), 4) FROM \"DfpFakturyUcetniPolozky\" u WHERE u.\"FakturaGuid\" = f.\"FakturaGuid\"), "
                             "(SELECT ROUND(SUM(r.\"Castka\"), 4) FROM \"DfpFakturyRozpoctovePolozky\" r WHERE r.\"FakturaGuid\" = f.\"FakturaGuid\") "
                             "FROM \"DfpFaktury\" f ORDER BY 1");
        // The list's columns in the order of the reference query. The two are matched by position,
        // so a column added to one has to be added at the same place in the other.
        const QStringList names{QStringLiteral("FakturaGuid"), QStringLiteral("Verze"), QStringLiteral("VyrizovalPlneJmeno"),
                                QStringLiteral("VytvorilPlneJmeno"), QStringLiteral("ZmenilPlneJmeno"),
                                QStringLiteral("UcetniPolozkyCastka"), QStringLiteral("RozpoctovePolozkyCastka")};
        // Compares the whole list with the reference, matched by invoice key, so the order of rows
        // plays no part. The argument is added to the reference version before comparing.
        const auto compare = [&](int expectedVersionChange) {
            QSqlQuery q = DbFixture::exec(*b, counted);
            QMap<QString, QVariantList> expected;
            while (q.next()) {
                QVariantList row;
                // All values are compared as text, and a NULL sum becomes an empty text. A kept
                // sum of 0 for an invoice without items would therefore differ from the counted
                // one.
                for (int i = 0; i < names.size(); ++i)
                    row << q.value(i).toString();
                expected.insert(row.first().toString(), row);
            }
            QCOMPARE(expected.size(), 300);
            // The routine lists one centre at a time, so these have to cover every centre that has
            // demo invoices; an invoice of a centre left out would remain in expected.
            for (const int centre : {512100, 512201, 512202, 512203, 513100, 513201, 513202, 514100, 514201}) {
                for (const QVariantMap &r : routineRows(*b, QStringLiteral("FIDfpGetFaktury"), {{QStringLiteral("StrediskoCislo"), centre}})) {
                    QVariantList row;
                    for (const QString &n : names)
                        row << r.value(n).toString();
                    // Taking the row out of the map leaves behind just the invoices that no list
                    // has returned, which the check after the loops wants to be none.
                    QVariantList want = expected.take(row.first().toString());
                    want[1] = QString::number(want[1].toInt() + expectedVersionChange);
                    QCOMPARE(row, want);
                }
            }
            QVERIFY(expected.isEmpty());
        };
        // First the state right after filling, so that a difference found later can be put down to
        // the item changes below.
        compare(0);

        // Items of an unsent invoice: added, changed, moved to another and deleted.
        const QString sql = QStringLiteral("SELECT \"FakturaGuid\" FROM \"DfpFaktury\" WHERE \"DatumOdeslani\" IS NULL "
                                           "ORDER BY \"FakturaGuid\"");
        // Sent invoices are left out because the lock refuses changes to their items. Sorting by
        // key gives the indices below a fixed meaning within the run.
        QSqlQuery q = DbFixture::exec(*b, sql);
        QStringList unsent;
        while (q.next())
            unsent << q.value(0).toString();
        QVERIFY(unsent.size() >= 3);
        const QString added = b->newId();
        DbFixture::exec(*b, QStringLiteral("INSERT INTO \"DfpFakturyUcetniPolozky\" (\"FakturaUcetniPolozkaGuid\", \"FakturaGuid\", "
                                           "\"Castka\", \"UcetKod\") VALUES (?, ?, 12.3456, '501100')"),
                        {added, unsent[0]});
        // Amount and owner change in one update. The first invoice has to lose the old 12.3456,
        // not the new amount, and the second has to gain 99.99.
        DbFixture::exec(*b, QStringLiteral("UPDATE \"DfpFakturyUcetniPolozky\" SET \"Castka\" = 99.99, \"FakturaGuid\" = ? "
                                           "WHERE \"FakturaUcetniPolozkaGuid\" = ?"),
                        {unsent[1], added});
        // Takes away all budget items at once. The counted sum over no rows is NULL, so the kept
        // sum must return to NULL and not stop at 0.
        DbFixture::exec(*b, QStringLiteral("DELETE FROM \"DfpFakturyRozpoctovePolozky\" WHERE \"FakturaGuid\" = ?"), {unsent[2]});
        DbFixture::exec(*b, QStringLiteral("INSERT INTO \"DfpFakturyRozpoctovePolozky\" (\"FakturaRozpoctovaPolozkaGuid\", "
                                           "\"FakturaGuid\", \"Castka\", \"ParagrafKod\") VALUES (?, ?, 0.5, '6172')"),
                        {b->newId(), unsent[0]});
        compare(0);
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc file is included below
// because the class with Q_OBJECT is declared in this source and not in a header.
QTEST_GUILESS_MAIN(tst_Schema)
#include "tst_Schema.moc"
