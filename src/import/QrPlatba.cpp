#include "import/QrPlatba.h"

#include "app/Exception.h"
#include "app/FormatSettings.h"
#include "data/ObsahSkenu.h"
#include "import/SedyObraz.h"

#include <QByteArray>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <poppler-qt6.h>
#include <zbar.h>
#include <zlib.h>

namespace {

const QString kNeplatny = QStringLiteral("QR kód není platná QR Platba: %1");

[[noreturn]] void odmitnout(const QString &why) { throw Exception(kNeplatny.arg(why)); }

// A value as a message may show it: long ones cut.
QString ukazka(const QString &v) { return v.size() > 40 ? v.left(40) + QStringLiteral("…") : v; }

bool maRidiciZnaky(const QString &s)
{
    return std::any_of(s.begin(), s.end(), [](QChar c) { return c.category() == QChar::Other_Control; });
}

struct Par
{
    QString klic, zapsano, hodnota; // `zapsano` is the pair as written, for the CRC32
};

// The pairs of a descriptor (or of a QR Faktura with `hlavicka` "SID"), after its header; throws
// for a wrong header or version, an unnamed pair and control characters (raw or escaped).
QList<Par> pary(const QString &text, const char *hlavicka = "SPD", bool dekodovat = true)
{
    const QString t = text.trimmed(); // a writer's line end after the code is let be
    if (maRidiciZnaky(t))
        odmitnout(QStringLiteral("kód obsahuje řídicí znaky."));
    const QStringList casti = t.split(QLatin1Char('*'));
    if (casti.value(0) != QLatin1String(hlavicka)) {
        if (qstrcmp(hlavicka, "SPD") == 0)
            throw Exception(QStringLiteral("QR kód není QR Platba (nezačíná „SPD*”)."));
        odmitnout(QStringLiteral("faktura (X-INV) nezačíná „SID*”."));
    }
    if (casti.size() < 2 || casti.at(1) != QLatin1String("1.0"))
        odmitnout(QStringLiteral("neznámá verze „%1”.").arg(ukazka(casti.value(1))));
    static const QRegularExpression klic(QStringLiteral("^[A-Z][A-Z0-9-]*$"));
    QList<Par> out;
    for (const QString &par : casti.mid(2)) {
        if (par.isEmpty())
            continue; // a trailing "*"
        const qsizetype dvojtecka = par.indexOf(QLatin1Char(':'));
        Par p{par.left(dvojtecka), par, par.mid(dvojtecka + 1)};
        if (dvojtecka <= 0 || !klic.match(p.klic).hasMatch())
            odmitnout(QStringLiteral("chybná položka „%1”.").arg(ukazka(par)));
        if (dekodovat)
            p.hodnota = QString::fromUtf8(QByteArray::fromPercentEncoding(p.hodnota.toUtf8()));
        if (maRidiciZnaky(p.hodnota))
            odmitnout(QStringLiteral("položka %1 obsahuje řídicí znaky.").arg(p.klic));
        out << p;
    }
    return out;
}

quint32 crcKanonicky(QList<Par> p)
{
    std::stable_sort(p.begin(), p.end(), [](const Par &a, const Par &b) { return a.klic < b.klic; });
    QStringList zapsane;
    for (const Par &x : p)
        zapsane << x.zapsano;
    const QByteArray b = (QStringLiteral("SPD*1.0*") + zapsane.join(QLatin1Char('*'))).toUtf8();
    return quint32(::crc32(::crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef *>(b.constData()), uInt(b.size())));
}

QList<Par> bezCrc(QList<Par> p)
{
    p.removeIf([](const Par &x) { return x.klic == QLatin1String("CRC32"); });
    return p;
}

// ISO 4217 codes of currencies (without the test and no-currency codes).
bool znamaMena(const QString &cc)
{
    static const QSet<QString> meny = [] {
        QSet<QString> s;
        for (const QString &m : QStringLiteral(
                 "AED AFN ALL AMD ANG AOA ARS AUD AWG AZN BAM BBD BDT BGN BHD BIF BMD BND BOB BOV BRL BSD BTN BWP BYN BZD "
                 "CAD CDF CHE CHF CHW CLF CLP CNY COP COU CRC CUC CUP CVE CZK DJF DKK DOP DZD EGP ERN ETB EUR FJD FKP GBP "
                 "GEL GHS GIP GMD GNF GTQ GYD HKD HNL HRK HTG HUF IDR ILS INR IQD IRR ISK JMD JOD JPY KES KGS KHR KMF KPW "
                 "KRW KWD KYD KZT LAK LBP LKR LRD LSL LYD MAD MDL MGA MKD MMK MNT MOP MRU MUR MVR MWK MXN MXV MYR MZN NAD "
                 "NGN NIO NOK NPR NZD OMR PAB PEN PGK PHP PKR PLN PYG QAR RON RSD RUB RWF SAR SBD SCR SDG SEK SGD SHP SLE "
                 "SLL SOS SRD SSP STN SVC SYP SZL THB TJS TMT TND TOP TRY TTD TWD TZS UAH UGX USD USN UYI UYU UYW UZS VED "
                 "VES VND VUV WST XAF XAG XAU XBA XBB XBC XBD XCD XDR XOF XPD XPF XPT XSU XUA YER ZAR ZMW ZWL")
                 .split(QLatin1Char(' ')))
            s.insert(m);
        return s;
    }();
    return meny.contains(cc);
}

// An IBAN (ISO 13616): country, check digits, account; the check digits by modulo 97.
void overitIban(const QString &iban)
{
    static const QRegularExpression tvar(QStringLiteral("^[A-Z]{2}[0-9]{2}[A-Z0-9]{11,30}$"));
    const QString zeme = iban.left(2);
    if (!tvar.match(iban).hasMatch() || ((zeme == QLatin1String("CZ") || zeme == QLatin1String("SK")) && iban.size() != 24))
        odmitnout(QStringLiteral("číslo účtu „%1” není IBAN.").arg(ukazka(iban)));
    const QString otoceny = iban.mid(4) + iban.left(4);
    int zbytek = 0;
    for (const QChar c : otoceny) {
        const int v = c.isDigit() ? c.digitValue() : c.unicode() - 'A' + 10;
        zbytek = (v >= 10 ? zbytek * 100 + v : zbytek * 10 + v) % 97;
    }
    if (zbytek != 1)
        odmitnout(QStringLiteral("číslo účtu %1 má chybné kontrolní číslice IBAN.").arg(iban));
}

// "IBAN[+BIC]" into its two parts, both checked.
QPair<QString, QString> ucet(const QString &acc)
{
    const QString iban = acc.section(QLatin1Char('+'), 0, 0), bic = acc.section(QLatin1Char('+'), 1);
    overitIban(iban);
    static const QRegularExpression bicTvar(QStringLiteral("^[A-Z]{6}[A-Z0-9]{2}([A-Z0-9]{3})?$"));
    if (acc.contains(QLatin1Char('+')) && !bicTvar.match(bic).hasMatch())
        odmitnout(QStringLiteral("chybný kód banky (BIC) „%1”.").arg(ukazka(bic)));
    return {iban, bic};
}

QDate datum(const QString &v, const QString &co)
{
    const QDate d = QDate::fromString(v, QStringLiteral("yyyyMMdd"));
    if (v.size() != 8 || !d.isValid())
        odmitnout(QStringLiteral("chybné %1 „%2”.").arg(co, ukazka(v)));
    return d;
}

QString symbol(const QString &v, const QString &co)
{
    static const QRegularExpression cisla(QStringLiteral("^\\d{1,10}$"));
    if (!v.isEmpty() && !cisla.match(v).hasMatch())
        odmitnout(QStringLiteral("chybný %1 „%2”.").arg(co, ukazka(v)));
    return v;
}

// The invoice of X-INV (QR Faktura): what the invoice keeps, the supplier's DIČ for the clerk.
void faktura(const QString &inv, DokladFaktury &d)
{
    QHash<QString, QString> h;
    for (const Par &p : pary(inv.trimmed(), "SID", false))
        if (!h.contains(p.klic))
            h.insert(p.klic, p.hodnota);
    d.cisloFaktury = h.value(QStringLiteral("ID")).left(40);
    if (h.contains(QStringLiteral("DD")))
        d.datumVystaveni = datum(h.value(QStringLiteral("DD")), QStringLiteral("datum vystavení faktury (X-INV)"));
    static const QRegularExpression ico(QStringLiteral("^\\d{8}$"));
    const QString ini = h.value(QStringLiteral("INI"));
    if (!ini.isEmpty() && !ico.match(ini).hasMatch())
        odmitnout(QStringLiteral("chybné IČ dodavatele (X-INV) „%1”.").arg(ukazka(ini)));
    d.ico = ini;
    if (d.predmet.isEmpty())
        d.predmet = h.value(QStringLiteral("MSG"));
    d.dic = h.value(QStringLiteral("VII"));
    if (!d.dic.isEmpty())
        d.bezMista << QStringLiteral("DIČ dodavatele: %1").arg(d.dic);
}

} // namespace

