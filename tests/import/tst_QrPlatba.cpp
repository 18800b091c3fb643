#include "QrObrazek.h"
#include "app/Exception.h"
#include "import/QrPlatba.h"

#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTransform>
#include <QtTest>

namespace {

const QString kPlatba = QStringLiteral("SPD*1.0*ACC:CZ5855000000001265098001+RZBCCZPP*AM:4800.50*CC:CZK*DT:20210331*"
                                       "X-VS:2021042*MSG:Faktura%2A42");

QString sCrc(const QString &text) { return text + QStringLiteral("*CRC32:") + QrPlatba::crc32(text); }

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
        QCOMPARE(d.bezMista, (QStringList{QStringLiteral("Číslo účtu: CZ5855000000001265098001+RZBCCZPP"),
                                          QStringLiteral("Zpráva pro příjemce: Faktura*42")}));
        // Without CRC32 and with the pairs in another order.
        const DokladFaktury bez = QrPlatba::rozebrat(QStringLiteral("SPD*1.0*AM:1*ACC:CZ5855000000001265098001*"));
        QCOMPARE(bez.castka.scaled(), qint64(10000));
        QVERIFY(bez.variabilniSymbol.isEmpty());
        QVERIFY(!bez.datumSplatnosti.isValid());
    }

    void odmitnout_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("zprava");
        const QString crc = sCrc(kPlatba);
        QString spatnyCrc = crc;
        spatnyCrc[spatnyCrc.size() - 1] = spatnyCrc.endsWith(QLatin1Char('0')) ? QLatin1Char('1') : QLatin1Char('0');
        QTest::newRow("CRC32") << spatnyCrc << "QR kód není platná QR Platba: kontrolní součet CRC32 nesouhlasí.";
        QString zmenena = crc;
        zmenena.replace(QStringLiteral("AM:4800.50"), QStringLiteral("AM:9800.50"));
        QTest::newRow("změněná částka s CRC32") << zmenena << "QR kód není platná QR Platba: kontrolní součet CRC32 nesouhlasí.";
        QTest::newRow("verze") << "SPD*2.0*ACC:CZ5855000000001265098001*AM:10"
                               << "QR kód není platná QR Platba: neznámá verze „2.0”.";
        QTest::newRow("bez verze") << "SPD" << "QR kód není platná QR Platba: neznámá verze „”.";
        QTest::newRow("jiný kód") << "https://example.cz/platba" << "QR kód není QR Platba (nezačíná „SPD*”).";
        QTest::newRow("částka s čárkou") << "SPD*1.0*ACC:CZ5855000000001265098001*AM:10,50"
                                         << "QR kód není platná QR Platba: chybná částka „10,50”.";
        QTest::newRow("tři desetinná místa") << "SPD*1.0*ACC:CZ5855000000001265098001*AM:10.505"
                                             << "QR kód není platná QR Platba: chybná částka „10.505”.";
        QTest::newRow("záporná částka") << "SPD*1.0*ACC:CZ5855000000001265098001*AM:-10"
                                        << "QR kód není platná QR Platba: chybná částka „-10”.";
        QTest::newRow("datum") << "SPD*1.0*ACC:CZ5855000000001265098001*DT:20210231"
                               << "QR kód není platná QR Platba: chybné datum splatnosti „20210231”.";
        QTest::newRow("VS") << "SPD*1.0*ACC:CZ5855000000001265098001*X-VS:12345678901"
                            << "QR kód není platná QR Platba: chybný variabilní symbol „12345678901”.";
        QTest::newRow("bez účtu") << "SPD*1.0*AM:10" << "QR kód není platná QR Platba: chybí číslo účtu (ACC).";
        QTest::newRow("položka bez klíče") << "SPD*1.0*ACC:CZ5855000000001265098001*10"
                                           << "QR kód není platná QR Platba: chybná položka „10”.";
        QTest::newRow("dvakrát") << "SPD*1.0*ACC:CZ5855000000001265098001*AM:10*AM:20"
                                 << "QR kód není platná QR Platba: položka AM je uvedena dvakrát.";
    }

    void odmitnout()
    {
        QFETCH(QString, text);
        QFETCH(QString, zprava);
        try {
            QrPlatba::rozebrat(text);
            QFAIL("accepted");
        } catch (const Exception &e) {
            QCOMPARE(e.Message(), zprava);
        }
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
        try {
            QrPlatbaObrazek::nacist(jiny);
            QFAIL("accepted");
        } catch (const Exception &e) {
            QCOMPARE(e.Message(), QStringLiteral("QR kód v souboru „jiny.png” není QR Platba."));
        }
        const QString neplatny = dir.filePath(QStringLiteral("neplatny.png"));
        QVERIFY(stranka(qrObrazek(QStringLiteral("SPD*1.0*ACC:CZ5855000000001265098001*AM:1,5")), 0, 1, 0).save(neplatny));
        QVERIFY_THROWS_EXCEPTION(Exception, QrPlatbaObrazek::nacist(neplatny));
    }
};

QTEST_MAIN(tst_QrPlatba)
#include "tst_QrPlatba.moc"
