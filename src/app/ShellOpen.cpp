#include "app/ShellOpen.h"

#include <QDesktopServices>
#include <QUrl>

namespace {
FileOpener &opener()
{
    static FileOpener o;
    return o;
}
} // namespace

bool openWithAssociatedProgram(const QString &path)
{
    if (opener())
        return opener()(path);
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void setFileOpener(FileOpener o)
{
    opener() = std::move(o);
}