QString QrPlatba::crc32(const QString &text)
{
    return QStringLiteral("%1").arg(crcKanonicky(bezCrc(pary(text))), 8, 16, QLatin1Char('0')).toUpper();
}

DokladFaktury QrPlatba::rozebrat(const QString &text)
{
    const QList<Par> p = pary(text);
    static const QStringList ctene{QStringLiteral("ACC"),  QStringLiteral("ALT-ACC"), QStringLiteral("AM"),
                                   QStringLiteral("CC"),   QStringLiteral("DT"),      QStringLiteral("MSG"),
                                   QStringLiteral("X-VS"), QStringLiteral("X-SS"),    QStringLiteral("X-KS"),
                                   QStringLiteral("X-INV"), QStringLiteral("CRC32")};
    QHash<QString, QString> hodnoty;
    for (const Par &x : p) {
        if (!ctene.contains(x.klic))
            continue;
        if (hodnoty.contains(x.klic))
            odmitnout(QStringLiteral("položka %1 je uvedena dvakrát.").arg(x.klic));
        hodnoty.insert(x.klic, x.hodnota);
    }
    if (hodnoty.contains(QStringLiteral("CRC32"))) {
        // A number: writers give it in either case and some without the leading zeros.
        static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]{1,8}$"));
        const QString crc = hodnoty.value(QStringLiteral("CRC32"));
        if (!hex.match(crc).hasMatch())
            odmitnout(QStringLiteral("chybný kontrolní součet CRC32 „%1”.").arg(ukazka(crc)));
        if (crc.toUInt(nullptr, 16) != crcKanonicky(bezCrc(p)))
            odmitnout(QStringLiteral("kontrolní součet CRC32 nesouhlasí."));
    }
    const QString acc = hodnoty.value(QStringLiteral("ACC"));
    if (acc.isEmpty())
        odmitnout(QStringLiteral("chybí číslo účtu (ACC)."));

    DokladFaktury d;
    const auto pridat = [&](const char *caption, const QString &value) {
        if (!value.isEmpty())
            d.bezMista << QStringLiteral("%1: %2").arg(QString::fromUtf8(caption), value);
    };
    const auto [iban, bic] = ucet(acc);
    d.cisloUctu = iban;
    pridat("IBAN", iban);
    pridat("BIC", bic);
    const QString alt = hodnoty.value(QStringLiteral("ALT-ACC"));
    if (!alt.isEmpty())
        for (const QString &a : alt.split(QLatin1Char(','))) {
            const auto [i, b] = ucet(a);
            pridat("Jiný účet příjemce", b.isEmpty() ? i : QStringLiteral("%1, BIC %2").arg(i, b));
        }

    const QString am = hodnoty.value(QStringLiteral("AM"));
    if (!am.isEmpty()) {
        static const QRegularExpression castka(QStringLiteral("^\\d+(\\.\\d{1,2})?$"));
        if (am.size() > 10 || !castka.match(am).hasMatch())
            odmitnout(QStringLiteral("chybná částka „%1”.").arg(ukazka(am)));
        d.castka = Currency::fromString(am);
        d.maCastku = true;
    }
    const QString cc = hodnoty.value(QStringLiteral("CC"));
    if (!cc.isEmpty() && !znamaMena(cc))
        odmitnout(QStringLiteral("neznámý kód měny „%1” (očekává se třípísmenný kód podle ISO 4217, např. CZK).").arg(ukazka(cc)));
    if (!cc.isEmpty() && cc != QLatin1String("CZK"))
        pridat("Měna", cc);
    const QString dt = hodnoty.value(QStringLiteral("DT"));
    if (!dt.isEmpty())
        d.datumSplatnosti = datum(dt, QStringLiteral("datum splatnosti"));
    d.variabilniSymbol = symbol(hodnoty.value(QStringLiteral("X-VS")), QStringLiteral("variabilní symbol"));
    pridat("Konstantní symbol", symbol(hodnoty.value(QStringLiteral("X-KS")), QStringLiteral("konstantní symbol")));
    pridat("Specifický symbol", symbol(hodnoty.value(QStringLiteral("X-SS")), QStringLiteral("specifický symbol")));
    pridat("Zpráva pro příjemce", hodnoty.value(QStringLiteral("MSG")));
    if (!hodnoty.value(QStringLiteral("X-INV")).isEmpty())
        faktura(hodnoty.value(QStringLiteral("X-INV")), d);
    return d;
}

