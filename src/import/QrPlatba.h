#pragma once

#include "import/DokladFaktury.h"

#include <QImage>
#include <QString>
#include <QStringList>

// A QR Platba payment descriptor (SPAYD 1.0): "SPD*1.0*KEY:value*KEY:value…". Keys are upper
// case, pairs are separated by "*", a value may carry percent-escapes (%2A for "*"). ACC (IBAN,
// optionally "+BIC") is required. AM is the amount with at most two decimals after a dot, DT the
// due date YYYYMMDD, X-VS the variable symbol of at most 10 digits, CC the currency. CRC32, when
// present, is 8 hexadecimal digits of the CRC-32 of the canonical form: "SPD*1.0*" and the other
// pairs as written, sorted by key, joined by "*".
//
// Into the invoice: AM → Castka, DT → DatumSplatnostiFaktury, X-VS → the note; listed for the
// clerk: the account, the message (MSG), the currency other than CZK.
class QrPlatba
{
public:
    // Throws Exception with a Czech message for anything that is not a valid descriptor.
    static DokladFaktury rozebrat(const QString &text);
    // The CRC32 of the canonical form of a descriptor without its CRC32 pair (for writing one).
    static QString crc32(const QString &text);
};

// Finds QR codes in pictures and PDF pages (pages rendered at 300 dpi) with zbar.
class QrPlatbaObrazek
{
public:
    // The texts of every QR code in the picture.
    static QStringList kody(const QImage &image);
    // The first QR Platba of an image file or of a PDF's pages; throws Exception with a Czech
    // message when there is none or it is not valid.
    static DokladFaktury nacist(const QString &path);
};
