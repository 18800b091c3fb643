#pragma once

#include "import/DokladFaktury.h"

#include <QByteArray>
#include <QString>

// Reads an invoice in the ISDOC 6 format (namespace http://isdoc.cz/namespace/2013, root
// `Invoice` with `version` 6.x) with QXmlStreamReader. Elements outside that namespace are
// ignored. A text is read as XML defines it (CDATA and comments inside it do not change it) and
// its white space normalised. The mapping onto the invoice:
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
//   LegalMonetaryTotal/PayableAmount                       Castka (local currency, decimal text;
//                                                          credit notes, DocumentType 2 and 6,
//                                                          are negative)
//   Invoice/Note, else InvoiceLine/Item/Description        Predmet (the descriptions joined by
//                                                          ", ", cut to 300 characters)
//   …/Payment/Details/VariableSymbol, ConstantSymbol,      Poznamka ("Variabilní symbol …;
//   SpecificSymbol; a foreign currency                     konstantní symbol …; měna EUR, kurz …")
//   OrderReferences/OrderReference/ExternalOrderID         CisloObjednavky (else SalesOrderID;
//                                                          further orders listed)
//   ContractReferences/ContractReference/ID                CisloSmlouvy (further ones listed)
//
// Told first: the kind of document other than 1, a foreign currency (ForeignCurrencyCode, CurrRate,
// RefCurrRate, PayableAmountCurr), an IČO or DIČ failing its check digit. Listed for the clerk
// because the invoice has no place for them: TaxPointDate (DUZP), the supplier's DIČ
// (PartyTaxScheme/CompanyID), country other than CZ, local currency other than CZK, bank account,
// a subject cut short, further order and contract references.
//
// Required (the invoice needs them): ID, IssueDate, PaymentDueDate, Name, CityName, PostalZone,
// PayableAmount, and a Note or a line description. A file that is not ISDOC, of another version,
// has a DOCTYPE, nests deeper than MaxHloubka, has a text longer than MaxText, or lacks any of them
// throws Exception with a Czech message naming all that is missing.
class IsdocCteni
{
public:
    static constexpr int MaxHloubka = 64; // as the eSpis replies
    static constexpr int MaxText = 10000; // characters of one element

    static DokladFaktury precist(const QByteArray &xml);
    static QString jmenny() { return QStringLiteral("http://isdoc.cz/namespace/2013"); }
};
