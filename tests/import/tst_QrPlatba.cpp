#include "QrObrazek.h"
#include "app/Exception.h"
#include "data/ObsahSkenu.h"
#include "import/QrPlatba.h"

#include <QPainter>
#include <QPdfWriter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTransform>
#include <QtTest>

#include <sys/stat.h>

namespace {

const QString kPlatba = QStringLiteral("SPD*1.0*ACC:CZ5855000000001265098001+RZBCCZPP*AM:4800.50*CC:CZK*DT:20210331*"
                                       "X-VS:2021042*MSG:Faktura%2A42");

QString sCrc(const QString &text) { return text + QStringLiteral("*CRC32:") + QrPlatba::crc32(text); }

// CRC-32 (IEEE 802.3, as zlib), bit by bit: the tests' own, apart from the program's.
quint32 crc32(const QByteArray &b)
{
    quint32 c = 0xFFFFFFFFu;
    for (const char ch : b) {
        c ^= uchar(ch);
        for (int k = 0; k < 8; ++k)
            c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return ~c;
}

// A descriptor with its CRC32 written as `forma` makes it: "velka" 8 upper-case digits, "mala"
// lower case, "kratka" lower case without leading zeros. `kanonicky` is its canonical form,
// written out by hand (sorted keys), from which the CRC is computed here.
QString sCrcJako(const QString &text, const QString &kanonicky, const QString &forma)
{
    const quint32 c = crc32(kanonicky.toUtf8());
    QString hex = QString::number(c, 16);
    if (forma == QLatin1String("velka"))
        hex = hex.rightJustified(8, QLatin1Char('0')).toUpper();
    else if (forma == QLatin1String("mala"))
        hex = hex.rightJustified(8, QLatin1Char('0'));
    return text + QStringLiteral("*CRC32:") + hex;
}

// The fields read, as the tables give them: amount|due date|VS|invoice number|issue date|IČ|
// subject, then the lines for the clerk after " // ".
QString souhrn(const DokladFaktury &d)
{
    const qint64 c = d.castka.scaled();
    const QString castka = d.maCastku ? QStringLiteral("%1.%2").arg(c / 10000).arg((c % 10000) / 100, 2, 10, QLatin1Char('0')) : QString();
    return QStringList{castka, d.datumSplatnosti.toString(Qt::ISODate), d.variabilniSymbol, d.cisloFaktury,
                       d.datumVystaveni.toString(Qt::ISODate), d.ico, d.predmet}
               .join(QLatin1Char('|'))
        + QStringLiteral(" // ") + d.bezMista.join(QStringLiteral("; "));
}

// A page (A4 at 100 dpi) with the code turned, scaled and sprinkled with noise, as a scanner gives it.
QImage stranka(const QImage &kod, qreal uhel, qreal meritko, int sum)
{
    QImage page(827, 1169, QImage::Format_RGB32);
    page.fill(QColor(245, 243, 238));
    QPainter p(&page);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setPen(Qt::black);
    p.drawText(QRect(60, 60, 700, 40), QStringLiteral("Faktura FV-2021-0042, Stavby Kolín s.r.o."));
    p.translate(414, 700);
    p.rotate(uhel);
    p.scale(meritko, meritko);
    p.drawImage(QPointF(-kod.width() / 2.0, -kod.height() / 2.0), kod);
    p.end();
    QRandomGenerator g(42);
    for (int i = 0; i < page.width() * page.height() * sum / 100; ++i) {
        const int x = int(g.bounded(page.width())), y = int(g.bounded(page.height()));
        const int v = int(g.bounded(256));
        page.setPixel(x, y, qRgb(v, v, v));
    }
    return page;
}

// The message reading `path` ends in; "přijato" when a payment was read.
QString chyba(const QString &path)
{
    try {
        QrPlatbaObrazek::nacist(path);
        return QStringLiteral("přijato");
    } catch (const Exception &e) {
        return e.Message();
    }
}

} // namespace

class tst_QrPlatba : public QObject
{
    Q_OBJECT
private slots:
    void rozebrat()
    {
        const DokladFaktury d = QrPlatba::rozebrat(sCrc(kPlatba));
        QCOMPARE(d.castka.scaled(), qint64(48005000));
        QVERIFY(d.maCastku);
        QCOMPARE(d.datumSplatnosti, QDate(2021, 3, 31));
        QCOMPARE(d.variabilniSymbol, QStringLiteral("2021042"));
        QCOMPARE(d.bezMista, (QStringList{QStringLiteral("IBAN: CZ5855000000001265098001"), QStringLiteral("BIC: RZBCCZPP"),
                                          QStringLiteral("Zpráva pro příjemce: Faktura*42")}));
        // Without CRC32 and with the pairs in another order.
        const DokladFaktury bez = QrPlatba::rozebrat(QStringLiteral("SPD*1.0*AM:1*ACC:CZ5855000000001265098001*"));
        QCOMPARE(bez.castka.scaled(), qint64(10000));
        QVERIFY(bez.variabilniSymbol.isEmpty());
        QVERIFY(!bez.datumSplatnosti.isValid());
    }

