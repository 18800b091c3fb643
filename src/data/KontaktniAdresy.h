#pragma once

#include <QString>
#include <QVariantList>
#include <optional>

class Tdm;
class TDataSet;

// The user's book of saved supplier addresses (qrDfpKontaktniAdresy): its rules, the lookup of
// the first saved name that begins with typed text (one indexed query, no scan of loaded rows)
// and the saving of an invoice's address. The data module owns it.
class KontaktniAdresy
{
public:
    struct Adresa
    {
        QString nazev, ulice, obec, psc;
        QString ico, dic, ucet; // empty when not known
    };

    explicit KontaktniAdresy(Tdm &dm);

    // The first address of the user (by name, city, street, postal code) whose name begins with
    // `prefix`, letter case as typed; none for an empty prefix.
    std::optional<Adresa> PrvniPodlePrefixu(const QString &prefix);

    // Saves the address into the book: an existing one (same name, city and postal code, and the
    // street when one is given; postal codes compared in their stored five-digit form) counts one
    // use more, otherwise a new one is appended. The IČ, DIČ and account given are kept, an
    // empty one leaves the saved value. Nothing happens without a name, a city or a postal code.
    // An error cancels the book's edit and propagates.
    void UlozAdresu(const Adresa &adresa);

    // The current row of the book.
    static Adresa AktualniAdresa(const TDataSet &book);

private:
    void BeforeOpen(TDataSet &ds);
    void OnNewRecord(TDataSet &ds);
    void BeforePost(TDataSet &ds);
    int Osc() const;
    // The values of the prefix condition, in the order of its rendering.
    QVariantList PrefixHodnoty(const QString &prefix) const;

    Tdm &m_dm;
    QString m_prefixSql;
    QString m_prefixConnection;
    bool m_prefixHodnotyPrimo = false; // the rendered condition's values are PrefixHodnoty
};
