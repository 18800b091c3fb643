#pragma once

#include "app/Currency.h"
#include "data/backend/PreparedQuery.h"

#include <QDate>
#include <QString>
#include <QVariantMap>

class Tdm;

// Looks for an invoice entered twice anywhere in the book of the region (the cost centres with the
// same StrediskoCislo / 1000): the same supplier IČ and invoice number issued in the same year, or
// the same IČ, amount and date of issue. A supplier without IČ is never looked for. Both searches
// are statements prepared for the connection, sent in one request, served by indexes on
// (Ident, CisloFaktury) and (Ident, DatumVystaveniFaktury). On PostgreSQL, where a clerk sees only
// the own centres, they read the region through the routine FIDuplicityFaktur.
class KontrolaDuplicit
{
public:
    struct Faktura
    {
        QString guid; // the invoice itself, never found
        int strediskoCislo = 0;
        QString ident;
        QString cisloFaktury;
        QDate datumVystaveni;
        Currency castka;
        bool maCastku = false;
    };

    explicit KontrolaDuplicit(Tdm &dm) : m_dm(dm) {}

    // The first invoice (by centre and number) of each search, or an empty map: FakturaGuid,
    // EvidencniCisloFaktury, StrediskoCislo, DatumPrijeti, DatumVystaveniFaktury, CisloFaktury.
    struct Nalezene
    {
        QVariantMap stejneCislo, stejnaCastka;
    };
    // Both searches; the number one only when `podleCisla`.
    Nalezene najdi(const Faktura &f, bool podleCisla = true);

    // The searches of najdi() added to `runs`, to be sent with other lookups in one request
    // (PreparedQuery::rowsOfEach); nalezene() reads their rows. Their indexes in `runs`, -1 for none.
    struct Hledani
    {
        int cislo = -1, castka = -1;
    };
    Hledani pridej(const Faktura &f, bool podleCisla, std::vector<PreparedQuery::Run> &runs);
    static Nalezene nalezene(const Hledani &h, const std::vector<QList<QVariantList>> &rows);

    // The questions asked before the first post of an invoice.
    static QString otazkaCislo(const Faktura &f, const QVariantMap &nalezena);
    static QString otazkaCastka(const Faktura &f, const QVariantMap &nalezena);

private:
    Tdm &m_dm;
};
