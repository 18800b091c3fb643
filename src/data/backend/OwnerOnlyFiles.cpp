/*
 * Creates and narrows files and folders so that group and others have no rights to them. On
 * systems other than Unix narrow() changes nothing and makeFolder() only creates the folder.
 */
#include "data/backend/OwnerOnlyFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace OwnerOnlyFiles {

bool narrow(const QString &path)
{
#ifdef Q_OS_UNIX
    const QByteArray native = QFile::encodeName(path);
    struct stat st
    { };
    // lstat looks at a link itself instead of its target, so a link is left alone.
    if (::lstat(native.constData(), &st) != 0 || S_ISLNK(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    const mode_t mode = st.st_mode & 07777;
    // Nothing to take away counts as false too. Example: 0644 & 077 is 044, so the file is changed
    // to 0600; a file at 0600 stops here.
    if ((mode & 077) == 0)
        return false;
    return ::chmod(native.constData(), mode & ~mode_t(077)) == 0;
#else
    Q_UNUSED(path);
    return false;
#endif
}

bool makeFolder(const QString &folder)
{
    if (!QDir().mkpath(folder))
        return false;
#ifdef Q_OS_UNIX
    const QByteArray native = QFile::encodeName(folder);
    struct stat st
    { };
    if (::stat(native.constData(), &st) == 0 && st.st_uid == ::geteuid())
        return ::chmod(native.constData(), S_IRWXU) == 0;
#endif
    return true;
}

bool createFile(const QString &file)
{
    QFile f(file);
    // NewOnly makes the open fail on an existing file, so its content is never truncated.
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return false;
    f.close();
    // The umask may have taken the owner's writing away too.
    return f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

void narrowBook(const QString &file)
{
    for (const char *suffix : {"", "-journal", "-wal", "-shm"}) {
        const QString path = file + QLatin1String(suffix);
        if (QFileInfo::exists(path))
            narrow(path);
    }
}

} // namespace OwnerOnlyFiles
