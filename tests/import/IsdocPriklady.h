#pragma once

#include <QByteArray>
#include <QString>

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

// A PDF with the file attached under `name` (made with qpdf); empty when qpdf is missing.
QByteArray pdfSPrilohou(const QByteArray &priloha, const QString &name);
