/*
 * Runs a throwaway Kerberos realm with the MIT command-line programs and wraps the few operations
 * tests need. start() finds the programs, picks a port, writes the configuration, points the
 * process's environment at it, creates the database and waits until krb5kdc accepts a connection.
 * That order matters, because the programs learn from the inherited variables where the realm's
 * files are. The principal, keytab and ticket methods therefore need a successful start() first,
 * and they share tool(), which runs one program to its end and collects its output.
 */
#include "KerberosRealm.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

namespace {

// start() picks these by index: 0 gets krb5.conf, 1 gets kdc.conf and 2 the ticket cache, so a
// change of order here must be made there too.
const QStringList kEnvironment{QStringLiteral("KRB5_CONFIG"), QStringLiteral("KRB5_KDC_PROFILE"),
                               QStringLiteral("KRB5CCNAME")};

// Looks in these four folders instead of PATH, since an ordinary account's PATH often lacks the
// sbin folders that hold the server programs. The result is empty when the program is absent.
QString findTool(const QString &name)
{
    return QStandardPaths::findExecutable(
        name,
        {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin"), QStringLiteral("/sbin"), QStringLiteral("/bin")});
}

// Replaces an existing file and succeeds only when every UTF-8 byte was accepted. Empty content is
// valid (0 == 0) and leaves an empty file, which is how kadm5.acl is made.
bool writeFile(const QString &path, const QString &content)
{
    QFile f(path);
    const QByteArray bytes = content.toUtf8();
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

} // namespace

KerberosRealm::KerberosRealm()
{
    m_kdc.setProcessChannelMode(QProcess::MergedChannels);
}

KerberosRealm::~KerberosRealm()
{
    // The KDC has to end before the members are destroyed, because m_dir then deletes the database
    // it works on.
    stop();
    for (const auto &[name, value] : m_savedEnvironment) {
        // A single NUL byte marks a variable that was unset. A real environment value cannot
        // contain NUL, so a variable that was set but empty is put back as empty and not removed.
        if (value == QByteArray("\0", 1))
            qunsetenv(name.constData());
        else
            qputenv(name.constData(), value);
    }
}

// Runs one program with `input` on its standard input and waits up to a minute. Output and error
// text arrive merged in `output`, which is filled on success as well and may be null.
bool KerberosRealm::tool(const QString &program, const QStringList &args, const QByteArray &input, QString *output)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(findTool(program), args);
    if (!p.waitForStarted(10000)) {
        if (output)
            *output = QStringLiteral("%1 did not start").arg(program);
        return false;
    }
    p.write(input);
    // Closing the channel gives the child an end of input, so a program that asks for more than it
    // was given fails at once and does not wait for the timeout.
    p.closeWriteChannel();
    const bool finished = p.waitForFinished(60000);
    if (output)
        *output = QString::fromLocal8Bit(p.readAll()).trimmed();
    // The exit code means something only after a normal exit, so a crash or a timeout counts as
    // failure first.
    return finished && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

bool KerberosRealm::start(QString *whyNot)
{
    auto fail = [whyNot](const QString &why) {
        if (whyNot)
            *whyNot = why;
        return false;
    };
    for (const QString &t : {QStringLiteral("krb5kdc"), QStringLiteral("kdb5_util"), QStringLiteral("kadmin.local"),
                             QStringLiteral("kinit"), QStringLiteral("kdestroy")})
        if (findTool(t).isEmpty())
            return fail(
                QStringLiteral("%1 is not installed (Debian packages krb5-kdc, krb5-admin-server, krb5-user)").arg(t));
    if (!m_dir.isValid())
        return fail(QStringLiteral("no temporary folder for the realm"));
    {
        // Port 0 lets the system choose a free port. The probe lives only in this block, so the
        // port is released again before krb5kdc binds it.
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHost, 0))
            return fail(QStringLiteral("no free loopback port"));
        m_port = probe.serverPort();
    }
    const QString dir = m_dir.path();
    // The servers may run as another account (PostgreSQL as postgres): they read krb5.conf here.
    QFile::setPermissions(dir,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                              | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                              | QFileDevice::ExeOther);
    // TCP only, on loopback, names as written: no DNS and no reverse lookups.
    const QString client = QStringLiteral("[libdefaults]\n"
                                          " default_realm = %1\n"
                                          " dns_lookup_kdc = false\n"
                                          " dns_lookup_realm = false\n"
                                          " rdns = false\n"
                                          " dns_canonicalize_hostname = false\n"
                                          " udp_preference_limit = 1\n"
                                          "[realms]\n"
                                          " %1 = {\n"
                                          "  kdc = 127.0.0.1:%2\n"
                                          " }\n"
                                          "[domain_realm]\n"
                                          " localhost = %1\n")
                               .arg(realm())
                               .arg(m_port);
    const QString kdc = QStringLiteral("[kdcdefaults]\n"
                                       " kdc_listen = 127.0.0.1:%2\n"
                                       " kdc_tcp_listen = 127.0.0.1:%2\n"
                                       "[realms]\n"
                                       " %1 = {\n"
                                       "  database_name = %3/principal\n"
                                       "  key_stash_file = %3/stash\n"
                                       "  acl_file = %3/kadm5.acl\n"
                                       "  max_life = 10h\n"
                                       " }\n"
                                       "[logging]\n"
                                       " kdc = FILE:%3/kdc.log\n")
                            .arg(realm())
                            .arg(m_port)
                            .arg(dir);
    if (!writeFile(dir + QStringLiteral("/krb5.conf"), client) || !writeFile(dir + QStringLiteral("/kdc.conf"), kdc)
        || !writeFile(dir + QStringLiteral("/kadm5.acl"), QString()))
        return fail(QStringLiteral("cannot write the realm's configuration in %1").arg(dir));

    const QList<QPair<QString, QString>> env{
        {kEnvironment[0], dir + QStringLiteral("/krb5.conf")},
        {kEnvironment[1], dir + QStringLiteral("/kdc.conf")},
        {kEnvironment[2], QStringLiteral("FILE:") + dir + QStringLiteral("/ccache")}};
    // The old value is saved before it is overwritten. From here on the changed variables stay in
    // force, also when a later step fails, until the destructor puts them back.
    for (const auto &[name, value] : env) {
        const QByteArray key = name.toLatin1();
        m_savedEnvironment.append(
            {key, qEnvironmentVariableIsSet(key.constData()) ? qgetenv(key.constData()) : QByteArray("\0", 1)});
        qputenv(key.constData(), value.toLocal8Bit());
    }

    QString out;
    // The option -s stores the master key in the stash file named in kdc.conf, so krb5kdc can open
    // the database without asking for it.
    if (!tool(QStringLiteral("kdb5_util"),
              {QStringLiteral("create"), QStringLiteral("-s"), QStringLiteral("-r"), realm(), QStringLiteral("-P"),
               QStringLiteral("kdc-master-key")},
              {}, &out))
        return fail(QStringLiteral("kdb5_util create failed: ") + out);

    // The option -n keeps krb5kdc in the foreground. Otherwise it would detach, and m_kdc would no
    // longer stand for the server that stop() has to end.
    m_kdc.start(findTool(QStringLiteral("krb5kdc")), {QStringLiteral("-n"), QStringLiteral("-r"), realm()});
    if (!m_kdc.waitForStarted(5000))
        return fail(QStringLiteral("krb5kdc did not start: ") + m_kdc.errorString());
    const QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        if (m_kdc.state() != QProcess::Running)
            return fail(QStringLiteral("krb5kdc ended: ") + QString::fromLocal8Bit(m_kdc.readAll()));
        // A running process may not listen yet, so only an accepted connection counts as ready.
        // The pause below keeps refused attempts, which return at once on loopback, from spinning.
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, quint16(m_port));
        if (probe.waitForConnected(200))
            return true;
        QThread::msleep(50);
    }
    stop();
    return fail(QStringLiteral("krb5kdc does not answer on port %1").arg(m_port));
}

