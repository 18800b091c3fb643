#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <utility>

class QTemporaryDir;

// ISDOC files written for the tests. Parts left empty are left out of the file.
struct IsdocPriklad
{
    QString typ = QStringLiteral("1");
    QString verze = QStringLiteral("6.0.2");
    QString cislo = QStringLiteral("FV-2021-0042");
    QString vystaveni = QStringLiteral("2021-03-01");
    QString duzp = QStringLiteral("2021-03-01");
    QString splatnost = QStringLiteral("2021-03-15");
    QString nazev = QStringLiteral("Stavby Kolín s.r.o.");
    QString ico = QStringLiteral("25596641");
    QString dic = QStringLiteral("CZ25596641");
    QString ulice = QStringLiteral("Pražská");
    QString cisloDomu = QStringLiteral("112/4");
    QString obec = QStringLiteral("Kolín");
    QString psc = QStringLiteral("280 02");
    QString zeme = QStringLiteral("CZ");
    QString castka = QStringLiteral("12100.50");
    QString poznamka = QStringLiteral("Oprava střechy budovy B");
    QString popisRadku = QStringLiteral("Krytina");
    QString vs = QStringLiteral("2021042");

    QByteArray xml() const;
};

// Writes the file into the folder; its path, empty when it cannot be written.
QString zapsat(const QTemporaryDir &dir, const QString &name, const QByteArray &data);

// A PDF with the file attached under `name` (made with qpdf); empty when qpdf is missing.
QByteArray pdfSPrilohou(const QByteArray &priloha, const QString &name);

// A file of an archive or a PDF: its name and content.
using Soubor = std::pair<QString, QByteArray>;

// A ZIP archive of the files, deflated or stored. `velikost` >= 0 overrides the size every
// directory entry declares (for archives that lie about it).
QByteArray zipArchiv(const QList<Soubor> &soubory, bool deflate = true, qint64 velikost = -1);

// zlib data (as a PDF's FlateDecode stream holds) of `kolik` zero bytes, deflated in pieces.
QByteArray zlibNul(qint64 kolik);

// A one-page PDF written by hand with the attachments as embedded files; each content is put as
// it is into a FlateDecode stream, so it must be zlib data already (see zlibNul, zlibData).
QByteArray pdfSPrilohami(const QList<Soubor> &prilohy);
QByteArray zlibData(const QByteArray &data);
