#include "PgCluster.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QThread>
#include <QVersionNumber>
#include <unistd.h>

namespace {

// "<pid> <start time>" of a process (the 22nd field of /proc/<pid>/stat), empty when it is gone.
QByteArray processStamp(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' '); // from the 3rd field
    return fields.size() > 19 ? QByteArray::number(pid) + ' ' + fields[19] : QByteArray();
}

} // namespace

void PgCluster::reapOrphans()
{
    const QString bin = binDir();
    const bool asPostgres = ::geteuid() == 0;
    if (bin.isEmpty())
        return;
    const QDir tmp(QDir::tempPath());
    for (const QString &name : tmp.entryList({QStringLiteral("ledvora-pg-*")}, QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString dir = tmp.filePath(name);
        QFile owner(dir + QStringLiteral("/owner"));
        if (!owner.open(QIODevice::ReadOnly))
            continue;
        const QByteArray stamp = owner.readAll().trimmed();
        if (stamp.isEmpty() || processStamp(stamp.split(' ').value(0).toLongLong()) == stamp)
            continue;
        const QStringList stop{bin + QStringLiteral("/pg_ctl"), QStringLiteral("-D"), dir + QStringLiteral("/data"),
                               QStringLiteral("-m"), QStringLiteral("immediate"), QStringLiteral("-w"), QStringLiteral("stop")};
        QProcess p;
        if (asPostgres)
            p.start(QStringLiteral("runuser"), QStringList{QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--")} + stop);
        else
            p.start(stop.first(), stop.mid(1));
        p.waitForFinished(60000);
        // The server's last children may still be writing as it goes: try again for a moment.
        for (int attempt = 0; attempt < 50 && !QDir(dir).removeRecursively(); ++attempt)
            QThread::msleep(100);
    }
}

namespace {

int freeLoopbackPort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

struct SharedCluster
{
    std::unique_ptr<PgCluster> cluster;
    QString problem;
    bool tried = false;
};

SharedCluster &sharedCluster()
{
    static SharedCluster s;
    return s;
}

// Runs while the application object still exists, so that pg_ctl can run as a child process.
void stopSharedCluster()
{
    sharedCluster().cluster.reset();
}

} // namespace

PgCluster *PgCluster::shared(QString *whyNot)
{
    SharedCluster &s = sharedCluster();
    if (!s.tried) {
        s.tried = true;
        auto c = std::make_unique<PgCluster>();
        if (c->start(&s.problem)) {
            s.cluster = std::move(c);
            if (QCoreApplication::instance())
                qAddPostRoutine(stopSharedCluster);
        }
    }
    if (whyNot)
        *whyNot = s.problem;
    return s.cluster.get();
}

PgCluster::PgCluster()
{
    const quint64 a = QRandomGenerator::global()->generate64();
    m_password = QStringLiteral("test-%1").arg(a, 16, 16, QLatin1Char('0'));
}

PgCluster::~PgCluster()
{
    stop();
}

QString PgCluster::path() const { return m_dir ? m_dir->path() : QString(); }

QString PgCluster::binDir()
{
    const QString forced = qEnvironmentVariable("LEDVORA_PG_BIN");
    if (!forced.isEmpty())
        return QFileInfo::exists(forced + QStringLiteral("/initdb")) ? forced : QString();
    QDir root(QStringLiteral("/usr/lib/postgresql"));
    QString best;
    QVersionNumber bestVersion;
    for (const QString &v : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString bin = root.filePath(v) + QStringLiteral("/bin");
        const QVersionNumber number = QVersionNumber::fromString(v);
        if (QFileInfo::exists(bin + QStringLiteral("/initdb")) && QFileInfo::exists(bin + QStringLiteral("/pg_ctl"))
            && (best.isEmpty() || number > bestVersion)) {
            best = bin;
            bestVersion = number;
        }
    }
    return best;
}

bool PgCluster::run(const QString &program, const QStringList &args, QString *output)
{
    QProcess p;
    p.setWorkingDirectory(m_dir->path());
    p.setProcessChannelMode(QProcess::MergedChannels);
    const QString exe = m_bin + QLatin1Char('/') + program;
    if (m_asPostgres)
        p.start(QStringLiteral("runuser"), QStringList{QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--"), exe} + args);
    else
        p.start(exe, args);
    const bool finished = p.waitForFinished(120000);
    const QString text = QString::fromLocal8Bit(p.readAll());
    if (output)
        *output = text;
    if (!finished) {
        p.kill();
        p.waitForFinished(5000);
        return false;
    }
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

bool PgCluster::prepareDir(QString *whyNot)
{
    auto fail = [whyNot](const QString &why) {
        if (whyNot)
            *whyNot = why;
        return false;
    };
    m_bin = binDir();
    if (m_bin.isEmpty())
        return fail(QStringLiteral("PostgreSQL server binaries (initdb, pg_ctl) are not installed"));
    m_asPostgres = ::geteuid() == 0;
    static bool reaped = false;
    if (!reaped) {
        reaped = true;
        reapOrphans();
    }
    m_dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/ledvora-pg-XXXXXX"));
    if (!m_dir->isValid())
        return fail(QStringLiteral("cannot create a temporary folder for the cluster"));
    QFile owner(m_dir->filePath(QStringLiteral("owner")));
    if (!owner.open(QIODevice::WriteOnly) || owner.write(processStamp(QCoreApplication::applicationPid())) <= 0)
        return fail(QStringLiteral("cannot write the owner of the cluster folder"));
    owner.close();
    if (m_asPostgres) {
        QProcess chown;
        chown.start(QStringLiteral("chown"), {QStringLiteral("postgres:postgres"), m_dir->path()});
        if (!chown.waitForFinished(10000) || chown.exitCode() != 0)
            return fail(QStringLiteral("running as root and cannot hand the cluster folder to the account postgres"));
    }
    return true;
}

bool PgCluster::launch(QString *whyNot)
{
    const QString data = m_dir->path() + QStringLiteral("/data");
    QString out;
    for (int attempt = 0; attempt < 5 && !m_running; ++attempt) {
        m_port = freeLoopbackPort();
        if (m_port == 0) {
            if (whyNot)
                *whyNot = QStringLiteral("no free loopback port");
            return false;
        }
        QString options = QStringLiteral("-p %1 -k %2 -c listen_addresses=127.0.0.1 -c fsync=off "
                                         "-c max_connections=40")
                              .arg(m_port)
                              .arg(m_dir->path());
        if (!m_keytab.isEmpty())
            options += QStringLiteral(" -c krb_server_keyfile=%1/krb5.keytab").arg(m_dir->path());
        m_running = run(QStringLiteral("pg_ctl"),
                        {QStringLiteral("-D"), data, QStringLiteral("-o"), options, QStringLiteral("-l"),
                         m_dir->path() + QStringLiteral("/server.log"), QStringLiteral("-w"), QStringLiteral("-t"),
                         QStringLiteral("60"), QStringLiteral("start")},
                        &out);
        if (m_running)
            m_startArgs = {QStringLiteral("-D"), data, QStringLiteral("-o"), options, QStringLiteral("-l"),
                           m_dir->path() + QStringLiteral("/server.log"), QStringLiteral("-w"), QStringLiteral("start")};
    }
    if (!m_running && whyNot)
        *whyNot = QStringLiteral("pg_ctl start failed: ") + out.trimmed();
    return m_running;
}

bool PgCluster::start(QString *whyNot)
{
    auto fail = [whyNot](const QString &why) {
        if (whyNot)
            *whyNot = why;
        return false;
    };
    if (m_running)
        return true;
    if (!prepareDir(whyNot))
        return false;
    const QString data = m_dir->path() + QStringLiteral("/data");
    QString out;
    if (!run(QStringLiteral("initdb"),
             {QStringLiteral("-D"), data, QStringLiteral("-U"), QStringLiteral("postgres"), QStringLiteral("-E"),
              QStringLiteral("UTF8"), QStringLiteral("--locale=C.UTF-8"), QStringLiteral("--auth-local=trust"),
              QStringLiteral("--auth-host=scram-sha-256"), QStringLiteral("--no-sync")},
             &out))
        return fail(QStringLiteral("initdb failed: ") + out.trimmed());
    if (!addKerberos(data, whyNot))
        return false;
    if (!launch(whyNot))
        return false;

    QString error;
    if (!superuserSql(QStringLiteral("CREATE ROLE %1 NOLOGIN").arg(clerkGroup()), &error)
        || !superuserSql(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD '%2'").arg(ownerName(), m_password), &error)
        || !superuserSql(QStringLiteral("CREATE ROLE ledvora LOGIN PASSWORD '%1' IN ROLE %2").arg(m_password, clerkGroup()),
                         &error)
        || !superuserSql(QStringLiteral("CREATE DATABASE \"Dravek\" OWNER %1").arg(ownerName()), &error))
        return fail(QStringLiteral("cannot create the role and the database: ") + error);
    return true;
}

bool PgCluster::addKerberos(const QString &data, QString *whyNot)
{
    auto fail = [whyNot](const QString &why) {
        if (whyNot)
            *whyNot = why;
        return false;
    };
    if (!m_extraHba.isEmpty()) {
        QFile hba(data + QStringLiteral("/pg_hba.conf"));
        if (!hba.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("cannot read pg_hba.conf"));
        const QByteArray rest = hba.readAll();
        hba.close();
        if (!hba.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || hba.write(m_extraHba.join(QLatin1Char('\n')).toUtf8() + '\n' + rest) < 0)
            return fail(QStringLiteral("cannot write pg_hba.conf"));
    }
    if (m_keytab.isEmpty())
        return true;
    const QString target = m_dir->path() + QStringLiteral("/krb5.keytab");
    QFile::remove(target);
    if (!QFile::copy(m_keytab, target)
        || !QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return fail(QStringLiteral("cannot copy the keytab %1 into the cluster").arg(m_keytab));
    if (m_asPostgres) {
        QProcess chown;
        chown.start(QStringLiteral("chown"), {QStringLiteral("postgres:postgres"), target});
        if (!chown.waitForFinished(10000) || chown.exitCode() != 0)
            return fail(QStringLiteral("cannot hand the keytab to the account postgres"));
    }
    return true;
}

bool PgCluster::copyTree(const QString &from, const QString &to, QString *whyNot)
{
    QString out;
    QProcess cp;
    cp.setProcessChannelMode(QProcess::MergedChannels);
    cp.start(QStringLiteral("cp"), {QStringLiteral("-a"), from, to});
    const bool ok = cp.waitForFinished(600000) && cp.exitStatus() == QProcess::NormalExit && cp.exitCode() == 0;
    if (!ok && whyNot)
        *whyNot = QStringLiteral("cannot copy %1 to %2: %3").arg(from, to, QString::fromLocal8Bit(cp.readAll()).trimmed());
    return ok;
}

bool PgCluster::startCopyOf(const QString &data, QString *whyNot)
{
    if (m_running)
        return false;
    if (!prepareDir(whyNot) || !copyTree(data, m_dir->path() + QStringLiteral("/data"), whyNot) || !launch(whyNot))
        return false;
    QString error;
    if (!superuserSql(QStringLiteral("ALTER ROLE ledvora PASSWORD '%1'").arg(m_password), &error)
        || !superuserSql(QStringLiteral("ALTER ROLE %1 PASSWORD '%2'").arg(ownerName(), m_password), &error)) {
        if (whyNot)
            *whyNot = QStringLiteral("cannot set the password of the copied cluster: ") + error;
        return false;
    }
    return true;
}

bool PgCluster::copyDataTo(const QString &target, QString *whyNot)
{
    QString out;
    const QStringList stopArgs{QStringLiteral("-D"), m_dir->path() + QStringLiteral("/data"), QStringLiteral("-m"),
                               QStringLiteral("fast"), QStringLiteral("-w"), QStringLiteral("stop")};
    if (!m_running || !run(QStringLiteral("pg_ctl"), stopArgs, &out)) {
        if (whyNot)
            *whyNot = QStringLiteral("pg_ctl could not stop the server: ") + out.trimmed();
        return false;
    }
    const bool copied = copyTree(m_dir->path() + QStringLiteral("/data"), target, whyNot);
    if (!run(QStringLiteral("pg_ctl"), m_startArgs, &out)) {
        if (whyNot)
            *whyNot = QStringLiteral("pg_ctl could not start the server again: ") + out.trimmed();
        return m_running = false;
    }
    return copied;
}

bool PgCluster::restart(QString *whyNot)
{
    QString out;
    const QStringList stopArgs{QStringLiteral("-D"), m_dir->path() + QStringLiteral("/data"), QStringLiteral("-m"),
                               QStringLiteral("fast"), QStringLiteral("-w"), QStringLiteral("stop")};
    if (!m_running || !run(QStringLiteral("pg_ctl"), stopArgs, &out) || !run(QStringLiteral("pg_ctl"), m_startArgs, &out)) {
        if (whyNot)
            *whyNot = QStringLiteral("pg_ctl could not restart the server: ") + out.trimmed();
        return m_running = false;
    }
    return true;
}

bool PgCluster::superuserSql(const QString &sql, QString *error, const QString &database)
{
    QString out;
    const bool ok = run(QStringLiteral("psql"),
                        {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"),
                         QStringLiteral("-h"), m_dir->path(), QStringLiteral("-p"), QString::number(m_port),
                         QStringLiteral("-U"), QStringLiteral("postgres"), QStringLiteral("-d"), database,
                         QStringLiteral("-c"), sql},
                        &out);
    if (!ok && error)
        *error = out.trimmed();
    return ok;
}

ConnectionParameters PgCluster::connectionParameters(const QString &database) const
{
    ConnectionParameters p;
    p.Driver = QStringLiteral("QPSQL");
    p.DatabaseName = database;
    p.Host = host();
    p.Port = m_port;
    p.UserName = userName();
    p.Password = m_password;
    p.Options = QStringLiteral("connect_timeout=10");
    return p;
}

bool PgCluster::addClerk(const QString &database, int osc, QString *error, const QString &role)
{
    return superuserSql(QStringLiteral("INSERT INTO dbo.\"DfpReferenti\" VALUES ('%1', %2, true, true); "
                                       "INSERT INTO dbo.\"DfpReferentiStrediska\" VALUES ('%1', 500001, 999999)")
                            .arg(role.isEmpty() ? userName() : role)
                            .arg(osc),
                        error, database);
}

ConnectionParameters PgCluster::ownerParameters(const QString &database) const
{
    ConnectionParameters p = connectionParameters(database);
    p.UserName = ownerName();
    return p;
}

QString PgCluster::server() const
{
    return QStringLiteral("%1:%2").arg(host()).arg(m_port);
}

void PgCluster::stop()
{
    if (!m_running)
        return;
    run(QStringLiteral("pg_ctl"),
        {QStringLiteral("-D"), m_dir->path() + QStringLiteral("/data"), QStringLiteral("-m"), QStringLiteral("immediate"),
         QStringLiteral("-w"), QStringLiteral("stop")},
        nullptr);
    m_running = false;
}
