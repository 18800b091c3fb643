/*
 * Drives the main window's invoice commands against a simulated eSpis and follows one invoice from
 * entry to deletion. Both tests start the simulator first, then the window, then sign on, because
 * the command for a new invoice is expected to be enabled after that. Fields are filled through
 * the dataset, while saving and deleting go through the window's actions. Results are read from
 * the dataset, from the database by separate SQL, and from the documents and requests the
 * simulator has kept. Answers to questions are queued before the action that asks them, since
 * trigger() returns after the dialogs are done.
 */
#include "MainWinFixture.h"
#include "app/Currency.h"
#include "data/DuvodSmazaniProvider.h"
#include "data/PravidlaFaktur.h"
#include "espis/ESpisStart.h"
#include "support/EspisSimulator.h"
#include "support/ScriptedDialogs.h"

#include <QAction>
#include <QJsonArray>
#include <QJsonObject>
#include <QSqlQuery>
#include <QTreeWidget>
#include <QtTest>

namespace {

// Supplies the reason for deletion without opening a dialog. The text holds both accented letters
// and an ampersand, so the request check in newSaveEditDelete covers the character encoding and
// the XML escaping together.
class Reason final : public DuvodSmazaniProvider
{
public:
    bool ask(QString &reason) override
    {
        reason = QStringLiteral("Faktura zadaná dvakrát & omylem");
        return true;
    }
};

} // namespace

// The clerk's round through the main window: a new invoice saved and registered in eSpis, edited,
// then deleted with a reason that cancels its document.
class tst_Round : public QObject
{
    Q_OBJECT

    static QJsonObject documentOf(EspisSimulator &sim, const QString &guid)
    {
        // The invoice's FakturaGuid is the document's ext_id, which ties the two sides together.
        // With no match the result is an empty object, whose values read as empty strings, so the
        // caller's comparison fails instead of crashing.
        for (const QJsonValue &v : sim.documents())
            if (v.toObject().value(QStringLiteral("ext_id")).toString() == guid)
                return v.toObject();
        return {};
    }

    // The boxes a clerk fills in a new invoice, the contract box left as it is.
    static void vyplnit(TDataSet *f, const QString &cislo, const QDate &vystaveni, const QDate &splatnost)
    {
        // Values go in through the fields, as they would from bound boxes, so the dataset must
        // already be in Insert or Edit. Prilohy is a set of bits: 1 | 4 stores 5, two kinds of
        // attachment marked at once.
        auto set = [f](const char *name, const QVariant &v) { f->FieldByName(QLatin1String(name))->SetValue(v); };
        set("CisloFaktury", cislo);
        set("DatumVystaveniFaktury", QDateTime(vystaveni, QTime(0, 0)));
        set("DatumSplatnostiFaktury", QDateTime(splatnost, QTime(0, 0)));
        set("Dodavatel", QStringLiteral("Stavby Klatovy s.r.o."));
        set("MestoDodavatele", QStringLiteral("Klatovy"));
        set("PscDodavatele", QStringLiteral("33901"));
        set("Predmet", QStringLiteral("Oprava střechy pobočky"));
        set("Castka", QVariant::fromValue(Currency::fromScaled(121000000)));
        set("Prilohy", 1 | 4);
    }

private slots:
    void newSaveEditDelete()
    {
        ScriptedDialogs d;
        EspisSimulator sim;
        // A simulator that cannot start says nothing about the window, so the test is skipped
        // rather than failed.
        if (!sim.start())
            QSKIP(qPrintable(QStringLiteral("eSpis simulator: ") + sim.errorString()));
        MainWinFixture mw;
        if (!mw.start(QStringLiteral("sqlite")))
            QFAIL("main window did not start");
        Tdm &dm = *mw.m;
        TFMain &w = *mw.w;
        Reason reason;
        // The data module gets the address of a local object, so the reason for the deletion below
        // comes from it and not from the queue in ScriptedDialogs.
        dm.SetDuvodSmazaniDialog(&reason);
        mw.prihlasitKESpis(sim);
        // On failure the texts of the dialogs shown so far are printed, because a refused sign-on
        // would explain itself there.
        QVERIFY2(w.Akce(QStringLiteral("NovaFaktura2"))->isEnabled(), qPrintable(d.texts().join(QLatin1Char('|'))));

        w.Akce(QStringLiteral("NovaFaktura2"))->trigger();
        TDataSet *f = dm.qrDfpFaktury;
        QCOMPARE(f->GetState(), TDataSet::State::Insert);
        QVERIFY(w.Akce(QStringLiteral("UlozitFakturu2"))->isEnabled());
        vyplnit(f, QStringLiteral("2021/0315"), QDate(2021, 3, 12), QDate(2021, 3, 26));
        auto set = [f](const char *name, const QVariant &v) { f->FieldByName(QLatin1String(name))->SetValue(v); };
        // An unblocked contract is looked up in the data rather than written here as a fixed
        // number; MIN makes the choice the same in every run.
        QSqlQuery free(dm.Backend()->database());
        QVERIFY(free.exec(QStringLiteral("SELECT MIN(\"SystemoveCisloVZ\") FROM \"CZakazkyFaktury\" WHERE \"Blocked\" = 0")));
        QVERIFY(free.next());
        set("SystemoveCisloVZ", free.value(0));

        w.Akce(QStringLiteral("UlozitFakturu2"))->trigger();
        QVERIFY2(f->GetState() == TDataSet::State::Browse, qPrintable(d.texts().join(QLatin1Char('|'))));
        // Read after the save and kept for the rest of the test: it finds the document in the
        // simulator, the row in the database and, at the end, proves that the invoice is gone.
        const QString guid = f->FieldByName(QStringLiteral("FakturaGuid"))->AsString();
        QVERIFY(!f->FieldByName(QStringLiteral("CisloJednaciPosty"))->AsString().isEmpty());
        QVERIFY(!f->FieldByName(QStringLiteral("EvidencniCisloFaktury"))->AsString().isEmpty());
        const QJsonObject doc = documentOf(sim, guid);
        // The document's evidencni_cislo is compared with CisloJednaciPosty of the invoice, not
        // with its EvidencniCisloFaktury, although the names suggest the latter.
        QCOMPARE(doc.value(QStringLiteral("evidencni_cislo")).toString(),
                 f->FieldByName(QStringLiteral("CisloJednaciPosty"))->AsString());

        w.Akce(QStringLiteral("OpravitFakturu2"))->trigger();
        QCOMPARE(f->GetState(), TDataSet::State::Edit);
        set("Poznamka", QStringLiteral("Předáno na ekonomické oddělení"));
        w.Akce(QStringLiteral("UlozitFakturu2"))->trigger();
        QCOMPARE(f->GetState(), TDataSet::State::Browse);
        // A query of its own reads the table, so the note is proved to be stored and not just held
        // in the dataset's buffer.
        QSqlQuery stored(dm.Backend()->database());
        QVERIFY(stored.prepare(QStringLiteral("SELECT \"Poznamka\" FROM \"DfpFaktury\" WHERE \"FakturaGuid\" = ?")));
        stored.addBindValue(guid);
        QVERIFY(stored.exec() && stored.next());
        QCOMPARE(stored.value(0).toString(), QStringLiteral("Předáno na ekonomické oddělení"));

        d.answer({Dialogs::Answer::Yes}); // "Vymazat záznam?"
        QVERIFY(w.Akce(QStringLiteral("VymazatFakturu2"))->isEnabled());
        w.Akce(QStringLiteral("VymazatFakturu2"))->trigger();
        // The invoice disappears from the book, but its document stays in the simulator and
        // changes state to ZRUSENO, which the next check reads by the same guid.
        QVERIFY(!f->Locate(QStringLiteral("FakturaGuid"), guid));
        QCOMPARE(documentOf(sim, guid).value(QStringLiteral("id_stavu_aktivity")).toString(), QStringLiteral("ZRUSENO"));
        bool reasonSent = false;
        // The reason must appear in at least one request. The letter á is expected as the single
        // byte E1, where UTF-8 would send C3 A1, and the ampersand as an entity. A hex escape in
        // C++ runs on over following hex digits; here a space and a "t" end it.
        for (const QByteArray &body : sim.requests())
            reasonSent |= body.contains("Faktura zadan\xe1 dvakr\xe1t &amp; omylem");
        QVERIFY(reasonSent);
    }

