#pragma once

#include "import/DokladFaktury.h"

#include <QByteArray>
#include <QString>

// An ISDOC file or an ISDOC.PDF (a PDF with the ISDOC file attached, read with poppler).
class IsdocSoubor
{
public:
    // Throws Exception with a Czech message.
    static DokladFaktury nacist(const QString &path);
    // The attached ISDOC file of a PDF; throws when there is none.
    static QByteArray prilohaPdf(const QByteArray &pdf);
};
