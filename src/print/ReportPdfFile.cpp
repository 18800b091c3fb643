#include "print/ReportPdfFile.h"

#include "app/Exception.h"
#include "print/ReportRenderer.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

void ReportPdfFile::save(const ReportDocument &doc, const QString &path)
{
    const QFileInfo target(path);
    const QString shown = QDir::toNativeSeparators(target.absoluteFilePath());
    const QString folder = QDir::toNativeSeparators(target.absolutePath());
    const auto refused = [&](const QString &why) {
        return Exception(QStringLiteral("Soubor PDF %1 nelze uložit: %2").arg(shown, why));
    };
    if (path.trimmed().isEmpty())
        throw Exception(QStringLiteral("Není zadán název souboru PDF."));
    if (target.isDir())
        throw refused(QStringLiteral("je to složka."));
    if (!target.absoluteDir().exists())
        throw refused(QStringLiteral("složka %1 neexistuje.").arg(folder));

    QSaveFile file(target.absoluteFilePath());
    if (!file.open(QIODevice::WriteOnly))
        throw refused(QStringLiteral("do složky %1 nelze zapisovat (%2).").arg(folder, file.errorString()));
    ReportRenderer::writePdf(doc, file, shown); // a throw drops the temporary file
    if (file.error() != QFileDevice::NoError) {
        const QString why = file.errorString();
        file.cancelWriting();
        throw refused(QStringLiteral("zápis se nezdařil (%1).").arg(why));
    }
    if (file.size() == 0) {
        file.cancelWriting();
        throw refused(QStringLiteral("nic se nezapsalo."));
    }
    if (!file.commit())
        throw refused(QStringLiteral("soubor se nepodařilo dokončit (%1).").arg(file.errorString()));
}
