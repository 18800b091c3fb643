#include "IsdocPriklady.h"
#include "app/Exception.h"
#include "import/IsdocCteni.h"
#include "import/IsdocSoubor.h"
#include "import/KontrolaIco.h"

#include <QTemporaryDir>
#include <QtTest>

Q_DECLARE_METATYPE(IsdocPriklad)

class tst_Isdoc : public QObject
{
    Q_OBJECT
private slots:
    void doklad_data();
    void doklad();
    void odmitnuti_data();
    void odmitnuti();
    void bezMista();
    void pdf_data() { doklad_data(); }
    void pdf();
    void pdfBezPrilohy();
    void ico_data();
    void ico();
};

namespace {

IsdocPriklad dobropis()
{
    IsdocPriklad p;
    p.typ = QStringLiteral("2");
    p.cislo = QStringLiteral("OD-7");
    p.castka = QStringLiteral("500");
    return p;
}

IsdocPriklad zahranicni()
{
    IsdocPriklad p;
    p.nazev = QStringLiteral("Müller GmbH");
    p.ico.clear();
    p.dic = QStringLiteral("DE129273398");
    p.ulice = QStringLiteral("Hauptstraße");
    p.cisloDomu = QStringLiteral("5");
    p.obec = QStringLiteral("Dresden");
    p.psc = QStringLiteral("01067");
    p.zeme = QStringLiteral("DE");
    p.poznamka.clear(); // the subject from the lines
    return p;
}

DokladFaktury precist(const IsdocPriklad &p) { return IsdocCteni::precist(p.xml()); }

} // namespace

void tst_Isdoc::doklad_data()
{
    QTest::addColumn<IsdocPriklad>("priklad");
    QTest::addColumn<QString>("ico");
    QTest::addColumn<QString>("ulice");
    QTest::addColumn<QString>("psc");
    QTest::addColumn<QString>("predmet");
    QTest::addColumn<qint64>("castka"); // ten-thousandths

    IsdocPriklad kolin;
    QTest::newRow("tuzemský") << kolin << "25596641" << "Pražská 112/4" << "28002" << "Oprava střechy budovy B"
                              << qint64(121005000);
    IsdocPriklad tisk;
    tisk.nazev = QStringLiteral("Tiskárna & syn <Nová>");
    tisk.ico = QStringLiteral("27074358");
    tisk.ulice = QStringLiteral("Dlouhá");
    tisk.cisloDomu.clear();
    tisk.castka = QStringLiteral("-3.10");
    QTest::newRow("bez čísla domu, záporná") << tisk << "27074358" << "Dlouhá" << "28002"
                                             << "Oprava střechy budovy B" << qint64(-31000);
    QTest::newRow("dobropis") << dobropis() << "25596641" << "Pražská 112/4" << "28002" << "Oprava střechy budovy B"
                              << qint64(-5000000);
    QTest::newRow("zahraniční bez IČ") << zahranicni() << "" << "Hauptstraße 5" << "01067" << "Krytina, Práce"
                                       << qint64(121005000);
}

void tst_Isdoc::doklad()
{
    QFETCH(IsdocPriklad, priklad);
    const DokladFaktury d = precist(priklad);
    QCOMPARE(d.cisloFaktury, priklad.cislo);
    QCOMPARE(d.datumVystaveni, QDate(2021, 3, 1));
    QCOMPARE(d.datumSplatnosti, QDate(2021, 3, 15)); // the first payment's
    QCOMPARE(d.dodavatel, priklad.nazev);
    QTEST(d.ico, "ico");
    QTEST(d.ulice, "ulice");
    QCOMPARE(d.mesto, priklad.obec);
    QTEST(d.psc, "psc");
    QTEST(d.predmet, "predmet");
    QVERIFY(d.maCastku);
    QTEST(d.castka.scaled(), "castka");
    QCOMPARE(d.dobropis, priklad.typ == QLatin1String("2"));
    QCOMPARE(d.variabilniSymbol, QStringLiteral("2021042"));
}

