/*
 * Drives an invoice through its whole life, from the first append over posting, registration in
 * eSpis, editing and deletion to the recovery after an interrupted run. A test starts a fixture,
 * brings the database, the eSpis simulator or the settings into the wanted state, queues the
 * answers to coming dialogs and then calls Append, Edit, Post or Delete on a dataset. The outcome
 * is judged from several sides: dataset state, dialog texts, what the window was told, rows read
 * by direct SQL and documents held by the simulator. Answers and faults have to be set before the
 * call that meets them. Dates rest on a clock fixed once for the run.
 */
#include "LifecycleFixture.h"

#include "app/Clock.h"
#include "app/Exception.h"
#include "app/ProgramSettings.h"

#include "data/backend/DemoData.h"

#include <QSqlError>
#include <QtTest>

using A = Dialogs::Answer;
using S = TDataSet::State;

// Declares the fixture in the scope of the test itself, so it can't be wrapped in a block of its
// own: f has to outlive the macro. The bare return leaves the test function when the fixture does
// not start, which limits the macro to functions returning void. Where the engine comes from the
// table, QFETCH has to stand before it.
#define START(f, engine)                                                                                       \
    LifecycleFixture f;                                                                                        \
    if (!f.start(engine))                                                                                      \
        return;

namespace {

// Compared as a whole string with what the dialogs received. The same text is expected from the
// invoice and from both kinds of items.
const QString kOdeslana =
    QStringLiteral("Fakturu nelze upravovat, protože už byla odeslána (má vyplněno Datum odeslání).");

// The client's time-out in the tests of late answers; the simulator answers them after 2.5 s.
constexpr qint64 kLateTimeoutMs = 500;

// Rows "<engine>" of every test, crossed with the named cases of a table.
template <typename Fill> void engineCross(const QStringList &cases, Fill fill)
{
    // Builds rows such as "sqlite:Storno" and "postgresql:Storno", so two cases give four rows.
    // The engine is streamed here and the callback adds the rest, which means that a table using
    // this function must declare "engine" as its first column and the case as its second.
    for (const QString &engine : {QStringLiteral("sqlite"), QStringLiteral("postgresql")})
        for (const QString &c : cases)
            fill(QTest::newRow(qPrintable(engine + QLatin1Char(':') + c)) << engine, c);
}

// An invoice of the centre that already has a number; browsing on it.
void goToExisting(LifecycleFixture &f)
{
    // QVERIFY returns only from this helper. When the dataset is empty the test is marked as
    // failed, but its remaining lines still run.
    f.dm->qrDfpFaktury->First();
    QVERIFY(!f.dm->qrDfpFaktury->IsEmpty());
}

} // namespace

