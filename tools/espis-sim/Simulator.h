#pragma once

#include "EspisBackend.h"
#include "HttpMessage.h"

#include <QHostAddress>
#include <QJsonObject>
#include <QList>
#include <QObject>

class AppListener;
class HttpConnection;
class QTcpServer;

// The whole simulator: application addresses, the training listener on port 7080,
// the server-list service and the control port.
class Simulator : public QObject
{
    Q_OBJECT
public:
    struct Options
    {
        QHostAddress host;
        int addresses = 1;
        quint16 port = 0;
        quint16 controlPort = 0;
        QString user = QStringLiteral("espisapi");
        QString password;  // empty: any password
        QJsonObject seed;
        QByteArray token;  // non-empty: first path segment of every address and bearer token of the control port
        QString stateFile; // non-empty: documents and counters kept there across runs
    };

    static constexpr quint16 SchoolPort = 7080;
    static constexpr int LogSize = 200;

    explicit Simulator(QObject *parent = nullptr);
    bool start(const Options &options, QString *error);
    QString readyLine() const;

private:
    HttpResponse answer(int address, const HttpRequest &request, QString *command, bool *ok);
    HttpResponse serverList(const HttpRequest &request) const;
    void log(int address, const HttpRequest &request);
    void control(HttpConnection *connection, const HttpRequest &request);
    bool loadState(QString *error);
    void saveState();
    HttpResponse setFault(const HttpRequest &request, bool after);
    AppListener *listener(int address) const;

    Options m_options;
    QList<AppListener *> m_listeners; // index 0: training listener or null
    QTcpServer *m_control = nullptr;
    EspisBackend m_production;
    EspisBackend m_school;
    QList<QJsonObject> m_log;
};