    // Examples of the format's description and of banks' and writers' pages (see data/README.md),
    // and the forms writers use; "!" starts the message of a refused code.
    void priklady_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("ocekavano");
        const QString acc = QStringLiteral("ACC:CZ5855000000001265098001");
        QTest::newRow("popis formátu: nejkratší") << "SPD*1.0*ACC:CZ5855000000001265098001*AM:480.50*CC:CZK*MSG:Platba za zbozi"
                                                  << "480.50|||||| // IBAN: CZ5855000000001265098001; Zpráva pro příjemce: Platba za zbozi";
        QTest::newRow("popis formátu: s BIC a VS")
            << "SPD*1.0*ACC:CZ5855000000001265098001+RZBCCZPP*AM:480.50*CC:CZK*MSG:PLATBA ZA ZBOZI*X-VS:1234567890"
            << "480.50||1234567890|||| // IBAN: CZ5855000000001265098001; BIC: RZBCCZPP; Zpráva pro příjemce: PLATBA ZA ZBOZI";
        QTest::newRow("KB: s datem splatnosti") << "SPD*1.0*ACC:CZ7801000000000000000123*AM:799.50*CC:CZK*DT:20221001*X-VS:9562231077"
                                                << "799.50|2022-10-01|9562231077|||| // IBAN: CZ7801000000000000000123";
        QTest::newRow("KB: KS a SS, hvězdička na konci")
            << "SPD*1.0*ACC:CZ2508000000000300300232*AM:5000.00*CC:CZK*PT:IP*MSG:MIMOŘÁDNÝ VKLAD*X-VS:0987654321*X-KS:3558*X-SS:1234567890*"
            << "5000.00||0987654321|||| // IBAN: CZ2508000000000300300232; Konstantní symbol: 3558; Specifický symbol: "
               "1234567890; Zpráva pro příjemce: MIMOŘÁDNÝ VKLAD";
        QTest::newRow("QR Faktura: X-INV")
            << "SPD*1.0*CC:CZK*ACC:CZ3103000000270016060243*AM:495.00*DT:20151217*X-VS:012150672*X-INV: SID%2A1.0%2AID:012150672"
               "%2ADD:20151201%2ATP:0%2AVII:CZ60194383%2AINI:60194383%2AVIR:CZ12345678%2ADUZP:20151201%2ATB0:409.09%2AT0:85.91*"
            << "495.00|2015-12-17|012150672|012150672|2015-12-01|60194383| // IBAN: CZ3103000000270016060243; DIČ dodavatele: CZ60194383";
        QTest::newRow("QR Faktura: s BIC a prázdnou položkou")
            << "SPD*1.0*AM:61189.00*X-VS:3310001054*DT:20180412*CC:CZK*ACC:CZ9701000000007098760287+KOMBCZPP*X-INV:SID%2A1.0"
               "%2AID:2001401154%2ADD:20140404%2ATP:0%2AVII:CZ25568736%2AINI:25568736%2AINR:25568736%2AVIR:CZ25568736%2ADUZP:20140404"
               "%2A%2ATB0:26492.70%2AT0:5563.47%2AMSG:Dodávka vybavení interiéru hotelu Kamzík"
            << "61189.00|2018-04-12|3310001054|2001401154|2014-04-04|25568736|Dodávka vybavení interiéru hotelu Kamzík // "
               "IBAN: CZ9701000000007098760287; BIC: KOMBCZPP; DIČ dodavatele: CZ25568736";
        QTest::newRow("jiné účty (ALT-ACC), měna EUR")
            << "SPD*1.0*ACC:CZ5855000000001265098001+RZBCCZPP*ALT-ACC:CZ7801000000000000000123,CZ2508000000000300300232+GIBACZPX"
               "*AM:100*CC:EUR"
            << "100.00|||||| // IBAN: CZ5855000000001265098001; BIC: RZBCCZPP; Jiný účet příjemce: CZ7801000000000000000123; "
               "Jiný účet příjemce: CZ2508000000000300300232, BIC GIBACZPX; Měna: EUR";
        QTest::newRow("částka deset znaků") << "SPD*1.0*" + acc + "*AM:9999999.99" << "9999999.99|||||| // IBAN: CZ5855000000001265098001";
        QTest::newRow("deset milionů a víc") << "SPD*1.0*" + acc + "*AM:1234567890" << "1234567890.00|||||| // IBAN: CZ5855000000001265098001";
        QTest::newRow("konec řádku za kódem") << "SPD*1.0*" + acc + "*AM:1\r\n" << "1.00|||||| // IBAN: CZ5855000000001265098001";
        QTest::newRow("opakované vlastní klíče X-") << "SPD*1.0*" + acc + "*X-SW:Pohoda*X-SW:13.2*X-ID:1*X-ID:2*AM:1"
                                                    << "1.00|||||| // IBAN: CZ5855000000001265098001";
        // The CRC in every form writers use, also one with leading zeros.
        const QString t = QStringLiteral("SPD*1.0*ACC:CZ5855000000001265098001+RZBCCZPP*AM:480.50*CC:CZK*MSG:PLATBA ZA ZBOZI*X-VS:1234567890");
        QString sNulou, kanonickySNulou;
        for (int vs = 1; sNulou.isEmpty(); ++vs) {
            const QString k = QStringLiteral("SPD*1.0*ACC:CZ5855000000001265098001*AM:1*X-VS:%1").arg(vs);
            if (crc32(k.toUtf8()) < 0x10000000u) {
                sNulou = QStringLiteral("SPD*1.0*X-VS:%1*AM:1*ACC:CZ5855000000001265098001").arg(vs);
                kanonickySNulou = k;
            }
        }
        for (const char *forma : {"velka", "mala", "kratka"}) {
            QTest::addRow("CRC32 %s", forma) << sCrcJako(t, t, QLatin1String(forma))
                                             << "480.50||1234567890|||| // IBAN: CZ5855000000001265098001; BIC: RZBCCZPP; "
                                                "Zpráva pro příjemce: PLATBA ZA ZBOZI";
            const QString vs = sNulou.section(QLatin1Char('*'), 2, 2).mid(5);
            QTest::addRow("CRC32 %s s nulou na začátku", forma)
                << sCrcJako(sNulou, kanonickySNulou, QLatin1String(forma)) << "1.00||" + vs + "|||| // IBAN: CZ5855000000001265098001";
        }
        QTest::newRow("CRC32 ne první") << "SPD*1.0*CRC32:" + QString::number(crc32("SPD*1.0*ACC:CZ5855000000001265098001*AM:1"), 16)
                                               + "*AM:1*" + acc
                                        << "1.00|||||| // IBAN: CZ5855000000001265098001";

