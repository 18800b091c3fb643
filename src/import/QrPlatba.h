#pragma once

#include "import/DokladFaktury.h"

#include <QImage>
#include <QString>
#include <QStringList>

#include <atomic>

// A QR Platba payment descriptor (SPAYD 1.0): "SPD*1.0*KEY:value*KEY:value…". Keys are upper
// case, pairs are separated by "*", a value may carry percent-escapes (%2A for "*"). ACC (IBAN,
// optionally "+BIC") is required; ALT-ACC lists further accounts separated by commas. AM is the
// amount, at most 10 characters with at most two decimals after a dot, CC the ISO 4217 currency,
// DT the due date YYYYMMDD, X-VS, X-SS and X-KS the symbols of at most 10 digits each, X-INV the
// invoice (a QR Faktura "SID*1.0*…" with its "*" escaped). CRC32, when present, is the CRC-32 in
// hexadecimal (upper or lower case, leading zeros may be left out) of the canonical form:
// "SPD*1.0*" and the other pairs as written, sorted by key, joined by "*". A repeated key the
// program reads refuses the code; other repeated keys (writers' own X- keys) are let be.
//
// Into the invoice: AM → Castka, DT → DatumSplatnostiFaktury, X-VS → the note; from X-INV the
// invoice number (ID), the issue date (DD), the supplier's IČ (INI) and the subject (MSG). Listed
// for the clerk: IBAN and BIC apart, further accounts, the currency other than CZK, the constant
// and specific symbols, the message (MSG), the supplier's DIČ (VII of X-INV).
class QrPlatba
{
public:
    // Throws Exception with a Czech message for anything that is not a valid descriptor.
    static DokladFaktury rozebrat(const QString &text);
    // The CRC32 of the canonical form of a descriptor without its CRC32 pair (for writing one).
    static QString crc32(const QString &text);
    // A few lines that tell one payment from another (account, amount, variable symbol).
    static QString popis(const DokladFaktury &d);
};

// Finds QR codes in pictures and PDF pages (pages rendered at 300 dpi, within a pixel limit) with
// zbar.
class QrPlatbaObrazek
{
public:
    // Pages of a PDF searched for a code; the rest are left.
    static constexpr int NejvyseStran = 20;

    // The texts of every QR code in the picture.
    static QStringList kody(const QImage &image);
    // The different QR Platba texts of an image file or of a PDF's first pages, in the order
    // found. Throws Exception with a Czech message when the file cannot be read or holds no QR
    // Platba. Stops and returns nothing once `storno` turns true (safe from another thread).
    static QStringList platby(const QString &path, const std::atomic_bool *storno = nullptr);
    // The one QR Platba of a file, read; throws also when the file holds several different ones.
    static DokladFaktury nacist(const QString &path);
};
