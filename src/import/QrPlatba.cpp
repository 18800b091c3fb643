#include "import/QrPlatba.h"

#include "app/Exception.h"
#include "app/FormatSettings.h"
#include "import/SedyObraz.h"

#include <QByteArray>
#include <algorithm>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <poppler-qt6.h>
#include <zbar.h>
#include <zlib.h>

namespace {

const QString kNeplatny = QStringLiteral("QR kód není platná QR Platba: %1");

[[noreturn]] void odmitnout(const QString &why) { throw Exception(kNeplatny.arg(why)); }

// The pairs of a descriptor, after its header; throws for a wrong header or version.
QStringList pary(const QString &text)
{
    const QStringList casti = text.trimmed().split(QLatin1Char('*'));
    if (casti.value(0) != QLatin1String("SPD"))
        throw Exception(QStringLiteral("QR kód není QR Platba (nezačíná „SPD*”)."));
    if (casti.size() < 2 || casti.at(1) != QLatin1String("1.0"))
        odmitnout(QStringLiteral("neznámá verze „%1”.").arg(casti.value(1)));
    QStringList p = casti.mid(2);
    if (!p.isEmpty() && p.last().isEmpty())
        p.removeLast(); // a trailing "*"
    return p;
}

QString kanonicky(QStringList p)
{
    std::sort(p.begin(), p.end(), [](const QString &a, const QString &b) {
        return a.section(QLatin1Char(':'), 0, 0) < b.section(QLatin1Char(':'), 0, 0);
    });
    return QStringLiteral("SPD*1.0*") + p.join(QLatin1Char('*'));
}

QString crcText(const QString &canonical)
{
    const QByteArray b = canonical.toUtf8();
    const uLong c = ::crc32(::crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef *>(b.constData()), uInt(b.size()));
    return QStringLiteral("%1").arg(qulonglong(c), 8, 16, QLatin1Char('0')).toUpper();
}

} // namespace

QString QrPlatba::crc32(const QString &text)
{
    QStringList p = pary(text);
    p.erase(std::remove_if(p.begin(), p.end(), [](const QString &s) { return s.startsWith(QLatin1String("CRC32:")); }),
            p.end());
    return crcText(kanonicky(p));
}

DokladFaktury QrPlatba::rozebrat(const QString &text)
{
    const QStringList p = pary(text);
    QMap<QString, QString> hodnoty;
    QStringList bezCrc;
    QString crc;
    static const QRegularExpression klic(QStringLiteral("^[A-Z][A-Z0-9-]*$"));
    for (const QString &par : p) {
        const qsizetype dvojtecka = par.indexOf(QLatin1Char(':'));
        const QString k = par.left(dvojtecka);
        if (dvojtecka <= 0 || !klic.match(k).hasMatch())
            odmitnout(QStringLiteral("chybná položka „%1”.").arg(par));
        if (hodnoty.contains(k) || (k == QLatin1String("CRC32") && !crc.isEmpty()))
            odmitnout(QStringLiteral("položka %1 je uvedena dvakrát.").arg(k));
        const QString v = QString::fromUtf8(QByteArray::fromPercentEncoding(par.mid(dvojtecka + 1).toUtf8()));
        if (k == QLatin1String("CRC32")) {
            crc = par.mid(dvojtecka + 1);
            continue;
        }
        bezCrc << par;
        hodnoty.insert(k, v);
    }
    if (!crc.isEmpty() && crc.toUpper() != crcText(kanonicky(bezCrc)))
        odmitnout(QStringLiteral("kontrolní součet CRC32 nesouhlasí."));
    if (!hodnoty.contains(QStringLiteral("ACC")) || hodnoty.value(QStringLiteral("ACC")).isEmpty())
        odmitnout(QStringLiteral("chybí číslo účtu (ACC)."));

    DokladFaktury d;
    const QString am = hodnoty.value(QStringLiteral("AM"));
    if (!am.isEmpty()) {
        static const QRegularExpression castka(QStringLiteral("^\\d{1,7}(\\.\\d{1,2})?$"));
        if (am.size() > 10 || !castka.match(am).hasMatch())
            odmitnout(QStringLiteral("chybná částka „%1”.").arg(am));
        d.castka = Currency::fromString(am);
        d.maCastku = true;
    }
    const QString dt = hodnoty.value(QStringLiteral("DT"));
    if (!dt.isEmpty()) {
        d.datumSplatnosti = QDate::fromString(dt, QStringLiteral("yyyyMMdd"));
        if (dt.size() != 8 || !d.datumSplatnosti.isValid())
            odmitnout(QStringLiteral("chybné datum splatnosti „%1”.").arg(dt));
    }
    const QString vs = hodnoty.value(QStringLiteral("X-VS"));
    if (!vs.isEmpty()) {
        static const QRegularExpression cisla(QStringLiteral("^\\d{1,10}$"));
        if (!cisla.match(vs).hasMatch())
            odmitnout(QStringLiteral("chybný variabilní symbol „%1”.").arg(vs));
        d.variabilniSymbol = vs;
    }
    const auto pridat = [&](const char *caption, const QString &value) {
        if (!value.isEmpty())
            d.bezMista << QStringLiteral("%1: %2").arg(QString::fromUtf8(caption), value);
    };
    pridat("Číslo účtu", hodnoty.value(QStringLiteral("ACC")));
    const QString cc = hodnoty.value(QStringLiteral("CC"));
    if (cc != QLatin1String("CZK"))
        pridat("Měna", cc);
    pridat("Zpráva pro příjemce", hodnoty.value(QStringLiteral("MSG")));
    return d;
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

DokladFaktury QrPlatbaObrazek::nacist(const QString &path)
{
    const QString jmeno = QFileInfo(path).fileName();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Soubor „%1” nelze otevřít: %2").arg(jmeno, file.errorString()));
    const QByteArray data = file.readAll();
    QStringList nalezene;
    const auto hledat = [&](const QImage &img) {
        for (const QString &k : kody(img))
            if (k.startsWith(QLatin1String("SPD*")))
                return k;
            else
                nalezene << k;
        return QString();
    };
    QString platba;
    if (data.startsWith("%PDF-")) {
        const std::unique_ptr<Poppler::Document> doc = Poppler::Document::loadFromData(data);
        if (!doc || doc->isLocked())
            throw Exception(QStringLiteral("Soubor PDF nelze otevřít."));
        for (int i = 0; i < doc->numPages() && platba.isEmpty(); ++i)
            if (const std::unique_ptr<Poppler::Page> page = doc->page(i))
                platba = hledat(page->renderToImage(300, 300));
    } else {
        QImage img;
        if (!img.loadFromData(data))
            throw Exception(QStringLiteral("Soubor „%1” není obrázek ani PDF.").arg(jmeno));
        platba = hledat(img);
    }
    if (platba.isEmpty())
        throw Exception(nalezene.isEmpty() ? QStringLiteral("V souboru „%1” není žádný QR kód.").arg(jmeno)
                                           : QStringLiteral("QR kód v souboru „%1” není QR Platba.").arg(jmeno));
    return QrPlatba::rozebrat(platba);
}
