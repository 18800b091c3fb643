#include "MainWinFixture.h"
#include "support/ScriptedDialogs.h"

#include "data/Tdm.h"
#include "ui/filter/TFFormFiltrQ.h"

#include <QCheckBox>
#include <QSqlQuery>
#include <QTreeWidget>
#include <QtTest>

// Conditions typed into the filter window of the invoice grid, on both engines: the whole book,
// then each condition as the server runs it.
class tst_MainWinConditions : public QObject
{
    Q_OBJECT

    static void addRows(const QString &engine)
    {
        auto row = [&](const char *name, const char *text, QStringList rows) {
            QTest::newRow(qPrintable(engine + QLatin1Char(' ') + QLatin1String(name)))
                << engine << QString::fromUtf8(text) << rows;
        };
        row("like", "Dodavatel LIKE 'Stav%'", {"A", "C", "F"});
        row("like case", "Dodavatel like 'stavby k%'", {"A", "F"});
        row("money", "Castka >= 800", {"A", "C", "F"});
        row("money decimals", "Castka = 250.5", {"H"});
        row("date", "DatumPrijeti >= #1.12.2019#", {"A", "B", "D", "H"});
        row("interval", "((DatumPrijeti >= #1.12.2019#) AND (DatumPrijeti <= #31.12.2019#)) or "
                        "((DatumOdeslani >= #1.12.2019#) AND (DatumOdeslani <= #31.12.2019#))", {"C", "D"});
        row("null", "DatumOdeslani IS NOT NULL", {"C"});
        row("quote", "Dodavatel = 'O''Brien s.r.o.'", {"H"});
        row("not and", "NOT (Castka > 500) AND DatumPrijeti >= #1.1.2021#", {"B", "H"});
        row("datediff", "DATEDIFF([day], CONVERT(DATETIME, '1.6.2019', 104), DatumPrijeti) <= 0", {"E", "F"});
        row("czech letters", "Dodavatel = 'TISKÁRNA NOVÁ'", {"D"});
        row("in", "CisloFaktury IN ('A', 'E')", {"A", "E"});
    }

    static void addRefused(const QString &engine)
    {
        auto row = [&](const char *name, const char *text) {
            QTest::newRow(qPrintable(engine + QLatin1Char(' ') + QLatin1String(name)))
                << engine << QString::fromUtf8(text);
        };
        row("unknown column", "Neznamy = 1");
        row("pasted statement", "Dodavatel = 'x'; DELETE FROM \"DfpFaktury\"; --");
        row("unclosed quote", "Dodavatel = 'Stav");
        row("sub-select", "Castka IN (SELECT \"Castka\" FROM \"DfpFaktury\")");
        row("lookup column", "Vyrizoval = 'Novák'");
    }

    // Whole book, interval off, filter window created.
    static TFFormFiltrQ *celaKniha(MainWinFixture &x)
    {
        QTreeWidget *strom = ovladac<QTreeWidget>(*x.w, "TreeView");
        strom->setCurrentItem(strom->topLevelItem(0));
        x.vypnoutInterval();
        x.w->SetFiltrFakturyExecute();
        return x.w->FiltrFaktury();
    }

private slots:
    void conditions_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("rows");
        addRows(QStringLiteral("sqlite"));
        addRows(QStringLiteral("postgresql"));
    }
    void conditions()
    {
        QFETCH(QString, engine);
        QFETCH(QString, text);
        QFETCH(QStringList, rows);
        ScriptedDialogs d;
        MainWinFixture x;
        if (!x.start(engine))
            return; // skipped by the fixture, or failed with its message
        TFFormFiltrQ *filtr = celaKniha(x);
        QVERIFY(filtr);
        filtr->SetConditionText(text);
        QVERIFY(filtr->SetFiltr(true));
        QVERIFY2(d.count() == 0, qPrintable(d.texts().join(QLatin1Char('|'))));
        QCOMPARE(x.cisla(), rows);
        QVERIFY(x.w->Akce(QStringLiteral("OnFiltrFaktury"))->isChecked());

        // Switched off from the status bar: the whole book again.
        x.w->OnFiltrFakturyExecute();
        QVERIFY(!filtr->FiltrAktivni());
        QCOMPARE(x.cisla().size(), 7);
    }

    void refused_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("text");
        addRefused(QStringLiteral("sqlite"));
        addRefused(QStringLiteral("postgresql"));
    }
    // A text the parser refuses is a Czech message; the grid keeps its rows and nothing runs.
    void refused()
    {
        QFETCH(QString, engine);
        QFETCH(QString, text);
        ScriptedDialogs d;
        MainWinFixture x;
        if (!x.start(engine))
            return;
        TFFormFiltrQ *filtr = celaKniha(x);
        filtr->SetConditionText(QStringLiteral("Castka >= 800"));
        QVERIFY(filtr->SetFiltr(true));
        const QStringList before = x.cisla();
        filtr->SetConditionText(text);
        filtr->SetFiltr(true);
        QCOMPARE(d.count(), 1);
        QVERIFY2(!d.last().isEmpty(), "no message");
        QCOMPARE(x.cisla(), before);
        QSqlQuery q(x.m->Backend()->database());
        QVERIFY(q.exec(QStringLiteral("SELECT COUNT(*) FROM \"DfpFaktury\"")));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 8);
    }
};

QTEST_MAIN(tst_MainWinConditions)
#include "tst_MainWinConditions.moc"
