#include "espis/EspisReplyReader.h"
#include "espis/EspisXml.h"
#include "espis/FakturaVESpis.h"
#include "espis/NacistSeznamServeru.h"
#include "espis/TESpis.h"

#include <QDomDocument>
#include <QLocale>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTest>
#include <QUuid>

// Pure parts of the eSpis wire: no network.
class tst_EspisWire : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this once before the first test. The invoice rows expect a Czech amount with a
    // decimal comma, so the default locale is fixed here and code that formats through QLocale()
    // does not depend on the machine.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Czech, QLocale::CzechRepublic)); }

    // Qt Test finds the tests as private slots and runs them in the order of declaration. A name
    // ending in _data fills the table for the slot named before the suffix, so both have to be
    // renamed together.
    void escapedValuesSurviveBothBuilds_data();
    void escapedValuesSurviveBothBuilds();
    void charactersOutsideCodePageBecomeReferences();
    void replyDates_data();
    void replyDates();
    void badReplyNumberIsCzechError();
    void replyDepthIsLimited_data();
    void replyDepthIsLimited();
    void replyReadsAsQDomWould();
    void flatReadMatchesTree_data();
    void flatReadMatchesTree();
    void serverUrls_data();
    void serverUrls();
    void posunoutUrls_data();
    void posunoutUrls();
    void failureStyles_data();
    void failureStyles();
    void placeValidity_data();
    void placeValidity();
    void invoiceArguments_data();
    void invoiceArguments();
    void closedStates();
};

void tst_EspisWire::escapedValuesSurviveBothBuilds_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("sent"); // empty: the value itself
    QTest::newRow("plain") << QStringLiteral("novakovaj") << QString();
    QTest::newRow("markup") << QStringLiteral("a&b<c>d\"e'f") << QString();
    QTest::newRow("entity-like") << QStringLiteral("&amp; &lt;") << QString();
    QTest::newRow("czech") << QStringLiteral("Účtárna – Žluťoučký kůň") << QString();
    QTest::newRow("line break") << QStringLiteral("první\r\ndruhý") << QString();
    QTest::newRow("percent") << QStringLiteral("%1 %2 %s") << QString();
    // Characters XML 1.0 cannot carry (a vertical tab pasted from a PDF) keep the request well-formed.
    QTest::newRow("vertical tab") << QStringLiteral("Kovo\u000BBeroun") << QStringLiteral("Kovo?Beroun");
    QTest::newRow("nul and escape") << QString(QStringLiteral("a") + QChar(0) + QStringLiteral("b\u001Bc"))
                                    << QStringLiteral("a?b?c");
    QTest::newRow("noncharacter") << QStringLiteral("x\uFFFEy") << QStringLiteral("x?y");
}

// The text-built block and the document-built block carry the same values.
void tst_EspisWire::escapedValuesSurviveBothBuilds()
{
    QFETCH(QString, value);
    QFETCH(QString, sent);
    if (sent.isEmpty())
        sent = value;
    TESpis e;
    e.PrihlasovaciJmeno = value;
    e.FunkcniMisto.kod = value + QStringLiteral("X");

    QDomDocument built;
    QDomElement cmd = built.createElement(QStringLiteral("cmd"));
    built.appendChild(cmd);
    e.PridatAutentizaci(cmd);

    const QByteArray wire = EspisXml::toWindows1250(QLatin1String(EspisXml::Deklarace) + QStringLiteral("<cmd>")
                                                    + e.AutentizaceXml() + QStringLiteral("</cmd>"));
    QDomDocument fromText;
    QVERIFY(fromText.setContent(wire));
    QDomDocument fromDom;
    QVERIFY(fromDom.setContent(EspisXml::toWindows1250(QLatin1String(EspisXml::Deklarace) + built.toString(-1))));

    for (const QDomDocument &d : {fromText, fromDom}) {
        const QDomElement a = d.documentElement().firstChildElement(QStringLiteral("autentizace"));
        QCOMPARE(a.firstChildElement(QStringLiteral("login")).firstChildElement(QStringLiteral("prihlasovaci_jmeno")).text(),
                 sent);
        QCOMPARE(a.firstChildElement(QStringLiteral("funkcni_misto")).firstChildElement(QStringLiteral("kod")).text(),
                 sent + QStringLiteral("X"));
    }
    QCOMPARE(AutentizaceXmlPro(QStringLiteral("espisapi"), QStringLiteral("API_ESPIS")),
             QStringLiteral("<autentizace><login><prihlasovaci_jmeno>espisapi</prihlasovaci_jmeno></login>"
                            "<funkcni_misto><kod>API_ESPIS</kod></funkcni_misto></autentizace>"));
    e.SeancePrihlasena = true;
    QVERIFY(e.AutentizaceXml().isEmpty());
}

