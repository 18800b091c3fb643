// The window of the check against eSpis: count while it runs, Storno between invoices, the
// result list, the registration again and the message when eSpis goes away.
#include "LifecycleFixture.h"

#include "app/Clock.h"
#include "data/KontrolaRegistrace.h"
#include "support/Ovladac.h"
#include "ui/main/TFKontrolaRegistrace.h"

#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

class tst_OknoKontrolyRegistrace : public QObject
{
    Q_OBJECT

    static qint64 sid(LifecycleFixture &f, const QString &guid)
    {
        return f.scalar(QStringLiteral("SELECT \"DokumentSID\" FROM \"DfpFaktury\" WHERE \"FakturaGuid\" = ?"), {guid})
            .toLongLong();
    }

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::Czech, QLocale::CzechRepublic));
        Clock::setToday(QDate(2024, 3, 12));
    }

    void listAndRegisterAgain()
    {
        LifecycleFixture f;
        if (!f.start(QStringLiteral("sqlite")))
            return;
        const QString zrusena = f.postedInvoice(QStringLiteral("KR-1"));
        f.postedInvoice(QStringLiteral("KR-2"));
        QVERIFY(f.sim.setDocumentState(sid(f, zrusena), QStringLiteral("ZRUSENO")));
        auto *w = new TFKontrolaRegistrace(*f.dm, 2024);
        QPointer<TFKontrolaRegistrace> hlidac(w);
        w->show();
        w->Spustit();
        QPushButton *zavrit = ovladac<QPushButton>(*w, "btnZavrit");
        QVERIFY(!zavrit->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(zavrit->isEnabled(), 20000);
        QVERIFY(!ovladac<QPushButton>(*w, "btnStorno")->isEnabled());
        auto *t = ovladac<QTableWidget>(*w, "twVysledky");
        int radek = -1;
        for (int r = 0; r < t->rowCount(); ++r)
            if (t->item(r, 1)->text() == QLatin1String("KR-1"))
                radek = r;
        QVERIFY(radek >= 0);
        QCOMPARE(t->item(radek, 5)->text(), QStringLiteral("Písemnost je v eSpisu zrušena (ZRUSENO)."));
        QVERIFY(ovladac<QLabel>(*w, "lStav")->text().startsWith(QStringLiteral("Zkontrolováno ")));
        QPushButton *znovu = ovladac<QPushButton>(*w, "btnZaregistrovat");
        QVERIFY(!znovu->isEnabled());
        t->selectRow(radek);
        QVERIFY(znovu->isEnabled());
        const QString snimky = qEnvironmentVariable("LEDVORA_SNIMKY");
        if (!snimky.isEmpty())
            QVERIFY(w->grab().save(snimky + QStringLiteral("/kontrola-registrace.png")));
        f.dialogs.clear();
        znovu->click();
        QCOMPARE(f.liveDocumentsOf(zrusena).size(), 1);
        QVERIFY(!znovu->isEnabled());
        zavrit->click();
        QTRY_VERIFY(hlidac.isNull()); // deleted on close
    }

    void stornoAndEspisGone_data()
    {
        QTest::addColumn<bool>("storno");
        QTest::newRow("Storno") << true;
        QTest::newRow("eSpis gone") << false;
    }
    void stornoAndEspisGone()
    {
        QFETCH(bool, storno);
        LifecycleFixture f;
        if (!f.start(QStringLiteral("sqlite")))
            return;
        for (int i = 1; i <= 3; ++i)
            f.postedInvoice(QStringLiteral("KR-%1").arg(i));
        f.dialogs.clear();
        TFKontrolaRegistrace w(*f.dm, 2024);
        w.setAttribute(Qt::WA_DeleteOnClose, false);
        w.show();
        if (!storno)
            f.sim.setFaultAfter(1, QStringLiteral("najitPisemnosti"), QStringLiteral("refuse"));
        w.Spustit();
        if (storno) // a click between two invoices
            QTimer::singleShot(0, ovladac<QPushButton>(w, "btnStorno"), &QPushButton::click);
        QTRY_VERIFY_WITH_TIMEOUT(ovladac<QPushButton>(w, "btnZavrit")->isEnabled(), 20000);
        f.sim.clearFaults();
        const QString stav = ovladac<QLabel>(w, "lStav")->text();
        QVERIFY(w.Kontrola().Hotovo() < w.Kontrola().Celkem());
        if (storno) {
            QVERIFY2(stav.startsWith(QStringLiteral("Kontrola byla zastavena. Zkontrolováno 1 z ")), qPrintable(stav));
            QCOMPARE(f.dialogs.count(), 0);
        } else {
            QVERIFY2(stav.startsWith(QStringLiteral("Kontrola byla přerušena, eSpis neodpovídá.")), qPrintable(stav));
            QVERIFY(f.dialogs.texts().join(QLatin1Char('|')).contains(QStringLiteral("V knize faktur se nic nezměnilo.")));
        }
    }
};

QTEST_MAIN(tst_OknoKontrolyRegistrace)
#include "tst_OknoKontrolyRegistrace.moc"