        const QString chyba = QStringLiteral("!QR kód není platná QR Platba: ");
        QString spatnyCrc = sCrcJako(t, t, QStringLiteral("velka"));
        spatnyCrc[spatnyCrc.size() - 1] = spatnyCrc.endsWith(QLatin1Char('0')) ? QLatin1Char('1') : QLatin1Char('0');
        QTest::newRow("CRC32 chybný") << spatnyCrc << chyba + "kontrolní součet CRC32 nesouhlasí.";
        QString zmenena = sCrcJako(t, t, QStringLiteral("mala"));
        zmenena.replace(QStringLiteral("AM:480.50"), QStringLiteral("AM:980.50"));
        QTest::newRow("změněná částka s CRC32") << zmenena << chyba + "kontrolní součet CRC32 nesouhlasí.";
        QTest::newRow("CRC32 není číslo") << t + "*CRC32:12G4" << chyba + "chybný kontrolní součet CRC32 „12G4”.";
        QTest::newRow("CRC32 devět číslic") << t + "*CRC32:012345678" << chyba + "chybný kontrolní součet CRC32 „012345678”.";
        QTest::newRow("verze") << "SPD*2.0*" + acc + "*AM:10" << chyba + "neznámá verze „2.0”.";
        QTest::newRow("bez verze") << "SPD" << chyba + "neznámá verze „”.";
        QTest::newRow("jiný kód") << "https://example.cz/platba" << "!QR kód není QR Platba (nezačíná „SPD*”).";
        QTest::newRow("částka s čárkou") << "SPD*1.0*" + acc + "*AM:10,50" << chyba + "chybná částka „10,50”.";
        QTest::newRow("tři desetinná místa") << "SPD*1.0*" + acc + "*AM:10.505" << chyba + "chybná částka „10.505”.";
        QTest::newRow("záporná částka") << "SPD*1.0*" + acc + "*AM:-10" << chyba + "chybná částka „-10”.";
        QTest::newRow("částka jedenáct znaků") << "SPD*1.0*" + acc + "*AM:12345678901" << chyba + "chybná částka „12345678901”.";
        QTest::newRow("datum") << "SPD*1.0*" + acc + "*DT:20210231" << chyba + "chybné datum splatnosti „20210231”.";
        QTest::newRow("VS") << "SPD*1.0*" + acc + "*X-VS:12345678901" << chyba + "chybný variabilní symbol „12345678901”.";
        QTest::newRow("KS s písmenem") << "SPD*1.0*" + acc + "*X-KS:03O8" << chyba + "chybný konstantní symbol „03O8”.";
        QTest::newRow("SS") << "SPD*1.0*" + acc + "*X-SS:1-2" << chyba + "chybný specifický symbol „1-2”.";
        QTest::newRow("bez účtu") << "SPD*1.0*AM:10" << chyba + "chybí číslo účtu (ACC).";
        QTest::newRow("kontrolní číslice IBAN") << "SPD*1.0*ACC:CZ5955000000001265098001" << chyba + "číslo účtu CZ5955000000001265098001 má "
                                                                                              "chybné kontrolní číslice IBAN.";
        QTest::newRow("přehozené číslice účtu") << "SPD*1.0*ACC:CZ5855000000001265089001" << chyba + "číslo účtu CZ5855000000001265089001 "
                                                                                              "má chybné kontrolní číslice IBAN.";
        QTest::newRow("domácí číslo místo IBAN") << "SPD*1.0*ACC:1265098001/5500" << chyba + "číslo účtu „1265098001/5500” není IBAN.";
        QTest::newRow("krátký český IBAN") << "SPD*1.0*ACC:CZ58550000000012650980" << chyba + "číslo účtu „CZ58550000000012650980” není IBAN.";
        QTest::newRow("chybný BIC") << "SPD*1.0*" + acc + "+RZB" << chyba + "chybný kód banky (BIC) „RZB”.";
        QTest::newRow("chybný jiný účet") << "SPD*1.0*" + acc + "*ALT-ACC:CZ7801000000000000000124" << chyba + "číslo účtu CZ7801000000000000000124 "
                                                                                                              "má chybné kontrolní číslice IBAN.";
        QTest::newRow("měna malými") << "SPD*1.0*" + acc + "*CC:czk"
                                     << chyba + "neznámý kód měny „czk” (očekává se třípísmenný kód podle ISO 4217, např. CZK).";
        QTest::newRow("neznámá měna") << "SPD*1.0*" + acc + "*CC:KCS"
                                      << chyba + "neznámý kód měny „KCS” (očekává se třípísmenný kód podle ISO 4217, např. CZK).";
        QTest::newRow("položka bez klíče") << "SPD*1.0*" + acc + "*10" << chyba + "chybná položka „10”.";
        QTest::newRow("částka dvakrát") << "SPD*1.0*" + acc + "*AM:10*AM:20" << chyba + "položka AM je uvedena dvakrát.";
        QTest::newRow("VS dvakrát") << "SPD*1.0*" + acc + "*X-VS:1*X-VS:2" << chyba + "položka X-VS je uvedena dvakrát.";
        QTest::newRow("%00 ve zprávě") << "SPD*1.0*" + acc + "*MSG:A%00B" << chyba + "položka MSG obsahuje řídicí znaky.";
        QTest::newRow("%0D%0A ve zprávě") << "SPD*1.0*" + acc + "*MSG:Faktura%0D%0AUhradit jinam" << chyba + "položka MSG obsahuje řídicí znaky.";
        QTest::newRow("ESC ve VS") << "SPD*1.0*" + acc + "*X-VS:%1B[2J" << chyba + "položka X-VS obsahuje řídicí znaky.";
        QTest::newRow("ESC přímo") << "SPD*1.0*" + acc + "*MSG:A\x1b[31mB" << chyba + "kód obsahuje řídicí znaky.";
        QTest::newRow("řádky přímo") << "SPD*1.0*" + acc + "*MSG:A\r\nB" << chyba + "kód obsahuje řídicí znaky.";
        QTest::newRow("X-INV bez SID") << "SPD*1.0*" + acc + "*X-INV:ID:1" << chyba + "faktura (X-INV) nezačíná „SID*”.";
        QTest::newRow("X-INV s chybným datem") << "SPD*1.0*" + acc + "*X-INV:SID%2A1.0%2AID:7%2ADD:20151301"
                                               << chyba + "chybné datum vystavení faktury (X-INV) „20151301”.";
        QTest::newRow("X-INV s chybným IČ") << "SPD*1.0*" + acc + "*X-INV:SID%2A1.0%2AINI:6019438"
                                            << chyba + "chybné IČ dodavatele (X-INV) „6019438”.";
        QTest::newRow("X-INV s řídicím znakem") << "SPD*1.0*" + acc + "*X-INV:SID%2A1.0%2AID:7%0A8" << chyba + "položka X-INV obsahuje řídicí znaky.";
    }

