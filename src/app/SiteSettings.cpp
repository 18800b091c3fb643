#include "app/SiteSettings.h"

#include "app/Exception.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace {

SiteSettings g_site = SiteSettings::embedded();

QString text(QSettings &ini, const char *key, const QString &def)
{
    const QVariant v = ini.value(QLatin1String(key));
    if (!v.isValid())
        return def;
    const QString s = v.toString().trimmed();
    return s.isEmpty() ? def : s;
}

QString fail(const QString &file, const QString &what)
{
    return QStringLiteral("Chybné nastavení pracoviště v souboru %1:\r\n%2\r\n\r\nProgram bude ukončen.")
        .arg(QDir::toNativeSeparators(file), what);
}

void checkOwnerOnly(const QString &file)
{
#ifdef Q_OS_UNIX
    const QFileDevice::Permissions p = QFileInfo(file).permissions();
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup
        | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    if (p & others)
        throw Exception(QStringLiteral("Soubor s hesly %1 smí číst jen jeho vlastník.\r\n"
                                       "Nastavte mu práva jen pro vlastníka (chmod 600).\r\n\r\n"
                                       "Program bude ukončen.")
                            .arg(QDir::toNativeSeparators(file)));
#else
    Q_UNUSED(file);
#endif
}

SiteSecrets readSecrets(const QString &file)
{
    if (!QFileInfo::exists(file))
        throw Exception(QStringLiteral("Soubor s hesly %1 neexistuje.\r\n\r\nProgram bude ukončen.")
                            .arg(QDir::toNativeSeparators(file)));
    checkOwnerOnly(file);
    QFile probe(file);
    if (!probe.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Soubor s hesly %1 nelze přečíst.\r\n\r\nProgram bude ukončen.")
                            .arg(QDir::toNativeSeparators(file)));
    probe.close();
    QSettings ini(file, QSettings::IniFormat);
    if (ini.status() != QSettings::NoError)
        throw Exception(QStringLiteral("Soubor s hesly %1 má chybný formát.\r\n\r\nProgram bude ukončen.")
                            .arg(QDir::toNativeSeparators(file)));
    SiteSecrets s;
    s.DatabasePassword = ini.value(QStringLiteral("DatabasePassword")).toString();
    s.DirectoryPassword = ini.value(QStringLiteral("DirectoryPassword")).toString();
    s.ServerListPassword = ini.value(QStringLiteral("ServerListPassword")).toString();
    return s;
}

} // namespace

QString SiteSettings::dataFolder()
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (dir.isEmpty())
        dir = QDir::homePath() + QStringLiteral("/.ledvora");
    QDir().mkpath(dir);
    return dir;
}

SiteSettings SiteSettings::embedded()
{
    SiteSettings s;
    return s;
}

SiteSettings SiteSettings::loadFile(const QString &path)
{
    SiteSettings s;
    if (path.isEmpty())
        return s;
    if (!QFileInfo::exists(path))
        throw Exception(fail(path, QStringLiteral("Soubor neexistuje.")));
    {
        QFile probe(path);
        if (!probe.open(QIODevice::ReadOnly))
            throw Exception(fail(path, QStringLiteral("Soubor nelze přečíst.")));
    }
    QSettings ini(path, QSettings::IniFormat);
    if (ini.status() != QSettings::NoError)
        throw Exception(fail(path, QStringLiteral("Soubor nemá formát INI.")));
    s.SiteFile = path;

    ini.beginGroup(QStringLiteral("Database"));
    s.DatabaseEngine = text(ini, "Engine", s.DatabaseEngine).toLower();
    s.DatabasePath = text(ini, "Path", s.DatabasePath);
    s.DatabaseServer = text(ini, "Server", s.DatabaseServer);
    s.DatabaseLogin = text(ini, "Login", s.DatabaseLogin);
    ini.endGroup();
    if (s.DatabaseEngine != QLatin1String("sqlite") && s.DatabaseEngine != QLatin1String("postgresql"))
        throw Exception(fail(path, QStringLiteral("[Database] Engine musí být sqlite nebo postgresql, ne „%1“.")
                                       .arg(s.DatabaseEngine)));

    ini.beginGroup(QStringLiteral("Directory"));
    s.DirectoryKind = text(ini, "Kind", s.DirectoryKind).toLower();
    s.DirectoryFile = text(ini, "File", s.DirectoryFile);
    s.DirectoryUrl = text(ini, "Url", s.DirectoryUrl);
    s.DirectoryRoot = text(ini, "Root", s.DirectoryRoot);
    s.DirectoryDomain = text(ini, "Domain", s.DirectoryDomain);
    s.DirectoryBindDn = text(ini, "BindDn", s.DirectoryBindDn);
    ini.endGroup();
    if (s.DirectoryKind != QLatin1String("local") && s.DirectoryKind != QLatin1String("ldap"))
        throw Exception(fail(path, QStringLiteral("[Directory] Kind musí být local nebo ldap, ne „%1“.")
                                       .arg(s.DirectoryKind)));

    ini.beginGroup(QStringLiteral("ESpis"));
    s.ServerListUrl = text(ini, "ServerListUrl", s.ServerListUrl);
    s.ServerListUser = text(ini, "ServerListUser", s.ServerListUser);
    const QString timeout = text(ini, "ConnectTimeout", QString::number(s.ConnectTimeout));
    bool ok = false;
    s.ConnectTimeout = timeout.toInt(&ok);
    if (!ok || s.ConnectTimeout <= 0)
        throw Exception(fail(path, QStringLiteral("[ESpis] ConnectTimeout musí být kladné celé číslo sekund, ne „%1“.")
                                       .arg(timeout)));
    ini.endGroup();

    ini.beginGroup(QStringLiteral("Organisation"));
    s.OrganisationName = text(ini, "Name", s.OrganisationName);
    ini.endGroup();

    ini.beginGroup(QStringLiteral("Secrets"));
    s.SecretsFile = text(ini, "File", QString());
    ini.endGroup();
    for (const char *forbidden : {"Password", "DatabasePassword", "DirectoryPassword", "ServerListPassword"}) {
        for (const QString &key : ini.allKeys())
            if (key.section(QLatin1Char('/'), -1).compare(QLatin1String(forbidden), Qt::CaseInsensitive) == 0)
                throw Exception(fail(path, QStringLiteral("Hesla nepatří do souboru nastavení pracoviště (%1); "
                                                          "uveďte je v souboru s hesly ([Secrets] File).")
                                               .arg(key)));
    }
    if (!s.SecretsFile.isEmpty()) {
        if (QFileInfo(s.SecretsFile).isRelative())
            s.SecretsFile = QFileInfo(path).absoluteDir().filePath(s.SecretsFile);
        s.Secrets = readSecrets(s.SecretsFile);
    }
    return s;
}

SiteSettings SiteSettings::load()
{
    const QByteArray env = qgetenv("LEDVORA_SITE");
    if (qEnvironmentVariableIsSet("LEDVORA_SITE"))
        return loadFile(QString::fromLocal8Bit(env));
    const QString system = QStringLiteral("/etc/ledvora/site.ini");
    if (QFileInfo::exists(system))
        return loadFile(system);
    return embedded();
}

const SiteSettings &siteSettings() { return g_site; }

void setSiteSettings(const SiteSettings &s)
{
    g_site = s;
}
