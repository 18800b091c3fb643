#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A private MIT Kerberos realm LEDVORA.TEST: krb5kdc on a free loopback port, its database and its
// own krb5.conf in a temporary folder. While it runs, this process's KRB5_CONFIG, KRB5_KDC_PROFILE
// and KRB5CCNAME point into that folder (child servers inherit them); the destructor stops the KDC
// and restores them. Host names are taken as written (no DNS): services are <service>/localhost.
class KerberosRealm
{
public:
    KerberosRealm();
    ~KerberosRealm();
    KerberosRealm(const KerberosRealm &) = delete;
    KerberosRealm &operator=(const KerberosRealm &) = delete;

    // Starts the KDC; false with the reason (for QSKIP) when the packages are missing or it fails.
    bool start(QString *whyNot);

    static QString realm() { return QStringLiteral("LEDVORA.TEST"); }
    // A principal with a password, or with a random key when the password is empty (a service).
    bool addPrincipal(const QString &name, const QString &password, QString *error = nullptr);
    // A keytab file holding the keys of the given principals (for the servers).
    bool writeKeytab(const QString &path, const QStringList &principals, QString *error = nullptr);
    // A ticket in the process's credential cache: kinit with the password on standard input;
    // lifetime as kinit -l takes it ("10s"), empty for the realm's default.
    bool kinit(const QString &principal, const QString &password, const QString &lifetime = {},
               QString *error = nullptr);
    // Empties the credential cache.
    void kdestroy();

    QString folder() const { return m_dir.path(); }

private:
    bool tool(const QString &program, const QStringList &args, const QByteArray &input, QString *output);
    void stop();

    QTemporaryDir m_dir;
    QProcess m_kdc;
    int m_port = 0;
    QList<QPair<QByteArray, QByteArray>> m_savedEnvironment; // name, value ("\0" when unset)
};