    void priklady()
    {
        QFETCH(QString, text);
        QFETCH(QString, ocekavano);
        try {
            const QString je = souhrn(QrPlatba::rozebrat(text));
            QCOMPARE(je, ocekavano);
        } catch (const Exception &e) {
            QCOMPARE(QLatin1Char('!') + e.Message(), ocekavano);
        }
    }

    // The CRC the program writes is the one of the canonical form (keys sorted).
    void crc32Zapis()
    {
        QCOMPARE(QrPlatba::crc32(QStringLiteral("SPD*1.0*X-VS:7*AM:1*ACC:CZ5855000000001265098001")),
                 QStringLiteral("%1").arg(crc32("SPD*1.0*ACC:CZ5855000000001265098001*AM:1*X-VS:7"), 8, 16, QLatin1Char('0')).toUpper());
    }

    void obrazek_data()
    {
        QTest::addColumn<qreal>("uhel");
        QTest::addColumn<qreal>("meritko");
        QTest::addColumn<int>("sum");
        QTest::newRow("rovně") << 0.0 << 1.0 << 0;
        QTest::newRow("pootočený") << 7.5 << 1.0 << 2;
        QTest::newRow("vzhůru nohama, zmenšený") << 183.0 << 0.6 << 1;
        QTest::newRow("zvětšený, zašuměný") << -20.0 << 1.6 << 4;
    }

