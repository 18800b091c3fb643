/*
 * Fills two fresh books from the same options, one row by row and one in bulk, and demands that
 * they end up equal. The tables come from the database catalogue, and each is read back as sorted
 * text, so the order of writing plays no part; a separate list checks the order of the invoices'
 * history. Last, one more invoice with an item goes into each book, which shows that counters and
 * triggers carry on alike. That step writes, so it has to follow the comparisons.
 */
#include "DbFixture.h"

#include "data/backend/DemoData.h"

#include <QSqlRecord>
#include <algorithm>

// The bulk fill of the demonstration book against the fill row by row through the triggers.
class tst_DemoData : public QObject
{
    Q_OBJECT

    DbFixture m_fixture;

    static QStringList tables(SqlBackend &b)
    {
        QStringList names;
        QSqlQuery q(b.database());
        if (b.engine() == SqlBackend::Engine::Sqlite) {
            // The staff directory is a schema of its own beside the book's, so both catalogues are
            // read. The quoted "schema"."table" form goes straight into SQL in rows() and is taken
            // apart there by its quotes.
            for (const QString &schema : {QStringLiteral("main"), QStringLiteral("adresar")}) {
                q.exec(QStringLiteral("SELECT name FROM \"%1\".sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'").arg(schema));
                while (q.next())
                    names << QStringLiteral("\"%1\".\"%2\"").arg(schema, q.value(0).toString());
            }
        } else {
            q.exec(QStringLiteral("SELECT table_schema, table_name FROM information_schema.tables "
                                  "WHERE table_schema IN ('dbo', 'adresar') AND table_type = 'BASE TABLE'"));
            while (q.next())
                names << QStringLiteral("\"%1\".\"%2\"").arg(q.value(0).toString(), q.value(1).toString());
        }
        // SchemaMigrace holds the upgrade steps of each book, not rows of the fill.
        names.removeIf([](const QString &n) { return n.contains(QLatin1String("SchemaMigrace")); });
        std::sort(names.begin(), names.end());
        return names;
    }

    // Every row of the table as text, sorted; without the columns that follow the order or the
    // moment of writing (history ids and times, the creation time the server gives an address, the schema upgrade time).
    static QStringList rows(SqlBackend &b, const QString &table)
    {
        QSqlQuery q(b.database());
        if (!q.exec(QStringLiteral("SELECT * FROM %1").arg(table)))
            qFatal("%s", qPrintable(table));
        // Written as table.column. For a name such as "main"."DfpFaktury", section 3 between the
        // quotes is DfpFaktury, so one list serves both engines whatever the schema is called.
        static const QStringList written{QStringLiteral("DfpHistorieZmen.HistorieZmenId"), QStringLiteral("DfpHistorieZmen.Cas"),
                                         QStringLiteral("DfpKontaktniAdresy.DatumVytvoreni"),
                                         QStringLiteral("SVerzeDatabaze.DatumACasAktualizece")};
        const QSqlRecord record = q.record();
        QList<int> compared;
        QStringList prefixes;
        for (int c = 0; c < record.count(); ++c)
            if (!written.contains(table.section(QLatin1Char('"'), 3, 3) + QLatin1Char('.') + record.fieldName(c))) {
                compared << c;
                prefixes << record.fieldName(c) + QLatin1Char('=');
            }
        QStringList out;
        while (q.next()) {
            QStringList row;
            row.reserve(compared.size());
            // A value carries its column's name, so a difference reads plainly in the failure
            // text. Null becomes <null>, as toString() alone would make it equal to an empty
            // string.
            for (qsizetype i = 0; i < compared.size(); ++i) {
                const int c = compared[i];
                row << prefixes[i] + (q.isNull(c) ? QStringLiteral("<null>") : q.value(c).toString());
            }
            out << row.join(QLatin1Char('|'));
        }
        // The SELECT has no ORDER BY, so the engine may deliver the rows in any order; sorting
        // also lets std::mismatch walk both lists in step.
        std::sort(out.begin(), out.end());
        return out;
    }

