#include "import/SedyObraz.h"

#include <QRandomGenerator>
#include <QtTest>
#include <algorithm>
#include <array>

namespace {

// A small picture of `format` whose pixels differ in every channel; with `sede` only grey ones.
QImage vzor(QImage::Format format, int w, bool sede)
{
    QImage img(w, 3, QImage::Format_ARGB32);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < w; ++x) {
            const int v = (37 * x + 91 * y) % 256;
            img.setPixel(x, y, sede ? qRgb(v, v, v) : qRgba(v, 255 - v, (v * 7) % 256, 255));
        }
    return img.convertToFormat(format);
}

} // namespace

class tst_SedyObraz : public QObject
{
    Q_OBJECT
private slots:
    // Rows come out packed whatever the line stride, each pixel in qGray's grey.
    void zbaru_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("sirka");
        QTest::addColumn<bool>("sede");
        QTest::newRow("šedý bez výplně řádků") << int(QImage::Format_Grayscale8) << 8 << true;
        QTest::newRow("šedý s výplní řádků") << int(QImage::Format_Grayscale8) << 7 << true;
        QTest::newRow("RGB32") << int(QImage::Format_RGB32) << 7 << false;
        QTest::newRow("ARGB32") << int(QImage::Format_ARGB32) << 5 << false;
        QTest::newRow("RGB888") << int(QImage::Format_RGB888) << 7 << true;
    }

    void zbaru()
    {
        QFETCH(int, format);
        QFETCH(int, sirka);
        QFETCH(bool, sede);
        const QImage img = vzor(QImage::Format(format), sirka, sede);
        const QByteArray y = SedyObraz::zbaru(img);
        QCOMPARE(y.size(), qsizetype(sirka) * img.height());
        for (int r = 0; r < img.height(); ++r)
            for (int x = 0; x < sirka; ++x) {
                const int ocekavano = qGray(img.pixel(x, r)), je = uchar(y.at(qsizetype(r) * sirka + x));
                if (qAbs(je - ocekavano) > (sede ? 1 : 0))
                    QFAIL(qPrintable(QStringLiteral("(%1, %2): %3, ne %4").arg(x).arg(r).arg(je).arg(ocekavano)));
            }
    }

    // The median of every inner 3×3 neighbourhood, the border as it was.
    void median3_data()
    {
        QTest::addColumn<int>("w");
        QTest::addColumn<int>("h");
        QTest::addColumn<int>("urovni");
        QTest::newRow("1×1") << 1 << 1 << 256;
        QTest::newRow("2×5") << 2 << 5 << 256;
        QTest::newRow("3×3") << 3 << 3 << 256;
        QTest::newRow("17×9 skvrny") << 17 << 9 << 2;
        QTest::newRow("70×33") << 70 << 33 << 256;
        QTest::newRow("70×33 málo úrovní") << 70 << 33 << 3;
    }

    void median3()
    {
        QFETCH(int, w);
        QFETCH(int, h);
        QFETCH(int, urovni);
        QRandomGenerator g(uint(w * 100 + h));
        QByteArray src(qsizetype(w) * h, Qt::Uninitialized);
        for (char &c : src)
            c = char(uchar(g.bounded(urovni) * (255 / std::max(1, urovni - 1))));
        const QByteArray dst = SedyObraz::median3(src, w, h);
        QCOMPARE(dst.size(), src.size());
        const auto at = [&](const QByteArray &a, int x, int y) { return uchar(a.at(qsizetype(y) * w + x)); };
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                uchar ocekavano = at(src, x, y);
                if (x > 0 && y > 0 && x < w - 1 && y < h - 1) {
                    std::array<uchar, 9> v{};
                    for (int i = 0; i < 9; ++i)
                        v[size_t(i)] = at(src, x + i % 3 - 1, y + i / 3 - 1);
                    std::sort(v.begin(), v.end());
                    ocekavano = v[4];
                }
                if (at(dst, x, y) != ocekavano)
                    QFAIL(qPrintable(QStringLiteral("(%1, %2): %3, ne %4").arg(x).arg(y).arg(at(dst, x, y)).arg(ocekavano)));
            }
    }
};

QTEST_MAIN(tst_SedyObraz)
#include "tst_SedyObraz.moc"
