#include "IsdocPriklady.h"

#include <QPdfWriter>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QFile>

namespace {

QString el(const char *name, const QString &value)
{
    if (value.isEmpty())
        return {};
    return QStringLiteral("<%1>%2</%1>").arg(QLatin1String(name), value.toHtmlEscaped());
}

} // namespace

QByteArray IsdocPriklad::xml() const
{
    QString x = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                               "<Invoice xmlns=\"http://isdoc.cz/namespace/2013\" xmlns:x=\"urn:jine\" version=\"%1\">")
                    .arg(verze);
    x += el("DocumentType", typ) + el("ID", cislo) + el("UUID", QStringLiteral("A1B2C3D4-0000-4000-8000-000000000001"))
        + el("IssueDate", vystaveni) + el("TaxPointDate", duzp) + el("VATApplicable", QStringLiteral("true"))
        + el("Note", poznamka) + el("LocalCurrencyCode", QStringLiteral("CZK"));
    x += QStringLiteral("<x:ID>cizí prvek</x:ID>");
    x += QStringLiteral("<AccountingSupplierParty><Party>");
    if (!ico.isEmpty())
        x += QStringLiteral("<PartyIdentification>") + el("ID", ico) + QStringLiteral("</PartyIdentification>");
    x += QStringLiteral("<PartyName>") + el("Name", nazev) + QStringLiteral("</PartyName>");
    x += QStringLiteral("<PostalAddress>") + el("StreetName", ulice) + el("BuildingNumber", cisloDomu)
        + el("CityName", obec) + el("PostalZone", psc) + QStringLiteral("<Country>")
        + el("IdentificationCode", zeme) + el("Name", zeme == QLatin1String("CZ") ? QStringLiteral("Česká republika") : QString())
        + QStringLiteral("</Country></PostalAddress>");
    if (!dic.isEmpty())
        x += QStringLiteral("<PartyTaxScheme>") + el("CompanyID", dic) + el("TaxScheme", QStringLiteral("VAT"))
            + QStringLiteral("</PartyTaxScheme>");
    x += QStringLiteral("</Party></AccountingSupplierParty>");
    // The customer's party has the same element names; none of it may reach the supplier.
    x += QStringLiteral("<AccountingCustomerParty><Party><PartyIdentification><ID>00064581</ID></PartyIdentification>"
                        "<PartyName><Name>Úřad kraje</Name></PartyName><PostalAddress><StreetName>Náměstí</StreetName>"
                        "<BuildingNumber>1</BuildingNumber><CityName>Praha</CityName><PostalZone>11000</PostalZone>"
                        "</PostalAddress></Party></AccountingCustomerParty>");
    x += QStringLiteral("<InvoiceLines><InvoiceLine>") + el("ID", QStringLiteral("1"))
        + QStringLiteral("<Item>") + el("Description", popisRadku) + QStringLiteral("</Item></InvoiceLine>")
        + QStringLiteral("<InvoiceLine><ID>2</ID><Item><Description>Práce</Description></Item></InvoiceLine></InvoiceLines>");
    x += QStringLiteral("<LegalMonetaryTotal>") + el("TaxExclusiveAmount", QStringLiteral("10000"))
        + el("PayableAmount", castka) + QStringLiteral("</LegalMonetaryTotal>");
    x += QStringLiteral("<PaymentMeans><Payment>") + el("PaidAmount", castka) + el("PaymentMeansCode", QStringLiteral("42"))
        + QStringLiteral("<Details>") + el("PaymentDueDate", splatnost) + el("ID", QStringLiteral("123456789"))
        + el("BankCode", QStringLiteral("0100")) + el("VariableSymbol", vs)
        + QStringLiteral("</Details></Payment><Payment><Details><PaymentDueDate>2030-01-01</PaymentDueDate></Details>"
                         "</Payment></PaymentMeans>");
    x += QStringLiteral("</Invoice>\n");
    return x.toUtf8();
}

QByteArray pdfSPrilohou(const QByteArray &priloha, const QString &name)
{
    const QString qpdf = QStandardPaths::findExecutable(QStringLiteral("qpdf"));
    if (qpdf.isEmpty())
        return {};
    QTemporaryDir dir;
    const QString plain = dir.filePath(QStringLiteral("plain.pdf"));
    {
        QPdfWriter w(plain);
        QPainter p(&w);
        p.drawText(QPointF(100, 100), QStringLiteral("Faktura"));
    }
    QFile f(dir.filePath(name));
    if (!f.open(QIODevice::WriteOnly))
        return {};
    f.write(priloha);
    f.close();
    const QString out = dir.filePath(QStringLiteral("out.pdf"));
    if (QProcess::execute(qpdf, {plain, QStringLiteral("--add-attachment"), f.fileName(), QStringLiteral("--"), out}) != 0)
        return {};
    QFile o(out);
    return o.open(QIODevice::ReadOnly) ? o.readAll() : QByteArray();
}
