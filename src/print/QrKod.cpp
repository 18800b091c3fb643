/*
 * Turns text into a square grid of dark and light modules through libqrencode; any failure gives
 * an empty code.
 */
#include "print/QrKod.h"

#include <qrencode.h>

QrKod QrKod::encode(const QString &text)
{
    QrKod kod;
    const QByteArray bytes = text.toUtf8();
    if (bytes.isEmpty())
        return kod;
    QRcode *code = QRcode_encodeData(int(bytes.size()), reinterpret_cast<const unsigned char *>(bytes.constData()), 0,
                                     QR_ECLEVEL_M);
    if (!code)
        return kod;
    kod.m_size = code->width;
    kod.m_modules.resize(qsizetype(code->width) * code->width);
    for (int i = 0; i < code->width * code->width; ++i)
        kod.m_modules[i] = char(code->data[i] & 1); // bit 0: dark
    // The library allocated the symbol, so it is released here once its modules have been copied.
    QRcode_free(code);
    return kod;
}