// Builds one kadmin query: the name web with the password "a b" gives addprinc -pw "a b" web.
// kadmin.local splits that string itself, hence the quotes. A name without a realm falls into the
// default realm from krb5.conf.
bool KerberosRealm::addPrincipal(const QString &name, const QString &password, QString *error)
{
    const QString how = password.isEmpty() ? QStringLiteral("-randkey") : QStringLiteral("-pw \"%1\"").arg(password);
    QString out;
    // Both the exit code and the word "created" in the output are required, so a query that ended
    // without creating the principal is reported as an error.
    const bool ok = tool(QStringLiteral("kadmin.local"),
                         {QStringLiteral("-q"), QStringLiteral("addprinc %1 %2").arg(how, name)}, {}, &out)
        && out.contains(QLatin1String("created"));
    if (!ok && error)
        *error = QStringLiteral("kadmin.local addprinc %1: %2").arg(name, out);
    return ok;
}

// By default ktadd gives each principal a new random key, so a password set earlier stops working
// and older keytabs go stale. Use it for service principals, not for those that kinit() logs in by
// password.
bool KerberosRealm::writeKeytab(const QString &path, const QStringList &principals, QString *error)
{
    QString out;
    const bool ok =
        tool(QStringLiteral("kadmin.local"),
             {QStringLiteral("-q"), QStringLiteral("ktadd -k %1 %2").arg(path, principals.join(QLatin1Char(' ')))}, {},
             &out)
        && QFileInfo::exists(path);
    if (!ok && error)
        *error = QStringLiteral("kadmin.local ktadd: ") + out;
    return ok;
}

bool KerberosRealm::kinit(const QString &principal, const QString &password, const QString &lifetime, QString *error)
{
    QStringList args;
    if (!lifetime.isEmpty())
        args << QStringLiteral("-l") << lifetime;
    args << principal;
    QString out;
    // The newline ends the password line that kinit reads. The ticket lands in the cache named by
    // KRB5CCNAME and replaces what was there.
    const bool ok = tool(QStringLiteral("kinit"), args, password.toUtf8() + '\n', &out);
    if (!ok && error)
        *error = QStringLiteral("kinit %1: %2").arg(principal, out);
    return ok;
}

void KerberosRealm::kdestroy()
{
    // The result is dropped on purpose, since having no cache to destroy is no problem for the
    // caller.
    tool(QStringLiteral("kdestroy"), {}, {}, nullptr);
}

// Does nothing when no KDC runs, so both a failed start() and the destructor may call it. The KDC
// gets five seconds to end by itself before it is killed.
void KerberosRealm::stop()
{
    if (m_kdc.state() == QProcess::NotRunning)
        return;
    m_kdc.terminate();
    if (!m_kdc.waitForFinished(5000)) {
        m_kdc.kill();
        m_kdc.waitForFinished(2000);
    }
}