QString QrPlatba::popis(const DokladFaktury &d)
{
    QStringList radky = d.bezMista.filter(QRegularExpression(QStringLiteral("^(IBAN|Měna):")));
    if (d.maCastku)
        radky << QStringLiteral("Částka: %1").arg(formatSettings().formatMoney(d.castka));
    if (!d.variabilniSymbol.isEmpty())
        radky << QStringLiteral("Variabilní symbol: %1").arg(d.variabilniSymbol);
    return radky.join(QStringLiteral("\r\n"));
}

QStringList QrPlatbaObrazek::kody(const QImage &image)
{
    const int w = image.width(), h = image.height();
    const QByteArray y = SedyObraz::zbaru(image);
    zbar::ImageScanner scanner;
    scanner.set_config(zbar::ZBAR_NONE, zbar::ZBAR_CFG_ENABLE, 0);
    scanner.set_config(zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_ENABLE, 1);
    const auto skenovat = [&](const QByteArray &pixels) {
        zbar::Image z(unsigned(w), unsigned(h), "Y800", pixels.constData(), unsigned(pixels.size()));
        QStringList out;
        if (scanner.scan(z) > 0)
            for (auto s = z.symbol_begin(); s != z.symbol_end(); ++s)
                out << QString::fromStdString(s->get_data());
        return out;
    };
    QStringList out = skenovat(y);
    if (out.isEmpty() && w > 2 && h > 2)
        out = skenovat(SedyObraz::median3(y, w, h)); // specks of a noisy scan
    return out;
}

