#include "import/IsdocCteni.h"

#include "app/Exception.h"
#include "app/FormatSettings.h"

#include <QHash>
#include <QXmlStreamReader>

namespace {

constexpr int kPredmetMax = 300;
const QString kHotovo = QStringLiteral("#hotovo");

QString cesta(const QStringList &stack)
{
    return stack.join(QLatin1Char('/'));
}

QDate datum(const QString &text, const char *caption, QStringList &vadne)
{
    if (text.isEmpty())
        return {};
    const QDate d = QDate::fromString(text.left(10), Qt::ISODate);
    if (!d.isValid())
        vadne << QStringLiteral("%1 „%2”").arg(QString::fromUtf8(caption), text);
    return d;
}

} // namespace

DokladFaktury IsdocCteni::precist(const QByteArray &xml)
{
    QXmlStreamReader r(xml);
    while (!r.atEnd() && !r.isStartElement())
        r.readNext();
    if (r.hasError() || !r.isStartElement() || r.name() != QLatin1String("Invoice")
        || r.namespaceUri() != jmenny())
        throw Exception(QStringLiteral("Soubor není faktura ve formátu ISDOC."));
    const QString verze = r.attributes().value(QLatin1String("version")).toString();
    if (!verze.startsWith(QLatin1String("6.")))
        throw Exception(QStringLiteral("Soubor ISDOC má verzi „%1”; program čte jen verzi 6.")
                            .arg(verze.isEmpty() ? QStringLiteral("neuvedenou") : verze));

    // Texts by their path below Invoice; the first occurrence wins, line descriptions collect.
    QHash<QString, QString> hodnoty;
    QStringList popisy;
    QStringList stack;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            stack << (r.namespaceUri() == jmenny() ? r.name().toString() : QStringLiteral("?"));
            continue;
        }
        if (r.isCharacters() && !r.isWhitespace() && !stack.isEmpty()) {
            const QString p = cesta(stack);
            const QString text = r.text().toString().trimmed();
            if (p == QLatin1String("InvoiceLines/InvoiceLine/Item/Description"))
                popisy << text;
            else if (!hodnoty.contains(p + kHotovo))
                hodnoty[p] += text;
            continue;
        }
        if (r.isEndElement() && !stack.isEmpty()) {
            const QString p = cesta(stack);
            stack.removeLast();
            // Keep only the first element of a repeated path (the first payment, the first line).
            if (hodnoty.contains(p))
                hodnoty[p + kHotovo] = QString();
        }
    }
    if (r.hasError())
        throw Exception(QStringLiteral("Soubor ISDOC je poškozený (řádek %1: %2).")
                            .arg(r.lineNumber())
                            .arg(r.errorString()));

    const auto h = [&](const char *path) { return hodnoty.value(QString::fromLatin1(path)).trimmed(); };
    const QString party = QStringLiteral("AccountingSupplierParty/Party/");
    const auto s = [&](const char *path) { return hodnoty.value(party + QString::fromLatin1(path)).trimmed(); };

    DokladFaktury d;
    QStringList chybi;
    QStringList vadne;
    d.cisloFaktury = h("ID");
    d.datumVystaveni = datum(h("IssueDate"), "datum vystavení (IssueDate)", vadne);
    d.datumSplatnosti =
        datum(h("PaymentMeans/Payment/Details/PaymentDueDate"), "datum splatnosti (PaymentDueDate)", vadne);
    d.dodavatel = s("PartyName/Name");
    d.ico = s("PartyIdentification/ID");
    const QString ulice = s("PostalAddress/StreetName");
    const QString cislo = s("PostalAddress/BuildingNumber");
    d.ulice = (ulice + QLatin1Char(' ') + cislo).trimmed();
    d.mesto = s("PostalAddress/CityName");
    d.psc = s("PostalAddress/PostalZone").remove(QLatin1Char(' '));
    const QString typ = h("DocumentType");
    d.dobropis = typ == QLatin1String("2");
    const QString castka = h("LegalMonetaryTotal/PayableAmount");
    if (!castka.isEmpty()) {
        bool ok = false;
        d.castka = Currency::fromDouble(castka.toDouble(&ok));
        if (!ok)
            vadne << QStringLiteral("částka k úhradě (PayableAmount) „%1”").arg(castka);
        d.maCastku = ok;
        if (ok && d.dobropis && d.castka > Currency())
            d.castka = Currency() - d.castka;
    }
    QString predmet = h("Note");
    if (predmet.isEmpty())
        predmet = popisy.join(QStringLiteral(", "));
    predmet = predmet.simplified();
    if (predmet.size() > kPredmetMax) {
        d.bezMista << QStringLiteral("Celý předmět: %1").arg(predmet);
        predmet = predmet.left(kPredmetMax);
    }
    d.predmet = predmet;

    if (d.cisloFaktury.isEmpty())
        chybi << QStringLiteral("číslo faktury (ID)");
    if (h("IssueDate").isEmpty())
        chybi << QStringLiteral("datum vystavení (IssueDate)");
    if (h("PaymentMeans/Payment/Details/PaymentDueDate").isEmpty())
        chybi << QStringLiteral("datum splatnosti (PaymentDueDate)");
    if (d.dodavatel.isEmpty())
        chybi << QStringLiteral("název dodavatele (PartyName/Name)");
    if (d.mesto.isEmpty())
        chybi << QStringLiteral("obec dodavatele (CityName)");
    if (d.psc.isEmpty())
        chybi << QStringLiteral("PSČ dodavatele (PostalZone)");
    if (castka.isEmpty())
        chybi << QStringLiteral("částka k úhradě (PayableAmount)");
    if (d.predmet.isEmpty())
        chybi << QStringLiteral("předmět (Note nebo popis řádku faktury)");
    if (!chybi.isEmpty() || !vadne.isEmpty()) {
        QString text;
        if (!chybi.isEmpty())
            text = QStringLiteral("V souboru ISDOC chybí: %1.").arg(chybi.join(QStringLiteral(", ")));
        if (!vadne.isEmpty())
            text += (text.isEmpty() ? QString() : QStringLiteral("\r\n"))
                + QStringLiteral("V souboru ISDOC je chybně: %1.").arg(vadne.join(QStringLiteral(", ")));
        throw Exception(text);
    }

    const auto pridat = [&](const char *caption, const QString &value) {
        if (!value.isEmpty())
            d.bezMista << QStringLiteral("%1: %2").arg(QString::fromUtf8(caption), value);
    };
    if (d.dobropis)
        d.bezMista.prepend(QStringLiteral("Druh dokladu: opravný daňový doklad (dobropis), částka je záporná"));
    else if (typ != QLatin1String("1") && !typ.isEmpty())
        pridat("Druh dokladu (DocumentType)", typ);
    const QDate duzp = QDate::fromString(h("TaxPointDate").left(10), Qt::ISODate);
    pridat("Datum uskutečnění zdanitelného plnění",
           duzp.isValid() ? formatSettings().formatDate(duzp) : h("TaxPointDate"));
    pridat("DIČ dodavatele", s("PartyTaxScheme/CompanyID"));
    const QString zeme = s("PostalAddress/Country/IdentificationCode");
    if (!zeme.isEmpty() && zeme != QLatin1String("CZ"))
        pridat("Stát dodavatele", (zeme + QLatin1Char(' ') + s("PostalAddress/Country/Name")).trimmed());
    const QString mena = h("LocalCurrencyCode");
    if (!mena.isEmpty() && mena != QLatin1String("CZK"))
        pridat("Měna", mena);
    const QString details = QStringLiteral("PaymentMeans/Payment/Details/");
    const auto p = [&](const char *path) { return hodnoty.value(details + QString::fromLatin1(path)).trimmed(); };
    d.variabilniSymbol = p("VariableSymbol");
    const QString ucet = p("ID");
    pridat("Číslo účtu", ucet.isEmpty() ? QString() : ucet + (p("BankCode").isEmpty() ? QString() : QLatin1Char('/') + p("BankCode")));
    pridat("IBAN", p("IBAN"));
    return d;
}