// Qt Test pairs a slot with the one of the same name plus "_data" and runs it once for each row of
// that table. The fixture is a local variable of the test function, so each row works with its own
// datasets, dialogs and window.
class tst_FakturaLifecycle : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Replaces the default locale for the whole process, so code that builds a plain QLocale
        // formats the Czech way whatever the machine is set to.
        QLocale::setDefault(QLocale(QLocale::Czech, QLocale::CzechRepublic));
        // The expected texts and defaults contain this day, for example the receipt date given to
        // a new invoice and "dnešní datum 12.3.2024" in the date questions. Moving it means
        // changing those rows as well.
        Clock::setToday(QDate(2024, 3, 12));
    }

    // The first half looks at a bare append, before anything is typed or sent; the second half
    // posts a filled invoice and compares the dataset with the server row and with the document in
    // the simulator.
    void newInvoiceIsNumberedAndRegistered_data() { DbFixture::engineRows(); }
    void newInvoiceIsNumberedAndRegistered()
    {
        QFETCH(QString, engine);
        START(f, engine)
        f.dm->qrDfpFaktury->Append();
        // 38 characters is a GUID in its braced form: 32 hexadecimal digits, 4 hyphens and 2
        // braces. The other GUID columns use the same form, and the value exists from the append
        // on, so tests can note it before posting.
        QCOMPARE(f.field("FakturaGuid").toString().size(), 38);
        QCOMPARE(f.field("StrediskoCislo").toInt(), DemoData::kUserCentre);
        QCOMPARE(f.field("VytvorilOSC").toInt(), DemoData::kUserOsc);
        QCOMPARE(f.field("ZmenilOSC").toInt(), DemoData::kUserOsc);
        QCOMPARE(f.field("DatumPrijeti").toDateTime(), QDateTime(QDate(2024, 3, 12), QTime(0, 0)));
        QCOMPARE(f.field("ProgramId").toInt(), 37);
        QCOMPARE(f.field("FakturaObsahujePozastavku").toBool(), false);
        QCOMPARE(f.field("SystemoveCisloVZ").toString(), QStringLiteral("Nepodléhá VZ"));
        // The number is still missing at this point, because it comes only with the post; the same
        // field is checked to be above zero further down.
        QVERIFY(f.field("Cislo").isNull());
        QCOMPARE(f.window->focused.value(0), MainWindowLink::Control::DBCisloFaktury);
        QVERIFY(f.window->applied.cbESpis);
        QVERIFY(f.window->applied.UlozitFakturu2);
        QVERIFY(!f.window->applied.OpravitFakturu2);
        // Drops the bare insert, so that the helper below starts its invoice from a browsing
        // dataset.
        f.dm->qrDfpFaktury->Cancel();

        const QString guid = f.postedInvoice();
        // Joining the texts into the failure message shows which dialog came up; a bare count
        // would tell only that there was one.
        QVERIFY2(f.dialogs.count() == 0, qPrintable(f.dialogs.texts().join(QLatin1Char('|'))));
        QCOMPARE(f.dm->qrDfpFaktury->GetState(), S::Browse);
        QCOMPARE(f.field("FakturaGuid").toString(), guid);
        QVERIFY(f.field("Cislo").toInt() > 0);                        // numbered by the server, re-read
        QVERIFY(!f.field("EvidencniCisloFaktury").toString().isEmpty());
        // Exactly one live document may belong to the invoice. Its three identifiers are then
        // compared one by one with the fields, which proves that the answer of eSpis was written
        // to the invoice and that the dataset shows it without a further refresh by the test.
        const QJsonArray docs = f.liveDocumentsOf(guid);
        QCOMPARE(docs.size(), 1);
        const QJsonObject doc = docs.first().toObject();
        QCOMPARE(f.field("DokumentSID").toLongLong(), doc.value(QStringLiteral("sid")).toVariant().toLongLong());
        QCOMPARE(f.field("CisloJednaciPosty").toString(), doc.value(QStringLiteral("evidencni_cislo")).toString());
        QCOMPARE(f.field("DokumentUID").toString(), doc.value(QStringLiteral("espis_uid")).toString());
        // what the server holds, not only the dataset
        QCOMPARE(f.scalar(QStringLiteral("SELECT \"DokumentSID\" FROM \"DfpFaktury\" WHERE \"FakturaGuid\" = ?"), {guid})
                     .toLongLong(),
                 f.field("DokumentSID").toLongLong());
        // Two flags with different lifetimes: the mark of an inserted invoice is still set after
        // the post, while the request to refresh after saving has been used up by then.
        QVERIFY(f.dm->Faktury().VlozenaFaktura());
        QVERIFY(!f.dm->Faktury().ObnovitPoUlozeni());
        QVERIFY(f.window->resets >= 1);
        QVERIFY(f.window->applied.OpravitFakturu2);
    }

    // The contract box shows "Nepodléhá VZ" for a new invoice: saved untouched, that is stored.
    void newInvoiceWithoutContractStoresNepodlehaVZ_data() { DbFixture::engineRows(); }
    // The value is read with a direct query, because the default is already visible in the dataset
    // after the append. Only the server row shows that it was really stored and not merely
    // displayed.
    void newInvoiceWithoutContractStoresNepodlehaVZ()
    {
        QFETCH(QString, engine);
        START(f, engine)
        f.appendInvoice(QStringLiteral("TST-0001"), false);
        f.dm->qrDfpFaktury->Post();
        QVERIFY2(f.dialogs.count() == 0, qPrintable(f.dialogs.texts().join(QLatin1Char('|'))));
        QCOMPARE(f.dm->qrDfpFaktury->GetState(), S::Browse);
        QCOMPARE(f.scalar(QStringLiteral("SELECT \"SystemoveCisloVZ\" FROM \"DfpFaktury\" WHERE \"FakturaGuid\" = ?"),
                          {f.field("FakturaGuid")})
                     .toString(),
                 QStringLiteral("Nepodléhá VZ"));
    }

    // Dates that are possible but hardly right (today is 12.3.2024) are asked about before the
    // first post and when a date of a saved invoice changes: Yes saves, No keeps editing at the box.
    void implausibleDates_data()
    {
        // A table of its own, without an engine column, as the rule is tried on SQLite only. The
        // control travels as an int and is turned back into the enumeration in the test.
        QTest::addColumn<QString>("mode"); // "new", "edit date" (issue date changed), "edit other"
        QTest::addColumn<QDate>("prijeti");
        QTest::addColumn<QDate>("vystaveni");
        QTest::addColumn<QDate>("splatnost");
        QTest::addColumn<QString>("otazka");
        QTest::addColumn<bool>("ano");
        QTest::addColumn<int>("box");
        using C = MainWindowLink::Control;
        // An empty text stands for "no question expected", and such cases carry Control::None as
        // the box.
        struct Case { const char *name; const char *mode; QDate p, v, s; const char *text; C box; };
        // The neighbouring rows fix the limits. Due on the day of issue passes and one day earlier
        // asks; for an invoice issued on 5.3.2024, due on 5.3.2025 passes and 6.3.2025 asks. The
        // case received next year keeps issue before receipt and due after issue, so that just the
        // comparison with today can raise the question.
        const Case cases[] = {
            {"plausible", "new", {2024, 3, 12}, {2024, 3, 5}, {2024, 3, 19}, "", C::None},
            {"due on the day of issue", "new", {2024, 3, 12}, {2024, 3, 12}, {2024, 3, 12}, "", C::None},
            {"due a year after issue", "new", {2024, 3, 12}, {2024, 3, 5}, {2025, 3, 5}, "", C::None},
            {"issue after receipt", "new", {2024, 3, 12}, {2024, 3, 14}, {2024, 3, 28},
             "Datum vystavení faktury 14.3.2024 je pozdější než datum přijetí faktury 12.3.2024.", C::DBVystaveniFaktury},
            {"due before issue", "new", {2024, 3, 12}, {2024, 3, 5}, {2024, 3, 4},
             "Datum splatnosti faktury 4.3.2024 je dřívější než datum vystavení faktury 5.3.2024.",
             C::DBDatumSplatnostiFaktury},
            {"receipt next year", "new", {2025, 1, 10}, {2025, 1, 5}, {2025, 1, 20},
             "Datum přijetí faktury 10.1.2025 je pozdější než dnešní datum 12.3.2024.", C::DBDatumPrijeti},
            {"due over a year after issue", "new", {2024, 3, 12}, {2024, 3, 5}, {2025, 3, 6},
             "Datum splatnosti faktury 6.3.2025 je víc než rok po datu vystavení faktury 5.3.2024.",
             C::DBDatumSplatnostiFaktury},
            {"edit, issue changed after receipt", "edit date", {2024, 3, 12}, {2024, 3, 14}, {2024, 3, 19},
             "Datum vystavení faktury 14.3.2024 je pozdější než datum přijetí faktury 12.3.2024.", C::DBVystaveniFaktury},
            {"edit, dates as stored", "edit other", {2024, 3, 12}, {2024, 3, 14}, {2024, 3, 19}, "", C::None},
        };
        const QString dotaz = QStringLiteral("\r\n\r\nPřejete si i přesto fakturu uložit?");
        for (const Case &c : cases)
            for (bool ano : {true, false}) {
                // A case without a question has nothing to answer and needs one row. Five of the
                // nine cases ask, which gives ten rows, and the other four add one each, fourteen
                // in all.
                if (!*c.text && !ano)
                    continue;
                QTest::newRow(qPrintable(QString::fromUtf8(c.name) + (*c.text ? (ano ? ", Yes" : ", No") : "")))
                    << QString::fromLatin1(c.mode) << c.p << c.v << c.s
                    << (*c.text ? QString::fromUtf8(c.text) + dotaz : QString()) << ano << int(c.box);
            }
    }
    // Brings the invoice into the insert or edit state, types the dates of the row and posts once.
    // Yes has to end in browsing with the date stored, No in an abort with the state kept and the
    // focus on the offending box.
    void implausibleDates()
    {
        QFETCH(QString, mode);
        QFETCH(QDate, prijeti);
        QFETCH(QDate, vystaveni);
        QFETCH(QDate, splatnost);
        QFETCH(QString, otazka);
        QFETCH(bool, ano);
        QFETCH(int, box);
        START(f, QStringLiteral("sqlite"))
        const auto den = [](const QDate &d) { return QDateTime(d, QTime(0, 0)); };
        if (mode == QLatin1String("new")) {
            f.appendInvoice();
        } else {
            f.postedInvoice(); // received 12.3., issued 5.3., due 19.3.
            // The stored issue date becomes the due date, 19.3., which is later than the receipt
            // on 12.3. and would raise the question if it were typed. Only the note is edited
            // afterwards, so the post has to stay silent.
            if (mode == QLatin1String("edit other")) {
                // stored implausible by somebody else; an edit that leaves the dates asks nothing
                f.sql(QStringLiteral("UPDATE \"DfpFaktury\" SET \"DatumVystaveniFaktury\" = \"DatumSplatnostiFaktury\" "
                                     "WHERE \"FakturaGuid\" = ?"),
                      {f.field("FakturaGuid")});
                // Loads the date just changed by SQL. Without it the edit would start from an
                // outdated row, and the post would meet the question about a change by another
                // user instead.
                f.dm->Faktury().RefreshFaktura();
                f.dm->qrDfpFaktury->Edit();
                f.set("Poznamka", QStringLiteral("jen poznámka"));
                // The table row says 14.3., but the invoice was stored with its due date as the
                // issue date. The comparison after the post has to expect 19.3.
                vystaveni = splatnost;
            } else {
                f.dm->qrDfpFaktury->Edit();
            }
        }
        // Must be skipped for "edit other", since writing the dates would overwrite the stored
        // state that the case is about. For "edit date" the receipt and due dates equal the posted
        // ones, so in effect only the issue date moves, from 5.3. to 14.3.
        if (mode != QLatin1String("edit other")) {
            f.set("DatumPrijeti", den(prijeti));
            f.set("DatumVystaveniFaktury", den(vystaveni));
            f.set("DatumSplatnostiFaktury", den(splatnost));
        }
        // Dialogs shown while the invoice was prepared are not part of the check; only the texts
        // from this index on are compared at the end.
        const int asked = f.dialogs.count();
        // Taken before the post because it differs by mode: inserting for a new invoice, editing
        // for a saved one. A refused post has to leave exactly this state.
        const S state = f.dm->qrDfpFaktury->GetState();
        // The append has already moved the focus to the invoice number. Clearing the record lets
        // the comparison below demand a single entry, the box of the questioned date.
        f.window->focused.clear();
        // Queued for the silent rows too. If a question came up there it would be answered and the
        // post would go on, and the comparison of the texts in the last line would then fail.
        f.dialogs.answer({ano ? A::Yes : A::No});
        if (ano) {
            f.dm->qrDfpFaktury->Post();
            QCOMPARE(f.dm->qrDfpFaktury->GetState(), S::Browse);
            QCOMPARE(f.field("DatumVystaveniFaktury").toDateTime().date(), vystaveni); // as re-read
        } else {
            // No ends in EAbort. The caller's sequence stops there, and the question remains the
            // only dialog shown.
            QVERIFY_THROWS_EXCEPTION(EAbort, f.dm->qrDfpFaktury->Post());
            QCOMPARE(f.dm->qrDfpFaktury->GetState(), state);
            QCOMPARE(f.window->focused, QList<MainWindowLink::Control>{MainWindowLink::Control(box)});
        }
        // Compares the complete list, so a second question about another date fails as well as a
        // missing one.
        QCOMPARE(f.dialogs.texts().mid(asked), otazka.isEmpty() ? QStringList{} : QStringList{otazka});
    }

    // Both conditions have to hold for the prefill, the setting and a known full name, and each of
    // the two negative rows takes away one of them.
    void handlerPrefill_data()
    {
        QTest::addColumn<bool>("prefill");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("expected");
        QTest::newRow("on, named") << true << QStringLiteral("Novák Jan") << true;
        QTest::newRow("on, no name") << true << QString() << false;
        QTest::newRow("off") << false << QStringLiteral("Novák Jan") << false;
    }
    void handlerPrefill()
    {
        QFETCH(bool, prefill);
        QFETCH(QString, name);
        QFETCH(bool, expected);
        START(f, QStringLiteral("sqlite"))
        Konfigurace.PREDVYPLNIT_VYRIZOVAL_FAKTURA = prefill;
        // The name has to be set after the start, which creates the data module, and before the
        // invoice is made, since the prefill belongs to the new record.
        f.dm->InterniInfo->PlneJmeno = name;
        f.postedInvoice();
        QCOMPARE(f.dialogs.count(), 0);
        QCOMPARE(f.field("VyrizovalOSC").isNull(), !expected);
        if (expected)
            QCOMPARE(f.field("VyrizovalOSC").toInt(), DemoData::kUserOsc);
    }

    // Thirteen cases on two engines make 26 rows. The value is part of the row name because
    // Prilohy occurs twice, as "sqlite:Prilohy=" for null and "sqlite:Prilohy=0" for zero; both
    // count as not filled.
    void requiredFields_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("caption");
        struct Case { const char *field; QVariant value; const char *caption; };
        const QList<Case> cases = {
            {"CisloFaktury", QString(), "Číslo faktury"},
            {"CisloJednaciPosty", QString(), "Číslo jednací pošty"}, // with cbESpis checked
            {"DatumPrijeti", QVariant(), "Datum přijetí faktury"},
            {"DatumVystaveniFaktury", QVariant(), "Datum vystavení faktury"},
            {"DatumSplatnostiFaktury", QVariant(), "Datum splatnosti faktury"},
            {"Dodavatel", QString(), "Dodavatel"},
            {"MestoDodavatele", QString(), "Obec"},
            {"PscDodavatele", QString(), "PSČ"},
            {"Predmet", QString(), "Předmět"},
            {"Castka", QVariant(), "Částka"},
            {"SystemoveCisloVZ", QString(), "Číslo veřejné zakázky"},
            {"Prilohy", QVariant(), "Přílohy"},
            {"Prilohy", 0, "Přílohy"},
        };
        for (const char *engine : {"sqlite", "postgresql"})
            for (const Case &c : cases)
                QTest::newRow(qPrintable(QStringLiteral("%1:%2=%3").arg(QLatin1String(engine), QLatin1String(c.field),
                                                                         c.value.toString())))
                    << QString::fromLatin1(engine) << QString::fromLatin1(c.field) << c.value << QString::fromUtf8(c.caption);
    }
    // Spoils one field of an otherwise complete invoice and expects exactly one message, naming
    // that field. The number of documents is noted before the append, so that a registration
    // started too early would show.
    void requiredFields()
    {
        QFETCH(QString, engine);
        QFETCH(QString, field);
        QFETCH(QVariant, value);
        QFETCH(QString, caption);
        START(f, engine)
        const int docs = f.sim.documents().size();
        f.appendInvoice();
        // This number is demanded only while the eSpis box is checked. Otherwise it is filled by
        // the registration, so the other rows post with it empty and must not be stopped by it.
        if (field == QLatin1String("CisloJednaciPosty"))
            f.window->espisChecked = true; // and eCisloJednaci left empty
        else
            f.dm->qrDfpFaktury->FieldByName(field)->SetValue(value);
        QVERIFY_THROWS_EXCEPTION(EAbort, f.dm->qrDfpFaktury->Post());
        QCOMPARE(f.dialogs.texts(), QStringList{QStringLiteral("Položka název „%1” není vyplněna.").arg(caption)});
        // One entry only: the check stops at a single field and hands the window the field name
        // together with the tab on which to show it.
        QCOMPARE(f.window->missing.size(), 1);
        QCOMPARE(f.window->missing.first().field, field);
        QCOMPARE(f.window->missing.first().tab, MainWindowLink::Tab::tsFaktura);
        QCOMPARE(f.dm->qrDfpFaktury->GetState(), S::Insert);                 // the input stays
        // Looks at a typed value after the refusal. The invoice number must still be there, except
        // in the row that emptied it on purpose.
        QCOMPARE(f.field("CisloFaktury").toString().isEmpty(), field == QLatin1String("CisloFaktury"));
        // The checks have to finish before eSpis is called. An invoice refused after registration
        // would leave a document that belongs to nothing.
        QCOMPARE(f.sim.documents().size(), docs);
    }

    void duplicateNumber_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("kase");
        engineCross({QStringLiteral("new, No"), QStringLiteral("new, Yes"), QStringLiteral("other centre"),
                     QStringLiteral("edit, unchanged"), QStringLiteral("edit, changed to a duplicate")},
                    [](QTestData &row, const QString &c) { row << c; });
    }
    // The question concerns the same number within one centre and is asked when the number is new
    // to the invoice. A number used by another centre or one left unchanged in an edit passes
    // silently.
    void duplicateNumber()
    {
        QFETCH(QString, engine);
        QFETCH(QString, kase);
        START(f, engine)
        const QString dup = QStringLiteral("DUP-77");
        // Another invoice of the centre with that number, and one of another centre.
        f.sql(QStringLiteral("UPDATE \"DfpFaktury\" SET \"CisloFaktury\" = ? WHERE \"FakturaGuid\" = "
                             "(SELECT MIN(\"FakturaGuid\") FROM \"DfpFaktury\" WHERE \"StrediskoCislo\" = ?)"),
              {dup, DemoData::kUserCentre});
        // The smallest GUID outside the user's centre gets its own number, CIZI-1, so that typing
        // it tests the limit to the centre and nothing else.
        f.sql(QStringLiteral("UPDATE \"DfpFaktury\" SET \"CisloFaktury\" = ? WHERE \"FakturaGuid\" = "
                             "(SELECT MIN(\"FakturaGuid\") FROM \"DfpFaktury\" WHERE \"StrediskoCislo\" <> ?)"),
              {QStringLiteral("CIZI-1"), DemoData::kUserCentre});
        // The two numbers were written behind the dataset. It has to read them before Locate can
        // find the row.
        f.dm->Faktury().RefreshFaktura();
        const QString question = QStringLiteral("Číslo faktury '%1' je v tabulce faktur již zapsané!\r\n\r\n"
                                                "Přejete si i přesto, fakturu uložit?");
        if (kase.startsWith(QLatin1String("edit"))) {
            // Positions on the invoice with the smallest GUID. The update that follows gives the
            // same number to the one with the largest GUID, so the edited invoice has a real
            // duplicate on the server while its own row stays as it was read.
            QVERIFY(f.dm->qrDfpFaktury->Locate(QStringLiteral("CisloFaktury"), dup));
            // a second one with the number, so that the located row has a duplicate too
            f.sql(QStringLiteral("UPDATE \"DfpFaktury\" SET \"CisloFaktury\" = ? WHERE \"FakturaGuid\" = "
                                 "(SELECT MAX(\"FakturaGuid\") FROM \"DfpFaktury\" WHERE \"StrediskoCislo\" = ?)"),
                  {dup, DemoData::kUserCentre});
            f.dm->qrDfpFaktury->Edit();
            // Only the note changes here, so the duplicate that already exists must not be brought
            // up again.
            if (kase.endsWith(QLatin1String("unchanged"))) {
                f.set("Poznamka", QStringLiteral("jen poznámka"));
                f.dm->qrDfpFaktury->Post();
                QCOMPARE(f.dialogs.count(), 0);
            } else {
                // This case needs an invoice whose number is not yet the duplicate, so the edit
                // just begun is dropped and another row is looked up.
                f.dm->qrDfpFaktury->Cancel();
                // The dataset holds no invoices of other centres, which is why CIZI-1 can't be
                // located although it is in the table.
                QVERIFY(f.dm->qrDfpFaktury->Locate(QStringLiteral("CisloFaktury"), QStringLiteral("CIZI-1")) == false);
                f.dm->qrDfpFaktury->First();
                // Steps past the row that already bears the number. Typing DUP-77 into it would be
                // no change and would raise no question.
                if (f.field("CisloFaktury").toString() == dup)
                    f.dm->qrDfpFaktury->Next();
                f.dm->qrDfpFaktury->Edit();
                f.set("CisloFaktury", dup);
                f.dialogs.answer({A::No});
                QVERIFY_THROWS_EXCEPTION(EAbort, f.dm->qrDfpFaktury->Post());
                QCOMPARE(f.dialogs.texts(), QStringList{question.arg(dup)});
                QCOMPARE(f.dm->qrDfpFaktury->GetState(), S::Edit);
            }
            return;
        }
        f.appendInvoice(kase == QLatin1String("other centre") ? QStringLiteral("CIZI-1") : dup);
        // The button follows the typed number at once, before any post. It is on for DUP-77 and
        // off for CIZI-1, which exists only in another centre.
        QVERIFY(f.window->applied.DBCisloFakturyButton == (kase != QLatin1String("other centre")));
        if (kase == QLatin1String("new, No")) {
            f.dialogs.answer({A::No});
            QVERIFY_THROWS_EXCEPTION(EAbort, f.dm->qrDfpFaktury->Post());
            QCOMPARE(f.dialogs.texts(), QStringList{question.arg(dup)});
            QCOMPARE(f.dm->qrDfpFaktury->GetState(), S::Insert);
            return;
        }
        if (kase == QLatin1String("new, Yes"))
            f.dialogs.answer({A::Yes});
        // The key is known from the append on, and noting it here keeps the later query
        // independent of the row on which the dataset stands after the post.
        const QString guid = f.field("FakturaGuid").toString();
        f.dm->qrDfpFaktury->Post();
        // For the other centre the list has to be empty; no answer was queued there either.
        QCOMPARE(f.dialogs.texts(), kase == QLatin1String("new, Yes") ? QStringList{question.arg(dup)} : QStringList{});
        QCOMPARE(f.dm->qrDfpFaktury->GetState(), S::Browse);
        QCOMPARE(f.scalar(QStringLiteral("SELECT COUNT(*) FROM \"DfpFaktury\" WHERE \"FakturaGuid\" = ?"), {guid}).toInt(), 1);
        QVERIFY(!f.window->applied.DBCisloFakturyButton);
    }

    void invoiceAlreadyInEspis_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("kase");
        engineCross({QStringLiteral("no sid"), QStringLiteral("unknown sid"), QStringLiteral("cancelled"),
                     QStringLiteral("other number"), QStringLiteral("already used"), QStringLiteral("valid")},
                    [](QTestData &row, const QString &c) { row << c; });
    }
    // Covers an invoice that is linked to a document already in eSpis instead of getting a new
    // one. Five cases are refused, each with its own text, and the valid one is saved without
    // creating a document.
    void invoiceAlreadyInEspis()
    {
        QFETCH(QString, engine);
        QFETCH(QString, kase);
        START(f, engine)
        const int docs = f.sim.documents().size();
        // The defaults fit together: document 40001 bears the number KRPA-1001/2024 in the
        // simulator. Each case then breaks one part of that pair, and "valid" leaves it alone.
        qint64 sid = 40001;
        QString cj = QStringLiteral("KRPA-1001/2024");
        QString expected;
        if (kase == QLatin1String("unknown sid")) {
            sid = 49999;
            expected = QStringLiteral("Vybraná Faktura sid=49999 v eSpisu neexistuje.\r\n\r\nVyberte existující fakturu z eSpisu a akci opakujte.");
        } else if (kase == QLatin1String("cancelled")) {
            QString stav;
            // The document is cancelled through the real client before the invoice is typed. The
            // expected text equals that for an unknown sid, so a cancelled document counts as one
            // that doesn't exist.
            QVERIFY(f.dm->Espis.ESpis->ZrusitPisemnost(sid, QStringLiteral("test"), stav));
            expected = QStringLiteral("Vybraná Faktura sid=40001 v eSpisu neexistuje.\r\n\r\nVyberte existující fakturu z eSpisu a akci opakujte.");
        } else if (kase == QLatin1String("other number")) {
            // The sid stays at 40001, whose own number is 1001, while 1002 is typed. The message
            // has to quote both numbers.
            cj = QStringLiteral("KRPA-1002/2024");
            expected = QStringLiteral("Vybraná Faktura sid=40001 má v eSpisu Číslo jednací=KRPA-1001/2024.\r\nVy však máte "
                                      "zadané Číslo jednací=KRPA-1002/2024.\r\n\r\nVyberte existující fakturu z eSpisu a akci opakujte.");
        } else if (kase == QLatin1String("already used")) {
            // Takes the smallest GUID of the whole table without regard to the centre; one use of
            // a document anywhere is enough for the refusal.
            f.sql(QStringLiteral("UPDATE \"DfpFaktury\" SET \"DokumentSID\" = ? WHERE \"FakturaGuid\" = "
                                 "(SELECT MIN(\"FakturaGuid\") FROM \"DfpFaktury\")"), {sid});
            expected = QStringLiteral("Vybraná Faktura sid=40001 Číslo jednací=KRPA-1001/2024 je již v \r\nprogramu Ledvora "
                                      "zadaná,\r\n\r\nVyberte jinou fakturu z eSpisu a akci opakujte.");
        } else if (kase == QLatin1String("no sid")) {
            expected = QStringLiteral("Je zadáno Číslo jednací=KRPA-1001/2024, ale není podle něj vybraná faktura z eSpisu."
                                      "\r\n\r\nVyberte fakturu z eSpisu a akci opakujte.");
        }
        f.appendInvoice();
        // The box, the window's number and the field are set together, as they would be after
        // choosing a document. With the box unchecked the post would register a new document
        // instead.
        f.window->espisChecked = true;
        f.window->cisloJednaci = cj;
        f.set("CisloJednaciPosty", cj);
        if (kase != QLatin1String("no sid"))
            f.set("DokumentSID", sid);
        if (!expected.isEmpty()) {
            QVERIFY_THROWS_EXCEPTION(EAbort, f.dm->qrDfpFaktury->Post());
            QCOMPARE(f.dialogs.texts(), QStringList{expected});
            QCOMPARE(f.dm->qrDfpFaktury->GetState(), S::Insert);
            return;
        }
        const QString guid = f.field("FakturaGuid").toString();
        f.dm->qrDfpFaktury->Post();
        QCOMPARE(f.dialogs.count(), 0);
        // not registered a second time
        QCOMPARE(f.sim.documents().size(), docs);
        // Documents are looked up by the GUID of the invoice they were created for. The linked one
        // existed before this invoice, so none is found, although the invoice carries its sid.
        QCOMPARE(f.liveDocumentsOf(guid).size(), 0);
        QCOMPARE(f.field("DokumentSID").toLongLong(), sid);
        QCOMPARE(f.field("CisloJednaciPosty").toString(), cj);
        QVERIFY(!f.window->espisChecked); // reset after the post
    }

    void blockedContract_data() { DbFixture::engineRows(); }
    // The same insert is posted twice, first with a blocked contract and then with an unlisted
    // one, which also shows that a refused post can be corrected and repeated.
    void blockedContract()
    {
        QFETCH(QString, engine);
        START(f, engine)
        const QString blocked =
            f.scalar(QStringLiteral("SELECT MIN(\"SystemoveCisloVZ\") FROM \"CZakazkyFaktury\" WHERE \"Blocked\" > 0")).toString();
        // Guards the test itself: without a blocked contract in the demo data an empty number
        // would be typed, and the post would fail for a different reason.
        QVERIFY(!blocked.isEmpty());
        f.appendInvoice();
        f.set("SystemoveCisloVZ", blocked);
        QVERIFY_THROWS_EXCEPTION(EAbort, f.dm->qrDfpFaktury->Post());
        QCOMPARE(f.dialogs.texts(), QStringList{QStringLiteral("Číslo zakázky je blokované.")});
        QCOMPARE(f.window->focused.last(), MainWindowLink::Control::eCisloVerejneZakazky);
        // a number not in the list passes
        f.dialogs.clear();
        f.set("SystemoveCisloVZ", QStringLiteral("P99V0000"));
        f.dm->qrDfpFaktury->Post();
        QCOMPARE(f.dialogs.count(), 0);
    }

    void sentLock_data() { DbFixture::engineRows(); }
    // Walks through the lock in order: refusal of an edit, refusal for both kinds of items, one
    // permitted edit, and the lock gone once the date of sending is cleared.
    void sentLock()
    {
        QFETCH(QString, engine);
        START(f, engine)
        f.postedInvoice();
        f.sql(QStringLiteral("UPDATE \"DfpFaktury\" SET \"DatumOdeslani\" = ? WHERE \"FakturaGuid\" = ?"),
              {QDateTime(QDate(2024, 3, 10), QTime(0, 0)), f.field("FakturaGuid")});
        // The date was written by SQL, and the dataset has to take it over before the lock can act
        // on it.
        f.dm->qrDfpFaktury->Resync();
        QVERIFY(f.dm->Faktury().Enabling().DBDatumOdeslaniButton);
        QVERIFY(!f.dm->Faktury().Enabling().OpravitFakturu2);
        QVERIFY_THROWS_EXCEPTION(EAbort, f.dm->qrDfpFaktury->Edit());
        QCOMPARE(f.dialogs.texts(), QStringList{kOdeslana});
        QCOMPARE(f.dm->qrDfpFaktury->GetState(), S::Browse);
        // the items are locked as well, without a permission of their own
        f.dialogs.clear();
        // Granted before the items are tried, to show that it doesn't open them. Neither refused
        // append uses it up, because the edit of the invoice below still succeeds.
        f.dm->Faktury().PovolitUpravuOdeslane();
        QVERIFY_THROWS_EXCEPTION(EAbort, f.dm->qrDfpFakturyUcetniPolozky->Append());
        QVERIFY_THROWS_EXCEPTION(EAbort, f.dm->qrDfpFakturyRozpoctovePolozky->Append());
        QCOMPARE(f.dialogs.texts(), (QStringList{kOdeslana, kOdeslana}));
        // the one-shot permission: one edit, then the lock again
        f.dialogs.clear();
        f.dm->qrDfpFaktury->Edit();
        // The permission is spent when the edit begins, not when it is posted. An edit cancelled
        // afterwards would already have used it.
        QVERIFY(!f.dm->Faktury().UpravaOdeslanePovolena());
        f.set("DatumOdeslani", QVariant());
        f.dm->qrDfpFaktury->Post();
        QCOMPARE(f.dialogs.count(), 0);
        QVERIFY(f.scalar(QStringLiteral("SELECT \"DatumOdeslani\" FROM \"DfpFaktury\" WHERE \"FakturaGuid\" = ?"),
                         {f.field("FakturaGuid")}).isNull());
        // No permission is granted this time. The edit opens because the date of sending is empty
        // now, not because of anything left over from the earlier grant.
        f.dm->qrDfpFaktury->Edit(); // no longer sent
        f.dm->qrDfpFaktury->Cancel();
    }

    void deleteCancelsTheDocument_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("kase");
        engineCross({QStringLiteral("Storno"), QStringLiteral("OK"), QStringLiteral("eSpis refuses")},
                    [](QTestData &row, const QString &c) { row << c; });
    }
    // Invoice and document have to go together or stay together. "OK" removes both, while a
    // cancelled reason dialog or a refusal by eSpis keeps both.
    void deleteCancelsTheDocument()
    {
        QFETCH(QString, engine);
        QFETCH(QString, kase);
        START(f, engine)
        const QString guid = f.postedInvoice();
        QCOMPARE(f.liveDocumentsOf(guid).size(), 1);
        // The spaces at the ends and the line break are deliberate: the reason has to be kept
        // exactly as it was typed.
        const QString reason = QStringLiteral("  Duplicitně zapsaná\r\nfaktura ");
        // For "Storno" no reason is set, which the delete has to take as a cancelled dialog.
        if (kase != QLatin1String("Storno"))
            f.duvod.answer = reason;
        // Set only after the invoice was posted. A fault placed earlier would already hit the
        // registration, and there would be no document to cancel.
        if (kase == QLatin1String("eSpis refuses"))
            f.sim.setFault(1, QStringLiteral("error"), {{QStringLiteral("code"), QStringLiteral("STAV")}});
        const auto count = [&] {
            return f.scalar(QStringLiteral("SELECT COUNT(*) FROM \"DfpFaktury\" WHERE \"FakturaGuid\" = ?"), {guid}).toInt();
        };
        if (kase == QLatin1String("OK")) {
            f.dm->qrDfpFaktury->Delete();
            QCOMPARE(f.dm->Faktury().DuvodSmazani(), reason);
            QCOMPARE(count(), 0);
            QCOMPARE(f.liveDocumentsOf(guid).size(), 0);
            return;
        }
        bool thrown = false;
        // Any standard exception is accepted here; the test cares about what remains afterwards,
        // not about the type thrown.
        try {
            f.dm->qrDfpFaktury->Delete();
        } catch (const std::exception &) {
            thrown = true;
        }
        QVERIFY(thrown);
        QCOMPARE(f.duvod.asked, 1);
        QCOMPARE(count(), 1);
        // After a failed delete the dataset must still stand on the same invoice, and not on its
        // neighbour.
        QCOMPARE(f.field("FakturaGuid").toString(), guid);
        f.sim.clearFaults();
        QCOMPARE(f.liveDocumentsOf(guid).size(), 1);
    }

    // With no document there is nothing to cancel in eSpis, so no reason is asked and the row just
    // goes. The sid is cleared for all invoices, which makes the choice of the current row
    // irrelevant.
    void deleteWithoutDocumentAsksNothing()
    {
        START(f, QStringLiteral("sqlite"))
        f.sql(QStringLiteral("UPDATE \"DfpFaktury\" SET \"DokumentSID\" = NULL"));
        f.dm->Faktury().RefreshFaktura();
        const int before = f.dm->qrDfpFaktury->RecordCount();
        f.dm->qrDfpFaktury->Delete();
        QCOMPARE(f.duvod.asked, 0);
        QCOMPARE(f.dm->qrDfpFaktury->RecordCount(), before - 1);
    }

    // A row changed or removed on the server since it was read is neither written over nor
    // absorbed: the post asks, keeps the typing and never sets ResyncPoChybe.
    void rowChangedBehindIsNotAbsorbed_data() { DbFixture::engineRows(); }
    // Uses two neighbouring invoices: the second is changed on the server and the first is deleted
    // there, both without the dataset knowing. It needs at least two invoices in the centre.
    void rowChangedBehindIsNotAbsorbed()
    {
        QFETCH(QString, engine);
        START(f, engine)
        TADODataSetPK1 *q = f.dm->qrDfpFaktury;
        goToExisting(f);
        const QString gone = f.field("FakturaGuid").toString();
        q->Next();
        const QString kept = f.field("FakturaGuid").toString();
        // Edits, posts and expects the refusal, with the typed note still in the dataset, then
        // cancels so that the next step starts from browsing. A failed check inside leaves only
        // this lambda, not the test.
        const auto postNote = [&](const QString &note) {
            q->Edit();
            f.set("Poznamka", note);
            QVERIFY_THROWS_EXCEPTION(EAbort, q->Post());
            QCOMPARE(q->GetState(), S::Edit);
            QCOMPARE(f.field("Poznamka").toString(), note);
            q->Cancel();
        };
        // A standing answer instead of a queued one, because both posts below ask.
        f.dialogs.answerAlways(A::No);
        // Predmet is changed on the server while the post writes Poznamka. The change has to be
        // noticed even though the two columns don't overlap.
        f.sql(QStringLiteral("UPDATE \"DfpFaktury\" SET \"Predmet\" = ? WHERE \"FakturaGuid\" = ?"),
              {QStringLiteral("změněno jinde"), kept});
        postNote(QStringLiteral("přepsala by"));
        // Asks the server itself, as the dataset can't show whether the refused note was written.
        QVERIFY(f.scalar(QStringLiteral("SELECT \"Poznamka\" FROM \"DfpFaktury\" WHERE \"FakturaGuid\" = ?"), {kept})
                    .toString() != QStringLiteral("přepsala by"));
        QVERIFY(f.dialogs.last().startsWith(QStringLiteral("Fakturu mezitím změnil jiný uživatel.")));

        // The dataset still holds this row from its earlier reading, so it can be located. The
        // delete follows only afterwards and goes unnoticed until the post.
        q->Locate(QStringLiteral("FakturaGuid"), gone);
        f.sql(QStringLiteral("DELETE FROM \"DfpFaktury\" WHERE \"FakturaGuid\" = ?"), {gone});
        postNote(QStringLiteral("zmizelá"));
        QVERIFY(f.dialogs.last().startsWith(QStringLiteral("Fakturu mezitím smazal jiný uživatel.")));
        QVERIFY(!f.dm->Faktury().ResyncPoChybe());
    }

    // Every way registration can fail leaves the invoice with its document, neither, or the invoice
    // marked pending; after the recovery of the next login only the first two remain.
    void registrationFaults_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("kase");
        engineCross({QStringLiteral("refuse"), QStringLiteral("hang"), QStringLiteral("html"), QStringLiteral("broken"),
                     QStringLiteral("okno"), QStringLiteral("error"), QStringLiteral("write-back"),
                     QStringLiteral("after create")},
                    [](QTestData &row, const QString &c) { row << c; });
    }
    // The cases fall into three groups. After "refuse", "okno" and "error" the invoice is deleted;
    // after "hang", "html", "broken" and "write-back" it stays, marked Z and without a sid; after
    // "after create" it is complete at once. The last part then applies one rule to them all: an
    // invoice with exactly one matching document, or neither of the two.
    void registrationFaults()
    {
        QFETCH(QString, engine);
        QFETCH(QString, kase);
        START(f, engine)
        QSqlQuery ddl(DbFixture::asOwner(f.dm->Backend()->database()));
        const bool sqlite = engine == QLatin1String("sqlite");
        // Lets eSpis create the document and makes the database refuse the sid. The trigger fires
        // only on an update that sets a sid which isn't null, so inserting the invoice still
        // works. PostgreSQL needs a function for the trigger body and therefore two statements,
        // SQLite needs one.
        if (kase == QLatin1String("write-back")) {
            const QStringList create = sqlite
                ? QStringList{QStringLiteral(
                      "CREATE TRIGGER \"tstOdmitni\" BEFORE UPDATE OF \"DokumentSID\" ON \"DfpFaktury\" "
                      "WHEN NEW.\"DokumentSID\" IS NOT NULL BEGIN SELECT RAISE(ABORT, 'zapis odmitnut'); END")}
                : QStringList{QStringLiteral("CREATE FUNCTION tst_odmitni() RETURNS trigger AS $$ BEGIN "
                                             "RAISE EXCEPTION 'zapis odmitnut'; END $$ LANGUAGE plpgsql"),
                              QStringLiteral("CREATE TRIGGER tst_odmitni BEFORE UPDATE OF \"DokumentSID\" ON \"DfpFaktury\" "
                                             "FOR EACH ROW WHEN (NEW.\"DokumentSID\" IS NOT NULL) EXECUTE FUNCTION tst_odmitni()")};
            for (const QString &s : create)
                QVERIFY2(ddl.exec(s), qPrintable(ddl.lastError().text()));
        } else if (kase == QLatin1String("after create")) {
            // The create itself is answered, and the fault sets in only after it. Losing the
            // requests that follow must not cost the invoice its document.
            f.sim.setFaultAfter(1, QStringLiteral("zalozitPisemnost"), QStringLiteral("refuse"));
        } else {
            // The case name is passed on as the name of the fault, so these names in the table
            // have to match those the simulator knows.
            f.sim.setFault(1, kase);
        }
        f.appendInvoice();
        const QString guid = f.field("FakturaGuid").toString();
        // Whether the post throws is left open, because the kinds of failure differ in that. The
        // rows and documents below decide.
        try {
            f.dm->qrDfpFaktury->Post();
        } catch (const std::exception &) {
        }
        f.sim.clearFaults();
        // Run twice, right after the failure and again after the recovery, so that both looks come
        // from the server.
        const auto row = [&] {
            return f.sql(QStringLiteral("SELECT \"DokumentSID\", \"CisloJednaciPosty\", \"DokumentUID\", \"ESpisOperace\" "
                                        "FROM \"DfpFaktury\" WHERE \"FakturaGuid\" = ?"), {guid});
        };
        // refused by eSpis: deleted; not known or not written: kept, marked, nothing said to be deleted
        const bool odmitnuto = kase == QLatin1String("refuse") || kase == QLatin1String("okno") || kase == QLatin1String("error");
        // Pending means that the result isn't known or couldn't be written. "after create" is
        // excluded along with the refusals, because its registration has already finished.
        const bool ceka = !odmitnuto && kase != QLatin1String("after create");
        const QString smazano =
            QStringLiteral("Fakturu se nepodařilo uložit do eSpisu, proto musím ji musím smazat i v programu Ledvora.\r\n\r\n");
        QCOMPARE(f.dialogs.last().startsWith(smazano), odmitnuto);
        {
            // The block ends the life of this query, so that its read is closed before the trigger
            // is dropped and the recovery writes to the same table.
            QSqlQuery r = row();
            QCOMPARE(r.next(), !odmitnuto);
            if (ceka) {
                QCOMPARE(r.value(3).toString(), QStringLiteral("Z"));
                QVERIFY(r.value(0).isNull());
                // Only with "write-back" does a document already exist here. The recovery has to
                // find and attach it, whereas for the other three cases it has to create one.
                QCOMPARE(f.liveDocumentsOf(guid).size(), kase == QLatin1String("write-back") ? 1 : 0);
                QVERIFY(!f.dialogs.texts().join(QLatin1Char('|')).contains(smazano));
            }
        }
        QCOMPARE(f.dm->qrDfpFaktury->GetState(), S::Browse);
        if (ceka) {
            // The trigger has to go first, otherwise the recovery would fail on the same update as
            // the post did.
            if (kase == QLatin1String("write-back"))
                QVERIFY(ddl.exec(sqlite ? QStringLiteral("DROP TRIGGER \"tstOdmitni\"")
                                        : QStringLiteral("DROP TRIGGER tst_odmitni ON \"DfpFaktury\"")));
            f.dialogs.clear();
            // One invoice is pending, so the result is 1, and the user gets a single information
            // dialog about it.
            QCOMPARE(f.dm->DokoncitESpis(), 1);
            QCOMPARE(f.dialogs.shown().size(), 1);
            QCOMPARE(f.dialogs.shown().first().kind, Dialogs::Kind::Information);
        }
        const QJsonArray live = f.liveDocumentsOf(guid);
        QSqlQuery r = row();
        // The final rule: a remaining invoice has exactly one live document, agrees with it in
        // sid, number and UID, and has lost its mark. Where the invoice is gone, no live document
        // may be left behind.
        if (r.next()) {
            QCOMPARE(live.size(), 1);
            const QJsonObject doc = live.first().toObject();
            QCOMPARE(r.value(0).toLongLong(), doc.value(QStringLiteral("sid")).toVariant().toLongLong());
            QCOMPARE(r.value(1).toString(), doc.value(QStringLiteral("evidencni_cislo")).toString());
            QCOMPARE(r.value(2).toString(), doc.value(QStringLiteral("espis_uid")).toString());
            QVERIFY(r.value(3).isNull());
        } else {
            QCOMPARE(live.size(), 0);
        }
    }

    // A create answered after the client's time-out has made its document: neither the retry
    // prompt nor the next server makes a second one.
    void lateAnswer_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("kase");
        engineCross({QStringLiteral("retry Yes"), QStringLiteral("retry No"), QStringLiteral("fail-over"),
                     QStringLiteral("search refused")},
                    [](QTestData &row, const QString &c) { row << c; });
    }
    // The first create is carried out but answered after 2500 ms, while the client gives up after
    // 500 ms. Trying again must begin with a search for the document of this GUID and not with
    // another create.
    void lateAnswer()
    {
        QFETCH(QString, engine);
        QFETCH(QString, kase);
        START(f, engine)
        f.dm->Espis.HttpKlient->TimeoutMs = kLateTimeoutMs;
        TESpis &espis = *f.dm->Espis.ESpis;
        // Gives the client a second address to turn to after the time-out. With the retry cases
        // the list stays as the fixture set it, and there the user is asked.
        if (kase == QLatin1String("fail-over") || kase == QLatin1String("search refused"))
            espis.Urls = {f.sim.apiUrl(1), f.sim.apiUrl(2)};
        // The second server answers with an error, so it can't be learned whether the document
        // exists. The invoice then has to be marked as pending; creating once more could produce a
        // duplicate.
        if (kase == QLatin1String("search refused"))
            f.sim.setFault(2, QStringLiteral("error"), {{QStringLiteral("code"), QStringLiteral("PARAM")}});
        // The count of 1 limits the delay to a single answer. Later requests are answered at once
        // and can find the document.
        f.sim.setFault(1, QStringLiteral("slow"), {{QStringLiteral("delayMs"), 2500}, {QStringLiteral("count"), 1}});
        // For "retry No" nothing is queued, and the invoice is expected to remain pending.
        if (kase == QLatin1String("retry Yes"))
            f.dialogs.answer({A::Yes});
        f.appendInvoice();
        const QString guid = f.field("FakturaGuid").toString();
        f.dm->qrDfpFaktury->Post();
        // Counts the requests sent, not the documents made. A second create would be an error even
        // if the simulator had not kept a second document.
        int creates = 0;
        for (const QByteArray &body : f.sim.requests())
            creates += body.contains("<zalozitPisemnost>") ? 1 : 0;
        QCOMPARE(creates, 1);
        QCOMPARE(f.liveDocumentsOf(guid).size(), 1);
        const QString texts = f.dialogs.texts().join(QLatin1Char('|'));
        // In these two cases the client stops without knowing the result: the user declined, or
        // the search was refused. The others find the document during the post and leave no mark.
        const bool pending = kase == QLatin1String("retry No") || kase == QLatin1String("search refused");
        if (kase == QLatin1String("fail-over"))
            QVERIFY2(f.dialogs.count() == 0, qPrintable(texts));
        if (kase.startsWith(QLatin1String("retry")))
            QVERIFY(f.dialogs.shown().first().text.startsWith(QStringLiteral("Aplikace eSpis není dostupná.")));
        if (kase == QLatin1String("search refused"))
            QVERIFY2(texts.contains(QStringLiteral("ext_id")), qPrintable(texts));
        QCOMPARE(f.dm->qrDfpFaktury->FieldByName(QStringLiteral("ESpisOperace"))->IsNull(), !pending);
        // The faults go before the recovery, which has to reach a working server to settle the
        // pending invoice.
        f.sim.clearFaults();
        if (pending)
            QCOMPARE(f.dm->DokoncitESpis(), 1);
        const QJsonObject doc = f.liveDocumentsOf(guid).first().toObject();
        // Makes the invoice current again whichever row the recovery left the dataset on, so that
        // the fields below belong to it.
        QVERIFY(f.dm->qrDfpFaktury->Locate(QStringLiteral("FakturaGuid"), guid));
        QCOMPARE(f.field("DokumentSID").toLongLong(), doc.value(QStringLiteral("sid")).toVariant().toLongLong());
        QCOMPARE(f.field("CisloJednaciPosty").toString(), doc.value(QStringLiteral("evidencni_cislo")).toString());
        QVERIFY(f.field("ESpisOperace").isNull());
        QCOMPARE(f.liveDocumentsOf(guid).size(), 1);
    }

    // A cancel answered late: the invoice goes when its document is cancelled, whatever the answer.
    void lateCancel_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("kase");
        engineCross({QStringLiteral("retry Yes"), QStringLiteral("retry No")},
                    [](QTestData &row, const QString &c) { row << c; });
    }
    // Both rows expect the same end, because the document is cancelled on the server whether or
    // not the user tries again. Going by the missing answer alone would leave an invoice with a
    // cancelled document.
    void lateCancel()
    {
        QFETCH(QString, engine);
        QFETCH(QString, kase);
        START(f, engine)
        const QString guid = f.postedInvoice();
        // Shortened only after the invoice was posted, so that its registration runs with the
        // usual limit.
        f.dm->Espis.HttpKlient->TimeoutMs = kLateTimeoutMs;
        f.duvod.answer = QStringLiteral("Chybně zapsaná");
        // The search that comes first is answered in time and the delay hits the request after it,
        // once. Slowing the search instead would time out before anything was cancelled.
        f.sim.setFaultAfter(1, QStringLiteral("najitPisemnosti"), QStringLiteral("slow"),
                            {{QStringLiteral("delayMs"), 2500}, {QStringLiteral("count"), 1}});
        f.dialogs.answer({kase == QLatin1String("retry Yes") ? A::Yes : A::No});
        f.dm->qrDfpFaktury->Delete();
        QCOMPARE(f.scalar(QStringLiteral("SELECT COUNT(*) FROM \"DfpFaktury\" WHERE \"FakturaGuid\" = ?"), {guid}).toInt(), 0);
        QCOMPARE(f.liveDocumentsOf(guid).size(), 0);
    }

    // What an interrupted run leaves is settled by the next login's recovery.
    void recovery_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("kase");
        engineCross({QStringLiteral("registration, no document"), QStringLiteral("registration, one document"),
                     QStringLiteral("registration, two documents"), QStringLiteral("cancellation, cancelled"),
                     QStringLiteral("cancellation, live")},
                    [](QTestData &row, const QString &c) { row << c; });
    }
    // Builds the state that an interrupted run leaves behind by hand, from a properly posted
    // invoice: the documents through the eSpis client, the marks by SQL. Mark Z stands for an open
    // registration and R for an open cancellation.
    void recovery()
    {
        QFETCH(QString, engine);
        QFETCH(QString, kase);
        START(f, engine)
        TESpis &espis = *f.dm->Espis.ESpis;
        const QString guid = f.postedInvoice();
        const qint64 sid = f.field("DokumentSID").toLongLong();
        // Noted in advance because the message has to name the invoice by this number even in the
        // case where the invoice is deleted.
        const QString ev = f.field("EvidencniCisloFaktury").toString();
        QString stav;
        const bool registration = kase.startsWith(QLatin1String("registration"));
        // The comma in ", cancelled" belongs to the suffix of the case name. Both cases take the
        // document away, one as if it had not been created, the other as if only the deletion of
        // the invoice were still to come.
        if (kase.endsWith(QLatin1String("no document")) || kase.endsWith(QLatin1String(", cancelled")))
            QVERIFY(espis.ZrusitPisemnost(sid, QStringLiteral("test"), stav));
        // Creates a second document with the same ext_id, as a repeated create would. Its sid is
        // higher, which matters below: the recovery has to keep the older one.
        if (kase.endsWith(QLatin1String("two documents"))) {
            TNovaPisemnost p;
            p.ext_id = guid;
            qint64 s2 = 0;
            QString cj, uid;
            espis.ZalozitPisemnost(p, s2, cj, uid);
            QVERIFY(s2 > sid);
        }
        // An open registration has no document data on the invoice yet, so all three fields are
        // cleared along with setting the mark. An open cancellation still has them and gets only
        // its mark.
        if (registration)
            f.sql(QStringLiteral("UPDATE \"DfpFaktury\" SET \"DokumentSID\" = NULL, \"CisloJednaciPosty\" = NULL, "
                                 "\"DokumentUID\" = NULL, \"ESpisOperace\" = 'Z' WHERE \"FakturaGuid\" = ?"), {guid});
        else
            f.sql(QStringLiteral("UPDATE \"DfpFaktury\" SET \"ESpisOperace\" = 'R' WHERE \"FakturaGuid\" = ?"), {guid});
        f.dialogs.clear();
        // Two documents give 2, although there is one invoice and one dialog. The result is
        // therefore not simply a number of invoices.
        QCOMPARE(f.dm->DokoncitESpis(), registration && kase.endsWith(QLatin1String("two documents")) ? 2 : 1);
        QCOMPARE(f.dialogs.count(), 1);
        QCOMPARE(f.dialogs.shown().first().kind, Dialogs::Kind::Information);
        QVERIFY(f.dialogs.last().contains(ev));
        QSqlQuery r = f.sql(QStringLiteral("SELECT \"DokumentSID\", \"CisloJednaciPosty\", \"ESpisOperace\" FROM \"DfpFaktury\" "
                                           "WHERE \"FakturaGuid\" = ?"), {guid});
        const QJsonArray live = f.liveDocumentsOf(guid);
        // The document is gone already, so the recovery completes the deletion by removing the
        // invoice.
        if (kase == QLatin1String("cancellation, cancelled")) {
            QVERIFY(!r.next());
            QCOMPARE(live.size(), 0);
            return;
        }
        QVERIFY(r.next());
        QVERIFY(r.value(2).isNull());
        QCOMPARE(live.size(), 1);
        const qint64 kept = live.first().toObject().value(QStringLiteral("sid")).toVariant().toLongLong();
        QCOMPARE(r.value(0).toLongLong(), kept);
        QCOMPARE(r.value(1).toString(), live.first().toObject().value(QStringLiteral("evidencni_cislo")).toString());
        // Without a live document a new one has to be made, which shows in a different sid. In the
        // remaining cases the original document is kept: attached again, preferred to the second
        // one, or left alone because its cancellation didn't happen.
        if (kase.endsWith(QLatin1String("no document")))
            QVERIFY(kept != sid);
        else
            QCOMPARE(kept, sid);
        // A second run finds no marks. Repeating the recovery must not create or cancel anything
        // more.
        QCOMPARE(f.dm->DokoncitESpis(), 0); // nothing left
    }

    // Items.

    void newItemAmounts_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("kase");
        engineCross({QStringLiteral("rest"), QStringLiteral("covered"), QStringLiteral("over-split")},
                    [](QTestData &row, const QString &c) { row << c; });
    }
    // A new item is offered what is left of the invoice amount. With 121.0000 in total, a first
    // item of 21.0000 leaves 100.0000, one of 121.0000 leaves 0, and one of 126.0000 leaves
    // -5.0000, as the rest isn't cut off at zero.
    void newItemAmounts()
    {
        QFETCH(QString, engine);
        QFETCH(QString, kase);
        START(f, engine)
        f.postedInvoice(); // 121.0000
        // Scaled by 10000, the four decimal places of Currency, so 1210000 is 121.0000. Whole
        // numbers keep the subtraction exact.
        const qint64 total = 1210000;
        const qint64 split = kase == QLatin1String("rest") ? 210000 : kase == QLatin1String("covered") ? total : total + 50000;
        TADODataSetPK1 *u = f.dm->qrDfpFakturyUcetniPolozky;
        TADODataSetPK1 *r = f.dm->qrDfpFakturyRozpoctovePolozky;
        const auto value = [](TDataSet *ds, const char *n) { return ds->FieldByName(QLatin1String(n))->Value(); };

        // Checks the defaults of an accounting item before anything is typed: the full amount, the
        // user's centre, the link to the invoice and its own key.
        u->Append();
        QCOMPARE(value(u, "Castka").value<Currency>(), Currency::fromScaled(total));
        QCOMPARE(value(u, "StrediskoKod").toInt(), DemoData::kUserCentre);
        QCOMPARE(value(u, "FakturaGuid"), f.field("FakturaGuid"));
        QCOMPARE(value(u, "FakturaUcetniPolozkaGuid").toString().size(), 38);
        QCOMPARE(value(u, "VytvorilOSC").toInt(), DemoData::kUserOsc);
        u->FieldByName(QStringLiteral("Castka"))->SetAsCurrency(Currency::fromScaled(split));
        // The codes are taken from the lookup tables themselves, so they are valid whatever the
        // demo data contains.
        u->FieldByName(QStringLiteral("UcetKod"))->SetValue(f.scalar(QStringLiteral("SELECT MIN(\"UcetKod\") FROM \"CfpUcty\"")));
        u->FieldByName(QStringLiteral("TypCinnostiKod"))
            ->SetValue(f.scalar(QStringLiteral("SELECT MIN(\"TypCinnostiKod\") FROM \"CfpTypyCinnosti\"")));
        u->FieldByName(QStringLiteral("ZdrojFinancovaniKod"))
            ->SetValue(f.scalar(QStringLiteral("SELECT MIN(\"ZdrojFinancovaniKod\") FROM \"CfpZdrojeFinancovani\"")));
        u->Post();
        QCOMPARE(f.dialogs.count(), 0);
        // the invoice's sum re-read from the server
        QCOMPARE(f.field("UcetniPolozkyCastka").value<Currency>(), Currency::fromScaled(split));

        u->Append();
        QCOMPARE(value(u, "Castka").value<Currency>(), Currency::fromScaled(total - split));
        u->Cancel();

        r->Append();
        // The full amount again, although accounting items already cover some or all of it. The
        // two kinds of items divide the invoice independently of each other.
        QCOMPARE(value(r, "Castka").value<Currency>(), Currency::fromScaled(total));
        // The budget unit is the centre number divided by 1000 in whole numbers, with the last
        // three digits dropped.
        QCOMPARE(value(r, "RozpoctovaJednotkaKod").toInt(), DemoData::kUserCentre / 1000);
        QCOMPARE(f.window->prevzato, 1);
        // The button belongs to an open budget item: on after the append, off again after the
        // cancel.
        QVERIFY(f.window->applied.RozpoctovePolozkyDoplnitButton);
        r->Cancel();
        QVERIFY(!f.window->applied.RozpoctovePolozkyDoplnitButton);
    }

    // The order within the lists is part of the test. Position i of "messages" and "columns"
    // belongs to position i of "fill", and the order is that in which the post checks the fields.
    void itemRequiredFields_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<bool>("budget");
        QTest::addColumn<QStringList>("fill");     // fields filled before each post, in order
        QTest::addColumn<QStringList>("messages"); // message after each
        QTest::addColumn<QStringList>("columns");
        for (const char *engine : {"sqlite", "postgresql"}) {
            QTest::newRow(qPrintable(QStringLiteral("%1:accounting").arg(QLatin1String(engine))))
                << QString::fromLatin1(engine) << false
                << QStringList{QStringLiteral("Castka"), QStringLiteral("StrediskoKod"), QStringLiteral("UcetKod"),
                               QStringLiteral("TypCinnostiKod"), QStringLiteral("ZdrojFinancovaniKod")}
                << QStringList{QStringLiteral("Částka není vyplněna."), QStringLiteral("Středisko není vyplněno."),
                               QStringLiteral("Účet není vyplněn."), QStringLiteral("Typ činnosti není vyplněn."),
                               QStringLiteral("Zdroj financování není vyplněn.")}
                << QStringList{QStringLiteral("Castka"), QStringLiteral("StediskoKodLookup"), QStringLiteral("UcetKodLookup"),
                               QStringLiteral("TypCinnostiKodLookup"), QStringLiteral("ZdrojFinancovaniKodLookup")};
            // The paragraph stands before the budget item for a second reason too: setting a
            // paragraph clears the item, so the reverse order would undo what had just been
            // filled.
            QTest::newRow(qPrintable(QStringLiteral("%1:budget").arg(QLatin1String(engine))))
                << QString::fromLatin1(engine) << true
                << QStringList{QStringLiteral("Castka"), QStringLiteral("RozpoctovaJednotkaKod"), QStringLiteral("ParagrafKod"),
                               QStringLiteral("RozpoctovaPolozkaKod"), QStringLiteral("CisloJednaciZPRK")}
                << QStringList{QStringLiteral("Částka není vyplněna."), QStringLiteral("Rozpočtová jednotka není vyplněna."),
                               QStringLiteral("Paragraf není vyplněn."), QStringLiteral("Rozpočtová položka není vyplněna."),
                               QStringLiteral("Číslo jednací ZKŘP není vyplněno.")}
                << QStringList{QStringLiteral("Castka"), QStringLiteral("RozpoctovaJednotkaKodLookup"),
                               QStringLiteral("ParagrafKodLookup"), QStringLiteral("RozpoctovaPolozkaKodLookup"),
                               QStringLiteral("CisloJednaciZPRK")};
        }
    }
    // Starts with all required fields empty and fills one after each refused post. In round i the
    // first i fields are filled, so the post has to stop exactly at the next one.
    void itemRequiredFields()
    {
        QFETCH(QString, engine);
        QFETCH(bool, budget);
        QFETCH(QStringList, fill);
        QFETCH(QStringList, messages);
        QFETCH(QStringList, columns);
        START(f, engine)
        f.postedInvoice();
        TADODataSetPK1 *items = budget ? f.dm->qrDfpFakturyRozpoctovePolozky : f.dm->qrDfpFakturyUcetniPolozky;
        // The paragraph and the budget item below come from the same linking table, which makes
        // them a permitted pair.
        const QString para = f.scalar(QStringLiteral("SELECT MIN(\"ParagrafKod\") FROM \"CfpParagrafyToRozpoctovePolozky\"")).toString();
        const QHash<QString, QVariant> values = {
            {QStringLiteral("Castka"), QVariant::fromValue(Currency())}, // 0 is accepted
            {QStringLiteral("StrediskoKod"), DemoData::kUserCentre},
            {QStringLiteral("UcetKod"), f.scalar(QStringLiteral("SELECT MIN(\"UcetKod\") FROM \"CfpUcty\""))},
            {QStringLiteral("TypCinnostiKod"), f.scalar(QStringLiteral("SELECT MIN(\"TypCinnostiKod\") FROM \"CfpTypyCinnosti\""))},
            {QStringLiteral("ZdrojFinancovaniKod"), f.scalar(QStringLiteral("SELECT MIN(\"ZdrojFinancovaniKod\") FROM \"CfpZdrojeFinancovani\""))},
            {QStringLiteral("RozpoctovaJednotkaKod"), DemoData::kUserCentre / 1000},
            {QStringLiteral("ParagrafKod"), para},
            {QStringLiteral("RozpoctovaPolozkaKod"),
             f.scalar(QStringLiteral("SELECT MIN(\"RozpoctovaPolozkaKod\") FROM \"CfpParagrafyToRozpoctovePolozky\" WHERE \"ParagrafKod\" = ?"), {para})},
            {QStringLiteral("CisloJednaciZPRK"), QStringLiteral("ZKRP-1/2024")},
        };
        items->Append();
        // The append has already set some of these fields, such as the amount and the centre.
        // Without clearing them the first messages would not appear.
        for (const QString &name : fill)
            items->FieldByName(name)->Clear();
        for (int i = 0; i < fill.size(); ++i) {
            f.dialogs.clear();
            QVERIFY_THROWS_EXCEPTION(EAbort, items->Post());
            QCOMPARE(f.dialogs.texts(), QStringList{messages[i]});
            // The window is told which grid column to select. For codes that is mostly the lookup
            // column shown to the user and not the stored field.
            QCOMPARE(f.window->selectedColumns.last().second, columns[i]);
            QCOMPARE(items->GetState(), S::Insert);
            items->FieldByName(fill[i])->SetValue(values.value(fill[i]));
        }
        f.dialogs.clear();
        // With the last field filled the same insert goes through, and the five refused posts must
        // have left no extra records.
        items->Post();
        QCOMPARE(f.dialogs.count(), 0);
        QCOMPARE(items->RecordCount(), 1);
    }

    void budgetUnitMissing_data() { DbFixture::engineRows(); }
    // The default unit exists only if the lookup offers it. When it is missing the field has to
    // stay empty and stop the post, not take a code that isn't in the list.
    void budgetUnitMissing()
    {
        QFETCH(QString, engine);
        START(f, engine)
        f.postedInvoice();
        // the region is no budget unit
        f.dm->qrCfpRozpoctoveJednotky->SetCommandText(
            QStringLiteral("SELECT \"RozpoctovaJednotkaKod\", CAST(\"RozpoctovaJednotkaKod\" AS VARCHAR(3)) AS "
                           "\"RozpoctovaJednotkaKodText\", \"Text\" FROM \"CfpRozpoctoveJednotky\" WHERE \"RozpoctovaJednotkaKod\" <> 512"));
        // Closed and opened again so that the list is read with the new command text.
        f.dm->qrCfpRozpoctoveJednotky->Close();
        f.dm->qrCfpRozpoctoveJednotky->Open();
        TADODataSetPK1 *r = f.dm->qrDfpFakturyRozpoctovePolozky;
        r->Append();
        QVERIFY(r->FieldByName(QStringLiteral("RozpoctovaJednotkaKod"))->IsNull());
        QVERIFY_THROWS_EXCEPTION(EAbort, r->Post());
        QCOMPARE(f.dialogs.texts(), QStringList{QStringLiteral("Rozpočtová jednotka není vyplněna.")});
    }

    // The codes depend on each other from the paragraph over the budget item to the type of work.
    // Setting one clears those below it and leaves those above it alone.
    void paragraphChangeClearsDependentCodes()
    {
        START(f, QStringLiteral("sqlite"))
        f.postedInvoice();
        TADODataSetPK1 *r = f.dm->qrDfpFakturyRozpoctovePolozky;
        // The join finds three codes that belong together in both linking tables, and the ordering
        // makes the choice the same in each run.
        QSqlQuery q = f.sql(QStringLiteral("SELECT p.\"ParagrafKod\", p.\"RozpoctovaPolozkaKod\", t.\"TypPraceKod\" "
                                           "FROM \"CfpParagrafyToRozpoctovePolozky\" p JOIN \"CfpRozpoctovePolozkyToTypyPraci\" t "
                                           "ON t.\"RozpoctovaPolozkaKod\" = p.\"RozpoctovaPolozkaKod\" ORDER BY 1, 2, 3"));
        QVERIFY(q.next());
        const QString para = q.value(0).toString(), polozka = q.value(1).toString(), prace = q.value(2).toString();
        const auto fld = [r](const char *n) { return r->FieldByName(QLatin1String(n)); };
        // Has to go from the top down, since each assignment clears the codes beneath it. Used
        // twice to restore the full set before the next step.
        const auto fillAll = [&] {
            fld("ParagrafKod")->SetAsString(para);
            fld("RozpoctovaPolozkaKod")->SetAsString(polozka);
            fld("TypPraceKod")->SetAsString(prace);
            QCOMPARE(fld("TypPraceKodLookup")->AsString(), prace);
        };
        r->Append();
        fillAll();
        fld("ParagrafKod")->SetAsString(para); // the same paragraph set again still clears
        QVERIFY(fld("RozpoctovaPolozkaKod")->IsNull());
        QVERIFY(fld("RozpoctovaPolozkaKodLookup")->IsNull());
        QVERIFY(fld("TypPraceKod")->IsNull());
        QVERIFY(fld("TypPraceNazevLookup")->IsNull());
        fillAll();
        // One level lower: the type of work goes and the paragraph stays, again although the value
        // itself is the same as before.
        fld("RozpoctovaPolozkaKod")->SetAsString(polozka);
        QCOMPARE(fld("ParagrafKod")->AsString(), para);
        QVERIFY(fld("TypPraceKod")->IsNull());
        r->Cancel();
    }

    void saveFirstPrompt_data()
    {
        QTest::addColumn<bool>("budget");
        QTest::addColumn<bool>("yes");
        QTest::newRow("accounting, No") << false << false;
        QTest::newRow("budget, No") << true << false;
        QTest::newRow("accounting, Yes") << false << true;
    }
    // An item needs a saved invoice to belong to, so appending one while the invoice is still
    // being inserted asks first. No leaves both datasets as they were, and Yes posts the invoice
    // and then continues with the append.
    void saveFirstPrompt()
    {
        QFETCH(bool, budget);
        QFETCH(bool, yes);
        START(f, QStringLiteral("sqlite"))
        f.appendInvoice();
        TADODataSetPK1 *items = budget ? f.dm->qrDfpFakturyRozpoctovePolozky : f.dm->qrDfpFakturyUcetniPolozky;
        f.dialogs.answer({yes ? A::Yes : A::No});
        const QString question = QStringLiteral("Fakturu je nejprve nutné uložit.\r\nPak lze přidávat nové %1 záznamy."
                                                "\r\n\r\nUložit fakturu?")
                                     .arg(budget ? QStringLiteral("rozpočtové") : QStringLiteral("účetní"));
        if (!yes) {
            // The refused append must not leave a half-open item, hence the checks of its state
            // and of the record count next to that of the invoice.
            QVERIFY_THROWS_EXCEPTION(EAbort, items->Append());
            QCOMPARE(f.dialogs.texts(), QStringList{question});
            QCOMPARE(f.dm->qrDfpFaktury->GetState(), S::Insert);
            QCOMPARE(items->GetState(), S::Browse);
            QCOMPARE(items->RecordCount(), 0);
            return;
        }
        // One call does both steps. The sid checked below shows that the invoice went through the
        // full post including its registration, not just a write to the table.
        items->Append();
        QCOMPARE(f.dialogs.texts(), QStringList{question});
        QCOMPARE(f.dm->qrDfpFaktury->GetState(), S::Browse);
        QVERIFY(!f.field("DokumentSID").isNull());
        QCOMPARE(items->GetState(), S::Insert);
        QCOMPARE(items->FieldByName(QStringLiteral("FakturaGuid"))->Value(), f.field("FakturaGuid"));
        items->Cancel();
    }

    // Enabling follows rights, eSpis and the state.
    void enabling_data()
    {
        QTest::addColumn<int>("rights");
        QTest::addColumn<bool>("espis");
        QTest::newRow("full, eSpis") << 1 << true;
        QTest::newRow("full, no eSpis") << 1 << false;
        QTest::newRow("read-only") << 2 << true;
    }
    // Right 1 allows changes, right 2 only reading. Creating and deleting also need the login to
    // eSpis, because both touch a document there; correcting an invoice needs the right alone.
    void enabling()
    {
        QFETCH(int, rights);
        QFETCH(bool, espis);
        START(f, QStringLiteral("sqlite"))
        f.dm->InterniInfo->Opravneni = quint8(rights);
        // The rights are applied before the dataset is opened, and the state of the eSpis login is
        // set after that. AktualizujPovoleni is then called, so that the change of the login
        // reaches the enabling.
        f.dm->NastavPrava();
        f.dm->qrDfpFaktury->Open();
        f.dm->Espis.ESpis->PrihlasenAplikace = espis;
        f.dm->Faktury().AktualizujPovoleni();
        f.dm->qrDfpFaktury->First();
        const FakturyEnabling &e = f.dm->Faktury().Enabling();
        QCOMPARE(e.NovaFaktura2, rights == 1 && espis);
        QCOMPARE(e.OpravitFakturu2, rights == 1);
        QCOMPARE(e.VymazatFakturu2, rights == 1 && espis);
        QCOMPARE(e.Tisk, true);
        QVERIFY(e.FiltrFaktura2);
        QVERIFY(!e.UlozitFakturu2);
        QCOMPARE(e.navupInsert, rights == 1);
        // The window has to hold the same set as the rules computed; a state worked out but not
        // passed on would fail here.
        QCOMPARE(f.window->applied, e);
        // Disabled buttons alone are not enough. The dataset has to refuse the append too, without
        // a dialog and without leaving the browsing state.
        if (rights != 1 || !espis) {
            const int before = f.dm->qrDfpFaktury->RecordCount();
            // read-only: the dataset itself refuses
            QVERIFY_THROWS_EXCEPTION(std::exception, f.dm->qrDfpFaktury->Append());
            QCOMPARE(f.dm->qrDfpFaktury->RecordCount(), before);
            QCOMPARE(f.dm->qrDfpFaktury->GetState(), S::Browse);
            QCOMPARE(f.dialogs.count(), 0);
        }
    }

    // The setting decides about the box for saving the supplier's address: 0 shows it unchecked, 1
    // shows it checked, 2 shows it only once the address has changed, and 3 keeps it hidden.
    void addressCheckBox_data()
    {
        QTest::addColumn<int>("setting");
        QTest::addColumn<bool>("visibleInsert");
        QTest::addColumn<bool>("checkedInsert");
        QTest::addColumn<bool>("visibleEditChanged");
        QTest::newRow("0") << 0 << true << false << false;
        QTest::newRow("1") << 1 << true << true << false;
        QTest::newRow("2") << 2 << false << false << true;
        QTest::newRow("3") << 3 << false << false << false;
    }
    void addressCheckBox()
    {
        QFETCH(int, setting);
        QFETCH(bool, visibleInsert);
        QFETCH(bool, checkedInsert);
        QFETCH(bool, visibleEditChanged);
        START(f, QStringLiteral("sqlite"))
        Konfigurace.ULOZADRESU = quint8(setting);
        f.dm->qrDfpFaktury->Append();
        QCOMPARE(f.dm->Faktury().Enabling().cbUlozAdresuFakturyVisible, visibleInsert);
        QCOMPARE(f.dm->Faktury().Enabling().cbUlozAdresuFakturyChecked, checkedInsert);
        f.dm->qrDfpFaktury->Cancel();
        f.appendInvoice(); // fills the address: with 2 the box shows now
        QCOMPARE(f.dm->Faktury().Enabling().cbUlozAdresuFakturyVisible, visibleInsert || setting == 2);
        f.dm->qrDfpFaktury->Post();
        // The address is saved when the box is checked at the post. With setting 2 it counts
        // although it was hidden after the append, because typing the address brought it up.
        QCOMPARE(f.window->adresyUlozeny, (checkedInsert || setting == 2) ? 1 : 0);
        QVERIFY(!f.dm->Faktury().Enabling().cbUlozAdresuFakturyVisible);
        f.dm->qrDfpFaktury->Edit();
        QVERIFY(!f.dm->Faktury().Enabling().cbUlozAdresuFakturyVisible);
        // On a saved invoice only setting 2 reacts to the changed street. With 0 and 1 the box
        // belongs to new invoices and stays hidden.
        f.set("UliceDodavatele", QStringLiteral("Nová 5"));
        QCOMPARE(f.dm->Faktury().Enabling().cbUlozAdresuFakturyVisible, visibleEditChanged);
        f.dm->qrDfpFaktury->Post();
        // The counter goes on from the first post: setting 1 stays at 1, setting 2 comes to 1 + 1
        // = 2, and settings 0 and 3 stay at 0.
        QCOMPARE(f.window->adresyUlozeny, (checkedInsert || setting == 2) ? 1 + int(visibleEditChanged) : 0);
    }

    void withoutWindowStepsAreSkipped_data()
    {
        QTest::addColumn<bool>("windowSetAndReset");
        QTest::newRow("never set") << false;
        QTest::newRow("set, then reset") << true;
    }

    // The data module has to work without a window, whether it had none from the start or lost it
    // later. The checks of the data still run; the steps that need the window are left out.
    void withoutWindowStepsAreSkipped()
    {
        QFETCH(bool, windowSetAndReset);
        LifecycleFixture f;
        if (!f.start(QStringLiteral("sqlite"), windowSetAndReset))
            return;
        if (windowSetAndReset) {
            // A checked box left behind in the old window must not count after the reset. If it
            // were still read, the post would stop at the missing eSpis number.
            f.window->espisChecked = true; // would ask for the eSpis number if still asked
            f.dm->SetMainWindow(nullptr);
        }
        const int docs = f.sim.documents().size();
        f.appendInvoice();
        f.set("Predmet", QString());
        QVERIFY_THROWS_EXCEPTION(EAbort, f.dm->qrDfpFaktury->Post());
        // The message comes from the data module itself, so a required field is refused even with
        // no window to mark it in.
        QCOMPARE(f.dialogs.texts(), QStringList{QStringLiteral("Položka název „Předmět” není vyplněna.")});
        f.set("Predmet", QStringLiteral("Předmět"));
        f.dm->qrDfpFaktury->Post();
        QVERIFY(f.field("DokumentSID").isNull()); // registration needs the main window
        QCOMPARE(f.sim.documents().size(), docs);
        if (windowSetAndReset)
            QVERIFY(f.window->missing.isEmpty() && f.window->focused.isEmpty());
    }

    // A rule run from a signal of the invoice's data source that fails is shown by the error
    // handler; the edit that emitted the signal goes on.
    void failingSignalHandlerIsShown()
    {
        LifecycleFixture f;
        if (!f.start(QStringLiteral("sqlite")))
            return;
        f.appendInvoice();
        // Takes the table away so that the query for duplicates, which runs when the number
        // changes, fails inside the signal handler.
        f.sql(QStringLiteral("ALTER TABLE \"DfpFaktury\" RENAME TO \"DfpFakturyJinde\""));
        f.set("CisloFaktury", QStringLiteral("TST-0002"));
        // Renamed back at once, since the post below needs the table.
        f.sql(QStringLiteral("ALTER TABLE \"DfpFakturyJinde\" RENAME TO \"DfpFaktury\""));
        QCOMPARE(f.dialogs.count(), 1);
        // The text has to mention the table, which shows that the dialog reports the failed query
        // and not something unrelated.
        QVERIFY2(f.dialogs.texts().first().contains(QLatin1String("DfpFaktury")), qPrintable(f.dialogs.texts().first()));
        QCOMPARE(f.field("CisloFaktury").toString(), QStringLiteral("TST-0002"));
        QCOMPARE(f.dm->qrDfpFaktury->GetState(), TDataSet::State::Insert);
        f.dialogs.clear();
        // The failure must leave no trace in the insert, which can be completed as usual.
        f.dm->qrDfpFaktury->Post();
        QCOMPARE(f.dialogs.count(), 0);
    }
};

// The class with Q_OBJECT is declared in a source file and not in a header, so the moc output has
// to be included after it; otherwise its meta-object code would be missing when linking.
QTEST_MAIN(tst_FakturaLifecycle)
#include "tst_FakturaLifecycle.moc"
