// Scanning through SANE's test device: the devices, a page read, Storno and the file kept.
#include "app/Exception.h"
#include "app/ProgressWindow.h"
#include "scan/SkenerSane.h"
#include "support/SaneTestDevice.h"

#include <QBuffer>
#include <QtTest>

namespace {

// A wait window whose Storno is pressed at its n-th look.
class StornoPo final : public ProgressWindow
{
public:
    explicit StornoPo(int n) : m_n(n) {}
    void setText(const QString &text) override { m_texts << text; }
    QString text() const override { return m_texts.value(m_texts.size() - 1); }
    void showAndPaint() override
    {
        ++m_pohledy;
        m_ukazano << text();
    }
    void hide() override {}
    bool isVisible() const override { return true; }
    bool cancelRequested() const override { return m_n > 0 && m_pohledy >= m_n; }
    int pohledy() const { return m_pohledy; }
    QStringList m_texts;
    QStringList m_ukazano; // the text at each look

private:
    int m_n;
    int m_pohledy = 0;
};

} // namespace

class tst_SkenerSane : public QObject
{
    Q_OBJECT

    SaneTestDevice m_sane{2};
    std::unique_ptr<SkenerSane> m_skener;

private slots:
    void init()
    {
        m_skener = std::make_unique<SkenerSane>();
        bool test = false;
        for (const SkenerSane::Zarizeni &z : m_skener->Seznam())
            test = test || z.nazev == QLatin1String("test:0");
        if (!test)
            QSKIP(SaneTestDevice::chybi());
    }
    void cleanup() { m_skener.reset(); }

    void devices()
    {
        QStringList nazvy;
        for (const SkenerSane::Zarizeni &z : m_skener->Seznam())
            nazvy << z.nazev;
        QCOMPARE(nazvy, (QStringList{QStringLiteral("test:0"), QStringLiteral("test:1")}));
    }

    // A page comes at the resolution asked for (80 × 100 mm of the test device), with progress
    // shown; Storno stops the page and the device scans again afterwards.
    void pageAndStorno()
    {
        m_skener->Otevrit(QStringLiteral("test:0"), 100);
        StornoPo okno(0);
        const QImage strana = m_skener->Strana(&okno);
        QCOMPARE(strana.size(), QSize(314, 393)); // the device truncates 80 mm and 100 mm at 100 dpi
        QCOMPARE(qRound(strana.dotsPerMeterX() * 0.0254), 100);
        QVERIFY(okno.pohledy() > 1);
        QVERIFY2(okno.m_texts.contains(QStringLiteral("Skenuje se… 0 %")), qPrintable(okno.m_texts.join(QLatin1Char('|'))));
        // Shown with its text before the device is started.
        QCOMPARE(okno.m_ukazano.value(0), QStringLiteral("Čeká se na skener…"));
        // the colour pattern is not one flat colour
        QVERIFY(strana.pixel(5, 5) != strana.pixel(strana.width() - 5, strana.height() / 2));

        StornoPo storno(2);
        QVERIFY(m_skener->Strana(&storno).isNull());
        QVERIFY(!m_skener->Dosla());
        QCOMPARE(storno.pohledy(), 2);
        QCOMPARE(m_skener->Strana(nullptr).size(), strana.size());
    }

    void unknownDevice()
    {
        QString chyba;
        try {
            m_skener->Otevrit(QStringLiteral("nic:0"));
        } catch (const Exception &e) {
            chyba = e.Message();
        }
        QVERIFY2(chyba.startsWith(QStringLiteral("Skener nic:0 nelze otevřít: ")), qPrintable(chyba));
        QVERIFY_THROWS_EXCEPTION(Exception, m_skener->Strana(nullptr));
    }

    // One page is kept as a PNG, more pages as one PDF with a page each.
    void document_data()
    {
        QTest::addColumn<int>("stran");
        QTest::addColumn<QString>("typ");
        QTest::newRow("one page") << 1 << "image/png";
        QTest::newRow("three pages") << 3 << "application/pdf";
    }
    void document()
    {
        QFETCH(int, stran);
        QFETCH(QString, typ);
        m_skener->Otevrit(QStringLiteral("test:1"), 50);
        QList<QImage> strany;
        for (int i = 0; i < stran; ++i)
            strany << m_skener->Strana(nullptr);
        QString zjisteno;
        const QByteArray data = SkenerSane::Dokument(strany, &zjisteno);
        QCOMPARE(zjisteno, typ);
        if (stran == 1) {
            QCOMPARE(QImage::fromData(data, "PNG").size(), strany.first().size());
            return;
        }
        QVERIFY(data.startsWith("%PDF-"));
        QCOMPARE(QString::fromLatin1(data).count(QRegularExpression(QStringLiteral("/Type\\s*/Page\\b"))), stran);
    }
};

QTEST_MAIN(tst_SkenerSane)
#include "tst_SkenerSane.moc"
