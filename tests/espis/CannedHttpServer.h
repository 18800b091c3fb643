#pragma once

#include <QByteArray>
#include <QList>
#include <QTcpServer>

// A loopback HTTP server that answers every request with one fixed reply, for replies the
// simulator does not make (odd bodies, huge bodies). Records the request bodies.
class CannedHttpServer : public QTcpServer
{
    Q_OBJECT
public:
    explicit CannedHttpServer(QObject *parent = nullptr);
    bool start();
    QString url() const;

    // Body sent with status 200; without a length the body ends with the connection.
    void setReply(const QByteArray &body, const QByteArray &contentType = "text/xml", bool withLength = true);
    // These bytes as the whole answer, then the connection closed or kept open.
    void setRawReply(const QByteArray &bytes, bool close = true);
    // A head promising the body, then the body one byte every intervalMs.
    void setDrip(const QByteArray &body, int intervalMs);
    // Every request read is answered by closing the connection, nothing written.
    bool closeOnRequest = false;
    QList<QByteArray> requests;
    int connections = 0;

private:
    void serve(QTcpSocket *socket);
    void answer(QTcpSocket *socket);
    QByteArray m_body;
    QByteArray m_type;
    bool m_withLength = true;
    QByteArray m_raw;
    bool m_rawClose = true;
    int m_dripMs = 0;
};

// A listening socket whose backlog is full: a new connection attempt gets no answer.
class FullBacklogSocket
{
public:
    FullBacklogSocket();
    ~FullBacklogSocket();
    bool isReady() const { return m_ready; }
    int port() const { return m_port; }

private:
    int m_listener = -1;
    QList<int> m_fillers;
    int m_port = 0;
    bool m_ready = false;
};