    // Each invoice's history in the order it was written, as the history window lists it.
    static QStringList invoiceHistory(SqlBackend &b)
    {
        QSqlQuery q(b.database());
        // HistorieZmenId only sorts and is not part of the output: the two books may number their
        // history differently as long as each invoice's changes follow in the same order. rows()
        // can't see this, because it sorts.
        q.exec(QStringLiteral("SELECT \"FakturaGuid\", \"Tabulka\", \"Sloupec\" FROM \"DfpHistorieZmen\" "
                              "WHERE \"Tabulka\" = 'DfpFaktury' ORDER BY \"FakturaGuid\", \"HistorieZmenId\""));
        QStringList out;
        while (q.next())
            out << q.value(0).toString() + q.value(1).toString() + q.value(2).toString();
        return out;
    }

private slots:
    void bulkEqualsRowByRow_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<int>("batch");
        QTest::addColumn<int>("centre");
        QTest::addColumn<bool>("history");
        // Four cases for each engine: the whole fill at once, in parts, for one centre, and
        // without history.
        for (const char *engine : {"sqlite", "postgresql"}) {
            QTest::addRow("%s one transaction", engine) << QString::fromLatin1(engine) << 0 << 0 << true;
            QTest::addRow("%s parts of 70", engine) << QString::fromLatin1(engine) << 70 << 0 << true;
            QTest::addRow("%s one centre", engine) << QString::fromLatin1(engine) << 0 << DemoData::kUserCentre << true;
            QTest::addRow("%s without history", engine) << QString::fromLatin1(engine) << 70 << 0 << false;
        }
    }
    void bulkEqualsRowByRow()
    {
        QFETCH(QString, engine);
        QFETCH(int, batch);
        QFETCH(int, centre);
        QFETCH(bool, history);
        DemoData::Options o;
        o.invoices = 300;
        o.userName = QStringLiteral("tester");
        o.today = QDate(2021, 3, 15);
        o.batch = batch;
        o.centre = centre;
        auto slow = m_fixture.freshOwned(engine);
        auto bulk = m_fixture.freshOwned(engine);
        // One Options object serves both fills. The history flag is set only after the first, so
        // the row by row book is filled with the default even in the "without history" case.
        o.rowByRow = true;
        DemoData::fill(*slow, o);
        o.rowByRow = false;
        o.history = history;
        DemoData::fill(*bulk, o);

        const QStringList names = tables(*slow);
        QCOMPARE(tables(*bulk), names);
        // Two empty lists would compare equal, so a failed catalogue query must not pass for a
        // match.
        QVERIFY(names.size() > 20);
        for (const QString &table : names) {
            const QStringList expected = rows(*slow, table), actual = rows(*bulk, table);
            // Without history the bulk fill must leave this one table empty, while all the others
            // still have to match.
            if (!history && table.endsWith(QLatin1String("\"DfpHistorieZmen\""))) {
                QCOMPARE(actual.size(), 0);
                continue;
            }
            // These tables must have rows in the expected book, or the comparison would prove
            // nothing. The quotes in the pattern keep "DfpFaktury" from matching
            // "DfpFakturyUcetniPolozky".
            for (const char *filled : {"\"DfpFaktury\"", "\"DfpFakturyRozpoctovePolozky\"", "\"DfpHistorieZmen\""})
                if (table.endsWith(QLatin1String(filled)))
                    QVERIFY2(!expected.isEmpty(), qPrintable(table));
            // The form with four iterators stops at the end of the shorter list, so both ends are
            // checked. With 3 rows expected and 4 equal up to the third, first is at its end but
            // second points at the surplus row, which the message then shows.
            const auto diff = std::mismatch(expected.begin(), expected.end(), actual.begin(), actual.end());
            QVERIFY2(diff.first == expected.end() && diff.second == actual.end(),
                     qPrintable(QStringLiteral("%1 (%2 rows, %3 in bulk):\n%4\n%5")
                                    .arg(table)
                                    .arg(expected.size())
                                    .arg(actual.size())
                                    .arg(diff.first == expected.end() ? QString() : *diff.first,
                                         diff.second == actual.end() ? QString() : *diff.second)));
        }
        if (history)
            QCOMPARE(invoiceHistory(*bulk), invoiceHistory(*slow));

        // The counters go on where the rows left them: the next number of the centre without a gap, the next ids …
        const auto next = [](SqlBackend &b) {
            // Adds an invoice and an item of 10, then returns what the database made of them:
            // number, ids, registration number, the invoice's sum of items and the count of its
            // history rows. Each call uses up numbers, so it runs once for each book.
            const QString key = DbFixture::insertInvoice(b, DemoData::kUserCentre);
            const QString item = b.newId();
            DbFixture::exec(b, QStringLiteral("INSERT INTO \"DfpFakturyUcetniPolozky\" (\"FakturaUcetniPolozkaGuid\", \"FakturaGuid\", "
                                              "\"Castka\") VALUES (?, ?, 10)"),
                            {item, key});
            QSqlQuery q = DbFixture::exec(b, QStringLiteral("SELECT f.\"Cislo\", f.\"FakturaId\", f.\"EvidencniCisloFaktury\", "
                                                            "u.\"FakturaUcetniPolozkaId\", f.\"UcetniPolozkyCastka\" FROM \"DfpFaktury\" f "
                                                            "JOIN \"DfpFakturyUcetniPolozky\" u ON u.\"FakturaGuid\" = f.\"FakturaGuid\" "
                                                            "WHERE f.\"FakturaGuid\" = ?"),
                                          {key});
            q.next();
            const QVariant recorded = DbFixture::scalar(b, QStringLiteral("SELECT COUNT(*) FROM \"DfpHistorieZmen\" WHERE \"FakturaGuid\" = ?"), {key});
            return QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                               q.value(4).toString(), recorded.toString()};
        };
        // … and the history triggers still record the book's changes.
        const QStringList expected = next(*slow);
        QCOMPARE(next(*bulk), expected);
        // Equal results could still be equally wrong, so the expected side is checked too: the
        // item of 10 must show in the invoice's own sum, although the INSERT names only the items
        // table.
        QCOMPARE(expected.value(4).toDouble(), 10.0);
        QVERIFY(expected.value(5).toInt() > 0);
    }
};

QTEST_GUILESS_MAIN(tst_DemoData)
#include "tst_DemoData.moc"
