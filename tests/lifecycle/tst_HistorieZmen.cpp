/*
 * Checks the rows that changes to an invoice leave in DfpHistorieZmen, on the database engine
 * named in the test row. The tests share one pattern: prepare an invoice, take the highest history
 * id as a mark, make the change, then read back that invoice's rows above the mark. The mark has
 * to be taken after the preparation and before the change, or rows from the setup would count as
 * results. Rows are compared first as short texts of table, operation and column, and then single
 * values, the clerk, the program version and the delete reason are looked at on the rows
 * themselves.
 */
#include "LifecycleFixture.h"

#include "LedvoraVersion.h"
#include "app/Clock.h"
#include "app/Exception.h"
#include "data/ESpisZurnal.h"
#include "data/backend/DemoData.h"

#include <QtTest>

namespace {

// One history row as "table operation column: old -> new".
struct Radek
{
    // The strings come first and osc last, and historie() fills the struct by position, so a field
    // moved or added here must be moved in its initializer too.
    QString tabulka, operace, sloupec, stara, nova, duvod, verze;
    QVariant osc;
    // Leaves the values out, so that whole lists can be compared with constants such as
    // "DfpFaktury U Dodavatel"; old and new values are checked on the row.
    QString text() const { return tabulka + QLatin1Char(' ') + operace + QLatin1Char(' ') + sloupec; }
};

} // namespace

class tst_HistorieZmen : public QObject
{
    Q_OBJECT

    // The history rows of an invoice written after `od` (an id), in order.
    static QList<Radek> historie(LifecycleFixture &f, const QString &guid, qint64 od)
    {
        // Filtering by FakturaGuid also brings in the rows of the invoice's items, which the item
        // and delete tests rely on. The id order makes the result follow the order of writing.
        QSqlQuery q = f.sql(QStringLiteral("SELECT \"Tabulka\", \"Operace\", \"Sloupec\", \"StaraHodnota\", \"NovaHodnota\", "
                                           "\"Osc\", \"DuvodSmazani\", \"VerzeProgramu\" FROM \"DfpHistorieZmen\" "
                                           "WHERE \"FakturaGuid\" = ? AND \"HistorieZmenId\" > ? ORDER BY \"HistorieZmenId\""),
                            {guid, od});
        QList<Radek> out;
        // Column 5, the clerk's number, is read last because osc is the last field of Radek. A
        // NULL old or new value becomes an empty string here, so the tests can't tell NULL from
        // empty text.
        while (q.next())
            out.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                        q.value(4).toString(), q.value(6).toString(), q.value(7).toString(), q.value(5)});
        return out;
    }
    static qint64 posledni(LifecycleFixture &f)
    {
        // The mark covers the whole table, not one invoice. On an empty table COALESCE gives 0,
        // and the "greater than" in historie() then takes in rows from id 1 on.
        return f.scalar(QStringLiteral("SELECT COALESCE(MAX(\"HistorieZmenId\"), 0) FROM \"DfpHistorieZmen\"")).toLongLong();
    }
    static QStringList texty(const QList<Radek> &rows)
    {
        // Keeps the order and length of the input, so an index found in the texts is valid in the
        // rows as long as the texts are not filtered or sorted.
        QStringList out;
        for (const Radek &r : rows)
            out.append(r.text());
        return out;
    }
    // Every row is the clerk's, from this program.
    static bool odUzivatele(const QList<Radek> &rows)
    {
        for (const Radek &r : rows)
            if (r.osc.toInt() != DemoData::kUserOsc || r.verze != QLatin1String(LEDVORA_PROGRAM_VERSION))
                return false;
        // An empty list counts as a failure; otherwise a change that wrote no history at all would
        // pass the check.
        return !rows.isEmpty();
    }
    static void naplnitPolozku(LifecycleFixture &f, TDataSet *u)
    {
        // Takes the lowest existing code from each code table, so the item refers to real codes
        // whatever the demo data holds. The data set must already be in insert or edit state, and
        // the caller does the Post.
        u->FieldByName(QStringLiteral("UcetKod"))->SetValue(f.scalar(QStringLiteral("SELECT MIN(\"UcetKod\") FROM \"CfpUcty\"")));
        u->FieldByName(QStringLiteral("TypCinnostiKod"))
            ->SetValue(f.scalar(QStringLiteral("SELECT MIN(\"TypCinnostiKod\") FROM \"CfpTypyCinnosti\"")));
        u->FieldByName(QStringLiteral("ZdrojFinancovaniKod"))
            ->SetValue(f.scalar(QStringLiteral("SELECT MIN(\"ZdrojFinancovaniKod\") FROM \"CfpZdrojeFinancovani\"")));
    }

