/*
 * Lets two data modules edit the same invoice or item in one database and checks what the slower
 * one gets when the other has changed, deleted or sent the row. A test starts a DvaUzivatele, has
 * B write, then posts or deletes through A with a scripted dialog answer. The outcome is read from
 * three places: A's dataset, the dialog texts and the row on the server. Refusals of a stale row
 * rest on the Verze column, which A's update compares and which grows by one with a saved change.
 * Answers have to be queued before the Post or Delete that asks.
 */
#include "LifecycleFixture.h"

#include "app/Clock.h"
#include "app/CommandLine.h"
#include "app/Exception.h"
#include "data/backend/DemoData.h"

#include <QtTest>

using A = Dialogs::Answer;
using S = TDataSet::State;

// Two users on one book: data module A (the fixture's, with eSpis and a window) and data module B,
// both on the same invoice. Whatever B writes first, A's later write is never a silent overwrite
// and never an edit of a sent invoice.
namespace {

// The tests compare dialog texts as whole strings, line breaks included, so a wording changed in
// the program has to be changed here too.
const QString kOdeslana =
    QStringLiteral("Fakturu nelze upravovat, protože už byla odeslána (má vyplněno Datum odeslání).");
const QString kZmenil = QStringLiteral("Fakturu mezitím změnil jiný uživatel. Vaše úpravy zůstaly neuložené v okně.\r\n\r\n"
                                       "Načíst fakturu znovu (Vaše úpravy se ztratí)?");
const QString kSmazal = QStringLiteral("Fakturu mezitím smazal jiný uživatel. Vaše úpravy zůstaly neuložené v okně.\r\n\r\n"
                                       "Načíst seznam faktur znovu (Vaše úpravy se ztratí)?");
const QString kPolozkaZmenil = QStringLiteral("Položku mezitím změnil jiný uživatel. Vaše úpravy zůstaly neuložené v okně.\r\n\r\n"
                                              "Načíst položku znovu (Vaše úpravy se ztratí)?");
const QString kPolozkaSmazal = QStringLiteral("Položku mezitím smazal jiný uživatel. Vaše úpravy zůstaly neuložené v okně.\r\n\r\n"
                                              "Načíst položky znovu (Vaše úpravy se ztratí)?");

// Reads the module's own copy of the row, which may be stale on purpose; DvaUzivatele::server() is
// the counterpart that asks the database.
QVariant val(TDataSet *ds, const char *name) { return ds->FieldByName(QLatin1String(name))->Value(); }
void set(TDataSet *ds, const char *name, const QVariant &v) { ds->FieldByName(QLatin1String(name))->SetValue(v); }

// B is created from the fixture of A and works in the same directory and site, so a question
// raised by either module is recorded in a.dialogs. The member order matters: b is declared after
// a and is therefore destroyed first, while the fixture that made it still exists.
struct DvaUzivatele
{
    LifecycleFixture a;
    std::unique_ptr<Tdm> b;
    QString guid;

