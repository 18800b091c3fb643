#include "import/IsdocSoubor.h"

#include "app/Exception.h"
#include "import/IsdocCteni.h"
#include "import/ZipArchiv.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QXmlStreamReader>

#include <sys/resource.h>

namespace {

constexpr qint64 kMaxManifest = 1024 * 1024;
constexpr qint64 kMaxSeznam = 1024 * 1024; // of the attachments' names
constexpr int kMaxPokusu = 16;          // attachments inflated at most
constexpr int kLimitPdfdetach = 30000;  // ms for one run
constexpr rlim_t kPametPdfdetach = rlim_t(1) << 30;

bool jePdf(const QByteArray &data) { return data.startsWith("%PDF-"); }
bool jeZip(const QByteArray &data) { return data.startsWith("PK\x03\x04"); }

// One run of pdfdetach: its output up to `max` bytes; `prilis` when it had more.
QByteArray pdfdetach(const QStringList &args, qint64 max, bool &prilis)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("pdfdetach"));
    if (program.isEmpty())
        throw Exception(QStringLiteral("Soubor PDF nelze přečíst: chybí program pdfdetach (balík poppler-utils)."));
    QProcess p;
    p.setProgram(program);
    p.setArguments(args);
    p.setStandardErrorFile(QProcess::nullDevice());
    p.setChildProcessModifier([] {
        const rlimit pamet{kPametPdfdetach, kPametPdfdetach};
        setrlimit(RLIMIT_AS, &pamet);
    });
    p.start(QIODevice::ReadOnly);
    if (!p.waitForStarted(5000))
        throw Exception(QStringLiteral("Soubor PDF nelze přečíst: program pdfdetach se nespustil."));
    QElapsedTimer cas;
    cas.start();
    QByteArray out;
    prilis = false;
    for (;;) {
        out += p.readAllStandardOutput();
        if (out.size() > max) {
            prilis = true;
            break;
        }
        if (p.state() == QProcess::NotRunning)
            break;
        if (cas.hasExpired(kLimitPdfdetach)) {
            p.kill();
            p.waitForFinished(5000);
            throw Exception(QStringLiteral("Soubor PDF se nepodařilo přečíst v časovém limitu."));
        }
        p.waitForReadyRead(200);
    }
    if (prilis) {
        p.kill();
        p.waitForFinished(5000);
        return {};
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw Exception(QStringLiteral("Soubor PDF nelze otevřít."));
    return out;
}

// The manifest's main document: <manifest><maindocument filename="…"/></manifest>.
QString hlavniZManifestu(const QByteArray &manifest)
{
    QXmlStreamReader r(manifest);
    int hloubka = 0;
    while (!r.atEnd()) {
        switch (r.readNext()) {
        case QXmlStreamReader::DTD:
            throw Exception(QStringLiteral("Manifest souboru ISDOCX obsahuje definici typu dokumentu (DOCTYPE); "
                                           "soubor nelze načíst."));
        case QXmlStreamReader::StartElement:
            if (++hloubka > IsdocCteni::MaxHloubka)
                throw Exception(QStringLiteral("Manifest souboru ISDOCX má prvky vnořené příliš hluboko."));
            if (hloubka == 2 && r.name() == QLatin1String("maindocument"))
                return r.attributes().value(QLatin1String("filename")).toString();
            break;
        case QXmlStreamReader::EndElement:
            --hloubka;
            break;
        default:
            break;
        }
    }
    throw Exception(r.hasError() ? QStringLiteral("Manifest souboru ISDOCX je poškozený.")
                                 : QStringLiteral("Manifest souboru ISDOCX neuvádí hlavní dokument (maindocument)."));
}

} // namespace

