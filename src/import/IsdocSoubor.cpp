#include "import/IsdocSoubor.h"

#include "app/Exception.h"
#include "import/IsdocCteni.h"

#include <QFile>
#include <QFileInfo>
#include <poppler-qt6.h>

namespace {

constexpr qint64 kMaxVelikost = 64 * 1024 * 1024;

bool jePdf(const QByteArray &data) { return data.startsWith("%PDF-"); }

} // namespace

QByteArray IsdocSoubor::prilohaPdf(const QByteArray &pdf)
{
    const std::unique_ptr<Poppler::Document> doc = Poppler::Document::loadFromData(pdf);
    if (!doc || doc->isLocked())
        throw Exception(QStringLiteral("Soubor PDF nelze otevřít."));
    QByteArray nalezena;
    for (Poppler::EmbeddedFile *f : doc->embeddedFiles()) {
        const QString name = f->name().toLower();
        if (!name.endsWith(QLatin1String(".isdoc")) && !name.endsWith(QLatin1String(".xml")))
            continue;
        const QByteArray data = f->data();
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

DokladFaktury IsdocSoubor::nacist(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Soubor „%1” nelze otevřít: %2").arg(QFileInfo(path).fileName(), file.errorString()));
    if (file.size() > kMaxVelikost)
        throw Exception(QStringLiteral("Soubor „%1” je příliš velký.").arg(QFileInfo(path).fileName()));
    const QByteArray data = file.readAll();
    return IsdocCteni::precist(jePdf(data) ? prilohaPdf(data) : data);
}
