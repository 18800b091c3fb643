#include "print/export/ExportFile.h"

#include <QDir>
#include <QSaveFile>

namespace {
[[noreturn]] void fail(const QString &path, const QString &reason)
{
    throw EExportFile(QStringLiteral("Soubor %1 nelze zapsat:\r\n%2").arg(QDir::toNativeSeparators(path), reason));
}
} // namespace

void writeExportFile(const QString &path, const std::function<void(QIODevice &)> &write)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        fail(path, file.errorString());
    write(file); // an exception drops the temporary file
    if (file.error() != QFileDevice::NoError) {
        const QString reason = file.errorString();
        file.cancelWriting();
        fail(path, reason);
    }
    if (!file.commit())
        fail(path, file.errorString());
}