    // Both on an invoice of the user's centre that has accounting items and no eSpis document.
    bool start(const QString &engine)
    {
        if (!a.start(engine))
            return false;
        // MIN makes the choice repeatable, and the EXISTS part guarantees at least one accounting
        // item, which sentByOther and itemChangedOrDeleted need.
        guid = a.scalar(QStringLiteral("SELECT MIN(f.\"FakturaGuid\") FROM \"DfpFaktury\" f WHERE f.\"StrediskoCislo\" = ? "
                                       "AND EXISTS (SELECT 1 FROM \"DfpFakturyUcetniPolozky\" u WHERE u.\"FakturaGuid\" = f.\"FakturaGuid\")"),
                        {DemoData::kUserCentre})
                   .toString();
        // Without a DokumentSID a delete neither asks for a reason nor goes to eSpis, so the tests
        // on this invoice see the version rules alone.
        a.sql(QStringLiteral("UPDATE \"DfpFaktury\" SET \"DokumentSID\" = NULL WHERE \"FakturaGuid\" = ?"), {guid});
        // The update went past A's dataset, so A reads the row again; B opens its list further
        // down and gets the new state anyway.
        a.dm->Faktury().RefreshFaktura();
        b = a.tdm.create();
        try {
            b->dmCreate(CommandLine::fromText(QStringLiteral("ledvora")), a.tdm.directory, QStringLiteral("clen"), a.tdm.site);
        } catch (const Exception &e) {
            // qFail records the failure but does not leave the function, hence the explicit return
            // false, on which START leaves the test.
            QTest::qFail(qPrintable(e.Message()), __FILE__, __LINE__);
            return false;
        }
        b->qrDfpFaktury->Open();
        // Edit and Delete work on the current row, so both cursors have to stand on the invoice
        // before a test begins.
        if (!a.dm->qrDfpFaktury->Locate(QStringLiteral("FakturaGuid"), guid)
            || !b->qrDfpFaktury->Locate(QStringLiteral("FakturaGuid"), guid)) {
            QTest::qFail("the invoice is not in both lists", __FILE__, __LINE__);
            return false;
        }
        a.dialogs.clear();
        return true;
    }
    TADODataSetPK1 *fa() const { return a.dm->qrDfpFaktury; }
    TADODataSetPK1 *fb() const { return b->qrDfpFaktury; }
    // Gives a null value when the invoice no longer exists, which the delete tests use as proof
    // that the row is gone. The column name is put into the text because SQL cannot bind an
    // identifier; the guid is bound.
    QVariant server(const char *column)
    {
        return a.scalar(QStringLiteral("SELECT \"%1\" FROM \"DfpFaktury\" WHERE \"FakturaGuid\" = ?").arg(QLatin1String(column)),
                        {guid});
    }
    // Leaves the dataset in Edit with the text typed and nothing written; the caller decides when
    // to Post, and that order decides who is the stale one.
    void edit(TADODataSetPK1 *ds, const char *field, const QString &text)
    {
        ds->Edit();
        set(ds, field, text);
    }
};

// A macro because it has to declare u in the test function and return from that function when the
// start fails. Fetch the engine before using it.
#define START(u, engine)                                                                                       \
    DvaUzivatele u;                                                                                            \
    if (!u.start(engine))                                                                                      \
        return;

} // namespace

