/*
 * Accepts connections on one port, passes each request to a handler and bends the answer according
 * to the current fault. serve() strips the path prefix, logs, uses up one count of the fault and
 * then hangs, drops, replies with the fault or calls the handler. A fault held in m_pending
 * becomes active once its command has succeeded. listen() must have succeeded once before a
 * refusing listener can reopen, because the port to return to is stored there.
 */
#include "AppListener.h"

#include "HttpConnection.h"
#include "SameBytes.h"

#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

AppListener::AppListener(int address, Handler handler, Logger logger, QObject *parent)
    : QObject(parent), m_address(address), m_handler(std::move(handler)), m_logger(std::move(logger)),
      m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, &AppListener::accept);
}

bool AppListener::listen(const QHostAddress &host, quint16 port, QString *error)
{
    m_host = host;
    if (!m_server->listen(host, port)) {
        if (error)
            *error = m_server->errorString();
        return false;
    }
    // Read back from the server because port 0 lets the system choose; applyFault() later reopens
    // this same port.
    m_port = m_server->serverPort();
    return true;
}

void AppListener::setFault(const Fault &fault)
{
    // Drops a waiting fault, which would otherwise replace this one later.
    m_pending = Fault();
    applyFault(fault);
}

void AppListener::setFaultAfter(const Fault &fault)
{
    // Clears the active fault first, reopening a refusing port, so the awaited command can get
    // through.
    applyFault(Fault());
    m_pending = fault;
}

void AppListener::applyFault(const Fault &fault)
{
    m_fault = fault;
    if (m_fault.mode == Fault::Mode::Refuse) {
        m_server->close();
        // kept-alive connections must not slip past the refusal
        for (HttpConnection *c : findChildren<HttpConnection *>(Qt::FindDirectChildrenOnly))
            c->closeWhenIdle();
    } else if (!m_server->isListening() && m_port != 0) {
        if (!m_server->listen(m_host, m_port))
            qWarning("espis-sim: address %d cannot listen on port %u again: %s", m_address, unsigned(m_port),
                     qPrintable(m_server->errorString()));
    }
}

void AppListener::accept()
{
    // One newConnection signal may stand for several queued sockets, so the queue is emptied.
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        auto *connection = new HttpConnection(socket, this);
        connect(connection, &HttpConnection::requestReceived, this, &AppListener::serve);
    }
}

void AppListener::serve(HttpConnection *connection, const HttpRequest &given)
{
    HttpRequest request = given;
    if (!m_prefix.isEmpty()) {
        // With prefix "/abc", "/abc/x" passes and becomes "/x", while "/abcd/x" and plain "/abc"
        // get 403.
        if (!sameBytes(given.path.left(m_prefix.size()), m_prefix) || given.path.mid(m_prefix.size(), 1) != "/") {
            connection->respond(HttpResponse::html(403, "403 - Forbidden: Access is denied.",
                                                   "You do not have permission to view this directory or page."));
            return;
        }
        request.path = given.path.mid(m_prefix.size());
    }
    m_logger(m_address, request);
    Fault fault;
    if (m_fault.active()) {
        // Copied before counting down, so the last counted request still gets the fault. A count
        // of 2 affects two requests; 0 lasts until replaced.
        fault = m_fault;
        if (m_fault.count > 0 && --m_fault.count == 0)
            m_fault = Fault();
    }
    switch (fault.mode) {
    case Fault::Mode::Hang:
        connection->hang();
        return;
    case Fault::Mode::Drop:
        connection->drop();
        return;
    case Fault::Mode::Html:
    case Fault::Mode::Broken:
    case Fault::Mode::Okno:
    case Fault::Mode::Error:
        connection->respond(fault.reply());
        return;
    default:
        break;
    }
    QString command;
    bool ok = false;
    const HttpResponse response = m_handler(m_address, request, &command, &ok);
    if (fault.mode == Fault::Mode::Slow) {
        // The connection may be deleted during the delay; the guarded pointer then turns null and
        // the response is dropped.
        QPointer<HttpConnection> target(connection);
        QTimer::singleShot(fault.delayMs, this, [target, response] {
            if (target)
                target->respond(response);
        });
    } else {
        connection->respond(response);
    }
    // Runs after the response was handed on, so the triggering command itself is answered without
    // the new fault.
    if (ok && m_pending.mode != Fault::Mode::None && m_pending.afterCommand == command) {
        const Fault next = m_pending;
        m_pending = Fault();
        applyFault(next);
    }
}