void tst_Isdoc::odmitnuti_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QString>("zprava");

    QTest::newRow("jiný kořen") << QByteArray("<?xml version=\"1.0\"?><Order xmlns=\"http://isdoc.cz/namespace/2013\" version=\"6.0.2\"/>")
                                << "Soubor není faktura ve formátu ISDOC.";
    QTest::newRow("jiný jmenný prostor") << QByteArray("<Invoice xmlns=\"urn:oasis:names:tc:ubl:schema:xsd:Invoice-2\"/>")
                                         << "Soubor není faktura ve formátu ISDOC.";
    QTest::newRow("text") << QByteArray("Faktura č. 5\nCelkem 100 Kč") << "Soubor není faktura ve formátu ISDOC.";
    QByteArray utrzeny = IsdocPriklad().xml();
    utrzeny.chop(200);
    QTest::newRow("poškozený") << utrzeny << "Soubor ISDOC je poškozený";
    IsdocPriklad v5;
    v5.verze = QStringLiteral("5.2");
    QTest::newRow("verze 5") << v5.xml() << "Soubor ISDOC má verzi „5.2”; program čte jen verzi 6.";
    IsdocPriklad chybi;
    chybi.cislo.clear();
    chybi.splatnost.clear();
    chybi.psc.clear();
    QByteArray bezSplatnosti = chybi.xml();
    bezSplatnosti.replace("<PaymentDueDate>2030-01-01</PaymentDueDate>", "");
    QTest::newRow("chybějící") << bezSplatnosti
                               << "V souboru ISDOC chybí: číslo faktury (ID), datum splatnosti (PaymentDueDate), "
                                  "PSČ dodavatele (PostalZone).";
    IsdocPriklad bezPredmetu;
    bezPredmetu.poznamka.clear();
    bezPredmetu.popisRadku.clear();
    QByteArray x = bezPredmetu.xml();
    x.replace("<Description>Práce</Description>", "");
    QTest::newRow("bez předmětu") << x << "V souboru ISDOC chybí: předmět (Note nebo popis řádku faktury).";
    IsdocPriklad vadne;
    vadne.vystaveni = QStringLiteral("1.3.2021");
    vadne.castka = QStringLiteral("12 100,50");
    QTest::newRow("vadné hodnoty") << vadne.xml()
                                   << "V souboru ISDOC je chybně: datum vystavení (IssueDate) „1.3.2021”, částka k "
                                      "úhradě (PayableAmount) „12 100,50”.";
}

void tst_Isdoc::odmitnuti()
{
    QFETCH(QByteArray, xml);
    QFETCH(QString, zprava);
    try {
        IsdocCteni::precist(xml);
        QFAIL("accepted");
    } catch (const Exception &e) {
        QVERIFY2(e.Message().startsWith(zprava), qPrintable(e.Message()));
    }
}

void tst_Isdoc::bezMista()
{
    const QStringList tuzemsky = precist(IsdocPriklad()).bezMista;
    QCOMPARE(tuzemsky, (QStringList{QStringLiteral("Datum uskutečnění zdanitelného plnění: 1.3.2021"),
                                    QStringLiteral("DIČ dodavatele: CZ25596641"),
                                    QStringLiteral("Číslo účtu: 123456789/0100")}));
    const QStringList cizi = precist(zahranicni()).bezMista;
    QVERIFY(cizi.contains(QStringLiteral("DIČ dodavatele: DE129273398")));
    QVERIFY(cizi.contains(QStringLiteral("Stát dodavatele: DE")));
    QVERIFY(precist(dobropis()).bezMista.first().startsWith(QStringLiteral("Druh dokladu: opravný daňový doklad")));

    IsdocPriklad dlouhy;
    dlouhy.poznamka = QString(400, QLatin1Char('x'));
    const DokladFaktury d = precist(dlouhy);
    QCOMPARE(d.predmet.size(), 300);
    QVERIFY(d.bezMista.contains(QStringLiteral("Celý předmět: ") + dlouhy.poznamka));
}

void tst_Isdoc::pdf()
{
    QFETCH(IsdocPriklad, priklad);
    const QByteArray pdf = pdfSPrilohou(priklad.xml(), QStringLiteral("faktura.isdoc"));
    if (pdf.isEmpty())
        QSKIP("qpdf is not installed");
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("faktura.isdoc.pdf")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(pdf);
    f.close();
    const DokladFaktury z = IsdocSoubor::nacist(f.fileName());
    const DokladFaktury x = precist(priklad);
    QCOMPARE(z.cisloFaktury, x.cisloFaktury);
    QCOMPARE(z.dodavatel, x.dodavatel);
    QCOMPARE(z.ico, x.ico);
    QCOMPARE(z.ulice, x.ulice);
    QCOMPARE(z.castka, x.castka);
    QCOMPARE(z.bezMista, x.bezMista);
}

