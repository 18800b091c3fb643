#include "espis/embedded/EspisSimLauncher.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QRegularExpression>

#ifdef Q_OS_LINUX
#include <csignal>
#include <sys/prctl.h>
#endif

EspisSimLauncher::EspisSimLauncher(QObject *parent) : QObject(parent) {}

EspisSimLauncher::~EspisSimLauncher()
{
    stop();
}

bool EspisSimLauncher::fail(Failure failure)
{
    m_failure = failure;
    if (failure == Failure::NotStarted)
        m_processError = m_process->errorString();
    if (failure == Failure::Exited)
        m_exitCode = m_process->exitCode();
    stop();
    return false;
}

bool EspisSimLauncher::start(const QString &program, const QStringList &arguments, const QByteArray &input,
                             int timeoutMs)
{
    stop();
    m_failure = Failure::None;
    m_processError.clear();
    m_exitCode = 0;
    m_firstLine.clear();

    m_process = new QProcess(this);
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
#ifdef Q_OS_LINUX
    // The simulator must not outlive a parent that crashed.
    m_process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
#endif
    m_process->start(program, arguments);
    if (!m_process->waitForStarted(timeoutMs))
        return fail(Failure::NotStarted);
    if (!input.isEmpty())
        m_process->write(input);
    m_process->closeWriteChannel();

    QDeadlineTimer deadline(timeoutMs);
    while (!m_process->canReadLine() && !deadline.hasExpired()) {
        if (m_process->state() != QProcess::Running)
            break;
        m_process->waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
    }
    if (!m_process->canReadLine()) {
        if (m_process->state() != QProcess::Running || m_process->waitForFinished(50))
            return fail(Failure::Exited);
        return fail(Failure::NotReady);
    }
    m_firstLine = m_process->readLine().trimmed();
    static const QRegularExpression ready(
        QStringLiteral("^espis-sim ready host=(\\S+) control=(\\d+) addresses=(\\d+(?:,\\d+)*)$"));
    const QRegularExpressionMatch m = ready.match(QString::fromUtf8(m_firstLine));
    if (!m.hasMatch())
        return fail(Failure::NotReady);
    m_host = m.captured(1);
    m_controlPort = m.captured(2).toInt();
    for (const QString &p : m.captured(3).split(QLatin1Char(',')))
        m_ports.append(p.toInt());
    // Nothing else is expected on its output; drain it so that it never blocks.
    connect(m_process, &QProcess::readyReadStandardOutput, m_process, [p = m_process] { p->readAllStandardOutput(); });
    return true;
}

void EspisSimLauncher::stop()
{
    if (m_process) {
        if (m_process->state() != QProcess::NotRunning) {
            m_process->kill();
            m_process->waitForFinished(5000);
        }
        delete m_process;
        m_process = nullptr;
    }
    m_host.clear();
    m_controlPort = 0;
    m_ports.clear();
}

bool EspisSimLauncher::isRunning() const
{
    return m_process && m_process->state() == QProcess::Running;
}
