#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

class SqlBackend;

// Scans attached to the invoices ("DfpFakturySkeny"): PDF, PNG, JPEG and TIFF files kept in the
// book with their type found from the content, size, SHA-256, who and when. A deleted invoice's
// scans stay, marked with the time of the deletion and the registration number it had.
class SkenyFaktury
{
public:
    static constexpr qint64 VychoziLimit = 20LL * 1024 * 1024;

    // A file read and checked, not yet stored.
    struct Soubor
    {
        QString nazev;
        QString typ;
        QByteArray data;
        QString sha256;
    };
    // A stored scan without its bytes.
    struct Sken
    {
        qint64 id = 0;
        QString nazev, typ, sha256;
        qint64 velikost = 0;
        QVariant osc;
        QDateTime cas;
        QDateTime smazano; // null while the invoice exists
        QString evidencniCislo; // of a deleted invoice
    };

    explicit SkenyFaktury(SqlBackend &backend) : m_backend(backend) {}

    // The type of the bytes by their content; empty unless a type the book keeps.
    static QString TypObsahu(const QByteArray &data);
    // Reads and checks a file: its size against the limit and its type by content (the name's
    // extension does not count). Throws Exception with a Czech message.
    static Soubor Overit(const QString &cesta, qint64 limit);
    // The same checks of bytes from elsewhere (a scanner) under that name.
    static Soubor Overit(const QString &nazev, const QByteArray &data, qint64 limit);
    // The registration numbers of the other invoices that hold the same scan.
    QStringList JinaFakturaSeStejnym(const QString &sha256, const QString &fakturaGuid) const;
    qint64 Ulozit(const QString &fakturaGuid, const Soubor &soubor, int osc);
    QList<Sken> Seznam(const QString &fakturaGuid) const;
    // The scans of deleted invoices, the latest deletion first.
    QList<Sken> SeznamSmazanych() const;
    QByteArray Data(qint64 id) const;

private:
    SqlBackend &m_backend;
};
