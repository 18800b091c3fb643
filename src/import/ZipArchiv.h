#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The files of a ZIP archive held in memory (an ISDOCX is one), found through its central
// directory and inflated with zlib. Stored and deflated files only, no encryption, no ZIP64; every
// size is checked against the archive and the caller's limit before anything is inflated.
// Throws Exception with a Czech message for anything else.
class ZipArchiv
{
public:
    explicit ZipArchiv(QByteArray data);

    QStringList nazvy() const;
    // The file's content; throws when it is absent, larger than maxVelikost or damaged.
    QByteArray soubor(const QString &nazev, qint64 maxVelikost) const;

private:
    struct Polozka
    {
        QString nazev;
        quint16 priznaky = 0;
        quint16 metoda = 0;
        quint32 crc = 0;
        quint32 komprimovano = 0;
        quint32 velikost = 0;
        quint32 hlavicka = 0; // offset of the local header
    };

    QByteArray m_data;
    QList<Polozka> m_polozky;
};