void tst_Isdoc::pdfBezPrilohy()
{
    const QByteArray pdf = pdfSPrilohou("jen text", QStringLiteral("poznamka.txt"));
    if (pdf.isEmpty())
        QSKIP("qpdf is not installed");
    try {
        IsdocSoubor::prilohaPdf(pdf);
        QFAIL("accepted");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), QStringLiteral("Soubor PDF neobsahuje fakturu ve formátu ISDOC."));
    }
    // A PDF that is not ISDOC inside: the reader's own message.
    const QByteArray spatna = pdfSPrilohou("<Invoice xmlns=\"urn:x\"/>", QStringLiteral("faktura.isdoc"));
    QVERIFY_THROWS_EXCEPTION(Exception, IsdocCteni::precist(IsdocSoubor::prilohaPdf(spatna)));
}

void tst_Isdoc::ico_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("vysledek");
    const int neni = int(KontrolaIco::Vysledek::Neni), ok = int(KontrolaIco::Vysledek::Platne),
              spatne = int(KontrolaIco::Vysledek::Neplatne);
    QTest::newRow("IČ, zbytek 0") << "25596641" << ok;
    QTest::newRow("IČ s nulami") << "00064581" << ok;
    QTest::newRow("IČ, zbytek 3") << "27074358" << ok;
    QTest::newRow("IČ, zbytek 1") << "70000000" << ok;
    QTest::newRow("IČ, zbytek 10") << "10000011" << ok;
    QTest::newRow("IČ s mezerami") << " 45274649 " << ok;
    QTest::newRow("IČ přepsané") << "25596614" << spatne;
    QTest::newRow("IČ o číslici jinak") << "27074359" << spatne;
    QTest::newRow("IČ zbytek 1 s jedničkou") << "70000001" << spatne;
    QTest::newRow("7 číslic bez úvodní nuly") << "0064581" << ok;
    QTest::newRow("7 číslic, chyba") << "2559664" << spatne;
    QTest::newRow("6 číslic") << "064581" << neni;
    QTest::newRow("IČ s mezerami uvnitř") << "255 96 641" << ok;
    QTest::newRow("IČ s mezerami uvnitř, chyba") << "255 96 642" << spatne;
    QTest::newRow("DIČ s mezerou") << "CZ 25596641" << ok;
    QTest::newRow("DIČ devět číslic, žena") << "CZ535101123" << ok;
    QTest::newRow("DIČ devět číslic po 1953") << "CZ540101123" << spatne;
    QTest::newRow("DIČ devět číslic, měsíc 13") << "CZ531301123" << spatne;
    QTest::newRow("DIČ devět číslic, 30. února") << "CZ530230123" << spatne;
    QTest::newRow("DIČ devět číslic, den 0") << "CZ530100123" << spatne;
    QTest::newRow("písmena") << "ATU12345" << neni;
    QTest::newRow("prázdné") << "" << neni;
    QTest::newRow("DIČ z IČ") << "CZ25596641" << ok;
    QTest::newRow("DIČ z IČ, chyba") << "CZ25596642" << spatne;
    QTest::newRow("DIČ rodné číslo") << "CZ8501010001" << ok;
    QTest::newRow("DIČ rodné číslo, zbytek 10") << "CZ7801011230" << ok;
    QTest::newRow("DIČ rodné číslo, chyba") << "CZ8501010002" << spatne;
    QTest::newRow("DIČ 699") << "CZ699123457" << ok;
    QTest::newRow("DIČ 699, chyba") << "CZ699123458" << spatne;
    QTest::newRow("DIČ devět číslic") << "CZ530101123" << ok;
    QTest::newRow("DIČ malá písmena") << "cz25596641" << ok;
    QTest::newRow("DIČ krátké") << "CZ1234567" << neni;
    QTest::newRow("DIČ cizí") << "DE129273398" << neni;
}

void tst_Isdoc::ico()
{
    QFETCH(QString, text);
    QFETCH(int, vysledek);
    QCOMPARE(int(KontrolaIco::ident(text)), vysledek);
    QCOMPARE(KontrolaIco::varovani(text).isEmpty(), vysledek != int(KontrolaIco::Vysledek::Neplatne));
}

QTEST_MAIN(tst_Isdoc)
#include "tst_Isdoc.moc"
