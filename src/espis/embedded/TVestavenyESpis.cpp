#include "espis/embedded/TVestavenyESpis.h"

#include "app/Dialogs.h"
#include "app/SiteSettings.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>

#ifdef Q_OS_LINUX
#include <csignal>
#include <sys/prctl.h>
#endif

namespace {

QString noveHeslo()
{
    static const char znaky[] = "abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    QString heslo;
    for (int i = 0; i < 24; ++i)
        heslo += QLatin1Char(znaky[QRandomGenerator::system()->bounded(int(sizeof znaky) - 1)]);
    return heslo;
}

QString spustitelny(const QString &cesta)
{
    const QFileInfo f(cesta);
    return f.isFile() && f.isExecutable() ? f.absoluteFilePath() : QString();
}

} // namespace

TVestavenyESpis::TVestavenyESpis(QObject *parent) : QObject(parent) {}

TVestavenyESpis::~TVestavenyESpis()
{
    Zastavit();
}

QString TVestavenyESpis::CestaSimulatoru()
{
    const QString env = qEnvironmentVariable("LEDVORA_ESPIS_SIM");
    if (!env.isEmpty())
        return spustitelny(env);
#ifdef Q_OS_WIN
    const QString jmeno = QStringLiteral("espis-sim.exe");
#else
    const QString jmeno = QStringLiteral("espis-sim");
#endif
    const QString dir = QCoreApplication::applicationDirPath();
    for (const QString &c : {dir + QLatin1Char('/') + jmeno, dir + QStringLiteral("/../tools/espis-sim/") + jmeno,
                             dir + QStringLiteral("/../../tools/espis-sim/") + jmeno}) {
        const QString path = spustitelny(QDir::cleanPath(c));
        if (!path.isEmpty())
            return path;
    }
    return {};
}

bool TVestavenyESpis::Spustit(int timeoutMs)
{
    Zastavit();
    m_chyba.clear();
    const auto selhat = [this](const QString &proc) {
        m_chyba = QStringLiteral("Nepodařilo se spustit vestavěný simulátor eSpisu.\r\n%1\r\n\r\n"
                                 "Program poběží bez eSpisu.")
                      .arg(proc);
        Zastavit();
        return false;
    };

    const QString exe = CestaSimulatoru();
    if (exe.isEmpty())
        return selhat(QStringLiteral("Program espis-sim nebyl nalezen vedle programu Ledvora."));

    // The password travels in a file only the owner may read; it is removed once the simulator has read it.
    QTemporaryDir adresar;
    if (!adresar.isValid())
        return selhat(QStringLiteral("Nelze vytvořit dočasnou složku pro heslo."));
    const QString souborHesla = adresar.filePath(QStringLiteral("heslo"));
    const QString heslo = noveHeslo();
    {
        QFile f(souborHesla);
        if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner)
            || f.write(heslo.toLatin1()) != heslo.size())
            return selhat(QStringLiteral("Nelze zapsat soubor s heslem."));
    }

    m_proces = new QProcess(this);
    m_proces->setProcessChannelMode(QProcess::ForwardedErrorChannel);
#ifdef Q_OS_LINUX
    // The simulator must not outlive a program that crashed.
    m_proces->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
#endif
    m_proces->start(exe, {QStringLiteral("--addresses"), QStringLiteral("1"), QStringLiteral("--port"),
                          QStringLiteral("0"), QStringLiteral("--control-port"), QStringLiteral("0"),
                          QStringLiteral("--user"), ServerListUser(), QStringLiteral("--password-file"),
                          souborHesla});
    if (!m_proces->waitForStarted(timeoutMs))
        return selhat(m_proces->errorString());

    QByteArray radek;
    QDeadlineTimer termin(timeoutMs);
    while (!radek.endsWith('\n') && !termin.hasExpired()) {
        if (!m_proces->canReadLine()) {
            if (m_proces->state() != QProcess::Running)
                break;
            m_proces->waitForReadyRead(int(qMax<qint64>(1, termin.remainingTime())));
            if (!m_proces->canReadLine())
                continue;
        }
        radek = m_proces->readLine();
    }
    static const QRegularExpression pripraven(
        QStringLiteral("^espis-sim ready host=(\\S+) control=\\d+ addresses=(\\d+)"));
    const QRegularExpressionMatch m = pripraven.match(QString::fromUtf8(radek.trimmed()));
    if (!m.hasMatch())
        return selhat(m_proces->state() == QProcess::Running
                          ? QStringLiteral("Simulátor neohlásil připravenost do %1 s.").arg(timeoutMs / 1000)
                          : QStringLiteral("Simulátor skončil s kódem %1.").arg(m_proces->exitCode()));
    // Nothing else is expected on its output; drain it so that it never blocks.
    connect(m_proces, &QProcess::readyReadStandardOutput, m_proces, [p = m_proces] { p->readAllStandardOutput(); });

    m_heslo = heslo;
    m_serverListUrl =
        QStringLiteral("http://%1:%2/ESPISService.asmx/getServers").arg(m.captured(1), m.captured(2));
    return true;
}

void TVestavenyESpis::Zastavit()
{
    if (m_proces) {
        if (m_proces->state() != QProcess::NotRunning) {
            m_proces->kill();
            m_proces->waitForFinished(5000);
        }
        delete m_proces;
        m_proces = nullptr;
    }
    m_serverListUrl.clear();
    m_heslo.clear();
}

bool TVestavenyESpis::Bezi() const
{
    return m_proces && m_proces->state() == QProcess::Running;
}

bool PripravitVestavenyESpis(SiteSettings &s, TVestavenyESpis &simulator)
{
    if (!s.ServerListUrl.isEmpty())
        return true;
    if (!simulator.Spustit()) {
        dialogs().error(simulator.Chyba());
        return false;
    }
    s.ServerListUrl = simulator.ServerListUrl();
    s.ServerListUser = simulator.ServerListUser();
    s.Secrets.ServerListPassword = simulator.ServerListPassword();
    return true;
}
