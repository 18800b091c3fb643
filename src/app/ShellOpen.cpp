#include "app/ShellOpen.h"

#include <QDesktopServices>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace {
FileOpener &opener()
{
    static FileOpener o;
    return o;
}
#if !defined(Q_OS_WIN) && !defined(Q_OS_MACOS)
// On a freedesktop system xdg-open is started detached and "succeeds" even when no program is
// associated with the file: xdg-mime tells whether the desktop has one for its type.
bool maProgram(const QString &path)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty())
        return false;
    const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (xdgMime.isEmpty())
        return true; // nothing to ask: xdg-open decides
    QProcess dotaz;
    dotaz.start(xdgMime, {QStringLiteral("query"), QStringLiteral("default"),
                          QMimeDatabase().mimeTypeForFile(path).name()});
    if (!dotaz.waitForFinished(5000)) {
        dotaz.kill();
        dotaz.waitForFinished(1000);
        return true;
    }
    return !dotaz.readAllStandardOutput().trimmed().isEmpty();
}
#else
bool maProgram(const QString &) { return true; }
#endif

} // namespace

bool openWithAssociatedProgram(const QString &path)
{
    if (opener())
        return opener()(path);
    return maProgram(path) && QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void setFileOpener(FileOpener o)
{
    opener() = std::move(o);
}