// A character that windows-1250 lacks has to survive as a decimal reference: U+4E2D becomes 20013.
// U+1F600 is stored in a QString as two surrogates, which must be joined into the one number
// 128512, not written as two references. The Czech letters and the euro sign exist in the code
// page.
void tst_EspisWire::charactersOutsideCodePageBecomeReferences()
{
    const QString text = QStringLiteral("<a>Příliš € 中 😀</a>");
    const QByteArray bytes = EspisXml::toWindows1250(text);
    QVERIFY(bytes.contains("&#20013;"));
    QVERIFY(bytes.contains("&#128512;"));
    // A question mark is the usual substitute for a character that cannot be encoded. The check
    // works because the text has none of its own; the XML declaration, which does, is added only
    // afterwards.
    QVERIFY(!bytes.contains('?'));
    QDomDocument d;
    QVERIFY(d.setContent(QByteArray(EspisXml::Deklarace) + bytes));
    QCOMPARE(d.documentElement().text(), QStringLiteral("Příliš € 中 😀"));
}

void tst_EspisWire::replyDates_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDateTime>("expected");
    // A date without a time is read as midnight of that day.
    QTest::newRow("date") << "2009-03-31" << QDateTime(QDate(2009, 3, 31), QTime(0, 0));
    QTest::newRow("with time") << "2009-03-31 14:05:09" << QDateTime(QDate(2009, 3, 31), QTime(14, 5, 9));
    QTest::newRow("with T and ms") << "2009-03-31T14:05:09.250" << QDateTime(QDate(2009, 3, 31), QTime(14, 5, 9, 250));
    // Empty text gives an invalid QDateTime and no exception.
    QTest::newRow("empty") << "" << QDateTime();
}

void tst_EspisWire::replyDates()
{
    QFETCH(QString, text);
    QFETCH(QDateTime, expected);
    QCOMPARE(EspisXml::parseDateTime(text), expected);
    // formatDate writes the day only, so 2009-03-31 14:05:09 comes back as its first ten
    // characters, 2009-03-31. The empty row has no day to write.
    if (expected.isValid())
        QCOMPARE(EspisXml::formatDate(expected), text.left(10));
}

void tst_EspisWire::badReplyNumberIsCzechError()
{
    QDomDocument d;
    QVERIFY(d.setContent(QByteArray("<x><sid>12a</sid><d>31.3.2009</d><e/></x>")));
    // The start value 7 stands in neither element, so the last comparison shows that the failed
    // read, the empty element and the missing one all left it alone.
    qint64 sid = 7;
    // The type of the target selects the overload of read. Digits followed by a letter are refused
    // as a whole, not read as 12, and the day-first date below is refused as well.
    QVERIFY_THROWS_EXCEPTION(EConvertError, EspisXml::read(d.documentElement(), QStringLiteral("sid"), sid));
    QDateTime dt;
    QVERIFY_THROWS_EXCEPTION(EConvertError, EspisXml::read(d.documentElement(), QStringLiteral("d"), dt));
    // An empty or absent element leaves the target unchanged.
    EspisXml::read(d.documentElement(), QStringLiteral("e"), sid);
    EspisXml::read(d.documentElement(), QStringLiteral("missing"), sid);
    QCOMPARE(sid, 7);
}