    // A new invoice received next year by mistake: the date is asked about, Yes saves it with the
    // contract box untouched ("Nepodléhá VZ"), and the tree gets the year.
    void lateReceiptAskedAndTreeGrows()
    {
        ScriptedDialogs d;
        EspisSimulator sim;
        if (!sim.start())
            QSKIP(qPrintable(QStringLiteral("eSpis simulator: ") + sim.errorString()));
        MainWinFixture mw;
        if (!mw.start(QStringLiteral("sqlite")))
            QFAIL("main window did not start");
        Tdm &dm = *mw.m;
        TFMain &w = *mw.w;
        mw.prihlasitKESpis(sim);
        w.Akce(QStringLiteral("NovaFaktura2"))->trigger();
        TDataSet *f = dm.qrDfpFaktury;
        QCOMPARE(f->GetState(), TDataSet::State::Insert);
        vyplnit(f, QStringLiteral("2022/0001"), QDate(2022, 3, 10), QDate(2022, 3, 24));
        // The receipt date of 14.3.2022 lies after the program's today, 15.3.2021, and this is
        // what raises the question on saving.
        f->FieldByName(QStringLiteral("DatumPrijeti"))->SetAsDateTime(QDateTime(QDate(2022, 3, 14), QTime(0, 0)));

        d.answer({Dialogs::Answer::Yes});
        w.Akce(QStringLiteral("UlozitFakturu2"))->trigger();
        // value(0) yields an empty string when no dialog came, so the comparison fails cleanly
        // instead of reading past the end of the list.
        QCOMPARE(d.texts().value(0), QStringLiteral("Datum přijetí faktury 14.3.2022 je pozdější než dnešní datum "
                                                    "15.3.2021.\r\n\r\nPřejete si i přesto fakturu uložit?"));
        QVERIFY2(f->GetState() == TDataSet::State::Browse, qPrintable(d.texts().join(QLatin1Char('|'))));
        QSqlQuery stored(dm.Backend()->database());
        QVERIFY(stored.prepare(QStringLiteral("SELECT \"SystemoveCisloVZ\" FROM \"DfpFaktury\" WHERE \"FakturaGuid\" = ?")));
        stored.addBindValue(f->FieldByName(QStringLiteral("FakturaGuid"))->AsString());
        QVERIFY(stored.exec() && stored.next());
        // vyplnit leaves the contract field alone, so the stored text is the default a new invoice
        // starts with.
        QCOMPARE(stored.value(0).toString(), QStringLiteral("Nepodléhá VZ"));
        // The year nodes are children of the single root in ascending order, so the year added by
        // the save is expected as the last child.
        QTreeWidgetItem *koren = ovladac<QTreeWidget>(w, "TreeView")->topLevelItem(0);
        QCOMPARE(koren->child(koren->childCount() - 1)->text(0), QStringLiteral("Rok 2022"));
    }
};

QTEST_MAIN(tst_Round)
#include "tst_Round.moc"
