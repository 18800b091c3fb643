/*
 * Collects socket bytes in a buffer, cuts complete requests from it and emits them one by one. A
 * request keeps the connection busy until respond() is called, so pipelined ones wait in the
 * buffer. A request that cannot be accepted is answered here with an error page, which ends the
 * connection. The closing flag is never cleared once set, and later input is thrown away. The
 * object deletes itself when the socket disconnects.
 */
#include "HttpConnection.h"

#include <QTcpSocket>
#include <QTimer>

#include <sys/socket.h>

HttpConnection::HttpConnection(QTcpSocket *socket, QObject *parent)
    : QObject(parent), m_socket(socket)
{
    socket->setParent(this);
    connect(socket, &QTcpSocket::readyRead, this, &HttpConnection::readData);
    connect(socket, &QTcpSocket::disconnected, this, &QObject::deleteLater);
    // Bytes that arrived before the connect above may raise no further readyRead. The queued call
    // picks them up, after the creator has had a chance to connect to requestReceived.
    QTimer::singleShot(0, this, &HttpConnection::readData);
}

void HttpConnection::readData()
{
    if (m_closing) {
        m_socket->readAll(); // discard what follows a refused request
        return;
    }
    m_buffer += m_socket->readAll();
    processBuffer();
}

void HttpConnection::processBuffer()
{
    if (m_busy || m_closing)
        return;
    const qsizetype end = m_buffer.indexOf("\r\n\r\n");
    if (end < 0) {
        if (m_buffer.size() > MaxHeader)
            fail(431, "Hlavička požadavku je příliš dlouhá.");
        return;
    }
    // Catches a long header that arrived together with its end mark, which the check above does
    // not cover.
    if (end > MaxHeader) {
        fail(431, "Hlavička požadavku je příliš dlouhá.");
        return;
    }
    const QList<QByteArray> lines = m_buffer.left(end).split('\n');
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    if (first.size() != 3 || !first.at(2).startsWith("HTTP/1.") || first.at(1).isEmpty()) {
        fail(400, "Chybný řádek požadavku.");
        return;
    }
    HttpRequest req;
    req.method = first.at(0);
    req.version = first.at(2);
    const QByteArray target = first.at(1);
    const qsizetype q = target.indexOf('?');
    req.path = q < 0 ? target : target.left(q);
    req.query = q < 0 ? QByteArray() : target.mid(q + 1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0) {
            fail(400, "Chybná hlavička požadavku.");
            return;
        }
        req.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
    }
    if (!req.header("transfer-encoding").isEmpty()) {
        fail(501, "Kódování přenosu není podporováno.");
        return;
    }
    qint64 length = 0;
    if (req.headers.contains("content-length")) {
        bool ok = false;
        length = req.header("content-length").toLongLong(&ok);
        if (!ok || length < 0) {
            fail(400, "Chybná délka těla požadavku.");
            return;
        }
    }
    if (length > MaxBody) {
        fail(413, "Tělo požadavku je větší než 32 MiB.");
        return;
    }
    // Nothing leaves the buffer until the body is complete, so the header is parsed again on each
    // arrival. With end = 100 and length = 20, the request needs 124 bytes.
    if (m_buffer.size() < end + 4 + length) {
        if (req.header("expect").toLower() == "100-continue" && m_buffer.size() == end + 4)
            m_socket->write("HTTP/1.1 100 Continue\r\n\r\n");
        return;
    }
    req.body = m_buffer.mid(end + 4, length);
    m_buffer.remove(0, end + 4 + length);
    const QByteArray connection = req.header("connection").toLower();
    m_keepAlive = req.version == "HTTP/1.1" ? connection != "close" : connection == "keep-alive";
    // Set before the signal because a slot may call respond() at once, which clears it; set
    // afterwards, it would block the connection for good.
    m_busy = true;
    emit requestReceived(this, req);
}

void HttpConnection::respond(const HttpResponse &response)
{
    if (m_closing || m_socket->state() != QAbstractSocket::ConnectedState)
        return;
    m_socket->write(response.serialize(m_keepAlive));
    m_busy = false;
    if (!m_keepAlive) {
        finish();
        return;
    }
    // Requests already buffered raise no readyRead, so processing is restarted here, queued to
    // avoid recursion when a slot answers inside the signal.
    QTimer::singleShot(0, this, &HttpConnection::processBuffer);
}

void HttpConnection::drop()
{
    m_closing = true;
    m_socket->abort();
    deleteLater();
}

void HttpConnection::hang()
{
    m_closing = true; // stop reading further requests
}

void HttpConnection::closeWhenIdle()
{
    // A busy connection still sends its answer; respond() then sees keep-alive off and closes.
    m_keepAlive = false;
    if (!m_busy && !m_closing)
        finish();
}

void HttpConnection::fail(int status, const QByteArray &text)
{
    m_keepAlive = false;
    m_socket->write(HttpResponse::html(status, QByteArray::number(status), text).serialize(false));
    finish();
}

void HttpConnection::finish()
{
    // Lingering close: send the whole answer, stop sending, then read and discard until the
    // peer closes (or 5 s), so that the peer sees the answer instead of a reset.
    m_closing = true;
    auto shutdownWrite = [this] {
        // Shutting down sooner would cut off bytes still in Qt's buffer, so this is tried again on
        // each bytesWritten.
        if (m_socket->bytesToWrite() == 0 && m_socket->socketDescriptor() >= 0)
            ::shutdown(int(m_socket->socketDescriptor()), SHUT_WR);
    };
    connect(m_socket, &QTcpSocket::bytesWritten, this, shutdownWrite);
    m_socket->flush();
    shutdownWrite();
    m_socket->readAll();
    QTimer::singleShot(5000, this, [this] { m_socket->abort(); deleteLater(); });
}