// The school address gets port 7080, in place of the given port or added when there is none, while
// the production address keeps the port as written. The scheme stays in both, so https with port
// 8443 gives https with 7080 for the school.
void tst_EspisWire::serverUrls_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("school");
    QTest::addColumn<QString>("production");
    QTest::newRow("final slash") << "http://A:8080/" << "http://A:7080/skol/xervlet/api/sps_interface"
                                 << "http://A:8080/prod/xervlet/api/sps_interface";
    QTest::newRow("no final slash") << "http://B:8080" << "http://B:7080/skol/xervlet/api/sps_interface"
                                    << "http://B:8080/prod/xervlet/api/sps_interface";
    // The spaces have to go before the final slash is looked for; otherwise the slash would stay
    // and the path would begin with two.
    QTest::newRow("trailing spaces") << "https://espis1.korval.cz:8443/   "
                                     << "https://espis1.korval.cz:7080/skol/xervlet/api/sps_interface"
                                     << "https://espis1.korval.cz:8443/prod/xervlet/api/sps_interface";
    QTest::newRow("no port") << "http://C/" << "http://C:7080/skol/xervlet/api/sps_interface"
                             << "http://C/prod/xervlet/api/sps_interface";
}

void tst_EspisWire::serverUrls()
{
    QFETCH(QString, address);
    QFETCH(QString, school);
    QFETCH(QString, production);
    QCOMPARE(SkolniUrlServeru(address), school);
    QCOMPARE(ProdukcniUrlServeru(address), production);
}

// PosunoutUrls(k) rotates the list: entry k becomes the first and those before it move to the end
// in their order. With k = 2, A, B, C becomes C, A, B.
void tst_EspisWire::posunoutUrls_data()
{
    QTest::addColumn<QStringList>("urls");
    QTest::addColumn<int>("k");
    QTest::addColumn<QStringList>("expected");
    const QStringList abc{"A", "B", "C"};
    QTest::newRow("0 keeps") << abc << 0 << abc;
    QTest::newRow("1") << abc << 1 << QStringList{"B", "C", "A"};
    QTest::newRow("2") << abc << 2 << QStringList{"C", "A", "B"};
    // For three entries the last usable k is 2. At 3 there is no entry to bring to the front, so
    // the list stays as it is.
    QTest::newRow("out of range keeps") << abc << 3 << abc;
    // An empty list has no valid k other than doing nothing, and must not be indexed.
    QTest::newRow("empty") << QStringList{} << 1 << QStringList{};
}

void tst_EspisWire::posunoutUrls()
{
    QFETCH(QStringList, urls);
    QFETCH(int, k);
    QFETCH(QStringList, expected);
    TESpis e;
    e.Urls = urls;
    e.PosunoutUrls(k);
    QCOMPARE(e.Urls, expected);
}

