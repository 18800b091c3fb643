#include "espis/embedded/TVestavenyESpis.h"

#include "app/Dialogs.h"
#include "app/SiteSettings.h"

#include "espis/embedded/EspisSimLauncher.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

namespace {

QString noveHeslo(int delka)
{
    static const char znaky[] = "abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    QString heslo;
    for (int i = 0; i < delka; ++i)
        heslo += QLatin1Char(znaky[QRandomGenerator::system()->bounded(int(sizeof znaky) - 1)]);
    return heslo;
}

QString spustitelny(const QString &cesta)
{
    const QFileInfo f(cesta);
    return f.isFile() && f.isExecutable() ? f.absoluteFilePath() : QString();
}

} // namespace

TVestavenyESpis::TVestavenyESpis(QObject *parent)
    : QObject(parent), m_launcher(new EspisSimLauncher(this)), m_souborStavu(VychoziSouborStavu())
{
}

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
    // Beside the program, where the package installs it, or in the build tree.
    for (const QString &c : {dir + QLatin1Char('/') + jmeno, dir + QStringLiteral("/../libexec/ledvora/") + jmeno,
                             dir + QStringLiteral("/../tools/espis-sim/") + jmeno,
                             dir + QStringLiteral("/../../tools/espis-sim/") + jmeno}) {
        const QString path = spustitelny(QDir::cleanPath(c));
        if (!path.isEmpty())
            return path;
    }
    return {};
}

QString TVestavenyESpis::VychoziSouborStavu()
{
    return SiteSettings::dataFolder() + QStringLiteral("/espis-sim.json");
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
    if (!QDir().mkpath(QFileInfo(m_souborStavu).absolutePath()))
        return selhat(QStringLiteral("Nelze vytvořit složku %1.").arg(QFileInfo(m_souborStavu).absolutePath()));

    // The password travels in a file only the owner may read; it is removed once the simulator has read it.
    QTemporaryDir adresar;
    if (!adresar.isValid())
        return selhat(QStringLiteral("Nelze vytvořit dočasnou složku pro heslo."));
    const QString souborHesla = adresar.filePath(QStringLiteral("heslo"));
    const QString heslo = noveHeslo(24);
    {
        QFile f(souborHesla);
        if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner)
            || f.write(heslo.toLatin1()) != heslo.size())
            return selhat(QStringLiteral("Nelze zapsat soubor s heslem."));
    }
    const QString token = noveHeslo(32);

    const QStringList argumenty{QStringLiteral("--addresses"), QStringLiteral("1"), QStringLiteral("--port"),
                                QStringLiteral("0"), QStringLiteral("--control-port"), QStringLiteral("0"),
                                QStringLiteral("--user"), ServerListUser(), QStringLiteral("--password-file"),
                                souborHesla, QStringLiteral("--token-stdin"), QStringLiteral("--seed"),
                                QStringLiteral(":/espis-sim/demo-seed.json"), QStringLiteral("--state-file"),
                                m_souborStavu};
    if (!m_launcher->start(exe, argumenty, token.toLatin1() + '\n', timeoutMs)) {
        switch (m_launcher->failure()) {
        case EspisSimLauncher::Failure::NotStarted:
            return selhat(m_launcher->processError());
        case EspisSimLauncher::Failure::Exited:
            return selhat(QStringLiteral("Simulátor skončil s kódem %1.").arg(m_launcher->exitCode()));
        default:
            return selhat(QStringLiteral("Simulátor neohlásil připravenost do %1 s.").arg(timeoutMs / 1000));
        }
    }

    m_heslo = heslo;
    m_token = token;
    m_serverListUrl = QStringLiteral("http://%1:%2/%3/ESPISService.asmx/getServers")
                          .arg(m_launcher->host())
                          .arg(m_launcher->ports().value(0))
                          .arg(token);
    return true;
}

void TVestavenyESpis::Zastavit()
{
    m_launcher->stop();
    m_serverListUrl.clear();
    m_heslo.clear();
    m_token.clear();
}

bool TVestavenyESpis::Bezi() const
{
    return m_launcher->isRunning();
}

int TVestavenyESpis::ControlPort() const
{
    return m_launcher->controlPort();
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
