#include "data/ObsahSkenu.h"

#include "app/Exception.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <cmath>
#include <poppler-qt6.h>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

std::unique_ptr<Poppler::Document> pdf(const QByteArray &data)
{
    if (!data.startsWith("%PDF-"))
        return {};
    std::unique_ptr<Poppler::Document> doc = Poppler::Document::loadFromData(data);
    if (!doc || doc->isLocked() || doc->numPages() < 1)
        return {};
    return doc;
}

// A reader of the picture in `b` that may allocate what NejvicePixelu takes in the widest
// format Qt decodes to (64 bits a pixel); Qt's own default of 256 MB refuses a 600 dpi scan.
void povolitVelikost()
{
    // Once: pictures are also read on the QR search's own thread.
    static const bool povoleno = [] {
        constexpr int mb = int(ObsahSkenu::NejvicePixelu * 8 / (1024 * 1024)) + 1;
        if (QImageReader::allocationLimit() < mb)
            QImageReader::setAllocationLimit(mb);
        return true;
    }();
    Q_UNUSED(povoleno);
}

// A TIFF read as far as its first directory: byte order, the directory inside the file with the
// picture's width and height. Qt reads TIFF only with an optional plugin; this needs none.
bool jeTiff(const QByteArray &d)
{
    const bool le = d.startsWith(QByteArray("II*\0", 4));
    if (!le && !d.startsWith(QByteArray("MM\0*", 4)))
        return false;
    const auto cislo = [&](qsizetype at, int bytes) -> qint64 {
        if (at < 0 || at + bytes > d.size())
            return -1;
        qint64 v = 0;
        for (int i = 0; i < bytes; ++i)
            v |= qint64(uchar(d.at(at + (le ? i : bytes - 1 - i)))) << (8 * i);
        return v;
    };
    const qint64 ifd = cislo(4, 4);
    const qint64 n = cislo(ifd, 2);
    if (ifd < 8 || n < 1 || ifd + 2 + 12 * n + 4 > d.size())
        return false;
    bool sirka = false, vyska = false;
    for (qint64 i = 0; i < n; ++i) {
        const qint64 tag = cislo(ifd + 2 + 12 * i, 2);
        sirka = sirka || tag == 256;
        vyska = vyska || tag == 257;
    }
    return sirka && vyska;
}

} // namespace

QString ObsahSkenu::megabajty(qint64 bytes)
{
    return QString::number(double(bytes) / (1024 * 1024), 'f', 1).replace(QLatin1Char('.'), QLatin1Char(','));
}

QByteArray ObsahSkenu::precist(const QString &cesta, qint64 limit, const QString &lze)
{
    const QString jmeno = QFileInfo(cesta).fileName();
    QFile f;
#ifdef Q_OS_UNIX
    // Not blocking: opening a named pipe would wait for its writer.
    const int fd = ::open(QFile::encodeName(cesta).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        const QString proc = errno == ENOENT ? QStringLiteral("soubor neexistuje.")
            : errno == EACCES || errno == EPERM ? QStringLiteral("k souboru nemáte přístup.")
                                                : QStringLiteral("chyba systému %1.").arg(errno);
        throw Exception(QStringLiteral("Soubor %1 nelze přečíst: %2").arg(QDir::toNativeSeparators(cesta), proc));
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw Exception(QStringLiteral("„%1” není obyčejný soubor (je to zařízení, roura nebo složka); přečíst lze jen soubor.").arg(jmeno));
    }
    if (!f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw Exception(QStringLiteral("Soubor %1 nelze přečíst: %2").arg(QDir::toNativeSeparators(cesta), f.errorString()));
    }
#else
    f.setFileName(cesta);
    if (!QFileInfo(cesta).isFile())
        throw Exception(QStringLiteral("„%1” není obyčejný soubor (je to zařízení, roura nebo složka); přečíst lze jen soubor.").arg(jmeno));
    if (!f.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Soubor %1 nelze přečíst: %2").arg(QDir::toNativeSeparators(cesta), f.errorString()));
#endif
    if (f.size() > limit)
        throw Exception(QStringLiteral("Soubor %1 má %2 MB, %3 nejvýše %4 MB.").arg(jmeno, megabajty(f.size()), lze, megabajty(limit)));
    QByteArray data = f.read(limit + 1);
    if (data.size() > limit)
        throw Exception(QStringLiteral("Soubor %1 je větší než povolených %2 MB.").arg(jmeno, megabajty(limit)));
    return data;
}

QString ObsahSkenu::typ(const QByteArray &data)
{
    if (data.startsWith("%PDF-"))
        return pdf(data) ? QStringLiteral("application/pdf") : QString();
    if (jeTiff(data))
        return QStringLiteral("image/tiff");
    QBuffer b;
    b.setData(data);
    b.open(QIODevice::ReadOnly);
    QImageReader r(&b);
    const QByteArray format = r.format();
    int pocet = 0;
    if (format.isEmpty() || strana(data, false, 0, 0, &pocet).isNull())
        return {};
    return QStringLiteral("image/%1").arg(QString::fromLatin1(format == "jpg" ? QByteArray("jpeg") : format));
}

QImage ObsahSkenu::strana(const QByteArray &data, bool jePdf, int index, int dpi, int *pocet, qint64 nejvicePixelu)
{
    *pocet = 0;
    if (jePdf) {
        const std::unique_ptr<Poppler::Document> doc = pdf(data);
        if (!doc)
            return {};
        *pocet = doc->numPages();
        const std::unique_ptr<Poppler::Page> page = doc->page(qBound(0, index, *pocet - 1));
        return page ? vykreslit(*page, dpi, nejvicePixelu) : QImage();
    }
    QBuffer b;
    b.setData(data);
    b.open(QIODevice::ReadOnly);
    QImageReader r(&b);
    *pocet = qMax(1, r.imageCount());
    if (index > 0 && !r.jumpToImage(index))
        return {};
    const QSize s = r.size();
    if (!s.isValid() || qint64(s.width()) * s.height() > std::min(nejvicePixelu, NejvicePixelu))
        return {};
    povolitVelikost();
    return r.read();
}

QImage ObsahSkenu::vykreslit(const Poppler::Page &page, int dpi, qint64 nejvicePixelu)
{
    const QSizeF body = page.pageSizeF(); // in points, 72 to an inch
    const double w = body.width() * dpi / 72.0, h = body.height() * dpi / 72.0;
    if (!(w >= 1 && h >= 1))
        return {};
    // QImage's own side limit is 32767 pixels.
    const double zmenseni = std::min({1.0, std::sqrt(double(nejvicePixelu) / (w * h)), 32000.0 / w, 32000.0 / h});
    const double d = dpi * zmenseni;
    return page.renderToImage(d, d);
}
