#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace Poppler {
class Page;
}

// What scans and QR pictures are made of: files read without trusting what the path points to,
// the type judged by the format actually parsing, pages decoded or rendered within a pixel limit.
class ObsahSkenu
{
public:
    // A picture decoded from a file: an A3 page at 600 dpi (7016 × 9921) and a little more.
    static constexpr qint64 NejvicePixelu = 72'000'000;
    // The largest file read for a QR code.
    static constexpr qint64 NejvetsiSoubor = 64LL * 1024 * 1024;

    // The bytes of a regular file (a symlink counts as what it points to; a device, a named pipe
    // or a folder is refused without waiting on it) of at most `limit` bytes. Throws Exception
    // with a Czech message; `lze` words the size limit in it.
    static QByteArray precist(const QString &cesta, qint64 limit, const QString &lze = QStringLiteral("přečíst lze soubor"));
    // Bytes in MB with one decimal and a decimal comma.
    static QString megabajty(qint64 bytes);
    // "application/pdf" for a PDF that opens with a page, "image/<format>" for a picture that
    // decodes within the pixel limit, empty otherwise.
    static QString typ(const QByteArray &data);
    // Page `index` of a PDF (at `dpi`) or of a multi-page picture, within `nejvicePixelu`;
    // `pocet` gets the number of pages. Null for a broken file or a picture over the limit.
    static QImage strana(const QByteArray &data, bool pdf, int index, int dpi, int *pocet,
                         qint64 nejvicePixelu = NejvicePixelu);
    // A PDF page at `dpi`, or at less when its pixels would be more than `nejvicePixelu`.
    static QImage vykreslit(const Poppler::Page &page, int dpi, qint64 nejvicePixelu = 40'000'000);
};
