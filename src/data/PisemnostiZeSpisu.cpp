/*
 * Turns an eSpis list of documents into rows of an in-memory table from which an invoice can be
 * filled in. PridatPole() defines the columns and has to run before Naplnit(), which opens the
 * table and writes by column name. For each document it keeps, Naplnit() writes the basic data
 * from the list and then asks eSpis for the delivery details, which add the supplier, the address
 * and two dates. The small helpers skip empty or unreadable values, so such a column stays unset.
 */
#include "data/PisemnostiZeSpisu.h"

#include "data/dataset/TDataSet.h"
#include "espis/EspisXml.h"
#include "espis/TESpis.h"

#include <QDate>

namespace {

QString text(const QDomElement &parent, const char *name)
{
    return EspisXml::child(parent, QLatin1String(name)).text();
}

void napis(TDataSet &mt, const char *pole, const QString &hodnota)
{
    if (hodnota.isEmpty())
        return;
    // The text is cut to the column's declared size, so a subject of 350 characters keeps its
    // first 300.
    TField *f = mt.FieldByName(QLatin1String(pole));
    f->SetAsString(hodnota.left(f->Size()));
}

void datum(TDataSet &mt, const char *pole, const QString &hodnota)
{
    // Only the first ten characters are read, so a time after the date is ignored:
    // "2024-05-03T10:15:00" gives 3 May 2024 at midnight.
    const QDate d = QDate::fromString(hodnota.left(10), QStringLiteral("yyyy-MM-dd"));
    if (d.isValid())
        mt.FieldByName(QLatin1String(pole))->SetAsDateTime(d.startOfDay());
}

// Surname, first name, titles: "Černý Karel, Ing."; each part and separator only when needed.
QString jmenoOsoby(const QDomElement &s)
{
    QString out = text(s, "prijobyv");
    const std::pair<const char *, QString> dalsi[] = {{"jmobyv", QStringLiteral(" ")},
                                                      {"titpredjm", QStringLiteral(", ")},
                                                      {"titzajm", QStringLiteral(", ")}};
    for (const auto &[pole, oddelovac] : dalsi) {
        const QString cast = text(s, pole);
        if (cast.isEmpty())
            continue;
        // The separator belongs to the part that follows it and is left out while the name is
        // empty. Without a first name the result is "Černý, Ing.", and without a surname it begins
        // with "Karel".
        if (!out.isEmpty())
            out += oddelovac;
        out += cast;
    }
    return out;
}

void doruceni(TDataSet &mt, qint64 sid, TESpis *espis)
{
    QDomElement koren;
    // Without eSpis or without an answer the row simply keeps the data from the list.
    if (!espis || !espis->DorucitPisemnost(sid, koren))
        return;
    const QDomElement d = EspisXml::child(EspisXml::child(koren, QStringLiteral("ret")), QStringLiteral("dotcene_subjekty"));
    const QDomElement k = EspisXml::child(d, QStringLiteral("kontaktni_udaj"));
    const QDomElement s = EspisXml::child(d, QStringLiteral("subjekt"));
    datum(mt, "DatumVystaveni", text(d, "datum_odeslani"));
    datum(mt, "DatumPrijeti", text(d, "datum_podani"));
    if (!s.isNull()) {
        const QString trida = text(s, "trida_subjektu");
        // These two classes carry a business name and a company number; any other subject gets a
        // name put together from its parts and no number.
        if (trida == QLatin1String("PO") || trida == QLatin1String("PFO")) {
            napis(mt, "Dodavatel", text(s, "obchjm"));
            napis(mt, "IC", text(s, "ico"));
        } else {
            napis(mt, "Dodavatel", jmenoOsoby(s));
        }
    }
    if (!k.isNull()) {
        napis(mt, "Obec", text(k, "obec"));
        QString ulice = text(k, "uvp");
        const QString cp = text(k, "cp");
        // The house number is joined with a space only after a street: "Dlouhá" and "12" give
        // "Dlouhá 12", while a place without streets gives just "12".
        if (!cp.isEmpty())
            ulice += (ulice.isEmpty() ? QString() : QStringLiteral(" ")) + cp;
        napis(mt, "Ulice", ulice);
        // Spaces are removed, so "110 00" is stored as "11000".
        napis(mt, "Psc", text(k, "psc").remove(QLatin1Char(' ')));
    }
}

} // namespace

void PisemnostiZeSpisu::PridatPole(TDataSet &mt)
{
    // The sizes given here are also the limits at which napis() cuts the texts.
    mt.AddField(QStringLiteral("CisloJednaci"), TFieldType::String, 50);
    for (const char *d : {"DatumVystaveni", "DatumPrijeti", "DatumSplatnosti"})
        mt.AddField(QLatin1String(d), TFieldType::DateTime);
    mt.AddField(QStringLiteral("Predmet"), TFieldType::String, 300);
    for (const char *t : {"Dodavatel", "Obec", "Ulice", "Psc", "IC"})
        mt.AddField(QLatin1String(t), TFieldType::String, 50);
    mt.AddField(QStringLiteral("Poznamka"), TFieldType::String, 500);
    mt.AddField(QStringLiteral("UID"), TFieldType::String, 20);
    mt.AddField(QStringLiteral("sid"), TFieldType::LargeInt);
}

void PisemnostiZeSpisu::Naplnit(TDataSet &mt, const QDomElement &odpoved, TESpis *espis)
{
    mt.Open();
    const QDomElement seznam =
        EspisXml::child(EspisXml::child(odpoved, QStringLiteral("ret")), QStringLiteral("objektysps"));
    for (QDomElement e = seznam.firstChildElement(QStringLiteral("objektsps")); !e.isNull();
         e = e.nextSiblingElement(QStringLiteral("objektsps"))) {
        QString stav = text(e, "id_stavu_aktivity");
        // A document without a state is treated as having the unknown state, and the test below
        // decides on it like on any other.
        if (stav.isEmpty())
            stav = TESpis::NeznamyStav;
        const qint64 sid = text(e, "sid").toLongLong();
        // A missing or non-numeric sid converts to 0 and is skipped. Locate also skips a sid
        // already in the table, so a document repeated in the answer gives one row; it has to run
        // before Append, while no new row is open.
        if (sid == 0 || TESpis::JeStavUzavreny(stav) || mt.Locate(QStringLiteral("sid"), sid))
            continue;
        mt.Append();
        napis(mt, "CisloJednaci", text(e, "evidencni_cislo"));
        datum(mt, "DatumSplatnosti", text(e, "termin_vyrizeni"));
        napis(mt, "Predmet", text(e, "vec"));
        napis(mt, "Poznamka", text(e, "poznamka"));
        mt.FieldByName(QStringLiteral("sid"))->SetAsLargeInt(sid);
        napis(mt, "UID", text(e, "espis_uid"));
        try {
            // Runs for each row kept, so a long list means as many further requests to eSpis.
            doruceni(mt, sid, espis);
        } catch (...) {
            // Delivery data is extra: the row keeps what it has.
        }
        // Reached after a delivery failure too, so the row is saved with whatever was written
        // before the error.
        mt.Post();
    }
    // Appending leaves the last row current; this puts the table back at its beginning.
    mt.First();
}