    void obrazek()
    {
        QFETCH(qreal, uhel);
        QFETCH(qreal, meritko);
        QFETCH(int, sum);
        const QString text = sCrc(kPlatba);
        const QImage page = stranka(qrObrazek(text), uhel, meritko, sum);
        QCOMPARE(QrPlatbaObrazek::kody(page), QStringList{text});
        QTemporaryDir dir;
        const QString png = dir.filePath(QStringLiteral("sken.png"));
        QVERIFY(page.save(png));
        QCOMPARE(QrPlatbaObrazek::nacist(png).variabilniSymbol, QStringLiteral("2021042"));
    }

    // A PDF page with the code drawn small: found on the page rendered at 300 dpi.
    void pdf()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("faktura.pdf"));
        pdfSQr(path, sCrc(kPlatba), 2);
        const DokladFaktury d = QrPlatbaObrazek::nacist(path);
        QCOMPARE(d.castka.scaled(), qint64(48005000));
        QCOMPARE(d.datumSplatnosti, QDate(2021, 3, 31));
    }

    void bezPlatby()
    {
        QTemporaryDir dir;
        const QString bezKodu = dir.filePath(QStringLiteral("prazdna.png"));
        QVERIFY(stranka(QImage(10, 10, QImage::Format_Grayscale8), 0, 1, 0).save(bezKodu));
        QVERIFY_THROWS_EXCEPTION(Exception, QrPlatbaObrazek::nacist(bezKodu));
        const QString jiny = dir.filePath(QStringLiteral("jiny.png"));
        QVERIFY(stranka(qrObrazek(QStringLiteral("https://example.cz")), 0, 1, 0).save(jiny));
        QCOMPARE(chyba(jiny), QStringLiteral("QR kód v souboru „jiny.png” není QR Platba."));
        const QString neplatny = dir.filePath(QStringLiteral("neplatny.png"));
        QVERIFY(stranka(qrObrazek(QStringLiteral("SPD*1.0*ACC:CZ5855000000001265098001*AM:1,5")), 0, 1, 0).save(neplatny));
        QVERIFY_THROWS_EXCEPTION(Exception, QrPlatbaObrazek::nacist(neplatny));
    }

    // Two different payments in one picture are both found; reading one of them alone refuses.
    void dvePlatby()
    {
        const QString a = QStringLiteral("SPD*1.0*ACC:CZ5855000000001265098001*AM:100.00*X-VS:1");
        const QString b = QStringLiteral("SPD*1.0*ACC:CZ7801000000000000000123*AM:900.00*X-VS:2");
        QImage page(1400, 700, QImage::Format_Grayscale8);
        page.fill(Qt::white);
        QPainter p(&page);
        p.drawImage(QPointF(20, 20), qrObrazek(a, 5));
        p.drawImage(QPointF(720, 20), qrObrazek(b, 5));
        p.drawImage(QPointF(20, 360), qrObrazek(a, 5)); // the same code twice counts once
        p.end();
        QTemporaryDir dir;
        const QString png = dir.filePath(QStringLiteral("dve.png"));
        QVERIFY(page.save(png));
        QStringList nalezene = QrPlatbaObrazek::platby(png);
        nalezene.sort();
        QCOMPARE(nalezene, (QStringList{a, b}));
        QCOMPARE(chyba(png), QStringLiteral("V souboru „dve.png” je 2 různých QR Plateb."));
    }

    // Only the first pages of a long PDF are searched, and Storno stops at once.
    void mnohoStran()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("dlouhy.pdf"));
        pdfSQr(path, sCrc(kPlatba), QrPlatbaObrazek::NejvyseStran + 5);
        QCOMPARE(chyba(path), QStringLiteral("V prvních 20 stranách souboru „dlouhy.pdf” není žádný QR kód."));
        const QString kratky = dir.filePath(QStringLiteral("kratky.pdf"));
        pdfSQr(kratky, sCrc(kPlatba), QrPlatbaObrazek::NejvyseStran);
        QCOMPARE(QrPlatbaObrazek::platby(kratky), QStringList{sCrc(kPlatba)});
        const std::atomic_bool storno = true;
        QCOMPARE(QrPlatbaObrazek::platby(kratky, &storno), QStringList());
    }

    // A scanned A4 page at 600 dpi in 16 bits a channel (278 MB decoded, over Qt's default
    // allocation limit) is read.
    void sken600dpi()
    {
        QImage page(4961, 7016, QImage::Format_RGBX64);
        page.fill(Qt::white);
        QPainter p(&page);
        p.drawImage(QPointF(3000, 5000), qrObrazek(sCrc(kPlatba), 20));
        p.end();
        QTemporaryDir dir;
        const QString png = dir.filePath(QStringLiteral("platba.png"));
        QVERIFY(page.save(png));
        page = QImage();
        QCOMPARE(QrPlatbaObrazek::nacist(png).variabilniSymbol, QStringLiteral("2021042"));
    }

    // What is not a file is refused without being read: a device, a named pipe, a folder.
    void neniSoubor_data()
    {
        QTest::addColumn<QString>("druh");
        QTest::newRow("odkaz na /dev/zero") << "zero";
        QTest::newRow("pojmenovaná roura") << "roura";
        QTest::newRow("složka") << "slozka";
        QTest::newRow("neexistuje") << "nic";
    }

    void neniSoubor()
    {
        QFETCH(QString, druh);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("platba.png"));
        if (druh == QLatin1String("zero"))
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
        else if (druh == QLatin1String("roura"))
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else if (druh == QLatin1String("slozka"))
            QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("platba.png")));
        QCOMPARE(chyba(path), druh == QLatin1String("nic")
                                  ? QStringLiteral("Soubor %1 nelze přečíst: soubor neexistuje.").arg(path)
                                  : QStringLiteral("„platba.png” není obyčejný soubor (je to zařízení, roura nebo složka); přečíst lze "
                                                   "jen soubor."));
    }

    // A small PDF that declares a page of almost four metres: rendered within the pixel limit.
    void obriStrana()
    {
        QTemporaryDir dir;
        QFile f(dir.filePath(QStringLiteral("obri.pdf")));
        {
            QPdfWriter w(f.fileName());
            w.setPageSize(QPageSize(QSizeF(11000, 11000), QPageSize::Point));
            QPainter p(&w);
            p.drawText(QPointF(100, 100), QStringLiteral("Faktura"));
        }
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray pdf = f.readAll();
        f.close();
        QCOMPARE(chyba(f.fileName()), QStringLiteral("V souboru „obri.pdf” není žádný QR kód."));
        int pocet = 0;
        const QImage img = ObsahSkenu::strana(pdf, true, 0, 300, &pocet, 4'000'000);
        QCOMPARE(pocet, 1);
        QVERIFY(!img.isNull());
        QVERIFY(qint64(img.width()) * img.height() <= 4'000'000);
    }
};

QTEST_MAIN(tst_QrPlatba)
#include "tst_QrPlatba.moc"
