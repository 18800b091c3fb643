#include "print/export/AtomicFileWriter.h"

#include "print/export/ExportFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {

constexpr qsizetype kBufferSize = 64 * 1024;
// Not an errno value: the target is a file the user may not change.
constexpr int kReadOnlyFile = 1 << 20;

#ifdef Q_OS_WIN
const wchar_t *native(const QString &path) { return reinterpret_cast<const wchar_t *>(path.utf16()); }

int openNew(const QString &path, int)
{
    return _wopen(native(path), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
}
qint64 writeSome(int fd, const char *data, qint64 len) { return _write(fd, data, unsigned(qMin<qint64>(len, 1 << 30))); }
int syncFile(int fd) { return _commit(fd); }
int closeFile(int fd) { return _close(fd); }
int removeFile(const QString &path) { return _wunlink(native(path)); }
int replaceFile(const QString &from, const QString &to)
{
    if (MoveFileExW(native(from), native(to), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return 0;
    switch (GetLastError()) {
    case ERROR_DISK_FULL: case ERROR_HANDLE_DISK_FULL: errno = ENOSPC; break;
    case ERROR_ACCESS_DENIED: case ERROR_WRITE_PROTECT: errno = EACCES; break;
    case ERROR_PATH_NOT_FOUND: errno = ENOENT; break;
    default: errno = EIO; break;
    }
    return -1;
}
void syncFolder(const QString &) {}
int modeOf(const QString &) { return 0; }
void setMode(int, int) {}
#else
QByteArray native(const QString &path) { return QFile::encodeName(path); }

int openNew(const QString &path, int mode)
{
    int fd;
    do
        fd = ::open(native(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    while (fd < 0 && errno == EINTR);
    return fd;
}
qint64 writeSome(int fd, const char *data, qint64 len)
{
    qint64 n;
    do
        n = ::write(fd, data, size_t(len));
    while (n < 0 && errno == EINTR);
    return n;
}
int syncFile(int fd)
{
    const int r = ::fsync(fd);
    // A file system that cannot sync (EINVAL) has nothing more to write out.
    return r < 0 && errno == EINVAL ? 0 : r;
}
int closeFile(int fd) { return ::close(fd); }
int removeFile(const QString &path) { return ::unlink(native(path).constData()); }
int replaceFile(const QString &from, const QString &to) { return ::rename(native(from).constData(), native(to).constData()); }
// After the rename the file is in place; syncing its folder only makes the new name survive a
// power cut, so a folder that cannot be synced is no failure of the save.
void syncFolder(const QString &folder)
{
    const int fd = ::open(native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}
int modeOf(const QString &path)
{
    struct stat st{};
    return ::stat(native(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : 0666;
}
void setMode(int fd, int mode) { ::fchmod(fd, mode_t(mode)); }
#endif

QString reason(int error)
{
    switch (error) {
    case 0:
        return QStringLiteral("zápis se nezdařil");
    case kReadOnlyFile:
        return QStringLiteral("soubor je jen pro čtení");
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
        return QStringLiteral("na disku není dost místa");
    case EROFS: case EACCES: case EPERM:
        return QStringLiteral("do složky nelze zapisovat");
    case ENOENT: case ENOTDIR:
        return QStringLiteral("složka neexistuje");
    case EFBIG:
        return QStringLiteral("soubor je pro tento disk příliš velký");
    case EISDIR:
        return QStringLiteral("pod tímto názvem je složka");
    case ENAMETOOLONG:
        return QStringLiteral("název souboru je příliš dlouhý");
    default:
        return QStringLiteral("zápis se nezdařil (chyba systému č. %1)").arg(error);
    }
}

} // namespace

AtomicFileWriter::AtomicFileWriter(const QString &path)
{
    // A link is written through: the file it points to is replaced, the link stays.
    const QFileInfo info(path);
    m_target = info.isSymLink() ? info.symLinkTarget() : info.absoluteFilePath();
}

AtomicFileWriter::~AtomicFileWriter()
{
    discard();
}

QString AtomicFileWriter::message(const QString &path, int error, bool oldFileKept)
{
    QString text = QStringLiteral("Soubor %1 se nepodařilo uložit: %2.").arg(QDir::toNativeSeparators(path), reason(error));
    if (oldFileKept)
        text += QStringLiteral("\r\nPůvodní soubor zůstal beze změny.");
    return text;
}

QString AtomicFileWriter::failure() const
{
    return m_error < 0 ? QString() : message(m_target, m_error, QFileInfo::exists(m_target));
}

void AtomicFileWriter::fail(int error)
{
    if (m_error < 0)
        m_error = error;
    setErrorString(failure());
}

void AtomicFileWriter::begin()
{
    const QFileInfo target(m_target);
    const int mode = target.exists() ? modeOf(m_target) : 0666;
    for (int attempt = 0; m_fd < 0; ++attempt) {
        const QString suffix = QString::number(QRandomGenerator::global()->generate(), 36);
        m_temporary = target.dir().filePath(target.fileName() + QLatin1Char('.') + suffix + QStringLiteral(".tmp"));
        m_fd = openNew(m_temporary, mode);
        if (m_fd < 0 && (errno != EEXIST || attempt == 100)) {
            fail(errno);
            m_temporary.clear();
            throwFailure();
        }
    }
    if (target.exists() && !target.isWritable()) {
        fail(kReadOnlyFile);
        throwFailure();
    }
    // The umask of the creation must not narrow the rights the old file had.
    if (target.exists())
        setMode(m_fd, mode);
    QIODevice::open(QIODevice::WriteOnly);
}

qint64 AtomicFileWriter::writeData(const char *data, qint64 len)
{
    if (m_error >= 0 || m_fd < 0)
        return -1;
    m_buffer.append(data, len);
    if (m_buffer.size() >= kBufferSize && !flushBuffer())
        return -1;
    return len;
}

bool AtomicFileWriter::flushBuffer()
{
    qint64 done = 0;
    while (done < m_buffer.size()) {
        const qint64 n = writeSome(m_fd, m_buffer.constData() + done, m_buffer.size() - done);
        if (n <= 0) {
            fail(n < 0 ? errno : ENOSPC);
            m_buffer.clear();
            return false;
        }
        done += n;
    }
    m_buffer.clear();
    return true;
}

void AtomicFileWriter::commit()
{
    if (m_committed)
        return;
    if (m_fd < 0 && m_error < 0)
        fail(EBADF);
    if (m_error >= 0 || !flushBuffer())
        throwFailure();
    if (syncFile(m_fd) != 0) {
        fail(errno);
        throwFailure();
    }
    const int closed = closeFile(m_fd);
    m_fd = -1;
    if (closed != 0) {
        fail(errno);
        throwFailure();
    }
    if (replaceFile(m_temporary, m_target) != 0) {
        fail(errno);
        throwFailure();
    }
    m_committed = true;
    m_temporary.clear();
    syncFolder(QFileInfo(m_target).absolutePath());
    QIODevice::close();
}

void AtomicFileWriter::discard()
{
    if (m_fd >= 0) {
        closeFile(m_fd);
        m_fd = -1;
    }
    if (!m_temporary.isEmpty()) {
        removeFile(m_temporary);
        m_temporary.clear();
    }
    m_buffer.clear();
    if (isOpen())
        QIODevice::close();
}

void AtomicFileWriter::throwFailure()
{
    const QString text = failure();
    discard();
    throw EExportFile(text);
}
