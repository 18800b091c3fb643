#pragma once

#include <QImage>
#include <QString>

// The QR code of `text` (libqrencode) as black modules on white, `modul` pixels each, with the
// quiet zone; null when the text does not fit.
QImage qrObrazek(const QString &text, int modul = 6);

// A PDF at 300 dpi with a line of text and the code of `text` 450 dots wide on page `strana`
// (counted from 1).
void pdfSQr(const QString &path, const QString &text, int strana = 1);
