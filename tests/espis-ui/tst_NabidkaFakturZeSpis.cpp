#include "../espis/EspisTestClient.h"
#include "support/Ovladac.h"
#include "support/ScriptedDialogs.h"

#include "data/dataset/TDataSet.h"
#include "espis/EspisXml.h"
#include "ui/espis/TFNabidkaFakturZeSpis.h"

#include <QDomDocument>
#include <QTableView>
#include <QtTest>

// The invoice-document picker over the simulator's seeded documents.
class tst_NabidkaFakturZeSpis : public QObject
{
    Q_OBJECT

    static QStringList sloupec(TDataSet *mt, const char *pole)
    {
        QStringList out;
        for (int i = 0; i < mt->RecordCount(); ++i)
            out << mt->ValueAt(i, mt->FieldByName(QLatin1String(pole))->Index()).toString();
        return out;
    }

    // The search reply of the reference number under the service identity.
    static QDomElement hledej(TESpis &espis, const QString &cj, int expected)
    {
        int pocet = 0;
        QDomElement koren;
        if (!espis.NajitPodleEvidencnihoCisla(AutentizaceXmlPro(QStringLiteral("espisapi"), QStringLiteral("API_ESPIS")),
                                              cj, pocet, koren)
            || pocet != expected)
            qWarning("search of %s found %d", qPrintable(cj), pocet);
        return koren;
    }

private slots:
    // "KRPA-100%" finds 40001, 40002 and the interrupted 40003; a sid listed twice gives one row.
    void listsActiveDocumentsOnceWithTheirSenders()
    {
        START_SIMULATOR(sim, 1, {});
        EspisTestClient c;
        ScriptedDialogs dialogs;
        dialogs.answerAlways(Dialogs::Answer::No);
        c.espis.Urls = {sim.apiUrl(1)};
        QDomElement koren = hledej(c.espis, QStringLiteral("KRPA-100%"), 3);
        QVERIFY(!koren.isNull());
        // The same document once more in the reply.
        QDomElement seznam = EspisXml::child(EspisXml::child(koren, QStringLiteral("ret")), QStringLiteral("objektysps"));
        seznam.appendChild(seznam.firstChildElement(QStringLiteral("objektsps")).cloneNode(true));
        const int pozadavkuPred = int(sim.requestLog().size());

        TFNabidkaFakturZeSpis w(koren, &c.espis);
        TDataSet *mt = w.Pisemnosti();
        QCOMPARE(sloupec(mt, "sid"), (QStringList{"40001", "40002"}));
        // One delivery request per offered document, none for the skipped ones.
        QCOMPARE(int(sim.requestLog().size()) - pozadavkuPred, 2);
        QCOMPARE(sloupec(mt, "Dodavatel"), (QStringList{QStringLiteral("Papírnictví Šťastný s.r.o."),
                                                        QStringLiteral("Černý Karel, Ing.")}));
        QCOMPARE(sloupec(mt, "IC"), (QStringList{"27182818", ""}));
        QCOMPARE(sloupec(mt, "Ulice"), (QStringList{QStringLiteral("Žižkova 1205"), "14"}));
        QCOMPARE(sloupec(mt, "Psc"), (QStringList{"28002", "26601"}));
        QCOMPARE(w.CisloJednaci(), QStringLiteral("KRPA-1001/2024"));
        QCOMPARE(w.DatumPrijeti().date(), QDate::currentDate().addDays(-3));
        QCOMPARE(w.windowTitle(), QStringLiteral("Nabídka faktur z eSpisu"));

        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.grab().save(QStringLiteral("/tmp/ledvora-nabidka-faktur-ze-spis.png"));
        // Every filled cell shows its whole text as a tool tip.
        QTableView *grid = w.DBGrid1();
        int tipu = 0;
        for (int sloupec = 0; sloupec < grid->model()->columnCount(); ++sloupec) {
            const QModelIndex i = grid->model()->index(0, sloupec);
            grid->scrollTo(i);
            const QString text = i.data().toString();
            if (text.isEmpty())
                continue;
            QCOMPARE(tipNad(grid->viewport(), grid->visualRect(i).center()), text);
            ++tipu;
        }
        QVERIFY(tipu >= 8);
    }

    // Delivery data that cannot be read leaves only the sender and address empty.
    void failingDeliveryKeepsTheRow()
    {
        START_SIMULATOR(sim, 1, {});
        EspisTestClient c;
        ScriptedDialogs dialogs;
        dialogs.answerAlways(Dialogs::Answer::No);
        c.espis.Urls = {sim.apiUrl(1)};
        const QDomElement koren = hledej(c.espis, QStringLiteral("KRPA-1001/2024"), 1);
        sim.setFault(1, QStringLiteral("error"), {{QStringLiteral("code"), QStringLiteral("X")}});
        TFNabidkaFakturZeSpis w(koren, &c.espis);
        QCOMPARE(sloupec(w.Pisemnosti(), "CisloJednaci"), QStringList{"KRPA-1001/2024"});
        QCOMPARE(w.Dodavatel(), QString());
    }

    void emptyReplyGivesEmptyValues()
    {
        QDomDocument doc;
        doc.setContent(QStringLiteral("<SPSret ok=\"yes\"><ret/></SPSret>"));
        TFNabidkaFakturZeSpis w(doc.documentElement(), nullptr);
        QVERIFY(w.Pisemnosti()->IsEmpty());
        QCOMPARE(w.sid(), 0);
        QVERIFY(!w.DatumPrijeti().isValid());
    }
};

QTEST_MAIN(tst_NabidkaFakturZeSpis)
#include "tst_NabidkaFakturZeSpis.moc"
