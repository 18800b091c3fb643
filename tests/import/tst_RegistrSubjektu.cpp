#include "RegistrNahrada.h"
#include "app/Exception.h"
#include "import/RegistrSubjektu.h"

#include <QtTest>

class tst_RegistrSubjektu : public QObject
{
    Q_OBJECT
private slots:
    void dotaz_data()
    {
        QTest::addColumn<QString>("ico");
        QTest::addColumn<QString>("ocekavano"); // "name|street|city|postal code", or the message
        QTest::addColumn<QStringList>("dotazy");
        const QStringList jeden{QStringLiteral("/rest/ekonomicke-subjekty/25596641")};
        QTest::newRow("ulice s orientačním číslem") << "25596641" << "Stavby Kolín s.r.o.|Pražská 112/4a|Kolín|28002" << jeden;
        QTest::newRow("obec bez ulic") << "27074358" << "Statek Lhota|Lhota 7|Lhota|02101"
                                       << QStringList{QStringLiteral("/rest/ekonomicke-subjekty/27074358")};
        QTest::newRow("není v registru") << "45274649" << "Subjekt s IČ 45274649 není v registru ekonomických subjektů."
                                         << QStringList{QStringLiteral("/rest/ekonomicke-subjekty/45274649")};
        QTest::newRow("poškozená odpověď") << "00064581" << "Registr ekonomických subjektů odpověděl v neznámém tvaru."
                                           << QStringList{QStringLiteral("/rest/ekonomicke-subjekty/00064581")};
        QTest::newRow("jiné IČ v odpovědi") << "70000000" << "Registr ekonomických subjektů odpověděl na jiné IČ (25596641)."
                                            << QStringList{QStringLiteral("/rest/ekonomicke-subjekty/70000000")};
        QTest::newRow("neplatné IČ se neposílá") << "25596641/../x" << "„25596641/../x” není platné IČ; v registru lze hledat "
                                                                      "jen platné osmimístné IČ." << QStringList();
        QTest::newRow("chybná kontrolní číslice") << "25596642" << "„25596642” není platné IČ; v registru lze hledat jen "
                                                                   "platné osmimístné IČ." << QStringList();
        QTest::newRow("registr mlčí") << "10000011" << "Registr ekonomických subjektů neodpověděl"
                                      << QStringList{QStringLiteral("/rest/ekonomicke-subjekty/10000011")};
    }

    void dotaz()
    {
        QFETCH(QString, ico);
        QFETCH(QString, ocekavano);
        QFETCH(QStringList, dotazy);
        RegistrNahrada r;
        QVERIFY(r.start());
        const QByteArray kolin = R"({"ico":"25596641","obchodniJmeno":"Stavby Kolín s.r.o.","dic":"CZ25596641",
            "sidlo":{"kodStatu":"CZ","nazevObce":"Kolín","nazevUlice":"Pražská","cisloDomovni":112,
            "cisloOrientacni":4,"cisloOrientacniPismeno":"a","psc":28002}})";
        r.subjekty.insert(QStringLiteral("25596641"), kolin);
        r.subjekty.insert(QStringLiteral("27074358"), R"({"ico":"27074358","obchodniJmeno":"Statek Lhota",
            "sidlo":{"nazevObce":"Lhota","nazevCastiObce":"Lhota","cisloDomovni":7,"psc":2101}})");
        r.subjekty.insert(QStringLiteral("00064581"), "<html>Údržba</html>");
        r.subjekty.insert(QStringLiteral("70000000"), kolin);
        r.ticho << QStringLiteral("10000011");
        try {
            const DokladFaktury d = RegistrSubjektu(r.url(), 1).dodavatel(ico);
            QCOMPARE(QStringList({d.dodavatel, d.ulice, d.mesto, d.psc}).join(QLatin1Char('|')), ocekavano);
            QCOMPARE(d.ico, ico);
        } catch (const Exception &e) {
            QVERIFY2(e.Message().startsWith(ocekavano), qPrintable(e.Message()));
        }
        QCOMPARE(r.dotazy, dotazy);
    }
};

QTEST_MAIN(tst_RegistrSubjektu)
#include "tst_RegistrSubjektu.moc"