class tst_DvaUzivatele : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::Czech, QLocale::CzechRepublic));
        // A fixed day keeps results that depend on today the same whenever the tests run.
        Clock::setToday(QDate(2024, 3, 12));
    }

    // B saves first, on the same or another field: A is asked, keeps the typing on No, reads B's
    // row on Yes, and saves over the current version afterwards.
    void changedByOther_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QByteArray>("fieldA");
        for (const char *engine : {"sqlite", "postgresql"}) {
            QTest::newRow(qPrintable(QStringLiteral("%1:same field").arg(QLatin1String(engine)))) << QString::fromLatin1(engine)
                                                                                                   << QByteArray("Predmet");
            // The version belongs to the row and not to a field, so A typing in Poznamka while B
            // changed Predmet has to be refused just like a clash in one field. Two engines with
            // two fields give four rows.
            QTest::newRow(qPrintable(QStringLiteral("%1:different fields").arg(QLatin1String(engine))))
                << QString::fromLatin1(engine) << QByteArray("Poznamka");
        }
    }
    void changedByOther()
    {
        QFETCH(QString, engine);
        QFETCH(QByteArray, fieldA);
        START(u, engine)
        const int verze = u.server("Verze").toInt();
        // Both start from the same version; if A were stale already, the refusal below would prove
        // nothing about B's save.
        QCOMPARE(val(u.fa(), "Verze").toInt(), verze);
        u.edit(u.fa(), fieldA.constData(), QStringLiteral("od A"));
        u.edit(u.fb(), "Predmet", QStringLiteral("od B"));
        u.fb()->Post();
        QCOMPARE(u.server("Verze").toInt(), verze + 1);
        // B's own copy moves on with its save. If it kept the old number, B's next save would be
        // refused as if somebody else had written.
        QCOMPARE(val(u.fb(), "Verze").toInt(), verze + 1);

        u.a.dialogs.answer({A::No});
        // A still sends the version it read. With 5 at the start the server now holds 6, A's
        // condition asks for 5 and matches no row, so the post ends in the question.
        QVERIFY_THROWS_EXCEPTION(EAbort, u.fa()->Post());
        QCOMPARE(u.a.dialogs.texts(), QStringList{kZmenil});
        QCOMPARE(u.fa()->GetState(), S::Edit);
        QCOMPARE(val(u.fa(), fieldA.constData()).toString(), QStringLiteral("od A"));
        QCOMPARE(u.server("Predmet").toString(), QStringLiteral("od B"));
        const QString update = u.fa()->LastWriteSql();
        // section with 1 takes what follows the first WHERE, and section with 0, 0 what stands
        // before it. The version may be compared in the condition but must not be assigned.
        QVERIFY(update.section(QStringLiteral(" WHERE "), 1).contains(QLatin1String("\"Verze\" = :ver")));
        QVERIFY(!update.section(QStringLiteral(" WHERE "), 0, 0).contains(QLatin1String("Verze"))); // never written

        // Answering No did not refresh A's version, so the same post is refused again; this time
        // Yes drops the typing and loads B's row.
        u.a.dialogs.answer({A::Yes});
        QVERIFY_THROWS_EXCEPTION(EAbort, u.fa()->Post());
        QCOMPARE(u.fa()->GetState(), S::Browse);
        QCOMPARE(val(u.fa(), "Predmet").toString(), QStringLiteral("od B"));
        QCOMPARE(val(u.fa(), "Verze").toInt(), verze + 1);

        // Now current: A's save goes through and A holds the server's version without re-reading.
        u.edit(u.fa(), "Poznamka", QStringLiteral("po načtení"));
        u.fa()->Post();
        QCOMPARE(u.server("Poznamka").toString(), QStringLiteral("po načtení"));
        QCOMPARE(val(u.fa(), "Verze").toInt(), verze + 2);
        QCOMPARE(u.server("Verze").toInt(), verze + 2);
        // and B's copy is the stale one now
        u.a.dialogs.clear();
        u.a.dialogs.answer({A::No});
        u.edit(u.fb(), "Predmet", QStringLiteral("B znovu"));
        QVERIFY_THROWS_EXCEPTION(EAbort, u.fb()->Post());
        QCOMPARE(u.a.dialogs.texts(), QStringList{kZmenil});
        QCOMPARE(u.server("Predmet").toString(), QStringLiteral("od B"));
    }

    void deletedWhileEditing_data() { DbFixture::engineRows(); }
    void deletedWhileEditing()
    {
        QFETCH(QString, engine);
        START(u, engine)
        const int rows = u.fa()->RecordCount();
        u.edit(u.fa(), "Predmet", QStringLiteral("od A"));
        u.fb()->Delete();
        QVERIFY(u.server("FakturaGuid").isNull());

        // One answer for each of the two posts: No keeps A in Edit with its text, Yes gives the
        // row up and reloads the list.
        u.a.dialogs.answer({A::No, A::Yes});
        QVERIFY_THROWS_EXCEPTION(EAbort, u.fa()->Post());
        QCOMPARE(u.fa()->GetState(), S::Edit);
        QCOMPARE(val(u.fa(), "Predmet").toString(), QStringLiteral("od A"));
        QVERIFY_THROWS_EXCEPTION(EAbort, u.fa()->Post());
        QCOMPARE(u.a.dialogs.texts(), (QStringList{kSmazal, kSmazal}));
        QCOMPARE(u.fa()->GetState(), S::Browse);
        QCOMPARE(u.fa()->RecordCount(), rows - 1);
        QVERIFY(!u.fa()->Locate(QStringLiteral("FakturaGuid"), u.guid));
        QVERIFY(u.server("FakturaGuid").isNull()); // nothing written back
    }

    // A delete of a row B changed is refused; of a row B deleted it is done already.
    void deleteAfterOther_data() { DbFixture::engineRows(); }
    void deleteAfterOther()
    {
        QFETCH(QString, engine);
        START(u, engine)
        u.edit(u.fb(), "Predmet", QStringLiteral("od B"));
        u.fb()->Post();
        u.a.dialogs.answer({A::Yes});
        // Yes reloads the row but does not go on to delete it. A has to call Delete again after
        // seeing what B wrote.
        QVERIFY_THROWS_EXCEPTION(EAbort, u.fa()->Delete());
        QCOMPARE(u.a.dialogs.texts(),
                 QStringList{QStringLiteral("Fakturu mezitím změnil jiný uživatel, proto nebyla smazána.\r\n\r\n"
                                            "Načíst fakturu znovu?")});
        QCOMPARE(u.server("Predmet").toString(), QStringLiteral("od B"));
        QCOMPARE(val(u.fa(), "Predmet").toString(), QStringLiteral("od B"));

        u.a.dialogs.clear();
        const int rows = u.fa()->RecordCount();
        u.fb()->Delete();
        // No exception here: the row A wants to remove is gone already, so A is told so and its
        // list drops the row.
        u.fa()->Delete();
        QCOMPARE(u.a.dialogs.texts(), QStringList{QStringLiteral("Fakturu mezitím smazal jiný uživatel.")});
        QCOMPARE(u.fa()->RecordCount(), rows - 1);
    }

    // An invoice registered in eSpis: its document is not cancelled for a delete the version refuses.
    void deleteRegisteredAfterOther_data() { DbFixture::engineRows(); }
    void deleteRegisteredAfterOther()
    {
        QFETCH(QString, engine);
        START(u, engine)
        const QString guid = u.a.postedInvoice();
        QCOMPARE(u.a.liveDocumentsOf(guid).size(), 1);
        // B's list was opened before this invoice existed, so it has to be refreshed before Locate
        // can find it.
        u.b->Faktury().RefreshFaktura();
        QVERIFY(u.fb()->Locate(QStringLiteral("FakturaGuid"), guid));
        u.edit(u.fb(), "Predmet", QStringLiteral("od B"));
        u.fb()->Post();
        // A reason is at hand although none may be asked for. The zero in duvod.asked then shows
        // that the version is checked before the user is bothered and before the document is
        // touched.
        u.a.duvod.answer = QStringLiteral("omyl");
        u.a.dialogs.clear();
        u.a.dialogs.answer({A::No});
        QVERIFY_THROWS_EXCEPTION(EAbort, u.fa()->Delete());
        QCOMPARE(u.a.dialogs.texts(),
                 QStringList{QStringLiteral("Fakturu mezitím změnil jiný uživatel, proto nebyla smazána.\r\n\r\n"
                                            "Načíst fakturu znovu?")});
        QCOMPARE(u.a.duvod.asked, 0);
        QCOMPARE(u.a.liveDocumentsOf(guid).size(), 1);
        QVERIFY(u.fa()->Locate(QStringLiteral("FakturaGuid"), guid));
    }

    // B sends the invoice; A's stale copy can change neither the invoice nor its items.
    void sentByOther_data() { DbFixture::engineRows(); }
    void sentByOther()
    {
        QFETCH(QString, engine);
        START(u, engine)
        TADODataSetPK1 *items = u.a.dm->qrDfpFakturyUcetniPolozky;
        QVERIFY(!items->IsEmpty());
        const QString item = val(items, "FakturaUcetniPolozkaGuid").toString();
        const auto itemCount = [&] {
            return u.a.scalar(QStringLiteral("SELECT COUNT(*) FROM \"DfpFakturyUcetniPolozky\" WHERE \"FakturaGuid\" = ?"), {u.guid})
                .toInt();
        };
        const int before = itemCount();
        u.fb()->Edit();
        set(u.fb(), "DatumOdeslani", QDateTime(QDate(2024, 3, 11), QTime(0, 0)));
        u.fb()->Post();
        QVERIFY(val(u.fa(), "DatumOdeslani").isNull()); // A's copy does not know

        // The invoice: the stale version is refused; read again it is locked.
        u.a.dialogs.answer({A::Yes});
        u.edit(u.fa(), "Predmet", QStringLiteral("od A"));
        QVERIFY_THROWS_EXCEPTION(EAbort, u.fa()->Post());
        QCOMPARE(u.a.dialogs.texts(), QStringList{kZmenil});
        QVERIFY(!val(u.fa(), "DatumOdeslani").isNull());
        // After the reload A knows the send date, so the refusal comes from the lock at Edit and
        // no longer from the version at Post.
        QVERIFY_THROWS_EXCEPTION(EAbort, u.fa()->Edit());
        QCOMPARE(u.a.dialogs.last(), kOdeslana);
        QVERIFY(u.server("Predmet").toString() != QLatin1String("od A"));

        // The items: their versions did not change, the server refuses by the invoice's send date.
        u.a.sql(QStringLiteral("UPDATE \"DfpFaktury\" SET \"DatumOdeslani\" = NULL WHERE \"FakturaGuid\" = ?"), {u.guid});
        u.fa()->Resync();
        u.fb()->Resync();
        u.fb()->Edit();
        set(u.fb(), "DatumOdeslani", QDateTime(QDate(2024, 3, 11), QTime(0, 0)));
        u.fb()->Post();
        u.a.dialogs.clear();
        QVERIFY(items->Locate(QStringLiteral("FakturaUcetniPolozkaGuid"), item));
        // Edit still succeeds because A's copy of the invoice shows no send date; the refusal can
        // come no earlier than the Post.
        items->Edit();
        set(items, "MajetekId", QStringLiteral("od A"));
        QVERIFY_THROWS_EXCEPTION(EAbort, items->Post());
        QCOMPARE(u.a.dialogs.texts(), QStringList{kOdeslana});
        QCOMPARE(items->GetState(), S::Edit);
        QCOMPARE(val(items, "MajetekId").toString(), QStringLiteral("od A"));
        QVERIFY(!val(u.fa(), "DatumOdeslani").isNull()); // A's invoice now shows the send
        QVERIFY(!u.a.dm->Faktury().Enabling().navupInsert);
        items->Cancel();
        QVERIFY(u.a.scalar(QStringLiteral("SELECT \"MajetekId\" FROM \"DfpFakturyUcetniPolozky\" "
                                          "WHERE \"FakturaUcetniPolozkaGuid\" = ?"),
                           {item})
                    .toString() != QLatin1String("od A"));
        QCOMPARE(itemCount(), before);
    }

    // Items: the same rules per item, with their own texts.
    void itemChangedOrDeleted_data() { DbFixture::engineRows(); }
    void itemChangedOrDeleted()
    {
        QFETCH(QString, engine);
        START(u, engine)
        TADODataSetPK1 *ia = u.a.dm->qrDfpFakturyUcetniPolozky;
        TADODataSetPK1 *ib = u.b->qrDfpFakturyUcetniPolozky;
        const QString item = val(ia, "FakturaUcetniPolozkaGuid").toString();
        // B has to stand on the same item as A, since the two item lists have cursors of their
        // own.
        QVERIFY(ib->Locate(QStringLiteral("FakturaUcetniPolozkaGuid"), item));
        ib->Edit();
        set(ib, "MajetekId", QStringLiteral("od B"));
        ib->Post();

        ia->Edit();
        set(ia, "MajetekId", QStringLiteral("od A"));
        u.a.dialogs.answer({A::No, A::Yes});
        QVERIFY_THROWS_EXCEPTION(EAbort, ia->Post());
        QCOMPARE(ia->GetState(), S::Edit);
        QVERIFY_THROWS_EXCEPTION(EAbort, ia->Post());
        QCOMPARE(u.a.dialogs.texts(), (QStringList{kPolozkaZmenil, kPolozkaZmenil}));
        QCOMPARE(ia->GetState(), S::Browse);
        QCOMPARE(val(ia, "MajetekId").toString(), QStringLiteral("od B"));

        u.a.dialogs.clear();
        const int rows = ia->RecordCount();
        // A edits B's current version this time, so the text about a deleted item cannot be
        // confused with a version that was stale before.
        ia->Edit();
        set(ia, "MajetekId", QStringLiteral("od A"));
        ib->Delete();
        u.a.dialogs.answer({A::Yes});
        QVERIFY_THROWS_EXCEPTION(EAbort, ia->Post());
        QCOMPARE(u.a.dialogs.texts(), QStringList{kPolozkaSmazal});
        QCOMPARE(ia->RecordCount(), rows - 1);
        QVERIFY(!ia->Locate(QStringLiteral("FakturaUcetniPolozkaGuid"), item));
    }
};

QTEST_MAIN(tst_DvaUzivatele)
#include "tst_DvaUzivatele.moc"