// The style decides both the exception type and the wording. A, B and C throw EMException and hand
// over the code separately; D and E throw EMAbort. A and B put the details on one line in opposite
// order, D puts them on separate lines, and C and E keep the base text alone.
void tst_EspisWire::failureStyles_data()
{
    QTest::addColumn<QString>("ret");
    QTest::addColumn<int>("style");
    QTest::addColumn<bool>("isAbort");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("code");
    const QString err = QStringLiteral("<ret error=\"yes\"><code>E42</code><description>Popis</description></ret>");
    const QString base = QStringLiteral("Základ.");
    using S = TESpis::Styl;
    QTest::newRow("A details") << err << int(S::A) << false << "Základ. Code: E42, Description: Popis" << QStringLiteral("E42");
    // Without a description, style A adds no details to the message, and E42 can be found only in
    // Code.
    QTest::newRow("A no description") << "<ret error=\"yes\"><code>E42</code></ret>" << int(S::A) << false << base << QStringLiteral("E42");
    QTest::newRow("B details") << err << int(S::B) << false << "Základ. Description: Popis, Code: E42" << QStringLiteral("E42");
    QTest::newRow("C details") << err << int(S::C) << false << base << QStringLiteral("E42");
    // In style D the code is set off by a blank line and the description by a single line break.
    // When the code is missing, as in the next row, the blank line goes with it.
    QTest::newRow("D details") << err << int(S::D) << true << "Základ.\r\n\r\nCode: E42\r\nDescription: Popis" << QStringLiteral("");
    QTest::newRow("D description only") << "<ret error=\"yes\"><description>Popis</description></ret>" << int(S::D)
                                        << true << "Základ.\r\nDescription: Popis" << QStringLiteral("");
    QTest::newRow("E details") << err << int(S::E) << true << base << QStringLiteral("");
    // A present ok attribute hides the error details.
    const QString okNo = QStringLiteral("<ret ok=\"no\" error=\"yes\"><code>E42</code><description>Popis</description></ret>");
    QTest::newRow("A ok=no") << okNo << int(S::A) << false << base << QStringLiteral("");
    QTest::newRow("B ok=no") << okNo << int(S::B) << false << base << QStringLiteral("");
    QTest::newRow("D ok=no") << okNo << int(S::D) << true << base << QStringLiteral("");
    // The code element counts only when the error attribute says so; without that attribute, both
    // the message and Code stay bare.
    QTest::newRow("B no error attribute") << "<ret><code>E42</code></ret>" << int(S::B) << false << base << QStringLiteral("");
}

void tst_EspisWire::failureStyles()
{
    QFETCH(QString, ret);
    QFETCH(int, style);
    QFETCH(bool, isAbort);
    QFETCH(QString, message);
    QFETCH(QString, code);
    QDomDocument d;
    QVERIFY(d.setContent(ret));
    try {
        TESpis::Selhat(d.documentElement(), TESpis::Styl(style), QStringLiteral("Základ."));
        // Selhat has to throw for each style, so a normal return is the failure here.
        QFAIL("no exception");
    } catch (const EMException &e) {
        // A row for style D or E that lands here fails, so EMAbort must not be a type that this
        // handler catches.
        QVERIFY(!isAbort);
        QCOMPARE(e.Message(), message);
        QCOMPARE(e.Code, code);
    } catch (const EMAbort &e) {
        // Only the message is compared for an abort; the code column of those rows is a filler.
        QVERIFY(isAbort);
        QCOMPARE(e.Message(), message);
    }
}

// The rows are judged against 10 May 2024. An empty limit means no limit on that side, and do_
// carries an underscore because do is a keyword.
void tst_EspisWire::placeValidity_data()
{
    QTest::addColumn<QString>("konec");
    QTest::addColumn<QString>("od");
    QTest::addColumn<QString>("do_");
    QTest::addColumn<bool>("valid");
    QTest::newRow("open") << "" << "" << "" << true;
    QTest::newRow("ended yesterday") << "" << "" << "2024-05-09" << false;
    // An end at midnight of the given day still counts as valid, so the limit itself is included.
    QTest::newRow("ends today") << "" << "" << "2024-05-10" << true;
    QTest::newRow("starts tomorrow") << "" << "2024-05-11" << "" << false;
    QTest::newRow("starts today") << "" << "2024-05-10" << "" << true;
    // The given day stands for its midnight, not for the whole day: a start at 00:00 is reached,
    // one at 08:00 on the same date is not.
    QTest::newRow("starts later today") << "" << "2024-05-10 08:00:00" << "" << false;
    QTest::newRow("validity ended") << "2024-05-09 23:59:59" << "" << "" << false;
    QTest::newRow("validity ends today") << "2024-05-10" << "" << "" << true;
}

