#include "IsdocPriklady.h"
#include "app/Exception.h"
#include "import/IsdocCteni.h"
#include "import/IsdocSoubor.h"
#include "import/KontrolaIco.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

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
    void soubory_data();
    void soubory();
    void druhy_data();
    void druhy();
    void castky_data();
    void castky();
    void nepratelske_data();
    void nepratelske();
    void isdocx_data();
    void isdocx();
    void pdfNepratelske_data();
    void pdfNepratelske();
    void nejsouSoubory_data();
    void nejsouSoubory();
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

QString data(const char *name)
{
    return QStringLiteral(LEDVORA_SOURCE_DIR "/tests/import/data/isdoc/") + QLatin1String(name);
}

QByteArray obsah(const char *name)
{
    QFile f(data(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The message of the exception the call throws; "" when it throws none.
template <typename F>
QString zprava(F f)
{
    try {
        f();
    } catch (const Exception &e) {
        return e.Message();
    }
    return {};
}

const QString nbsp(QChar(0x00A0));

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
    QVERIFY(precist(dobropis()).upozorneni.first().startsWith(QStringLiteral("Druh dokladu: opravný daňový doklad")));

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

// The files of the data folder (see its README): what each field receives.
void tst_Isdoc::soubory_data()
{
    QTest::addColumn<QString>("soubor");
    QTest::addColumn<QString>("cislo");
    QTest::addColumn<QString>("dodavatel");
    QTest::addColumn<QString>("mesto");
    QTest::addColumn<QString>("predmet");
    QTest::addColumn<qint64>("castka"); // ten-thousandths
    QTest::addColumn<QString>("symboly"); // variable/constant/specific
    QTest::addColumn<QString>("objednavka");
    QTest::addColumn<QString>("smlouva");
    QTest::addColumn<QStringList>("upozorneni");
    QTest::addColumn<QStringList>("doPoznamky");

    const QString teplo = QStringLiteral("Teplo Brno s.r.o.");
    QTest::newRow("faktura") << "faktura.isdoc" << "FV-2024-0117" << teplo << "Brno" << "Servis kotelny, duben 2024"
                             << qint64(36300000) << "20240117/0308/3105" << "OBJ/2024/031" << "SML-2023-12"
                             << QStringList() << QStringList();
    QTest::newRow("dobropis") << "dobropis.isdoc" << "OD-2024-0009" << teplo << "Brno" << "Sleva za servis kotelny"
                              << qint64(-6050000) << "20240117/0308/3105" << "OBJ/2024/031" << "SML-2023-12"
                              << QStringList{QStringLiteral("Druh dokladu: opravný daňový doklad – dobropis; částka je "
                                                            "zapsána záporně, odečítá se.")}
                              << QStringList();
    QTest::newRow("dobropis k platbě") << "dobropis-k-platbe.isdoc" << "OZ-2024-0002" << teplo << "Brno"
                                       << "Sleva za servis kotelny" << qint64(-6050000) << "20240117/0308/3105"
                                       << "OBJ/2024/031" << "SML-2023-12"
                                       << QStringList{QStringLiteral("Druh dokladu: opravný daňový doklad k přijaté platbě – "
                                                                     "dobropis; částka je zapsána záporně, odečítá se.")}
                                       << QStringList();
    const QString euro = QStringLiteral("kurz 25,125 CZK za 1 EUR, částka 144,50 EUR");
    QTest::newRow("cizí měna") << "cizi-mena.isdoc" << "2024-DE-551" << teplo << "Brno" << "Servis kotelny, duben 2024"
                               << qint64(36305600) << "20240117/0308/3105" << "OBJ/2024/031" << "SML-2023-12"
                               << QStringList{QStringLiteral("Doklad je v cizí měně EUR: ") + euro
                                              + QStringLiteral(". Na fakturu je zapsána částka v CZK (3") + nbsp
                                              + QStringLiteral("630,56); měna a kurz jsou v poznámce.")}
                               << QStringList{QStringLiteral("měna EUR, ") + euro};
    QTest::newRow("text podle XML") << "text-xml.isdoc" << "FV-2024-0117" << "Teplo & Brno s.r.o." << "Brno"
                                    << "Servis kotelny, duben 2024" << qint64(36300000) << "20240117/0308/3105"
                                    << "OBJ/2024/031" << "SML-2023-12" << QStringList() << QStringList();
}

void tst_Isdoc::soubory()
{
    QFETCH(QString, soubor);
    const DokladFaktury d = IsdocSoubor::nacist(data(soubor.toLatin1().constData()));
    QTEST(d.cisloFaktury, "cislo");
    QCOMPARE(d.datumVystaveni, QDate(2024, 5, 2));
    QCOMPARE(d.datumSplatnosti, QDate(2024, 5, 16));
    QTEST(d.dodavatel, "dodavatel");
    QCOMPARE(d.ico, QStringLiteral("25596641"));
    QCOMPARE(d.ulice, QStringLiteral("Křenová 67"));
    QTEST(d.mesto, "mesto");
    QCOMPARE(d.psc, QStringLiteral("60200"));
    QTEST(d.predmet, "predmet");
    QVERIFY(d.maCastku);
    QTEST(d.castka.scaled(), "castka");
    QTEST(QStringList({d.variabilniSymbol, d.konstantniSymbol, d.specifickySymbol}).join(QLatin1Char('/')), "symboly");
    QTEST(d.cisloObjednavky, "objednavka");
    QTEST(d.cisloSmlouvy, "smlouva");
    QTEST(d.upozorneni, "upozorneni");
    QTEST(d.doPoznamky, "doPoznamky");
    QVERIFY(d.bezMista.contains(QStringLiteral("Další objednávka: ZAK-881")));
    QVERIFY(d.bezMista.contains(QStringLiteral("Číslo účtu: 2400112233/2010")));
}

// Every document type of the standard: the sign of the amount and the words the clerk is told.
void tst_Isdoc::druhy_data()
{
    QTest::addColumn<QString>("typ");
    QTest::addColumn<QString>("castka");
    QTest::addColumn<qint64>("zapsano");
    QTest::addColumn<QString>("zprava"); // the notice, or the refusal

    QTest::newRow("1 faktura") << "1" << "100" << qint64(1000000) << "";
    QTest::newRow("bez druhu") << "" << "100" << qint64(1000000) << "";
    QTest::newRow("2 dobropis") << "2" << "100" << qint64(-1000000)
                                << "Druh dokladu: opravný daňový doklad – dobropis; částka je zapsána záporně, odečítá se.";
    QTest::newRow("3 vrubopis") << "3" << "100" << qint64(1000000) << "Druh dokladu: opravný daňový doklad – vrubopis.";
    QTest::newRow("4 zálohová") << "4" << "100" << qint64(1000000)
                                << "Druh dokladu: zálohová faktura (nedaňový zálohový list).";
    QTest::newRow("5 k platbě") << "5" << "100" << qint64(1000000) << "Druh dokladu: daňový doklad k přijaté platbě.";
    QTest::newRow("6 dobropis k platbě") << "6" << "100" << qint64(-1000000)
                                         << "Druh dokladu: opravný daňový doklad k přijaté platbě – dobropis; částka je "
                                            "zapsána záporně, odečítá se.";
    QTest::newRow("7 zjednodušený") << "7" << "100" << qint64(1000000) << "Druh dokladu: zjednodušený daňový doklad.";
    QTest::newRow("8 neznámý") << "8" << "100" << qint64(0) << "V souboru ISDOC je chybně: druh dokladu (DocumentType) „8”.";
    QTest::newRow("slovem") << "dobropis" << "100" << qint64(0)
                            << "V souboru ISDOC je chybně: druh dokladu (DocumentType) „dobropis”.";
}

void tst_Isdoc::druhy()
{
    QFETCH(QString, typ);
    QFETCH(QString, castka);
    QFETCH(qint64, zapsano);
    QFETCH(QString, zprava);
    IsdocPriklad p;
    p.typ = typ;
    p.castka = castka;
    DokladFaktury d;
    const QString chyba = ::zprava([&] { d = precist(p); });
    if (zapsano == 0) {
        QCOMPARE(chyba, zprava);
        return;
    }
    QCOMPARE(chyba, QString());
    QCOMPARE(d.castka.scaled(), zapsano);
    QCOMPARE(d.dobropis, zapsano < 0);
    QCOMPARE(d.upozorneni, zprava.isEmpty() ? QStringList() : QStringList{zprava});
}

// Amounts are decimal text; anything a double would take is refused, never saved as garbage.
void tst_Isdoc::castky_data()
{
    QTest::addColumn<QString>("castka");
    QTest::addColumn<qint64>("zapsano"); // -1: refused
    QTest::newRow("desetinná") << "12100.50" << qint64(121005000);
    QTest::newRow("se znaménkem") << "+7" << qint64(70000);
    QTest::newRow("bez celé části") << ".5" << qint64(5000);
    QTest::newRow("úvodní nuly") << "000000000000000012.5" << qint64(125000);
    QTest::newRow("páté místo zaokrouhleno") << "0.00005" << qint64(1);
    QTest::newRow("největší") << "99999999999999.9999" << qint64(999999999999999999);
    QTest::newRow("15 číslic") << "100000000000000" << qint64(-1);
    QTest::newRow("1e308") << "1e308" << qint64(-1);
    QTest::newRow("1e15") << "1e15" << qint64(-1);
    QTest::newRow("NaN") << "NaN" << qint64(-1);
    QTest::newRow("inf") << "inf" << qint64(-1);
    QTest::newRow("-INF") << "-INF" << qint64(-1);
    QTest::newRow("s mezerou a čárkou") << "12 100,50" << qint64(-1);
    QTest::newRow("dvě tečky") << "1.2.3" << qint64(-1);
    QTest::newRow("jen znaménko") << "-" << qint64(-1);
    QTest::newRow("hexadecimální") << "0x10" << qint64(-1);
}

void tst_Isdoc::castky()
{
    QFETCH(QString, castka);
    QFETCH(qint64, zapsano);
    IsdocPriklad p;
    p.castka = castka;
    DokladFaktury d;
    const QString chyba = zprava([&] { d = precist(p); });
    if (zapsano < 0)
        QCOMPARE(chyba, QStringLiteral("V souboru ISDOC je chybně: částka k úhradě (PayableAmount) „%1”.").arg(castka));
    else
        QCOMPARE(d.castka.scaled(), zapsano);
}

// Hostile documents end in a Czech message, quickly, with nothing read into the invoice.
void tst_Isdoc::nepratelske_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QString>("zprava");
    const QByteArray faktura = IsdocPriklad().xml();
    const QByteArray hlava("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    const QString doctype = QStringLiteral("Soubor ISDOC obsahuje definici typu dokumentu (DOCTYPE), kterou ISDOC nemá; "
                                           "soubor nelze načíst.");
    // Entities of entities: 64 kB that would expand to many millions of characters.
    QByteArray smichy = "<!DOCTYPE Invoice [<!ENTITY a \"" + QByteArray(1000, 'x') + "\">";
    for (char c = 'b'; c <= 'h'; ++c)
        smichy += "<!ENTITY " + QByteArray(1, c) + " \"" + QByteArray(10, '&').replace("&", "&" + QByteArray(1, char(c - 1)) + ";") + "\">";
    smichy += "]>";
    QByteArray x = faktura;
    QTest::newRow("rozpínavé entity") << x.replace("<Note>", "<Note>&h;").replace(hlava, hlava + smichy)
                                      << doctype;
    x = faktura;
    QTest::newRow("vnější entita") << x.replace(hlava, hlava + "<!DOCTYPE Invoice [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>")
                                             .replace("<Note>", "<Note>&e;")
                                   << doctype;
    x = faktura;
    QTest::newRow("prázdný DOCTYPE") << x.replace(hlava, hlava + "<!DOCTYPE Invoice>") << doctype;
    x = faktura;
    QTest::newRow("neznámá entita") << x.replace("<Note>", "<Note>&neznama;") << "Soubor ISDOC je poškozený";
    x = faktura;
    QTest::newRow("100 000 úrovní") << x.replace("<Note>", "<Note>" + QByteArray("<a>").repeated(100000))
                                    << "Soubor ISDOC má prvky vnořené hlouběji než 64 úrovní.";
    x = faktura;
    QTest::newRow("64 úrovní") << x.replace("<Note>", "<Note>" + QByteArray("<x:a>").repeated(63))
                               << "Soubor ISDOC má prvky vnořené hlouběji než 64 úrovní.";
    x = faktura;
    const QByteArray radek("\n    <InvoiceLine>\n      <ID>9</ID>\n      <Item>\n        <Description>Drobnosti</Description>\n"
                           "      </Item>\n    </InvoiceLine>");
    QTest::newRow("2000 odsazených řádků") << x.replace("<InvoiceLines>", "<InvoiceLines>" + radek.repeated(2000)) << "";
    x = faktura;
    const auto vnorena = [](int delka) {
        QByteArray jmena, konce;
        for (int i = 0; i < 50; ++i) {
            const QByteArray jmeno(delka, char('a' + i % 26));
            jmena += "<" + jmeno + ">";
            konce.prepend("</" + jmeno + ">");
        }
        return jmena + konce;
    };
    // Names 50 deep inside the note: none is kept, the subject comes from the lines.
    QTest::newRow("dlouhá jména prvků") << x.replace("<Note>", "<Note>" + vnorena(4000)) << "";
    x = faktura;
    QTest::newRow("nejdelší jména prvků") << x.replace("<Note>", "<Note>" + vnorena(200000)) << "Soubor ISDOC je poškozený";
    x = faktura;
    QTest::newRow("dlouhý název") << x.replace("<Name>Stavby", "<Name>" + QByteArray(20000, 'S'))
                                  << "Soubor ISDOC má v prvku AccountingSupplierParty/Party/PartyName/Name text delší "
                                     "než 10000 znaků.";
    x = faktura;
    QTest::newRow("dlouhá chybná hodnota")
        << x.replace("<IssueDate>2021-03-01", "<IssueDate>" + QByteArray(5000, '9'))
        << QStringLiteral("V souboru ISDOC je chybně: datum vystavení (IssueDate) „%1…”.").arg(QString(60, QLatin1Char('9')));
}

void tst_Isdoc::nepratelske()
{
    QFETCH(QByteArray, xml);
    QFETCH(QString, zprava);
    const QString chyba = ::zprava([&] { IsdocCteni::precist(xml); });
    if (zprava.isEmpty())
        QCOMPARE(chyba, QString());
    else
        QVERIFY2(chyba.startsWith(zprava), qPrintable(chyba));
}

// ISDOCX: the manifest's main document, read as an ISDOC file is.
void tst_Isdoc::isdocx_data()
{
    QTest::addColumn<QByteArray>("zip");
    QTest::addColumn<QString>("zprava"); // empty: read as faktura.isdoc
    const QByteArray faktura = obsah("faktura.isdoc");
    QVERIFY(!faktura.isEmpty());
    const QByteArray manifest("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<manifest xmlns=\"http://isdoc.cz/namespace/2013/manifest\">"
                              "<maindocument filename=\"FV-2024-0117.isdoc\"/></manifest>");
    const QByteArray pdf("%PDF-1.4 náhled");
    const Soubor m{QStringLiteral("manifest.xml"), manifest};
    const Soubor f{QStringLiteral("FV-2024-0117.isdoc"), faktura};
    QTest::newRow("s manifestem") << zipArchiv({{QStringLiteral("FV-2024-0117.pdf"), pdf}, f, m}) << "";
    QTest::newRow("nekomprimovaný") << zipArchiv({m, f}, false) << "";
    QTest::newRow("bez manifestu") << zipArchiv({f, {QStringLiteral("nahled.pdf"), pdf}}) << "";
    QTest::newRow("manifest jmenuje jiný") << zipArchiv({m, {QStringLiteral("jina.isdoc"), faktura}})
                                           << "V souboru ISDOCX chybí hlavní dokument „FV-2024-0117.isdoc”, který uvádí manifest.";
    QTest::newRow("manifest bez hlavního") << zipArchiv({{QStringLiteral("manifest.xml"), "<manifest/>"}, f})
                                           << "Manifest souboru ISDOCX neuvádí hlavní dokument (maindocument).";
    QTest::newRow("manifest s DOCTYPE")
        << zipArchiv({{QStringLiteral("manifest.xml"), "<!DOCTYPE manifest [<!ENTITY a \"x\">]><manifest/>"}, f})
        << "Manifest souboru ISDOCX obsahuje definici typu dokumentu (DOCTYPE); soubor nelze načíst.";
    // Declares 3 GB: refused before anything is inflated.
    QTest::newRow("ohlášené 3 GB") << zipArchiv({m, f}, true, qint64(3) << 30)
                                   << "Soubor „manifest.xml” je v archivu ZIP příliš velký.";
    // Declares 100 bytes but inflates to more: stopped at the declared size.
    QTest::newRow("větší, než ohlásil") << zipArchiv({m, f}, true, 100) << "Archiv ZIP je poškozený.";
    QByteArray utrzeny = zipArchiv({m, f});
    utrzeny.chop(30);
    QTest::newRow("utržený") << utrzeny << "Soubor není archiv ZIP.";
    QByteArray zmeneny = zipArchiv({m, f}, false);
    zmeneny[zmeneny.indexOf("<ID>FV") + 4] = 'X';
    QTest::newRow("jiný obsah než CRC") << zmeneny << "Archiv ZIP je poškozený.";
    QByteArray sifrovany = zipArchiv({m, f});
    for (qsizetype i = sifrovany.indexOf("PK\x01\x02"); i >= 0; i = sifrovany.indexOf("PK\x01\x02", i + 1))
        sifrovany[i + 8] = char(sifrovany.at(i + 8) | 1);
    QTest::newRow("zašifrovaný") << sifrovany << "Soubor „manifest.xml” je v archivu ZIP zašifrovaný.";
}

void tst_Isdoc::isdocx()
{
    QFETCH(QByteArray, zip);
    QFETCH(QString, zprava);
    QTemporaryDir dir;
    const QString path = zapsat(dir, QStringLiteral("FV-2024-0117.isdocx"), zip);
    DokladFaktury d;
    const QString chyba = ::zprava([&] { d = IsdocSoubor::nacist(path); });
    QCOMPARE(chyba, zprava);
    if (zprava.isEmpty()) {
        QCOMPARE(d.cisloFaktury, QStringLiteral("FV-2024-0117"));
        QCOMPARE(d.castka.scaled(), qint64(36300000));
        QCOMPARE(d.cisloObjednavky, QStringLiteral("OBJ/2024/031"));
    }
}

// ISDOC.PDF whose attachments would take all memory, or hide the invoice behind many others.
void tst_Isdoc::pdfNepratelske_data()
{
    QTest::addColumn<QByteArray>("pdf");
    QTest::addColumn<QString>("zprava"); // empty: read as faktura.isdoc
    const QByteArray faktura = zlibData(obsah("faktura.isdoc"));
    QTest::newRow("jedna příloha") << pdfSPrilohami({{QStringLiteral("faktura.isdoc"), faktura}}) << "";
    // 300 kB that inflate to 256 MB: stopped at 64 MB.
    QTest::newRow("příloha 256 MB") << pdfSPrilohami({{QStringLiteral("faktura.isdoc"), zlibNul(qint64(256) << 20)}})
                                    << "Příloha „faktura.isdoc” souboru PDF je po rozbalení větší než 64 MB; soubor nelze načíst.";
    QList<Soubor> mnoho;
    const QByteArray sken = zlibNul(qint64(32) << 20); // never inflated: not an ISDOC name
    for (int i = 0; i < 200; ++i)
        mnoho << Soubor{QStringLiteral("sken%1.png").arg(i), sken};
    mnoho << Soubor{QStringLiteral("faktura.isdoc"), faktura};
    QTest::newRow("200 příloh před fakturou") << pdfSPrilohami(mnoho) << "";
    QTest::newRow("nejde o PDF") << QByteArray("%PDF-1.7\nnic") << "Soubor PDF nelze otevřít.";
}

void tst_Isdoc::pdfNepratelske()
{
    QFETCH(QByteArray, pdf);
    QFETCH(QString, zprava);
    if (QStandardPaths::findExecutable(QStringLiteral("pdfdetach")).isEmpty())
        QSKIP("pdfdetach (poppler-utils) is not installed");
    QTemporaryDir dir;
    const QString path = zapsat(dir, QStringLiteral("faktura.isdoc.pdf"), pdf);
    DokladFaktury d;
    const QString chyba = ::zprava([&] { d = IsdocSoubor::nacist(path); });
    QCOMPARE(chyba, zprava);
    if (zprava.isEmpty())
        QCOMPARE(d.cisloFaktury, QStringLiteral("FV-2024-0117"));
}

// What is not a regular file is refused before it is read: it could be endless or never end.
void tst_Isdoc::nejsouSoubory_data()
{
    QTest::addColumn<QString>("druh");
    QTest::newRow("odkaz na /dev/zero") << "zero";
    QTest::newRow("pojmenovaná roura") << "roura";
    QTest::newRow("složka") << "slozka";
    QTest::newRow("neexistuje") << "nic";
}

void tst_Isdoc::nejsouSoubory()
{
    QFETCH(QString, druh);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("faktura.isdoc"));
    if (druh == QLatin1String("zero"))
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
    else if (druh == QLatin1String("roura"))
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else if (druh == QLatin1String("slozka"))
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("faktura.isdoc")));
    QCOMPARE(zprava([&] { IsdocSoubor::nacist(path); }),
             druh == QLatin1String("nic")
                 ? QStringLiteral("Soubor „faktura.isdoc” neexistuje.")
                 : QStringLiteral("„faktura.isdoc” není obyčejný soubor (je to složka, zařízení nebo roura); nelze jej načíst."));
}

QTEST_MAIN(tst_Isdoc)
#include "tst_Isdoc.moc"
