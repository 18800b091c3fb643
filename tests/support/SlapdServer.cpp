#include "SlapdServer.h"

#include "support/TestPaths.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

namespace {

const QString kSlapd = QStringLiteral("/usr/sbin/slapd");

QString ldapFile(const QString &name)
{
    return QFileInfo(name).isAbsolute() ? name : sourceDir() + QStringLiteral("/tests/support/ldap/") + name;
}

bool writeFile(const QString &path, const QByteArray &content)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(content) == content.size();
}

} // namespace

SlapdServer::SlapdServer()
{
    m_process.setProcessChannelMode(QProcess::MergedChannels);
}

SlapdServer::~SlapdServer()
{
    stop();
}

int SlapdServer::freePort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

bool SlapdServer::start(QString *why)
{
    if (!QFileInfo(kSlapd).isExecutable()) {
        *why = QStringLiteral("%1 is not installed (Debian package slapd)").arg(kSlapd);
        return false;
    }
    if (!m_dir.isValid()) {
        *why = QStringLiteral("no temporary folder");
        return false;
    }
    // Another process may take the free port between the probe and the start: try a few.
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (startOn(freePort(), why))
            return true;
    }
    return false;
}

bool SlapdServer::startOn(int port, QString *why)
{
    const QString dir = m_dir.path();
    const QString db = dir + QStringLiteral("/db");
    QDir().mkpath(db);
    const QString conf = QStringLiteral(
                             "include /etc/ldap/schema/core.schema\n"
                             "include /etc/ldap/schema/cosine.schema\n"
                             "include /etc/ldap/schema/inetorgperson.schema\n"
                             "include %1\n"
                             "pidfile %2/slapd.pid\n"
                             "argsfile %2/slapd.args\n"
                             "modulepath /usr/lib/ldap\n"
                             "moduleload back_mdb\n"
                             "%7"
                             "database mdb\n"
                             "maxsize 16777216\n"
                             "suffix \"%3\"\n"
                             "rootdn \"%4\"\n"
                             "rootpw %5\n"
                             "directory %6\n"
                             "index objectClass eq\n"
                             "%8\n")
                             .arg(ldapFile(QStringLiteral("ledvora-ad.schema")), dir, suffix(), rootDn(),
                                  rootPassword(), db,
                                  m_keytab.isEmpty() ? QString()
                                                     : QStringLiteral("sasl-host localhost\nsasl-realm %1\n").arg(m_realm),
                                  m_access);
    const QString confFile = dir + QStringLiteral("/slapd.conf");
    if (!writeFile(confFile, conf.toUtf8())) {
        *why = QStringLiteral("cannot write %1").arg(confFile);
        return false;
    }
    m_port = port;
    if (!m_keytab.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KRB5_KTNAME"), m_keytab);
        m_process.setProcessEnvironment(env);
    }
    m_process.start(kSlapd, {QStringLiteral("-d"), QStringLiteral("0"), QStringLiteral("-f"), confFile,
                             QStringLiteral("-h"), url() + QLatin1Char('/')});
    if (!m_process.waitForStarted(5000)) {
        *why = QStringLiteral("slapd did not start: %1").arg(m_process.errorString());
        return false;
    }
    const QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        if (m_process.state() != QProcess::Running) {
            *why = QStringLiteral("slapd ended: %1").arg(QString::fromLocal8Bit(m_process.readAll()));
            return false;
        }
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, quint16(m_port));
        if (probe.waitForConnected(200))
            return true;
        QThread::msleep(50);
    }
    *why = QStringLiteral("slapd does not answer on port %1").arg(m_port);
    stop();
    return false;
}

bool SlapdServer::load(const QString &ldif, QString *why)
{
    const QString ldapadd = QStandardPaths::findExecutable(QStringLiteral("ldapadd"));
    if (ldapadd.isEmpty()) {
        *why = QStringLiteral("ldapadd is not installed (Debian package ldap-utils)");
        return false;
    }
    const QString secret = m_dir.path() + QStringLiteral("/rootpw");
    if (!writeFile(secret, rootPassword().toUtf8())) {
        *why = QStringLiteral("cannot write %1").arg(secret);
        return false;
    }
    QProcess add;
    add.setProcessChannelMode(QProcess::MergedChannels);
    add.start(ldapadd, {QStringLiteral("-x"), QStringLiteral("-H"), url(), QStringLiteral("-D"), rootDn(),
                        QStringLiteral("-y"), secret, QStringLiteral("-f"), ldapFile(ldif)});
    if (!add.waitForFinished(30000) || add.exitStatus() != QProcess::NormalExit || add.exitCode() != 0) {
        *why = QStringLiteral("ldapadd failed: %1").arg(QString::fromLocal8Bit(add.readAll()));
        return false;
    }
    return true;
}

void SlapdServer::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(2000);
    }
}