void tst_EspisWire::placeValidity()
{
    QFETCH(QString, konec);
    QFETCH(QString, od);
    QFETCH(QString, do_);
    QFETCH(bool, valid);
    QDomDocument d;
    QVERIFY(d.setContent(QStringLiteral("<funkcni_misto><sid>5</sid><kod>K</kod><konec_platnosti>%1</konec_platnosti>"
                                        "<platne_od>%2</platne_od><platne_do>%3</platne_do></funkcni_misto>")
                             .arg(konec, od, do_)));
    TFunkcniMistaTabulka t;
    t.pridat(d.documentElement());
    t.odebratNeplatne(QDate(2024, 5, 10));
    QCOMPARE(t.pocet(), valid ? 1 : 0);
    if (valid) {
        QCOMPARE(t.aktualni().sid, 5);
        QCOMPARE(t.aktualni().kod, QStringLiteral("K"));
        QVERIFY(t.hodnota(0, QStringLiteral("nazev")).isNull());
        QCOMPARE(t.headerData(2, Qt::Horizontal).toString(), QStringLiteral("Kód"));
        QCOMPARE(t.headerData(13, Qt::Horizontal).toString(), QStringLiteral("Sid pracovníka"));
    }
}

void tst_EspisWire::invoiceArguments_data()
{
    QTest::addColumn<QVariantMap>("invoice");
    QTest::addColumn<QString>("vec");
    QTest::addColumn<QString>("agenda");
    QTest::addColumn<qint64>("listu");
    QTest::addColumn<QString>("druhy");
    QTest::addColumn<QString>("poznamka");
    QTest::addColumn<bool>("termin");

    // The values have mixed types on purpose: the amount is text, one date is a QDate and the
    // other a QDateTime. Poznamka and DatumSplatnostiFaktury are absent, so this is also the case
    // for missing fields.
    const QVariantMap base{{"Predmet", "Toner"},
                           {"EvidencniCisloFaktury", "2024/17"},
                           {"CisloFaktury", "FV-9"},
                           {"PocetPriloh", 0},
                           {"Prilohy", 0},
                           {"Castka", QStringLiteral("1234.5")},
                           {"FakturaGuid", "{6F9619FF-8B86-D011-B42D-00C04FC964FF}"},
                           {"Dodavatel", "Papír & syn"},
                           {"DatumPrijeti", QDate(2024, 5, 10)},
                           {"DatumVystaveniFaktury", QDateTime(QDate(2024, 5, 2), QTime(0, 0))}};
    // The thousands separator and the gap before the currency are no-break spaces, U+00A0.
    // Ordinary spaces would look the same in a failure report but not compare equal.
    const QString castka = QStringLiteral("částka 1\u00a0234,50\u00a0Kč");
    QTest::newRow("minimal") << base << "Toner" << "2024/17; FV-9" << qint64(0) << "" << castka << false;

    QVariantMap full = base;
    full["Predmet"] = QString(150, QLatin1Char('x'));
    full["PocetPriloh"] = 3;
    // Each bit of Prilohy stands for one kind of attachment, counted from the lowest. Binary 101
    // sets bits 0 and 2, which gives the first and the third name of the full list in the last
    // row.
    full["Prilohy"] = 0b101;
    full["Poznamka"] = "pozor";
    full["DatumSplatnostiFaktury"] = QDate(2024, 6, 1);
    full["CisloFaktury"] = QString(60, QLatin1Char('9'));
    // The subject is cut to 100 characters and the agenda number to 50. The prefix with its
    // separator takes 9 characters, which leaves 41 of the 60 nines.
    QTest::newRow("full") << full << QString(100, QLatin1Char('x')) << ("2024/17; " + QString(41, QLatin1Char('9')))
                          << qint64(3) << "Faktura; Dodací list" << castka + "; pozor" << true;

    QVariantMap longNote = base;
    longNote["Poznamka"] = QString(300, QLatin1Char('n'));
    // The low seven bits select all seven kinds. Bit 8 has no name and must add neither text nor a
    // separator.
    longNote["Prilohy"] = 0x7f | 0x100;
    // The amount comes first and the joined text is cut to 240 characters, so a long note can
    // never push the amount out. Amount and separator take 20 characters here, which leaves 220 of
    // the 300 letters.
    QTest::newRow("long note, all kinds")
        << longNote << "Toner" << "2024/17; FV-9" << qint64(0)
        << "Faktura; Faktura zálohová; Dodací list; Objednávka; Rozúčtování nákladů; Předávací protokol; Jiné"
        << (castka + "; " + QString(300, QLatin1Char('n'))).left(240) << false;
}

