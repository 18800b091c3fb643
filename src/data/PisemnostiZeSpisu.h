#pragma once

#include <QDomElement>

class TDataSet;
class TESpis;

// The table of the invoice-document picker: the active documents of an eSpis search reply, each
// with its delivery data (sender, address, dates) fetched by one doruceniPisemnosti request.
namespace PisemnostiZeSpisu {

// Declares the fields of the table (CisloJednaci … sid) on an in-memory dataset.
void PridatPole(TDataSet &mt);

// Opens the table and fills it from the reply's ret/objektysps/objektsps: documents without sid,
// with a sid already listed or in a closed or unknown state are skipped. Delivery data that cannot
// be read leaves that row's sender, address and dates empty. Ends on the first row.
void Naplnit(TDataSet &mt, const QDomElement &odpoved, TESpis *espis);

} // namespace PisemnostiZeSpisu