QStringList QrPlatbaObrazek::platby(const QString &path, const std::atomic_bool *storno)
{
    const QString jmeno = QFileInfo(path).fileName();
    const QByteArray data = ObsahSkenu::precist(path, ObsahSkenu::NejvetsiSoubor);
    const auto zastaveno = [storno] { return storno && storno->load(); };
    QStringList platby;
    bool nejakyKod = false;
    bool vynechano = false; // pages past the limit
    const auto hledat = [&](const QImage &img) {
        if (img.isNull())
            return;
        for (const QString &k : kody(img)) {
            nejakyKod = true;
            if (k.startsWith(QLatin1String("SPD*")) && !platby.contains(k))
                platby << k;
        }
    };
    if (data.startsWith("%PDF-")) {
        const std::unique_ptr<Poppler::Document> doc = Poppler::Document::loadFromData(data);
        if (!doc || doc->isLocked())
            throw Exception(QStringLiteral("Soubor PDF „%1” nelze otevřít.").arg(jmeno));
        vynechano = doc->numPages() > NejvyseStran;
        for (int i = 0; i < std::min(doc->numPages(), NejvyseStran) && !zastaveno(); ++i)
            if (const std::unique_ptr<Poppler::Page> page = doc->page(i))
                hledat(ObsahSkenu::vykreslit(*page, 300));
    } else {
        int pocet = 0;
        const QImage img = ObsahSkenu::strana(data, false, 0, 0, &pocet);
        if (img.isNull())
            throw Exception(QStringLiteral("Soubor „%1” není obrázek ani PDF.").arg(jmeno));
        hledat(img);
    }
    if (zastaveno())
        return {};
    if (platby.isEmpty())
        throw Exception(!nejakyKod ? vynechano ? QStringLiteral("V prvních %1 stranách souboru „%2” není žádný QR kód.").arg(NejvyseStran).arg(jmeno)
                                               : QStringLiteral("V souboru „%1” není žádný QR kód.").arg(jmeno)
                                   : QStringLiteral("QR kód v souboru „%1” není QR Platba.").arg(jmeno));
    return platby;
}

DokladFaktury QrPlatbaObrazek::nacist(const QString &path)
{
    const QStringList p = platby(path);
    if (p.size() > 1)
        throw Exception(QStringLiteral("V souboru „%1” je %2 různých QR Plateb.").arg(QFileInfo(path).fileName()).arg(p.size()));
    return QrPlatba::rozebrat(p.value(0));
}
