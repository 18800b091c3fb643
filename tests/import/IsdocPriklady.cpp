#include "IsdocPriklady.h"

#include <QPdfWriter>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QFile>

#include <zlib.h>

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

namespace {

void le(QByteArray &out, quint32 v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out += char((v >> (8 * i)) & 0xFF);
}

QByteArray deflateRaw(const QByteArray &data)
{
    z_stream z{};
    deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    QByteArray out(qsizetype(deflateBound(&z, uLong(data.size()))), Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.truncate(qsizetype(z.total_out));
    deflateEnd(&z);
    return out;
}

} // namespace

QByteArray zipArchiv(const QList<Soubor> &soubory, bool komprimovat, qint64 velikost)
{
    QByteArray out, adresar;
    for (const Soubor &s : soubory) {
        const QByteArray jmeno = s.first.toUtf8();
        const QByteArray data = komprimovat ? deflateRaw(s.second) : s.second;
        const quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef *>(s.second.constData()), uInt(s.second.size())));
        const quint32 puvodni = velikost >= 0 ? quint32(velikost) : quint32(s.second.size());
        const quint32 offset = quint32(out.size());
        const auto hlavicka = [&](QByteArray &h, bool centralni) {
            le(h, centralni ? 0x02014b50 : 0x04034b50, 4);
            if (centralni)
                le(h, 20, 2); // made by
            le(h, 20, 2);     // needed
            le(h, 0x0800, 2); // UTF-8 names
            le(h, komprimovat ? 8 : 0, 2);
            le(h, 0, 4); // time, date
            le(h, crc, 4);
            le(h, quint32(data.size()), 4);
            le(h, puvodni, 4);
            le(h, quint32(jmeno.size()), 2);
            le(h, 0, 2); // extra
            if (centralni) {
                le(h, 0, 2); // comment
                le(h, 0, 2); // disk
                le(h, 0, 2); // internal attributes
                le(h, 0, 4); // external attributes
                le(h, offset, 4);
            }
            h += jmeno;
        };
        hlavicka(out, false);
        out += data;
        hlavicka(adresar, true);
    }
    const quint32 zacatek = quint32(out.size());
    out += adresar;
    le(out, 0x06054b50, 4);
    le(out, 0, 4);
    le(out, quint32(soubory.size()), 2);
    le(out, quint32(soubory.size()), 2);
    le(out, quint32(adresar.size()), 4);
    le(out, zacatek, 4);
    le(out, 0, 2);
    return out;
}

QByteArray zlibData(const QByteArray &data)
{
    return qCompress(data).mid(4); // qCompress puts the size before the zlib data
}

QByteArray zlibNul(qint64 kolik)
{
    z_stream z{};
    deflateInit(&z, Z_BEST_COMPRESSION);
    const QByteArray nuly(1 << 20, '\0');
    QByteArray out;
    QByteArray kus(1 << 16, Qt::Uninitialized);
    for (qint64 zbyva = kolik; zbyva >= 0;) {
        const qint64 ted = qMin<qint64>(zbyva, nuly.size());
        zbyva -= ted;
        z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(nuly.constData()));
        z.avail_in = uInt(ted);
        const int flush = zbyva == 0 ? Z_FINISH : Z_NO_FLUSH;
        do {
            z.next_out = reinterpret_cast<Bytef *>(kus.data());
            z.avail_out = uInt(kus.size());
            deflate(&z, flush);
            out.append(kus.constData(), kus.size() - qsizetype(z.avail_out));
        } while (z.avail_out == 0);
        if (flush == Z_FINISH)
            break;
    }
    deflateEnd(&z);
    return out;
}

QByteArray pdfSPrilohami(const QList<Soubor> &prilohy)
{
    QList<QByteArray> objekty;
    QByteArray jmena;
    const int prvni = 4; // objects 1-3: catalog, pages, page
    for (int i = 0; i < prilohy.size(); ++i)
        jmena += QStringLiteral("(%1) %2 0 R ").arg(prilohy.at(i).first).arg(prvni + 2 * i).toLatin1();
    objekty << "<< /Type /Catalog /Pages 2 0 R /Names << /EmbeddedFiles << /Names [" + jmena + "] >> >> >>"
            << "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"
            << "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] >>";
    for (int i = 0; i < prilohy.size(); ++i) {
        const QByteArray jmeno = prilohy.at(i).first.toLatin1();
        objekty << "<< /Type /Filespec /F (" + jmeno + ") /UF (" + jmeno + ") /EF << /F "
                       + QByteArray::number(prvni + 2 * i + 1) + " 0 R >> >>";
        objekty << "<< /Type /EmbeddedFile /Filter /FlateDecode /Length " + QByteArray::number(prilohy.at(i).second.size())
                       + " >>\nstream\n" + prilohy.at(i).second + "\nendstream";
    }
    QByteArray out("%PDF-1.7\n");
    QList<qsizetype> polohy;
    for (int i = 0; i < objekty.size(); ++i) {
        polohy << out.size();
        out += QByteArray::number(i + 1) + " 0 obj\n" + objekty.at(i) + "\nendobj\n";
    }
    const qsizetype xref = out.size();
    out += "xref\n0 " + QByteArray::number(objekty.size() + 1) + "\n0000000000 65535 f \n";
    for (const qsizetype p : polohy)
        out += QByteArray::number(p).rightJustified(10, '0') + " 00000 n \n";
    out += "trailer\n<< /Size " + QByteArray::number(objekty.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
        + QByteArray::number(xref) + "\n%%EOF\n";
    return out;
}

QString zapsat(const QTemporaryDir &dir, const QString &name, const QByteArray &data)
{
    QFile f(dir.filePath(name));
    if (!f.open(QIODevice::WriteOnly))
        return {};
    f.write(data);
    return f.fileName();
}
