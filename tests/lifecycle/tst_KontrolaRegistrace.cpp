/*
 * Runs the registration check of one year against a simulated eSpis and compares its findings with
 * what was done to the documents. Invoices are posted, their documents or rows are changed
 * directly, and the check then runs in the event loop until it finishes, fails or is stopped. A
 * text snapshot of the invoice table taken before and after shows that checking alone writes
 * nothing; registering again is a separate step that works from a finding's index.
 */
#include "LifecycleFixture.h"

#include "app/Clock.h"
#include "data/KontrolaRegistrace.h"
#include "data/backend/DemoData.h"

#include <QtTest>

using Z = KontrolaRegistrace::Zjisteni;

class tst_KontrolaRegistrace : public QObject
{
    Q_OBJECT

    // Runs the check of 2024 to its end.
    static void probehnout(KontrolaRegistrace &k)
    {
        // Spustit() only starts the work; the waiting macro keeps the event loop turning for up to
        // 20 seconds. No longer running does not mean success, so callers look at Chyba(),
        // Hotovo() and Celkem() afterwards.
        QVERIFY2(k.Spustit(), qPrintable(k.Chyba()));
        QTRY_VERIFY_WITH_TIMEOUT(!k.Bezi(), 20000);
    }
    static int index(const KontrolaRegistrace &k, const QString &guid)
    {
        for (int i = 0; i < k.Nalezy().size(); ++i)
            if (k.Nalezy().at(i).guid == guid)
                return i;
        return -1;
    }
    static const KontrolaRegistrace::Nalez *nalez(const KontrolaRegistrace &k, const QString &guid)
    {
        // Gives nullptr when the invoice has no finding, which is how a live document shows up.
        // The result is not a copy, so use it before the findings change.
        const int i = index(k, guid);
        return i < 0 ? nullptr : &k.Nalezy().at(i);
    }
    static qint64 sid(LifecycleFixture &f, const QString &guid)
    {
        // A NULL number reads as 0, so a value above 0 means the invoice is registered.
        return f.scalar(QStringLiteral("SELECT \"DokumentSID\" FROM \"DfpFaktury\" WHERE \"FakturaGuid\" = ?"), {guid})
            .toLongLong();
    }
    static QString stavKnihy(LifecycleFixture &f)
    {
        // The fixed order makes two snapshots comparable as plain text. With Verze included, a
        // write that only raised the version would show up too.
        QSqlQuery q = f.sql(QStringLiteral("SELECT \"FakturaGuid\", \"DokumentSID\", \"Verze\", \"ESpisOperace\" "
                                           "FROM \"DfpFaktury\" ORDER BY \"FakturaGuid\""));
        QStringList out;
        while (q.next())
            out << q.value(0).toString() + q.value(1).toString() + q.value(2).toString() + q.value(3).toString();
        return out.join(QLatin1Char('|'));
    }

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::Czech, QLocale::CzechRepublic));
        Clock::setToday(QDate(2024, 3, 12));
    }

    // Documents cancelled, shredded and removed behind the program's back, one live, one invoice
    // never registered: the result names the four, the book is untouched; a cancelled one is
    // registered again on the clerk's command, a sent one may not be.
    void documentsChangedBehind_data() { DbFixture::engineRows(); }
    void documentsChangedBehind()
    {
        QFETCH(QString, engine);
        LifecycleFixture f;
        if (!f.start(engine))
            return;
        QStringList g;
        // One invoice per situation: 0 cancelled, 1 shredded, 2 gone, 3 without registration, 4
        // left live, 5 cancelled but already sent.
        for (int i = 1; i <= 6; ++i) {
            g << f.postedInvoice(QStringLiteral("KR-%1").arg(i));
            QVERIFY(sid(f, g.last()) > 0);
        }
        QVERIFY(f.sim.setDocumentState(sid(f, g[0]), QStringLiteral("ZRUSENO")));
        QVERIFY(f.sim.setDocumentState(sid(f, g[1]), QStringLiteral("SKARTOVANO")));
        QVERIFY(f.sim.setDocumentState(sid(f, g[2]), QString()));  // gone
        f.sql(QStringLiteral("UPDATE \"DfpFaktury\" SET \"DokumentSID\" = NULL, \"CisloJednaciPosty\" = NULL WHERE \"FakturaGuid\" = ?"),
              {g[3]});
        QVERIFY(f.sim.setDocumentState(sid(f, g[5]), QStringLiteral("UK_ZRUSENO")));
        f.sql(QStringLiteral("UPDATE \"DfpFaktury\" SET \"DatumOdeslani\" = ? WHERE \"FakturaGuid\" = ?"),
              {QDateTime(QDate(2024, 3, 12), QTime(0, 0)), g[5]});
        // Taken after all the preparation, so any later difference could only come from the check.
        const QString kniha = stavKnihy(f);

        KontrolaRegistrace k(*f.dm, 2024);
        QList<int> postup;
        connect(&k, &KontrolaRegistrace::postup, &k, [&](int hotovo, int) { postup << hotovo; });
        probehnout(k);
        QVERIFY(k.Chyba().isEmpty());
        QCOMPARE(k.Hotovo(), k.Celkem());
        // A lower bound, because the book may hold other invoices of the year besides these six.
        QVERIFY(k.Celkem() >= 6);
        QCOMPARE(postup.last(), k.Celkem());
        const QList<QPair<int, Z>> expected{{0, Z::Zrusena}, {1, Z::Neplatna}, {2, Z::Nenalezena}, {3, Z::BezRegistrace},
                                            {5, Z::Zrusena}};
        for (const auto &[i, z] : expected) {
            const KontrolaRegistrace::Nalez *n = nalez(k, g[i]);
            // Stops the test before the next line would follow a null pointer, and reports which
            // invoice has no finding.
            QVERIFY2(n, qPrintable(QString::number(i)));
            QCOMPARE(int(n->zjisteni), int(z));
        }
        QVERIFY(!nalez(k, g[4])); // live
        QCOMPARE(nalez(k, g[1])->popis(), QStringLiteral("Písemnost už v eSpisu není platná (SKARTOVANO)."));
        QCOMPARE(stavKnihy(f), kniha);

        // register again: the cancelled one gets a new live document, the sent one is not offered
        QVERIFY(!k.LzeZaregistrovat(*nalez(k, g[5])));
        const int i0 = index(k, g[0]);
        QVERIFY(k.LzeZaregistrovat(k.Nalezy().at(i0)));
        const qint64 stary = sid(f, g[0]);
        QVERIFY(k.ZaregistrovatZnovu(i0));
        // A new number alone would not do: exactly one live document may exist, and ESpisOperace
        // must be back to NULL, so no operation is left open.
        QVERIFY(sid(f, g[0]) != stary);
        QCOMPARE(f.liveDocumentsOf(g[0]).size(), 1);
        QVERIFY(f.scalar(QStringLiteral("SELECT \"ESpisOperace\" FROM \"DfpFaktury\" WHERE \"FakturaGuid\" = ?"), {g[0]}).isNull());
        QVERIFY(!k.LzeZaregistrovat(k.Nalezy().at(i0))); // done once
    }

    // eSpis going away in the middle: the check stops with the reason and how far it got, and the
    // book stays as it was; Storno stops it as well.
    void espisGoesAway_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("mode");
        for (const QString &engine : {QStringLiteral("sqlite"), QStringLiteral("postgresql")})
            for (const char *mode : {"refuse", "error", "storno"})
                QTest::newRow(qPrintable(engine + QLatin1Char(':') + QLatin1String(mode))) << engine << QString::fromLatin1(mode);
    }
    void espisGoesAway()
    {
        QFETCH(QString, engine);
        QFETCH(QString, mode);
        LifecycleFixture f;
        if (!f.start(engine))
            return;
        for (int i = 1; i <= 4; ++i)
            f.postedInvoice(QStringLiteral("KR-%1").arg(i));
        const QString kniha = stavKnihy(f);
        KontrolaRegistrace k(*f.dm, 2024);
        if (mode == QLatin1String("storno")) {
            // The stop is requested from inside the progress signal after the second invoice, and
            // Hotovo() must then stay at exactly 2 of at least 4.
            connect(&k, &KontrolaRegistrace::postup, &k, [&](int hotovo, int) {
                if (hotovo == 2)
                    k.Zastavit();
            });
        } else {
            // the second request on fails
            f.sim.setFaultAfter(1, QStringLiteral("najitPisemnosti"), mode, {{QStringLiteral("code"), QStringLiteral("CHYBA")}});
        }
        probehnout(k);
        f.sim.clearFaults();
        QVERIFY(k.Hotovo() < k.Celkem());
        if (mode == QLatin1String("storno")) {
            // A stop by the clerk is not an error, so Chyba() stays empty; a failure of eSpis must
            // leave a reason there.
            QVERIFY(k.Zastaveno());
            QCOMPARE(k.Hotovo(), 2);
            QVERIFY(k.Chyba().isEmpty());
        } else {
            QVERIFY(!k.Chyba().isEmpty());
        }
        QCOMPARE(stavKnihy(f), kniha);
    }
};

QTEST_MAIN(tst_KontrolaRegistrace)
#include "tst_KontrolaRegistrace.moc"
