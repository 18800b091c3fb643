#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class QProcess;

// Starts the eSpis simulator (tools/espis-sim) as a child process and waits for its ready line
// "espis-sim ready host=<ip> control=<port> addresses=<p1>,<p2>,...". The child dies with this
// object and, on Linux, with the parent process.
class EspisSimLauncher : public QObject
{
    Q_OBJECT
public:
    enum class Failure { None, NotStarted, Exited, NotReady };

    explicit EspisSimLauncher(QObject *parent = nullptr);
    ~EspisSimLauncher() override;

    // Starts `program` with `arguments`, writes `input` to its standard input and closes it, and
    // waits up to timeoutMs for the ready line. False with failure() on any other first line.
    bool start(const QString &program, const QStringList &arguments, const QByteArray &input, int timeoutMs);
    void stop();
    bool isRunning() const;

    Failure failure() const { return m_failure; }
    QString processError() const { return m_processError; } // for Failure::NotStarted
    int exitCode() const { return m_exitCode; }             // for Failure::Exited
    QByteArray firstLine() const { return m_firstLine; }    // what came instead of the ready line

    QString host() const { return m_host; }
    int controlPort() const { return m_controlPort; }
    QList<int> ports() const { return m_ports; }

private:
    bool fail(Failure failure);

    QProcess *m_process = nullptr;
    Failure m_failure = Failure::None;
    QString m_processError;
    int m_exitCode = 0;
    QByteArray m_firstLine;
    QString m_host;
    int m_controlPort = 0;
    QList<int> m_ports;
};