void tst_EspisWire::invoiceArguments()
{
    QFETCH(QVariantMap, invoice);
    QFETCH(QString, vec);
    QFETCH(QString, agenda);
    QFETCH(qint64, listu);
    QFETCH(QString, druhy);
    QFETCH(QString, poznamka);
    QFETCH(bool, termin);
    // The function under test asks for fields by name through a callback and needs no particular
    // storage. For an absent name, QVariantMap::value returns an invalid QVariant, which must be
    // taken as an empty field.
    const TNovaPisemnost p = ArgumentyFakturyProESpis([&](const QString &f) { return invoice.value(f); }, 3101);
    QCOMPARE(p.vec, vec);
    QCOMPARE(p.agendove_cislo, agenda);
    QCOMPARE(p.typ_pisemnosti, 3101);
    QCOMPARE(p.znacka, QStringLiteral("Faktura"));
    QCOMPARE(p.pocet_listu, listu);
    // This stays 0 even in the full row, where PocetPriloh is 3: that number goes to pocet_listu.
    QCOMPARE(p.pocet_priloh, 0);
    QCOMPARE(p.druh_priloh, druhy);
    QCOMPARE(p.poznamka, poznamka);
    QCOMPARE(p.ext_id, QStringLiteral("{6F9619FF-8B86-D011-B42D-00C04FC964FF}"));
    QCOMPARE(p.prebirajici_sid, 0);
    // The ampersand passes unescaped. Escaping belongs to the writing of the XML, and doing it
    // here too would escape it twice.
    QCOMPARE(p.obchjm, QStringLiteral("Papír & syn"));
    QCOMPARE(p.datum_podani.date(), QDate(2024, 5, 10));
    QCOMPARE(p.datum_odeslani.date(), QDate(2024, 5, 2));
    // A due date is optional, and without one the deadline must stay invalid instead of getting
    // some default day.
    QCOMPARE(p.termin_vyrizeni.isValid(), termin);
}

void tst_EspisWire::closedStates()
{
    // The state is passed as the failure message too, so a failing loop tells which one it was.
    for (const char *s : {"NEZNAMY_STAV", "STORNO", "PRERUSENO", "SKARTOVANO", "ZRUSENO", "UK_ZRUSENO", "UK_SKARTOVANO"})
        QVERIFY2(TESpis::JeStavUzavreny(QLatin1String(s)), s);
    // The comparison is case-sensitive, so the lower-case zruseno is not a closed state, and
    // neither is an empty one.
    for (const char *s : {"ZALOZENO", "VYRIZUJE_SE", "zruseno", ""})
        QVERIFY2(!TESpis::JeStavUzavreny(QLatin1String(s)), s);
}

namespace {
// The root counts as the first level, so nested(64) is 64 elements deep with the text in the
// innermost.
QByteArray nested(int depth)
{
    return QByteArray("<a>").repeated(depth) + "x" + QByteArray("</a>").repeated(depth);
}
} // namespace

void tst_EspisWire::replyDepthIsLimited_data()
{
    QTest::addColumn<int>("depth");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("at the limit") << EspisXml::MaxHloubka << true;
    QTest::newRow("one deeper") << EspisXml::MaxHloubka + 1 << false;
    // A tree this deep could exhaust the stack of code that walks it recursively, so the refusal
    // has to come while reading, before such a tree exists.
    QTest::newRow("100000 deep") << 100000 << false;
}

