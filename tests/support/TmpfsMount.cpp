#include "support/TmpfsMount.h"

#include <QFile>
#include <QProcess>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

TmpfsMount::~TmpfsMount()
{
    if (m_mounted && !run({QStringLiteral("umount"), path()}, nullptr))
        run({QStringLiteral("umount"), QStringLiteral("-l"), path()}, nullptr);
}

bool TmpfsMount::run(const QStringList &args, QString *whyNot)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(args.first(), args.mid(1));
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        if (whyNot)
            *whyNot = QStringLiteral("%1: %2").arg(args.join(QLatin1Char(' ')),
                                                  p.error() == QProcess::FailedToStart
                                                      ? QStringLiteral("not started")
                                                      : QString::fromLocal8Bit(p.readAll()).trimmed());
        return false;
    }
    return true;
}

bool TmpfsMount::mount(qint64 bytes, QString *whyNot)
{
    if (::geteuid() != 0) {
        *whyNot = QStringLiteral("mounting a tmpfs needs root");
        return false;
    }
    if (!m_dir.isValid()) {
        *whyNot = QStringLiteral("no temporary folder");
        return false;
    }
    m_mounted = run({QStringLiteral("mount"), QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                     QStringLiteral("size=%1").arg(bytes), QStringLiteral("tmpfs"), path()},
                    whyNot);
    return m_mounted;
}

bool TmpfsMount::fill(QString *whyNot)
{
    const int fd = ::open(QFile::encodeName(filePath(kFiller)).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) {
        *whyNot = QStringLiteral("filler: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    const QByteArray chunk(64 * 1024, 'v');
    int error = 0;
    while (::write(fd, chunk.constData(), size_t(chunk.size())) > 0 || (error = errno) == EINTR) {
    }
    ::close(fd);
    if (error != ENOSPC) {
        *whyNot = QStringLiteral("filler: %1").arg(QString::fromLocal8Bit(std::strerror(error)));
        return false;
    }
    return true;
}

bool TmpfsMount::makeReadOnly(QString *whyNot)
{
    return run({QStringLiteral("mount"), QStringLiteral("-o"), QStringLiteral("remount,ro"), path()}, whyNot);
}
