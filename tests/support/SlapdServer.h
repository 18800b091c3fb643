#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A private slapd on a free loopback port, for the directory tests. Suffix dc=kraj,dc=cz with the
// project's test schema (ldap/ledvora-ad.schema). The server stops with the object.
class SlapdServer
{
public:
    SlapdServer();
    ~SlapdServer();

    // Before start(): SASL/GSSAPI binds in the Kerberos realm with the key of ldap/localhost from the keytab.
    void setKerberos(const QString &keytab, const QString &realm)
    {
        m_keytab = keytab;
        m_realm = realm;
    }
    // Before start(): the access rule of the database (default: everybody reads everything).
    void setAccess(const QString &rule) { m_access = rule; }

    // Starts the server and waits until it answers; false with the reason (slapd missing, no start).
    bool start(QString *why);
    // Adds the entries of an LDIF file (path relative to tests/support/ldap/ or absolute).
    bool load(const QString &ldif, QString *why);
    void stop();

    QString url() const { return QStringLiteral("ldap://127.0.0.1:%1").arg(m_port); }
    // The address by the host name the service principal ldap/localhost is for.
    QString localhostUrl() const { return QStringLiteral("ldap://localhost:%1").arg(m_port); }
    int port() const { return m_port; }
    static QString suffix() { return QStringLiteral("dc=kraj,dc=cz"); }
    static QString rootDn() { return QStringLiteral("cn=admin,dc=kraj,dc=cz"); }
    static QString rootPassword() { return QStringLiteral("slapd-test-root"); }

    // A loopback port that nothing listens on at the moment.
    static int freePort();

private:
    bool startOn(int port, QString *why);

    QTemporaryDir m_dir;
    QProcess m_process;
    int m_port = 0;
    QString m_keytab;
    QString m_realm;
    QString m_access = QStringLiteral("access to * by * read");
};
