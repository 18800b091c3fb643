#pragma once

#include <QByteArray>
#include <QHash>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <functional>

// A stand-in for the register of economic subjects on a free loopback port: GET
// /rest/ekonomicke-subjekty/<IČO> answers the JSON kept for that number, 404 otherwise; a number
// in `ticho` gets no answer at all. Records the paths asked. `jinak`, when set, may answer a
// request its own way (true: answered).
class RegistrNahrada : public QObject
{
public:
    QHash<QString, QByteArray> subjekty;
    QStringList ticho;
    QStringList dotazy;
    std::function<bool(QTcpSocket *, const QByteArray &path)> jinak;

    bool start()
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = m_server.nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, s, [this, s] { odpovedet(s); });
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
        return m_server.listen(QHostAddress::LocalHost);
    }
    quint16 port() const { return m_server.serverPort(); }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/rest/ekonomicke-subjekty").arg(m_server.serverPort()); }

private:
    void odpovedet(QTcpSocket *s)
    {
        m_buffer[s] += s->readAll();
        if (!m_buffer[s].contains("\r\n\r\n"))
            return;
        const QByteArray cesta = m_buffer[s].split(' ').value(1);
        const QString path = QString::fromLatin1(cesta);
        m_buffer.remove(s);
        dotazy << path;
        if (jinak && jinak(s, cesta))
            return;
        const QString ico = path.section(QLatin1Char('/'), -1);
        if (ticho.contains(ico))
            return;
        const bool je = path.startsWith(QLatin1String("/rest/ekonomicke-subjekty/")) && subjekty.contains(ico);
        const QByteArray body = je ? subjekty.value(ico) : QByteArray("{\"kod\":\"NENALEZENO\"}");
        s->write((je ? "HTTP/1.1 200 OK\r\n" : "HTTP/1.1 404 Not Found\r\n") + QByteArray("Content-Type: application/json\r\n")
                 + "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
        s->disconnectFromHost();
    }

    QTcpServer m_server;
    QHash<QTcpSocket *, QByteArray> m_buffer;
};
