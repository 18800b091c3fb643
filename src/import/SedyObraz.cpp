#include "import/SedyObraz.h"

#include <algorithm>
#include <cstring>
#include <vector>

QByteArray SedyObraz::zbaru(const QImage &image)
{
    const int w = image.width(), h = image.height();
    const qsizetype n = qsizetype(w) * h;
    if (image.format() == QImage::Format_Grayscale8 && image.bytesPerLine() == w)
        return QByteArray::fromRawData(reinterpret_cast<const char *>(image.constBits()), n);
    QByteArray y(n, Qt::Uninitialized);
    auto *d = reinterpret_cast<uchar *>(y.data());
    if (image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32) {
        // 0xAARRGGBB as bytes; sixteen-bit sums vectorise twice as wide as on the whole pixel.
        constexpr int R = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? 2 : 1, G = R == 2 ? 1 : 2, B = R == 2 ? 0 : 3;
        for (int r = 0; r < h; ++r) {
            const uchar *s = image.constScanLine(r);
            uchar *o = d + qsizetype(r) * w;
            for (int x = 0; x < w; ++x)
                o[x] = uchar((quint16(s[4 * x + R]) * 11 + quint16(s[4 * x + G]) * 16 + quint16(s[4 * x + B]) * 5) >> 5);
        }
        return y;
    }
    const QImage g = image.convertToFormat(QImage::Format_Grayscale8);
    for (int r = 0; r < h; ++r)
        memcpy(d + qsizetype(r) * w, g.constScanLine(r), size_t(w));
    return y;
}

namespace {

inline uchar med3(uchar a, uchar b, uchar c) { return std::max(std::min(a, b), std::min(std::max(a, b), c)); }

} // namespace

// Each column of three is sorted once per row; the median of nine is then the median of the
// greatest low, the middle mid and the least high of three neighbouring columns.
QByteArray SedyObraz::median3(const QByteArray &src, int w, int h)
{
    QByteArray dst(src.constData(), src.size());
    const auto *s = reinterpret_cast<const uchar *>(src.constData());
    auto *d = reinterpret_cast<uchar *>(dst.data());
    std::vector<uchar> lo(static_cast<size_t>(w)), mi(lo), hi(lo);
    for (int y = 1; y < h - 1; ++y) {
        const uchar *a = s + qsizetype(y - 1) * w, *b = a + w, *c = b + w;
        for (int x = 0; x < w; ++x) {
            const uchar l = std::min(a[x], b[x]), u = std::max(a[x], b[x]);
            lo[size_t(x)] = std::min(l, c[x]);
            hi[size_t(x)] = std::max(u, c[x]);
            mi[size_t(x)] = std::max(l, std::min(u, c[x]));
        }
        uchar *o = d + qsizetype(y) * w;
        for (int x = 1; x < w - 1; ++x) {
            const size_t i = size_t(x);
            const uchar l = std::max({lo[i - 1], lo[i], lo[i + 1]});
            const uchar m = med3(mi[i - 1], mi[i], mi[i + 1]);
            const uchar u = std::min({hi[i - 1], hi[i], hi[i + 1]});
            o[x] = med3(l, m, u);
        }
    }
    return dst;
}

