#pragma once

#include <QImage>
#include <QString>

// The QR code of `text` (libqrencode) as black modules on white, `modul` pixels each, with the
// quiet zone; null when the text does not fit.
QImage qrObrazek(const QString &text, int modul = 6);
