#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <memory>

class EspisSimLauncher;
class QTemporaryDir;

// Runs tools/espis-sim (open, without a token) as a child process for a test and talks to its
// control port.
//
// Every application address listens on one loopback IP of its own (host(), 127.x.y.z);
// the training installation listens on port 7080 of that IP when it could bind it.
// Address numbers are 1-based; address 0 in setFault() means the training listener.
//
// The server list (on address 1) needs HTTP basic authentication with user() and password();
// setPassword() before start() chooses the password, an empty one makes any password pass.
class EspisSimulator : public QObject
{
    Q_OBJECT
public:
    explicit EspisSimulator(QObject *parent = nullptr);
    ~EspisSimulator() override; // kills the process

    // Path of the executable under LEDVORA_BINARY_DIR and of the shipped seed.
    static QString executablePath();
    static QString defaultSeedFile();

    // Before start(): the server-list password; default is a generated 12-character one.
    void setPassword(const QString &password);

    // Starts the simulator with `addresses` application addresses and the given seed file
    // (empty: the built-in default seed). Returns false with errorString() when the
    // executable is missing or does not come up, so that tests can QSKIP.
    bool start(int addresses = 1, const QString &seedFile = {});
    void stop();
    bool isRunning() const;
    QString errorString() const { return m_error; }

    QString host() const { return m_host; }
    bool hasSchool() const { return m_school; }
    int controlPort() const { return m_controlPort; }
    int addressCount() const { return int(m_ports.size()); }
    int port(int address) const;                          // 1-based
    QString baseUrl(int address) const;                   // "http://<host>:<port>"
    // Production: baseUrl + "/prod/xervlet/api/sps_interface";
    // training: "http://<host>:7080/skol/xervlet/api/sps_interface".
    QString apiUrl(int address, bool skol = false) const;
    QString serverListUrl() const;                        // baseUrl(1) + "/ESPISService.asmx/getServers"
    QString user() const { return QStringLiteral("espisapi"); }
    QString password() const { return m_password; }

    // Fault modes: none, refuse, hang, html, broken, okno, error, slow, drop.
    // extra: code, description (error), delayMs (slow), count (requests affected; default all).
    void setFault(int address, const QString &mode, const QVariantMap &extra = {});
    // The fault starts once a request with the command `afterCommand` succeeded on that address.
    void setFaultAfter(int address, const QString &afterCommand, const QString &mode,
                       const QVariantMap &extra = {});
    void clearFaults();

    // All documents with their fields (sid, espis_uid, evidencni_cislo, ext_id, timestamp,
    // id_stavu_aktivity, vec, ..., doruceni {...}).
    QJsonArray documents();
    // Behind the client's back: a production document's state, or (empty state) the document gone.
    bool setDocumentState(qint64 sid, const QString &state);
    // Raw bodies of the last requests to the application addresses, oldest first.
    QList<QByteArray> requests();
    // The same with their details: objects {address, method, path, body (raw bytes as base64)}.
    QJsonArray requestLog();
    // Back to the seed, faults cleared, request log emptied.
    void reset();

    // One plain HTTP exchange with the control port; returns the body, status in *status.
    QByteArray control(const QByteArray &method, const QByteArray &path,
                       const QByteArray &body = {}, int *status = nullptr);
    // The same with any listener; `headers` are whole lines ("Name: value\r\n").
    static QByteArray exchange(const QString &host, int port, const QByteArray &method, const QByteArray &path,
                               const QByteArray &body = {}, const QByteArray &headers = {}, int *status = nullptr);

private:
    EspisSimLauncher *m_launcher;
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_error;
    QString m_host;
    QString m_password;
    bool m_school = false;
    int m_controlPort = 0;
    QList<int> m_ports;
};