private slots:
    void initTestCase()
    {
        // Locale and today's date are pinned, so results don't depend on the machine or the day of
        // the run.
        QLocale::setDefault(QLocale(QLocale::Czech, QLocale::CzechRepublic));
        Clock::setToday(QDate(2024, 3, 12));
    }

    // A new invoice: its columns as inserted (with the numbers the server gave), then the
    // document's numbers written back, all of the clerk.
    void insertAndWriteBack_data() { DbFixture::engineRows(); }
    void insertAndWriteBack()
    {
        QFETCH(QString, engine);
        LifecycleFixture f;
        if (!f.start(engine))
            return;
        // Taken before the invoice exists, so that both the insert and the later write-back of the
        // numbers lie above the mark.
        const qint64 od = posledni(f);
        const QString guid = f.postedInvoice();
        const QList<Radek> rows = historie(f, guid, od);
        QVERIFY(odUzivatele(rows));
        const QStringList t = texty(rows);
        for (const char *c : {"FakturaGuid", "FakturaId", "Cislo", "EvidencniCisloFaktury", "Dodavatel", "Castka"})
            QVERIFY2(t.contains(QStringLiteral("DfpFaktury I ") + QLatin1String(c)), c);
        for (const char *c : {"Verze", "DatumZmeny", "ESpisOperace", "ESpisOperaceCas"})
            QVERIFY2(!t.join(QLatin1Char('|')).contains(QLatin1String(c) + QStringLiteral("|")), c);
        QStringList writeBack = t.filter(QStringLiteral("DfpFaktury U "));
        writeBack.sort();
        // Sorting makes the order of the columns irrelevant, but the whole list is compared: a
        // fourth column, or a second row for one of these three, fails the test.
        QCOMPARE(writeBack, (QStringList{QStringLiteral("DfpFaktury U CisloJednaciPosty"),
                                         QStringLiteral("DfpFaktury U DokumentSID"),
                                         QStringLiteral("DfpFaktury U DokumentUID")}));
        // The comparison above has proved that this text is present, so indexOf can't give -1
        // here. The old value must be empty because the invoice was inserted before it had a
        // document number.
        const Radek &sid = rows.at(t.indexOf(QStringLiteral("DfpFaktury U DokumentSID")));
        QVERIFY(sid.stara.isEmpty());
        QCOMPARE(sid.nova.toLongLong(), f.field("DokumentSID").toLongLong());
        const Radek &dodavatel = rows.at(t.indexOf(QStringLiteral("DfpFaktury I Dodavatel")));
        QCOMPARE(dodavatel.nova, QStringLiteral("Stavby Klatovy s.r.o."));
    }

    // Each later change writes the changed columns only, with the old and the new value.
    void changePaths_data()
    {
        // Two engines times four cases give eight rows, named like "sqlite:typed edit". The last
        // case is handled by the final else in the test, so a new case needs its own branch before
        // it.
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("kase");
        for (const QString &engine : {QStringLiteral("sqlite"), QStringLiteral("postgresql")})
            for (const char *c : {"typed edit", "item change", "sent mark", "recovery write-back"})
                QTest::newRow(qPrintable(engine + QLatin1Char(':') + QLatin1String(c))) << engine << QString::fromLatin1(c);
    }
    void changePaths()
    {
        QFETCH(QString, engine);
        QFETCH(QString, kase);
        LifecycleFixture f;
        if (!f.start(engine))
            return;
        const QString guid = f.postedInvoice();
        TADODataSetPK1 *u = f.dm->qrDfpFakturyUcetniPolozky;
        // The item is created before the mark is taken, so its insert rows stay out of the result
        // and the later edit is seen alone.
        if (kase == QLatin1String("item change")) {
            u->Append();
            naplnitPolozku(f, u);
            u->Post();
        }
        const qint64 od = posledni(f);
        qint64 poOznaceni = 0;
        QStringList expected;
        if (kase == QLatin1String("typed edit")) {
            f.dm->qrDfpFaktury->Edit();
            f.set("Dodavatel", QStringLiteral("Střechy Plzeň a.s."));
            f.set("Poznamka", QStringLiteral("doplněno"));
            f.dm->qrDfpFaktury->Post();
            // The expected lists are written in sorted order because the texts read back are
            // sorted before the comparison.
            expected = QStringList{QStringLiteral("DfpFaktury U Dodavatel"), QStringLiteral("DfpFaktury U Poznamka")};
        } else if (kase == QLatin1String("item change")) {
            u->Edit();
            u->FieldByName(QStringLiteral("Castka"))->SetAsCurrency(Currency::fromScaled(10000));
            u->Post();
            expected = QStringList{QStringLiteral("DfpFakturyUcetniPolozky U Castka")};
        } else if (kase == QLatin1String("sent mark")) {
            // Runs past the data set as plain SQL that names no clerk, yet the check below still
            // demands the clerk's number and the program version on the resulting row.
            f.sql(QStringLiteral("UPDATE \"DfpFaktury\" SET \"DatumOdeslani\" = ? WHERE \"FakturaGuid\" = ?"),
                  {QDateTime(QDate(2024, 3, 12), QTime(0, 0)), guid});
            expected = QStringList{QStringLiteral("DfpFaktury U DatumOdeslani")};
        } else {
            // the recovery after a lost answer: the mark, then the numbers written by the journal
            ESpisZurnal zurnal(f.dm->Backend()->database());
            // Clearing DokumentSID is a change of the invoice as well, so a second mark is taken
            // right after it. With the first mark, its rows would mix with those written by
            // ZapsatCisla.
            f.sql(QStringLiteral("UPDATE \"DfpFaktury\" SET \"DokumentSID\" = NULL, \"ESpisOperace\" = 'Z' WHERE \"FakturaGuid\" = ?"),
                  {guid});
            poOznaceni = posledni(f);
            QVERIFY(zurnal.ZapsatCisla(guid, 777, QStringLiteral("CJ-1/2024"), QStringLiteral("UID777"), DemoData::kUserOsc));
            expected = QStringList{QStringLiteral("DfpFaktury U CisloJednaciPosty"), QStringLiteral("DfpFaktury U DokumentSID"),
                                   QStringLiteral("DfpFaktury U DokumentUID")};
        }
        const QList<Radek> rows = historie(f, guid, kase == QLatin1String("recovery write-back") ? poOznaceni : od);
        QStringList t = texty(rows);
        // The column with the clerk's number may change along with the edited one; its rows are
        // dropped, so the result is the same whether or not it changed.
        t.removeAll(QStringLiteral("DfpFaktury U ZmenilOSC"));
        t.removeAll(QStringLiteral("DfpFakturyUcetniPolozky U ZmenilOSC"));
        t.sort();
        QCOMPARE(t, expected);
        QVERIFY(odUzivatele(rows));
        if (kase == QLatin1String("typed edit")) {
            // The texts are built again from the rows because t has been filtered and sorted, and
            // its indexes no longer match.
            const Radek &r = rows.at(texty(rows).indexOf(QStringLiteral("DfpFaktury U Dodavatel")));
            QCOMPARE(r.stara, QStringLiteral("Stavby Klatovy s.r.o."));
            QCOMPARE(r.nova, QStringLiteral("Střechy Plzeň a.s."));
        }
    }

    // The delete of an invoice registered in eSpis: every column of the invoice and of its items
    // goes to the history with the reason the clerk gave.
    void deleteWithReason_data() { DbFixture::engineRows(); }
    void deleteWithReason()
    {
        QFETCH(QString, engine);
        LifecycleFixture f;
        if (!f.start(engine))
            return;
        const QString guid = f.postedInvoice();
        TADODataSetPK1 *u = f.dm->qrDfpFakturyUcetniPolozky;
        u->Append();
        naplnitPolozku(f, u);
        u->Post();
        const qint64 od = posledni(f);
        // The answer has to be set before Delete(), which is where the reason is asked for.
        f.duvod.answer = QStringLiteral("Duplicitně zapsaná faktura");
        f.dm->qrDfpFaktury->Delete();
        const QList<Radek> rows = historie(f, guid, od);
        QVERIFY(odUzivatele(rows));
        const QStringList t = texty(rows);
        QVERIFY(t.contains(QStringLiteral("DfpFaktury D Dodavatel")));
        QVERIFY(t.contains(QStringLiteral("DfpFakturyUcetniPolozky D UcetKod")));
        // Applies to the invoice's and the item's rows alike: a delete has no new value, and both
        // carry the same reason.
        for (const Radek &r : rows) {
            QCOMPARE(r.operace, QStringLiteral("D"));
            QCOMPARE(r.duvod, *f.duvod.answer);
            QVERIFY(r.nova.isEmpty());
        }
        // the next delete, of an invoice without a document, carries no reason
        f.sql(QStringLiteral("UPDATE \"DfpFaktury\" SET \"DokumentSID\" = NULL"));
        // The data set must see the cleared DokumentSID before the next delete. The mark od2 comes
        // after that update, so its rows are not counted. The answer from the first delete is
        // still set, which shows that it does not carry over to this one.
        f.dm->Faktury().RefreshFaktura();
        const QString dalsi = f.field("FakturaGuid").toString();
        const qint64 od2 = posledni(f);
        f.dm->qrDfpFaktury->Delete();
        const QList<Radek> bez = historie(f, dalsi, od2);
        // Without this, the loop below would pass on an empty history.
        QVERIFY(!bez.isEmpty());
        for (const Radek &r : bez)
            QVERIFY(r.duvod.isEmpty());
    }

    // A change the server refuses (the invoice was sent meanwhile) leaves no history.
    void failedPostLeavesNone_data() { DbFixture::engineRows(); }
    void failedPostLeavesNone()
    {
        QFETCH(QString, engine);
        LifecycleFixture f;
        if (!f.start(engine))
            return;
        const QString guid = f.postedInvoice();
        f.dm->qrDfpFaktury->Edit();
        f.set("Dodavatel", QStringLiteral("Střechy Plzeň a.s."));
        // the lock straight in the table: no version change the program would see
        f.sql(QStringLiteral("UPDATE \"DfpFaktury\" SET \"DatumOdeslani\" = ?, \"Verze\" = \"Verze\" WHERE \"FakturaGuid\" = ?"),
              {QDateTime(QDate(2024, 3, 12), QTime(0, 0)), guid});
        // Taken after the direct update, whose own history must not be mistaken for a trace of the
        // refused change.
        const qint64 od = posledni(f);
        bool refused = false;
        try {
            f.dm->qrDfpFaktury->Post();
        } catch (const std::exception &) {
            refused = true;
        }
        // A refusal may show in two ways: an exception from Post(), or a data set that did not
        // return to Browse. Either one is accepted.
        QVERIFY(refused || f.dm->qrDfpFaktury->GetState() != TDataSet::State::Browse);
        QCOMPARE(texty(historie(f, guid, od)), QStringList());
        if (f.dm->qrDfpFaktury->GetState() != TDataSet::State::Browse)
            f.dm->qrDfpFaktury->Cancel();
    }
};

// Runs with a QCoreApplication and no GUI. The moc include below is needed because the Q_OBJECT
// class is defined in a .cpp file.
QTEST_GUILESS_MAIN(tst_HistorieZmen)
#include "tst_HistorieZmen.moc"