void tst_EspisWire::replyDepthIsLimited()
{
    QFETCH(int, depth);
    QFETCH(bool, accepted);
    QDomDocument doc;
    QString error;
    int line = 0, column = 0;
    QCOMPARE(EspisXml::parse(nested(depth), doc, &error, &line, &column), accepted);
    if (accepted) {
        QCOMPARE(doc.documentElement().text(), QStringLiteral("x"));
    } else {
        // The number is spelled out in this text while the other checks use MaxHloubka, so a new
        // limit means editing this line too.
        QCOMPARE(error, QStringLiteral("elementy vnořené hlouběji než 64 úrovní"));
        // Each opening tag takes three characters, so with a limit of 64 the 65th ends at column
        // 195. Both refused rows give this column, however much input follows.
        QCOMPARE(column, 3 * (EspisXml::MaxHloubka + 1)); // refused where the limit was passed
        // A refusal leaves no partial tree behind.
        QVERIFY(doc.isNull());
    }
}

// Elements, attributes, text, entities and CDATA come out as QDomDocument::setContent gives them,
// white space between elements left out; errors carry the same message and position.
void tst_EspisWire::replyReadsAsQDomWould()
{
    // The first reply mixes the hard cases: a blank CDATA section, a no-break space that must not
    // count as droppable white space, and bytes that are readable only through the declared
    // encoding. The last three are malformed and test the error reports.
    const QList<QByteArray> replies = {
        "<?xml version=\"1.0\" encoding=\"windows-1250\"?><r>\n <a x=\"1\" y='&lt;'> t&amp;u<![CDATA[ ]]>v</a>"
        " <b/>\n<c>&#160;</c><d>\xe8\x9a</d></r>",
        "<r><ret ok=\"yes\"><pracovnik><sid>5</sid><nazev>A &amp; B</nazev></pracovnik></ret></r>",
        "<r><x:a xmlns:x=\"u\" x:b=\"1\"/></r>",
        "",
        "<r><a></r>",
        "<r>",
    };
    for (const QByteArray &reply : replies) {
        QDomDocument expected, got;
        QString expectedError, error;
        int expectedLine = 0, expectedColumn = 0, line = 0, column = 0;
        // The false turns namespace processing off, so x:a stays a plain name with a colon in the
        // reference tree, and parse has to do the same.
        const bool ok = expected.setContent(reply, false, &expectedError, &expectedLine, &expectedColumn);
        QCOMPARE(EspisXml::parse(reply, got, &error, &line, &column), ok);
        // The reference tree keeps the XML declaration and the tree from parse has none, so it is
        // cut from the expected text, along with a line break after it.
        if (ok)
            QCOMPARE(got.toString(-1), expected.toString(-1).remove(QRegularExpression("<\\?xml[^>]*>\n?")));
        else
            QCOMPARE((QList<QVariant>{error, line, column}), (QList<QVariant>{expectedError, expectedLine, expectedColumn}));
    }
}

void tst_EspisWire::flatReadMatchesTree_data()
{
    QTest::addColumn<QByteArray>("reply");
    // The spaces in count and sid must be kept. The text of vec is joined from plain text, a
    // nested element, a blank CDATA section and an entity, and only the first objektsps counts.
    QTest::newRow("document") << QByteArray(
        "<?xml version=\"1.0\" encoding=\"windows-1250\"?><SPSreply><ret ok=\"yes\"><objektysps count=\" 2 \">"
        "<objektsps x=\"1\"><sid> 7 </sid><vec>a <b>tu\xe8n\xec</b> <![CDATA[ ]]>&amp; c</vec></objektsps>"
        "<objektsps x=\"2\"><sid>8</sid></objektsps></objektysps></ret></SPSreply>");
    QTest::newRow("error details, the first of each") << QByteArray(
        "<r><ret error=\"yes\"><code>E1</code><code>E2</code><description>\n </description></ret><ret ok=\"yes\"/></r>");
    // Here firstOk and ok differ: the first looks at x, the second at ret. The first objektysps
    // has neither count nor objektsps, and the reader must not go on to the second one to find
    // them.
    QTest::newRow("first element not ret") << QByteArray(
        "<r><x ok=\"yes\"/><ret ok=\"no\"><objektysps><sid>1</sid></objektysps>"
        "<objektysps count=\"3\"><objektsps><sid>2</sid></objektsps></objektysps></ret></r>");
    // A path matches direct children only, so the objektsps inside x is passed over. The text of
    // the outer sid includes that of the inner one and gives 56.
    QTest::newRow("same names deeper") << QByteArray(
        "<r><ret><objektysps><x><objektsps><sid>9</sid></objektsps></x><objektsps><sid>5<sid>6</sid></sid>"
        "</objektsps></objektysps></ret></r>");
    QTest::newRow("ret below the root only") << QByteArray("<r><x><ret ok=\"yes\"/></x></r>");
    QTest::newRow("not well-formed") << QByteArray("<r><ret ok=\"yes\"></r>");
    // With the two outer elements the depth is 66. The nested elements lie on no requested path,
    // so the limit must hold in skipped parts as well.
    QTest::newRow("too deep") << "<r><ret>" + nested(EspisXml::MaxHloubka) + "</ret></r>";
}

