#pragma once

#include "espis/TNovaPisemnost.h"

#include <QString>
#include <QVariant>
#include <functional>

struct TESpisStav;

// Value of an invoice field by its column name.
using PoleFaktury = std::function<QVariant(const QString &)>;

// Names of the attachment kinds set in Prilohy, in bit order, joined with "; ".
QString DruhyPriloh(int prilohy);

// The received document that registers the invoice in eSpis.
TNovaPisemnost ArgumentyFakturyProESpis(const PoleFaktury &pole, qint64 typPisemnostiSid);

// Registers the current invoice in eSpis. On success zapsat gets sid, evidencni_cislo and espis_uid
// (to be posted into the record). When eSpis refused the document, the error box is shown and
// smazat is called so that no invoice stays without its document. When it is not known whether the
// document was made, or the book refuses its numbers, the invoice stays marked pending and the
// message says so.
void ZalozitFakturuVESpis(TESpisStav &stav, const PoleFaktury &pole,
                          const std::function<void(qint64, const QString &, const QString &)> &zapsat,
                          const std::function<void()> &smazat);
