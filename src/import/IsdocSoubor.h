#pragma once

#include "import/DokladFaktury.h"

#include <QByteArray>
#include <QString>

// An ISDOC file, an ISDOC.PDF (a PDF with the ISDOC file attached) or an ISDOCX (a ZIP archive
// whose manifest.xml names the ISDOC file). Only a regular file of at most 64 MB is read; a
// device, a pipe or a folder is refused before it is opened.
class IsdocSoubor
{
public:
    static constexpr qint64 MaxVelikost = 64 * 1024 * 1024;

    // Throws Exception with a Czech message.
    static DokladFaktury nacist(const QString &path);
    // The attached ISDOC file of a PDF; throws when there is none. The attachments are listed by
    // name and only the likely ones inflated, each stopped at MaxVelikost, by poppler's pdfdetach
    // in a process of its own with bounded memory and time.
    static QByteArray prilohaPdf(const QByteArray &pdf);
    // The main document of an ISDOCX; throws when the archive or its manifest is faulty.
    static QByteArray hlavniDokument(const QByteArray &isdocx);
};
