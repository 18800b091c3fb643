#pragma once

#include "HttpMessage.h"

#include <QObject>

class QTcpSocket;

// Reads HTTP/1.1 requests from one socket, one at a time, and writes their responses.
// Keep-alive is honoured; a request waits until the previous one was answered.
class HttpConnection : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 MaxBody = 32 * 1024 * 1024;
    static constexpr int MaxHeader = 64 * 1024;

    explicit HttpConnection(QTcpSocket *socket, QObject *parent = nullptr);

    void respond(const HttpResponse &response);
    void drop();   // close without an answer
    void hang();   // never answer; keep the connection open
    void closeWhenIdle();

signals:
    void requestReceived(HttpConnection *connection, const HttpRequest &request);

private:
    void readData();
    void processBuffer();
    void fail(int status, const QByteArray &text);
    void finish();

    QTcpSocket *m_socket;
    QByteArray m_buffer;
    bool m_busy = false;
    bool m_keepAlive = true;
    bool m_closing = false;
};
