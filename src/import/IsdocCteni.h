#pragma once

#include "import/DokladFaktury.h"

#include <QByteArray>
#include <QString>

// Reads an invoice in the ISDOC 6 format (namespace http://isdoc.cz/namespace/2013, root
// `Invoice` with `version` 6.x) with QXmlStreamReader. Elements outside that namespace are
// ignored. The mapping onto the invoice:
//
//   Invoice/ID                                             CisloFaktury
//   Invoice/IssueDate                                      DatumVystaveniFaktury
//   Invoice/PaymentMeans/Payment/Details/PaymentDueDate    DatumSplatnostiFaktury (the first
//                                                          payment that has one)
//   AccountingSupplierParty/Party/PartyName/Name           Dodavatel
//   …/Party/PartyIdentification/ID                         Ident (IČO)
//   …/Party/PostalAddress/StreetName + BuildingNumber      UliceDodavatele ("Hlavní 12")
//   …/Party/PostalAddress/CityName                         MestoDodavatele
//   …/Party/PostalAddress/PostalZone                       PscDodavatele (blanks removed)
//   LegalMonetaryTotal/PayableAmount                       Castka (local currency; a credit
//                                                          note, DocumentType 2, is negative)
//   Invoice/Note, else InvoiceLine/Item/Description        Predmet (the descriptions joined by
//                                                          ", ", cut to 300 characters)
//   …/Payment/Details/VariableSymbol                       Poznamka ("Variabilní symbol …")
//
// Listed for the clerk because the invoice has no place for them: TaxPointDate (DUZP), the
// supplier's DIČ (PartyTaxScheme/CompanyID), country other than CZ, currency other than CZK,
// bank account, a subject cut short, DocumentType other than 1 and 2.
//
// Required (the invoice needs them): ID, IssueDate, PaymentDueDate, Name, CityName, PostalZone,
// PayableAmount, and a Note or a line description. A file that is not ISDOC, of another version,
// or lacks any of them throws Exception with a Czech message naming all that is missing.
class IsdocCteni
{
public:
    static DokladFaktury precist(const QByteArray &xml);
    static QString jmenny() { return QStringLiteral("http://isdoc.cz/namespace/2013"); }
};
