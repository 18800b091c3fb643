#pragma once

#include "packages/TInterniInfo.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

// A throw-away PostgreSQL cluster: initdb and pg_ctl in a temporary folder, listening on a free
// loopback port. The database "Dravek" is owned by the login role "ledvora_vlastnik", who runs the
// upgrade steps; the program logs in as the clerk "ledvora", a member of the group
// "ledvora_referent" (password auth over TCP for both). When run as root, the server runs as the
// account postgres.
// The destructor stops the server and deletes the folder.
class PgCluster
{
public:
    PgCluster();
    ~PgCluster();
    PgCluster(const PgCluster &) = delete;
    PgCluster &operator=(const PgCluster &) = delete;

    // The cluster of this process: started on the first call, stopped when the application object
    // ends (or at exit). Null with the reason (for QSKIP) when it cannot start; a failed start is
    // not retried.
    static PgCluster *shared(QString *whyNot = nullptr);

    // Before start(): lines put at the top of pg_hba.conf (they match before the password lines).
    void setExtraHbaLines(const QStringList &lines) { m_extraHba = lines; }
    // Before start(): the server's Kerberos keytab for gss logins (copied into the cluster's folder).
    void setKerberosKeytab(const QString &path) { m_keytab = path; }

    // Starts the cluster; false with the reason (for QSKIP) when it cannot.
    bool start(QString *whyNot);
    // Starts a cluster on a copy of the data folder `data` (kept by copyDataTo()), with the login
    // role given this cluster's password.
    bool startCopyOf(const QString &data, QString *whyNot);
    // Stops the server, copies its data folder to `target` (which must not exist) and starts it again.
    bool copyDataTo(const QString &target, QString *whyNot);
    bool isRunning() const { return m_running; }
    // Stops the server (fast shutdown: open connections are cut) and starts it again on the same port.
    bool restart(QString *whyNot = nullptr);

    QString host() const { return QStringLiteral("127.0.0.1"); }
    int port() const { return m_port; }
    // The cluster's folder (its data in data/).
    QString path() const;
    QString databaseName() const { return QStringLiteral("Dravek"); }
    QString userName() const { return QStringLiteral("ledvora"); }
    QString password() const { return m_password; }
    static QString ownerName() { return QStringLiteral("ledvora_vlastnik"); }
    static QString clerkGroup() { return QStringLiteral("ledvora_referent"); }

    // Parameters of a connection as the program builds them (QPSQL, the clerk's login ledvora).
    ConnectionParameters connectionParameters(const QString &database = QStringLiteral("Dravek")) const;
    // The same as the book's owner.
    ConnectionParameters ownerParameters(const QString &database = QStringLiteral("Dravek")) const;
    // "host:port" as the site's server setting.
    QString server() const;

    // Makes the login role (or `role`) a clerk of the book in `database` (made by the owner): the
    // staff number given, writing and sending, every centre outside headquarters.
    bool addClerk(const QString &database, int osc, QString *error = nullptr, const QString &role = {});
    // Runs SQL as the cluster's superuser through psql; false with psql's message on failure.
    bool superuserSql(const QString &sql, QString *error = nullptr, const QString &database = QStringLiteral("postgres"));

    // Folder with initdb, pg_ctl and psql, or empty when PostgreSQL is not installed.
    static QString binDir();
    // Stops and deletes the clusters whose test process ended without stopping them (killed,
    // crashed); each cluster folder names its process in "owner". The first start does it.
    static void reapOrphans();

private:
    bool run(const QString &program, const QStringList &args, QString *output);
    bool prepareDir(QString *whyNot);
    bool addKerberos(const QString &data, QString *whyNot);
    bool launch(QString *whyNot);
    bool copyTree(const QString &from, const QString &to, QString *whyNot);
    void stop();

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_bin;
    QString m_password;
    int m_port = 0;
    QStringList m_startArgs; // pg_ctl start as the last successful start ran it
    bool m_asPostgres = false;
    bool m_running = false;
    QStringList m_extraHba;
    QString m_keytab;
};