// The streaming read gives each path what the tree of the same reply gives, and refuses what
// the tree reader refuses.
void tst_EspisWire::flatReadMatchesTree()
{
    QFETCH(QByteArray, reply);
    // Results are fetched by position, so this list and the reader's own must hold the same paths
    // in the same order.
    const QList<const char *> paths = {"objektysps/@count", "objektysps/objektsps", "objektysps/objektsps/sid",
                                       "objektysps/objektsps/@x", "objektysps/objektsps/vec", "objektysps/@none",
                                       "missing/sid"};
    EspisReplyReader reader{"objektysps/@count", "objektysps/objektsps", "objektysps/objektsps/sid",
                            "objektysps/objektsps/@x", "objektysps/objektsps/vec", "objektysps/@none", "missing/sid"};
    QDomDocument doc;
    const bool parsed = EspisXml::parse(reply, doc);
    const QDomElement ret = doc.documentElement().firstChildElement(QStringLiteral("ret"));
    const QString failure = reader.read(reply);
    // An empty string from read means success. A well-formed reply without a ret directly under
    // the root is a failure too, although parse accepts it.
    QCOMPARE(failure.isEmpty(), parsed && !ret.isNull());
    if (!failure.isEmpty()) {
        QVERIFY2(failure.startsWith(QStringLiteral("Odpověď eSpisu ")), qPrintable(failure));
        return;
    }
    QCOMPARE(reader.ok(), ret.attribute(QStringLiteral("ok")) == QLatin1String("yes"));
    QCOMPARE(reader.hasOkAttribute(), ret.hasAttribute(QStringLiteral("ok")));
    QCOMPARE(reader.error(), ret.attribute(QStringLiteral("error")) == QLatin1String("yes"));
    QCOMPARE(reader.firstOk(), doc.documentElement().firstChildElement().attribute(QStringLiteral("ok")) == "yes");
    QCOMPARE(reader.code(), ret.firstChildElement(QStringLiteral("code")).text());
    QCOMPARE(reader.description(), ret.firstChildElement(QStringLiteral("description")).text());
    // Each path is walked in the tree by taking the first matching child at each step. A missing
    // step gives a null element, whose children, text and attributes are null or empty as well, so
    // the walk needs no early exit and the last step decides the result.
    for (int i = 0; i < paths.size(); ++i) {
        QDomElement e = ret;
        bool has = true;
        QString value;
        for (const QString &step : QString::fromLatin1(paths[i]).split(QLatin1Char('/'))) {
            if (step.startsWith(QLatin1Char('@'))) {
                has = e.hasAttribute(step.mid(1));
                value = e.attribute(step.mid(1));
            } else {
                e = e.firstChildElement(step);
                has = !e.isNull();
                value = e.text();
            }
        }
        QCOMPARE(reader.has(i), has);
        QCOMPARE(reader.value(i), value);
    }
}

// The tests need just a QCoreApplication and no display. The moc file is included below because
// the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(tst_EspisWire)
#include "tst_EspisWire.moc"
