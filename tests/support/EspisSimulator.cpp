#include "EspisSimulator.h"

#include "espis/embedded/EspisSimLauncher.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QTemporaryDir>

namespace {

QString generatedPassword()
{
    static const char chars[] = "abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    QString p;
    for (int i = 0; i < 12; ++i)
        p += QLatin1Char(chars[QRandomGenerator::global()->bounded(int(sizeof chars) - 1)]);
    return p;
}

} // namespace

EspisSimulator::EspisSimulator(QObject *parent)
    : QObject(parent), m_launcher(new EspisSimLauncher(this)), m_password(generatedPassword())
{
}

EspisSimulator::~EspisSimulator()
{
    stop();
}

QString EspisSimulator::executablePath()
{
    return QStringLiteral(LEDVORA_BINARY_DIR "/tools/espis-sim/espis-sim");
}

QString EspisSimulator::defaultSeedFile()
{
    return QStringLiteral(LEDVORA_SOURCE_DIR "/tools/espis-sim/seed.json");
}

void EspisSimulator::setPassword(const QString &password)
{
    m_password = password;
}

bool EspisSimulator::start(int addresses, const QString &seedFile)
{
    stop();
    m_error.clear();
    const QString exe = executablePath();
    if (!QFileInfo(exe).isExecutable()) {
        m_error = QStringLiteral("espis-sim not built: %1").arg(exe);
        return false;
    }
    m_dir = std::make_unique<QTemporaryDir>();
    QStringList args{QStringLiteral("--addresses"), QString::number(addresses),
                     QStringLiteral("--port"), QStringLiteral("0"),
                     QStringLiteral("--control-port"), QStringLiteral("0"),
                     QStringLiteral("--user"), user()};
    if (!m_password.isEmpty()) {
        const QString file = m_dir->filePath(QStringLiteral("password"));
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly)) {
            m_error = QStringLiteral("cannot write %1").arg(file);
            return false;
        }
        f.write(m_password.toUtf8());
        f.close();
        args << QStringLiteral("--password-file") << file;
    }
    if (!seedFile.isEmpty())
        args << QStringLiteral("--seed") << seedFile;

    if (!m_launcher->start(exe, args, {}, 10000)) {
        switch (m_launcher->failure()) {
        case EspisSimLauncher::Failure::NotStarted:
            m_error = QStringLiteral("espis-sim did not start: %1").arg(m_launcher->processError());
            break;
        case EspisSimLauncher::Failure::Exited:
            m_error = QStringLiteral("espis-sim exited with code %1").arg(m_launcher->exitCode());
            break;
        default:
            m_error = QStringLiteral("espis-sim did not report ready: %1").arg(QString::fromUtf8(m_launcher->firstLine()));
        }
        stop();
        return false;
    }
    m_host = m_launcher->host();
    m_controlPort = m_launcher->controlPort();
    m_ports = m_launcher->ports();
    const QJsonObject status = QJsonDocument::fromJson(control("GET", "/control/status")).object();
    m_school = status.value(QStringLiteral("school")).toBool();
    return true;
}

void EspisSimulator::stop()
{
    m_launcher->stop();
    m_ports.clear();
    m_controlPort = 0;
    m_school = false;
}

bool EspisSimulator::isRunning() const
{
    return m_launcher->isRunning();
}

int EspisSimulator::port(int address) const
{
    return address >= 1 && address <= m_ports.size() ? m_ports.at(address - 1) : 0;
}

QString EspisSimulator::baseUrl(int address) const
{
    return QStringLiteral("http://%1:%2").arg(m_host).arg(port(address));
}

QString EspisSimulator::apiUrl(int address, bool skol) const
{
    if (skol)
        return QStringLiteral("http://%1:7080/skol/xervlet/api/sps_interface").arg(m_host);
    return baseUrl(address) + QStringLiteral("/prod/xervlet/api/sps_interface");
}

QString EspisSimulator::serverListUrl() const
{
    return baseUrl(1) + QStringLiteral("/ESPISService.asmx/getServers");
}

QByteArray EspisSimulator::control(const QByteArray &method, const QByteArray &path,
                                   const QByteArray &body, int *status)
{
    return exchange(QStringLiteral("127.0.0.1"), m_controlPort, method, path, body, {}, status);
}

QByteArray EspisSimulator::exchange(const QString &host, int port, const QByteArray &method, const QByteArray &path,
                                    const QByteArray &body, const QByteArray &headers, int *status)
{
    if (status)
        *status = 0;
    QTcpSocket socket;
    socket.connectToHost(host, quint16(port));
    if (!socket.waitForConnected(5000))
        return {};
    socket.write(method + ' ' + path + " HTTP/1.1\r\nHost: " + host.toLatin1() + "\r\nConnection: close\r\n"
                 "Content-Type: application/json\r\n" + headers + "Content-Length: "
                 + QByteArray::number(body.size()) + "\r\n\r\n" + body);
    QByteArray reply;
    QDeadlineTimer deadline(10000);
    while (socket.state() == QAbstractSocket::ConnectedState && !deadline.hasExpired()) {
        if (socket.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))))
            reply += socket.readAll();
    }
    reply += socket.readAll();
    const int split = int(reply.indexOf("\r\n\r\n"));
    if (split < 0)
        return {};
    if (status) {
        const QList<QByteArray> first = reply.left(reply.indexOf("\r\n")).split(' ');
        *status = first.size() > 1 ? first.at(1).toInt() : 0;
    }
    return reply.mid(split + 4);
}

void EspisSimulator::setFault(int address, const QString &mode, const QVariantMap &extra)
{
    QVariantMap m = extra;
    m.insert(QStringLiteral("address"), address);
    m.insert(QStringLiteral("mode"), mode);
    control("POST", "/control/fault", QJsonDocument(QJsonObject::fromVariantMap(m)).toJson());
}

void EspisSimulator::setFaultAfter(int address, const QString &afterCommand, const QString &mode,
                                   const QVariantMap &extra)
{
    QVariantMap m = extra;
    m.insert(QStringLiteral("address"), address);
    m.insert(QStringLiteral("afterCommand"), afterCommand);
    m.insert(QStringLiteral("mode"), mode);
    control("POST", "/control/fault-after", QJsonDocument(QJsonObject::fromVariantMap(m)).toJson());
}

bool EspisSimulator::setDocumentState(qint64 sid, const QString &state)
{
    QJsonObject o{{QStringLiteral("sid"), QString::number(sid)}};
    if (!state.isEmpty())
        o.insert(QStringLiteral("state"), state);
    int status = 0;
    control("POST", "/control/document", QJsonDocument(o).toJson(), &status);
    return status == 200;
}

void EspisSimulator::clearFaults()
{
    for (int a = 0; a <= addressCount(); ++a)
        setFault(a, QStringLiteral("none"));
}

QJsonArray EspisSimulator::documents()
{
    return QJsonDocument::fromJson(control("GET", "/control/documents")).array();
}

QJsonArray EspisSimulator::requestLog()
{
    return QJsonDocument::fromJson(control("GET", "/control/requests")).array();
}

QList<QByteArray> EspisSimulator::requests()
{
    QList<QByteArray> bodies;
    for (const QJsonValue &v : requestLog())
        bodies.append(QByteArray::fromBase64(v.toObject().value(QStringLiteral("body")).toString().toLatin1()));
    return bodies;
}

void EspisSimulator::reset()
{
    control("POST", "/control/reset");
}
