#include "CannedHttpServer.h"

#include <QTcpSocket>
#include <QTimer>

#include <memory>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

CannedHttpServer::CannedHttpServer(QObject *parent) : QTcpServer(parent)
{
    connect(this, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *s = nextPendingConnection())
            serve(s);
    });
}

bool CannedHttpServer::start() { return listen(QHostAddress::LocalHost, 0); }

QString CannedHttpServer::url() const { return QStringLiteral("http://127.0.0.1:%1/api").arg(serverPort()); }

void CannedHttpServer::setReply(const QByteArray &body, const QByteArray &contentType, bool withLength)
{
    m_body = body;
    m_type = contentType;
    m_withLength = withLength;
}

void CannedHttpServer::setRawReply(const QByteArray &bytes, bool close)
{
    m_raw = bytes;
    m_rawClose = close;
}

void CannedHttpServer::setDrip(const QByteArray &body, int intervalMs)
{
    setReply(body);
    m_dripMs = intervalMs;
}

void CannedHttpServer::answer(QTcpSocket *socket)
{
    if (closeOnRequest) {
        socket->disconnectFromHost();
        return;
    }
    if (!m_raw.isEmpty()) {
        socket->write(m_raw);
        if (m_rawClose)
            socket->disconnectFromHost();
        return;
    }
    QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: " + m_type + "\r\nConnection: close\r\n";
    if (m_withLength)
        head += "Content-Length: " + QByteArray::number(m_body.size()) + "\r\n";
    socket->write(head + "\r\n");
    if (m_dripMs > 0) {
        auto *timer = new QTimer(socket);
        auto sent = std::make_shared<qsizetype>(0);
        connect(timer, &QTimer::timeout, socket, [this, socket, timer, sent] {
            if (*sent >= m_body.size()) {
                timer->stop();
                socket->disconnectFromHost();
                return;
            }
            socket->write(m_body.mid((*sent)++, 1));
        });
        timer->start(m_dripMs);
        return;
    }
    socket->write(m_body);
    socket->disconnectFromHost();
}

void CannedHttpServer::serve(QTcpSocket *socket)
{
    ++connections;
    auto buffer = std::make_shared<QByteArray>();
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
        *buffer += socket->readAll();
        const qsizetype end = buffer->indexOf("\r\n\r\n");
        if (end < 0)
            return;
        qsizetype length = 0;
        for (const QByteArray &line : buffer->left(end).split('\n'))
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toLongLong();
        if (buffer->size() < end + 4 + length)
            return;
        requests.append(buffer->mid(end + 4, length));
        buffer->remove(0, end + 4 + length);
        answer(socket);
    });
}

FullBacklogSocket::FullBacklogSocket()
{
    m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr *>(&addr), len) != 0
        || ::listen(m_listener, 0) != 0 || ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&addr), &len) != 0)
        return;
    m_port = ntohs(addr.sin_port);
    // Fill the queue until a connection attempt stays unanswered.
    for (int i = 0; i < 16; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        ::fcntl(fd, F_SETFL, O_NONBLOCK);
        ::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
        m_fillers.append(fd);
        pollfd p{fd, POLLOUT, 0};
        if (::poll(&p, 1, 300) == 0) {
            m_ready = true;
            return;
        }
    }
}

FullBacklogSocket::~FullBacklogSocket()
{
    for (int fd : m_fillers)
        ::close(fd);
    if (m_listener >= 0)
        ::close(m_listener);
}