QByteArray IsdocSoubor::prilohaPdf(const QByteArray &pdf)
{
    QTemporaryFile soubor;
    if (!soubor.open() || soubor.write(pdf) != pdf.size() || !soubor.flush())
        throw Exception(QStringLiteral("Soubor PDF nelze uložit do dočasné složky."));
    bool prilis = false;
    const QString seznam = QString::fromUtf8(pdfdetach(
        {QStringLiteral("-enc"), QStringLiteral("UTF-8"), QStringLiteral("-list"), soubor.fileName()}, kMaxSeznam, prilis));
    if (prilis)
        throw Exception(QStringLiteral("Soubor PDF má příliš mnoho příloh."));
    // "1: faktura.isdoc" a line; the ISDOC names first, then other XML.
    QList<std::pair<QString, QString>> kandidati;
    static const QRegularExpression radek(QStringLiteral("^(\\d+): (.*)$"), QRegularExpression::MultilineOption);
    for (const QString &pripona : {QStringLiteral(".isdoc"), QStringLiteral(".xml")}) {
        for (auto it = radek.globalMatch(seznam); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            if (m.captured(2).trimmed().endsWith(pripona, Qt::CaseInsensitive))
                kandidati.append({m.captured(1), m.captured(2).trimmed()});
        }
    }
    QByteArray nalezena;
    for (qsizetype i = 0; i < kandidati.size() && i < kMaxPokusu; ++i) {
        const QByteArray data = pdfdetach({QStringLiteral("-save"), kandidati.at(i).first, QStringLiteral("-o"),
                                           QStringLiteral("/dev/stdout"), soubor.fileName()},
                                          MaxVelikost, prilis);
        if (prilis)
            throw Exception(QStringLiteral("Příloha „%1” souboru PDF je po rozbalení větší než %2 MB; soubor nelze načíst.")
                                .arg(kandidati.at(i).second.left(100))
                                .arg(MaxVelikost / (1024 * 1024)));
        // The first attachment in the ISDOC namespace; another XML only when there is no such one.
        if (data.contains(IsdocCteni::jmenny().toLatin1()))
            return data;
        if (nalezena.isEmpty())
            nalezena = data;
    }
    if (nalezena.isEmpty())
        throw Exception(QStringLiteral("Soubor PDF neobsahuje fakturu ve formátu ISDOC."));
    return nalezena;
}

QByteArray IsdocSoubor::hlavniDokument(const QByteArray &isdocx)
{
    const ZipArchiv zip(isdocx);
    const QStringList nazvy = zip.nazvy();
    QString hlavni;
    if (nazvy.contains(QStringLiteral("manifest.xml"))) {
        hlavni = hlavniZManifestu(zip.soubor(QStringLiteral("manifest.xml"), kMaxManifest));
    } else {
        const QStringList isdoc = nazvy.filter(QRegularExpression(QStringLiteral("\\.isdoc$"),
                                                                  QRegularExpression::CaseInsensitiveOption));
        if (isdoc.size() != 1)
            throw Exception(QStringLiteral("Soubor ISDOCX nemá manifest (manifest.xml) s hlavním dokumentem."));
        hlavni = isdoc.first();
    }
    if (!nazvy.contains(hlavni))
        throw Exception(QStringLiteral("V souboru ISDOCX chybí hlavní dokument „%1”, který uvádí manifest.").arg(hlavni.left(100)));
    return zip.soubor(hlavni, MaxVelikost);
}

DokladFaktury IsdocSoubor::nacist(const QString &path)
{
    const QString jmeno = QFileInfo(path).fileName();
    const QFileInfo info(path); // through links: a link to a device is a device
    if (info.exists() && !info.isFile())
        throw Exception(QStringLiteral("„%1” není obyčejný soubor (je to složka, zařízení nebo roura); nelze jej načíst.").arg(jmeno));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(info.exists() ? QStringLiteral("Soubor „%1” nelze otevřít: nemáte k němu přístup.").arg(jmeno)
                                      : QStringLiteral("Soubor „%1” neexistuje.").arg(jmeno));
    if (file.isSequential())
        throw Exception(QStringLiteral("„%1” není obyčejný soubor (je to složka, zařízení nebo roura); nelze jej načíst.").arg(jmeno));
    // Never more than the limit, whatever the size said.
    const QByteArray data = file.read(MaxVelikost + 1);
    if (file.size() > MaxVelikost || data.size() > MaxVelikost)
        throw Exception(QStringLiteral("Soubor „%1” je příliš velký.").arg(jmeno));
    if (jePdf(data))
        return IsdocCteni::precist(prilohaPdf(data));
    if (jeZip(data))
        return IsdocCteni::precist(hlavniDokument(data));
    return IsdocCteni::precist(data);
}
