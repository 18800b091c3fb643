#pragma once

#include "Fault.h"
#include "HttpMessage.h"

#include <QHostAddress>
#include <QObject>

#include <functional>

class HttpConnection;
class QTcpServer;

// One application address: a listening port with its own fault mode.
class AppListener : public QObject
{
    Q_OBJECT
public:
    // Answers a request; *command names the eSpis command, *ok whether it succeeded.
    using Handler = std::function<HttpResponse(int address, const HttpRequest &, QString *command, bool *ok)>;
    using Logger = std::function<void(int address, const HttpRequest &)>;

    AppListener(int address, Handler handler, Logger logger, QObject *parent = nullptr);

    bool listen(const QHostAddress &host, quint16 port, QString *error);
    int address() const { return m_address; }
    quint16 port() const { return m_port; }

    // Non-empty: every request path must begin with it (e.g. "/<token>"), which is removed before
    // the request is logged and answered; other requests get 403 and are not logged.
    void setPathPrefix(const QByteArray &prefix) { m_prefix = prefix; }

    void setFault(const Fault &fault);
    void setFaultAfter(const Fault &fault); // becomes active after fault.afterCommand succeeded
    Fault fault() const { return m_fault; }

private:
    void accept();
    void serve(HttpConnection *connection, const HttpRequest &request);
    void applyFault(const Fault &fault);

    int m_address;
    Handler m_handler;
    Logger m_logger;
    QTcpServer *m_server;
    QHostAddress m_host;
    quint16 m_port = 0;
    QByteArray m_prefix;
    Fault m_fault;
    Fault m_pending;
};
