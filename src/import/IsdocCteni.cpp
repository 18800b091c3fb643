#include "import/IsdocCteni.h"

#include "app/Exception.h"
#include "app/FormatSettings.h"
#include "import/KontrolaIco.h"

#include <QHash>
#include <QSet>
#include <QXmlStreamReader>

namespace {

constexpr int kPredmetMax = 300;
constexpr int kPopisyMax = 2000;  // characters of line descriptions collected for the subject
constexpr int kOdkazuMax = 20;    // order and contract references taken
constexpr int kUkazkaMax = 60;    // characters of a faulty value quoted in a message
constexpr int kJmenoMax = 64;     // longer element names are none of ISDOC's

QString ukazka(const QString &text)
{
    return text.size() > kUkazkaMax ? text.left(kUkazkaMax) + QChar(0x2026) : text;
}

QDate datum(const QString &text, const char *caption, QStringList &vadne)
{
    if (text.isEmpty())
        return {};
    const QDate d = text.size() == 10 ? QDate::fromString(text, Qt::ISODate) : QDate();
    if (!d.isValid())
        vadne << QStringLiteral("%1 „%2”").arg(QString::fromUtf8(caption), ukazka(text));
    return d;
}

// xs:decimal: an optional sign, digits and an optional fraction; no exponent, NaN, infinity or
// blanks inside. Read as text, so that nothing passes through a double.
bool desetinne(const QString &text)
{
    qsizetype i = 0;
    if (i < text.size() && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-')))
        ++i;
    int cislic = 0, tecek = 0;
    for (; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            ++cislic;
        else if (c == QLatin1Char('.') && ++tecek == 1)
            continue;
        else
            return false;
    }
    return cislic > 0;
}

// An amount in the book's range (whole part of at most 14 digits); ok false otherwise.
Currency castkaZTextu(const QString &text, bool &ok)
{
    ok = desetinne(text);
    if (!ok)
        return {};
    QString s = text;
    const bool zaporna = s.startsWith(QLatin1Char('-'));
    if (zaporna || s.startsWith(QLatin1Char('+')))
        s.remove(0, 1);
    qsizetype nuly = 0;
    while (nuly + 1 < s.size() && s.at(nuly) == QLatin1Char('0') && s.at(nuly + 1) != QLatin1Char('.'))
        ++nuly;
    s.remove(0, nuly);
    const Currency c = Currency::fromString(s, &ok);
    return zaporna ? -c : c;
}

// A decimal number as the clerk reads it ("24,325").
QString cislo(const QString &text)
{
    QString s = text.startsWith(QLatin1Char('+')) ? text.mid(1) : text;
    return s.replace(QLatin1Char('.'), formatSettings().DecimalSeparator);
}

QString druhDokladu(const QString &typ)
{
    static const char *const nazvy[] = {
        nullptr,
        "opravný daňový doklad – dobropis; částka je zapsána záporně, odečítá se",
        "opravný daňový doklad – vrubopis",
        "zálohová faktura (nedaňový zálohový list)",
        "daňový doklad k přijaté platbě",
        "opravný daňový doklad k přijaté platbě – dobropis; částka je zapsána záporně, odečítá se",
        "zjednodušený daňový doklad",
    };
    const int i = typ.toInt() - 1;
    return i > 0 && i < 7 ? QStringLiteral("Druh dokladu: %1.").arg(QString::fromUtf8(nazvy[i])) : QString();
}

// ISDOC needs no document type definition; one could only declare entities to expand or leave out.
[[noreturn]] void odmitnoutDoctype()
{
    throw Exception(QStringLiteral("Soubor ISDOC obsahuje definici typu dokumentu (DOCTYPE), kterou ISDOC nemá; "
                                   "soubor nelze načíst."));
}

// The texts of an ISDOC document by their path below Invoice ("AccountingSupplierParty/Party/…").
// The first non-empty occurrence of a path wins; line descriptions and references collect.
struct Texty
{
    QHash<QString, QString> hodnoty;
    QStringList popisy;
    bool popisyZkracene = false;
    QStringList objednavky;
    QStringList smlouvy;
    QString prodejniObjednavka, objednavkaOdberatele; // of the order reference being read

    void prevzit(const QString &cesta, const QString &text)
    {
        if (cesta == QLatin1String("OrderReferences/OrderReference")) {
            const QString c = objednavkaOdberatele.isEmpty() ? prodejniObjednavka : objednavkaOdberatele;
            if (!c.isEmpty() && objednavky.size() < kOdkazuMax)
                objednavky << c;
            prodejniObjednavka.clear();
            objednavkaOdberatele.clear();
        }
        if (text.isEmpty())
            return;
        if (cesta == QLatin1String("InvoiceLines/InvoiceLine/Item/Description")) {
            int delka = 0;
            for (const QString &p : std::as_const(popisy))
                delka += int(p.size()) + 2;
            if (delka + text.size() <= kPopisyMax)
                popisy << text;
            else
                popisyZkracene = true;
        } else if (cesta == QLatin1String("OrderReferences/OrderReference/SalesOrderID")) {
            prodejniObjednavka = text;
        } else if (cesta == QLatin1String("OrderReferences/OrderReference/ExternalOrderID")) {
            objednavkaOdberatele = text;
        } else if (cesta == QLatin1String("ContractReferences/ContractReference/ID")) {
            if (smlouvy.size() < kOdkazuMax)
                smlouvy << text;
        } else if (ctene().contains(cesta) && !hodnoty.contains(cesta)) {
            hodnoty.insert(cesta, text);
        }
    }

    // The paths the invoice is filled from; nothing else is kept.
    static const QSet<QString> &ctene()
    {
        static const QSet<QString> cesty = [] {
            QSet<QString> c;
            for (const char *p : {"DocumentType", "ID", "IssueDate", "TaxPointDate", "Note", "LocalCurrencyCode",
                                  "ForeignCurrencyCode", "CurrRate", "RefCurrRate", "LegalMonetaryTotal/PayableAmount",
                                  "LegalMonetaryTotal/PayableAmountCurr"})
                c.insert(QString::fromLatin1(p));
            for (const char *p : {"PartyName/Name", "PartyIdentification/ID", "PostalAddress/StreetName",
                                  "PostalAddress/BuildingNumber", "PostalAddress/CityName", "PostalAddress/PostalZone",
                                  "PostalAddress/Country/IdentificationCode", "PostalAddress/Country/Name",
                                  "PartyTaxScheme/CompanyID"})
                c.insert(QStringLiteral("AccountingSupplierParty/Party/") + QLatin1String(p));
            for (const char *p : {"PaymentDueDate", "VariableSymbol", "ConstantSymbol", "SpecificSymbol", "ID", "BankCode", "IBAN"})
                c.insert(QStringLiteral("PaymentMeans/Payment/Details/") + QLatin1String(p));
            return c;
        }();
        return cesty;
    }
};

// Reads the document below the root element, which the reader stands on.
Texty precistTexty(QXmlStreamReader &r)
{
    struct Otevreny
    {
        QString cesta; // below Invoice; "?" for an element of another namespace or an unknown long name
        QString text;
        bool maPrvky = false; // ISDOC mixes no text with elements: the blanks between them are dropped
    };
    QList<Otevreny> otevrene;
    Texty t;
    while (!r.atEnd()) {
        switch (r.readNext()) {
        case QXmlStreamReader::StartElement: {
            if (otevrene.size() + 1 >= IsdocCteni::MaxHloubka)
                throw Exception(QStringLiteral("Soubor ISDOC má prvky vnořené hlouběji než %1 úrovní.")
                                    .arg(IsdocCteni::MaxHloubka));
            const QString jmeno = r.namespaceUri() == IsdocCteni::jmenny() && r.name().size() <= kJmenoMax
                ? r.name().toString()
                : QStringLiteral("?");
            if (!otevrene.isEmpty()) {
                otevrene.last().maPrvky = true;
                otevrene.last().text.clear();
            }
            otevrene.append({otevrene.isEmpty() ? jmeno : otevrene.last().cesta + QLatin1Char('/') + jmeno, QString()});
            break;
        }
        case QXmlStreamReader::Characters: // text and CDATA alike, white space included
            if (!otevrene.isEmpty() && !otevrene.last().maPrvky) {
                QString &text = otevrene.last().text;
                if (r.isWhitespace()) { // one blank stands for a run: the text is normalised anyway
                    if (!text.endsWith(QLatin1Char(' ')))
                        text += QLatin1Char(' ');
                    break;
                }
                if (text.size() + r.text().size() > IsdocCteni::MaxText)
                    throw Exception(QStringLiteral("Soubor ISDOC má v prvku %1 text delší než %2 znaků.")
                                        .arg(ukazka(otevrene.last().cesta))
                                        .arg(IsdocCteni::MaxText));
                text += r.text();
            }
            break;
        case QXmlStreamReader::EndElement:
            if (!otevrene.isEmpty()) {
                const Otevreny e = otevrene.takeLast();
                t.prevzit(e.cesta, e.text.simplified());
            }
            break;
        case QXmlStreamReader::EntityReference:
            throw Exception(QStringLiteral("Soubor ISDOC odkazuje na neznámou entitu „%1”.").arg(ukazka(r.name().toString())));
        case QXmlStreamReader::DTD:
            odmitnoutDoctype();
        default: // comments and processing instructions leave the text as it is
            break;
        }
    }
    if (r.hasError())
        throw Exception(QStringLiteral("Soubor ISDOC je poškozený (řádek %1, sloupec %2).")
                            .arg(r.lineNumber())
                            .arg(r.columnNumber()));
    return t;
}

} // namespace

DokladFaktury IsdocCteni::precist(const QByteArray &xml)
{
    QXmlStreamReader r(xml);
    while (!r.atEnd() && !r.isStartElement()) {
        if (r.readNext() == QXmlStreamReader::DTD)
            odmitnoutDoctype();
    }
    if (r.hasError() || !r.isStartElement() || r.name() != QLatin1String("Invoice")
        || r.namespaceUri() != jmenny())
        throw Exception(QStringLiteral("Soubor není faktura ve formátu ISDOC."));
    const QString verze = r.attributes().value(QLatin1String("version")).toString();
    if (!verze.startsWith(QLatin1String("6.")))
        throw Exception(QStringLiteral("Soubor ISDOC má verzi „%1”; program čte jen verzi 6.")
                            .arg(verze.isEmpty() ? QStringLiteral("neuvedenou") : ukazka(verze)));

    const Texty t = precistTexty(r);
    const auto h = [&](const char *path) { return t.hodnoty.value(QString::fromLatin1(path)); };
    const QString party = QStringLiteral("AccountingSupplierParty/Party/");
    const auto s = [&](const char *path) { return t.hodnoty.value(party + QString::fromLatin1(path)); };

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
    const QString cisloDomu = s("PostalAddress/BuildingNumber");
    d.ulice = (ulice + QLatin1Char(' ') + cisloDomu).trimmed();
    d.mesto = s("PostalAddress/CityName");
    d.psc = s("PostalAddress/PostalZone").remove(QLatin1Char(' '));
    const QString typ = h("DocumentType");
    if (!typ.isEmpty() && (typ.size() != 1 || typ.at(0) < QLatin1Char('1') || typ.at(0) > QLatin1Char('7')))
        vadne << QStringLiteral("druh dokladu (DocumentType) „%1”").arg(ukazka(typ));
    d.dobropis = typ == QLatin1String("2") || typ == QLatin1String("6");
    const QString castka = h("LegalMonetaryTotal/PayableAmount");
    if (!castka.isEmpty()) {
        bool ok = false;
        d.castka = castkaZTextu(castka, ok);
        if (!ok)
            vadne << QStringLiteral("částka k úhradě (PayableAmount) „%1”").arg(ukazka(castka));
        d.maCastku = ok;
        // Credit notes are written in positive amounts that the book subtracts.
        if (ok && d.dobropis && d.castka > Currency())
            d.castka = -d.castka;
    }

    const QString mistniMena = h("LocalCurrencyCode").isEmpty() ? QStringLiteral("CZK") : h("LocalCurrencyCode");
    const QString mena = h("ForeignCurrencyCode");
    QString ciziMena;
    if (!mena.isEmpty() && mena != mistniMena) {
        const QString kurz = h("CurrRate");
        const QString zaKolik = h("RefCurrRate").isEmpty() ? QStringLiteral("1") : h("RefCurrRate");
        if (kurz.isEmpty())
            chybi << QStringLiteral("kurz cizí měny (CurrRate)");
        else if (!desetinne(kurz))
            vadne << QStringLiteral("kurz cizí měny (CurrRate) „%1”").arg(ukazka(kurz));
        if (!desetinne(zaKolik))
            vadne << QStringLiteral("množství cizí měny ke kurzu (RefCurrRate) „%1”").arg(ukazka(zaKolik));
        ciziMena = QStringLiteral("kurz %2 %3 za %4 %1").arg(ukazka(mena), cislo(kurz), ukazka(mistniMena), cislo(zaKolik));
        const QString vMene = h("LegalMonetaryTotal/PayableAmountCurr");
        if (!vMene.isEmpty()) {
            bool ok = false;
            const Currency c = castkaZTextu(vMene, ok);
            if (!ok)
                vadne << QStringLiteral("částka k úhradě v cizí měně (PayableAmountCurr) „%1”").arg(ukazka(vMene));
            ciziMena += QStringLiteral(", částka %1 %2").arg(formatSettings().formatMoney(c), ukazka(mena));
        }
    }

    QString predmet = h("Note");
    if (predmet.isEmpty())
        predmet = t.popisy.join(QStringLiteral(", ")) + (t.popisyZkracene ? QStringLiteral(", …") : QString());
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

    if (!druhDokladu(typ).isEmpty())
        d.upozorneni << druhDokladu(typ);
    if (!ciziMena.isEmpty()) {
        d.upozorneni << QStringLiteral("Doklad je v cizí měně %1: %2. Na fakturu je zapsána částka v %3 (%4); "
                                       "měna a kurz jsou v poznámce.")
                            .arg(ukazka(mena), ciziMena, mistniMena, formatSettings().formatMoney(d.castka));
        d.doPoznamky << QStringLiteral("měna %1, %2").arg(ukazka(mena), ciziMena);
    }
    const QString dic = s("PartyTaxScheme/CompanyID");
    for (const QString &ident : {d.ico, dic}) {
        const QString varovani = KontrolaIco::varovani(ident);
        if (!varovani.isEmpty())
            d.upozorneni << varovani;
    }

    const auto pridat = [&](const char *caption, const QString &value) {
        if (!value.isEmpty())
            d.bezMista << QStringLiteral("%1: %2").arg(QString::fromUtf8(caption), value);
    };
    const QDate duzp = QDate::fromString(h("TaxPointDate"), Qt::ISODate);
    pridat("Datum uskutečnění zdanitelného plnění",
           duzp.isValid() ? formatSettings().formatDate(duzp) : h("TaxPointDate"));
    pridat("DIČ dodavatele", dic);
    const QString zeme = s("PostalAddress/Country/IdentificationCode");
    if (!zeme.isEmpty() && zeme != QLatin1String("CZ"))
        pridat("Stát dodavatele", (zeme + QLatin1Char(' ') + s("PostalAddress/Country/Name")).trimmed());
    if (mistniMena != QLatin1String("CZK"))
        pridat("Měna", mistniMena);
    const QString details = QStringLiteral("PaymentMeans/Payment/Details/");
    const auto p = [&](const char *path) { return t.hodnoty.value(details + QString::fromLatin1(path)); };
    d.variabilniSymbol = p("VariableSymbol");
    d.konstantniSymbol = p("ConstantSymbol");
    d.specifickySymbol = p("SpecificSymbol");
    const QString ucet = p("ID");
    const QString cisloUctu = ucet.isEmpty() ? QString() : ucet + (p("BankCode").isEmpty() ? QString() : QLatin1Char('/') + p("BankCode"));
    pridat("Číslo účtu", cisloUctu);
    pridat("IBAN", p("IBAN"));
    d.dic = dic;
    d.cisloUctu = cisloUctu.isEmpty() ? p("IBAN") : cisloUctu;
    d.cisloObjednavky = t.objednavky.value(0);
    for (qsizetype i = 1; i < t.objednavky.size(); ++i)
        pridat("Další objednávka", t.objednavky.at(i));
    d.cisloSmlouvy = t.smlouvy.value(0);
    for (qsizetype i = 1; i < t.smlouvy.size(); ++i)
        pridat("Další smlouva", t.smlouvy.at(i));
    return d;
}
