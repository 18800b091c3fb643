#include "app/SiteSettings.h"

#include "app/ClerkPassword.h"
#include "app/Exception.h"
#include "app/SiteFileReader.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringList>
#include <QUrl>

namespace {

SiteSettings g_site = SiteSettings::embedded();

using Entry = SiteFileReader::Entry;

enum class Check { Text, Choice, HostPort, Url, Seconds, Megabytes, Days, Folder };

// The keys of the site file; a key not listed is an error.
struct Rule
{
    const char *section;
    const char *key;
    Check check;
    QString SiteSettings::*text; // null for the numbers
    QStringList allowed;         // Choice: the values; Url: the schemes
};

const QList<Rule> &rules()
{
    static const QList<Rule> list{
        {"Database", "Engine", Check::Choice, &SiteSettings::DatabaseEngine, {QStringLiteral("sqlite"), QStringLiteral("postgresql")}},
        {"Database", "Path", Check::Text, &SiteSettings::DatabasePath, {}},
        {"Database", "Server", Check::HostPort, &SiteSettings::DatabaseServer, {}},
        {"Database", "Login", Check::Text, &SiteSettings::DatabaseLogin, {}},
        {"Database", "Trusted", Check::Choice, &SiteSettings::DatabaseTrusted, {QStringLiteral("0"), QStringLiteral("1")}},
        {"Database", "ScanLimitMB", Check::Megabytes, nullptr, {}},
        {"Database", "BackupFolder", Check::Folder, &SiteSettings::BackupFolder, {}},
        {"Database", "BackupDays", Check::Days, nullptr, {}},
        {"Directory", "Kind", Check::Choice, &SiteSettings::DirectoryKind, {QStringLiteral("local"), QStringLiteral("ldap")}},
        {"Directory", "File", Check::Text, &SiteSettings::DirectoryFile, {}},
        {"Directory", "Url", Check::Url, &SiteSettings::DirectoryUrl, {QStringLiteral("ldap"), QStringLiteral("ldaps")}},
        {"Directory", "Root", Check::Text, &SiteSettings::DirectoryRoot, {}},
        {"Directory", "Domain", Check::Text, &SiteSettings::DirectoryDomain, {}},
        {"Directory", "BindDn", Check::Text, &SiteSettings::DirectoryBindDn, {}},
        {"ESpis", "ServerListUrl", Check::Url, &SiteSettings::ServerListUrl, {QStringLiteral("http"), QStringLiteral("https")}},
        {"ESpis", "ServerListUser", Check::Text, &SiteSettings::ServerListUser, {}},
        {"ESpis", "ConnectTimeout", Check::Seconds, nullptr, {}},
        {"Organisation", "Name", Check::Text, &SiteSettings::OrganisationName, {}},
        {"Registry", "Url", Check::Url, &SiteSettings::RegistryUrl, {QStringLiteral("http"), QStringLiteral("https")}},
        {"Secrets", "File", Check::Text, &SiteSettings::SecretsFile, {}},
    };
    return list;
}

constexpr int kMaxConnectTimeout = 600;
constexpr int kMaxScanLimitMB = 1024;
constexpr int kMaxBackupDays = 3650;

const QStringList kSecretKeys{QStringLiteral("DatabasePassword"), QStringLiteral("DirectoryPassword"),
                              QStringLiteral("ServerListPassword")};

const QString kSecretsElsewhere =
    QStringLiteral("hesla nepatří do souboru nastavení pracoviště; uveďte je v souboru s hesly ([Secrets] File).");

QString name(const Entry &e) { return QStringLiteral("[%1] %2").arg(e.section, e.key); }

QStringList knownSections()
{
    QStringList names;
    for (const Rule &r : rules())
        if (!names.contains(QLatin1String(r.section)))
            names.append(QLatin1String(r.section));
    return names;
}

QString bracketed(const QStringList &names)
{
    QStringList out;
    for (const QString &n : names)
        out.append(QLatin1Char('[') + n + QLatin1Char(']'));
    return out.join(QStringLiteral(", "));
}

bool looksLikePasswordKey(const QString &key)
{
    return key.contains(QLatin1String("password"), Qt::CaseInsensitive)
        || key.contains(QLatin1String("heslo"), Qt::CaseInsensitive);
}

// "scheme://user:password@host…": a name or password in the authority part of an address.
bool hasCredentialsInAddress(const QString &value)
{
    qsizetype at = 0;
    while ((at = value.indexOf(QLatin1String("://"), at)) >= 0) {
        at += 3;
        qsizetype end = at;
        while (end < value.size() && !QStringLiteral("/?#").contains(value.at(end)))
            ++end;
        if (value.mid(at, end - at).contains(QLatin1Char('@')))
            return true;
    }
    return false;
}

bool isHostPort(const QString &v)
{
    static const QRegularExpression form(QStringLiteral(R"(^(\[[0-9A-Fa-f:.]+\]|[^\s:\[\]/@]+)(:(\d{1,5}))?$)"));
    const QRegularExpressionMatch m = form.match(v);
    if (!m.hasMatch())
        return false;
    if (!m.hasCaptured(3))
        return true;
    const int port = m.captured(3).toInt();
    return port >= 1 && port <= 65535;
}

bool isAddress(const QString &v, const QStringList &schemes)
{
    const QUrl url(v, QUrl::StrictMode);
    return url.isValid() && schemes.contains(url.scheme().toLower()) && !url.host().isEmpty();
}

// A whole number of `unit` from 1 to `max`.
int wholeNumber(const SiteFileReader &file, const Entry &e, int max, const QString &unit)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,4}$"));
    const int n = digits.match(e.value).hasMatch() ? e.value.toInt() : 0;
    if (n < 1 || n > max)
        file.fail(e.line, QStringLiteral("%1 musí být celé číslo %2 od 1 do %3, ne „%4“.")
                              .arg(name(e), unit).arg(max).arg(e.value));
    return n;
}

void apply(const SiteFileReader &file, const Rule &rule, const Entry &e, SiteSettings &s)
{
    const QString &v = e.value;
    if (v.isEmpty())
        return; // as if not written: the default
    if (v != v.trimmed())
        file.fail(e.line, QStringLiteral("hodnota %1 začíná nebo končí mezerou; hodnoty se čtou přesně tak, "
                                         "jak jsou zapsány za znakem =.").arg(name(e)));
    if (v.size() >= 2 && v.startsWith(QLatin1Char('"')) && v.endsWith(QLatin1Char('"')))
        file.fail(e.line, QStringLiteral("hodnota %1 je v uvozovkách; uvozovky se nepíší, hodnota se čte přesně tak, "
                                         "jak je zapsána za znakem =.").arg(name(e)));
    if (hasCredentialsInAddress(v))
        file.fail(e.line, QStringLiteral("adresa v %1 obsahuje jméno nebo heslo (…@); ").arg(name(e)) + kSecretsElsewhere);
    switch (rule.check) {
    case Check::Text:
        s.*rule.text = v;
        return;
    case Check::Choice:
        if (!rule.allowed.contains(v.toLower()))
            file.fail(e.line, QStringLiteral("%1 musí být %2, ne „%3“.")
                                  .arg(name(e), rule.allowed.join(QStringLiteral(" nebo ")), v));
        s.*rule.text = v.toLower();
        return;
    case Check::HostPort:
        if (!isHostPort(v))
            file.fail(e.line, QStringLiteral("%1 má tvar počítač nebo počítač:port (port 1 až 65535), ne „%2“.")
                                  .arg(name(e), v));
        s.*rule.text = v;
        return;
    case Check::Url:
        if (!isAddress(v, rule.allowed))
            file.fail(e.line, QStringLiteral("%1 musí být adresa %2, ne „%3“.")
                                  .arg(name(e), rule.allowed.join(QStringLiteral(":// nebo ")) + QStringLiteral("://"), v));
        s.*rule.text = v;
        return;
    case Check::Folder:
        if (!QDir::isAbsolutePath(v))
            file.fail(e.line, QStringLiteral("%1 musí být úplná cesta ke složce, ne „%2“.").arg(name(e), v));
        s.*rule.text = QDir::cleanPath(v);
        return;
    case Check::Seconds:
        s.ConnectTimeout = wholeNumber(file, e, kMaxConnectTimeout, QStringLiteral("sekund"));
        return;
    case Check::Megabytes:
        s.ScanLimitMB = wholeNumber(file, e, kMaxScanLimitMB, QStringLiteral("megabajtů"));
        return;
    case Check::Days:
        s.BackupDays = wholeNumber(file, e, kMaxBackupDays, QStringLiteral("dnů"));
        return;
    }
}

void readSiteFile(const SiteFileReader &file, SiteSettings &s)
{
    // Passwords first: their message must win over any other, and never shows the value.
    for (const Entry &e : file.entries())
        if (looksLikePasswordKey(e.key))
            file.fail(e.line, QStringLiteral("položka %1: ").arg(name(e)) + kSecretsElsewhere);
    const QStringList sections = knownSections();
    for (const SiteFileReader::Section &sec : file.sections())
        if (!sections.contains(sec.name))
            file.fail(sec.line, QStringLiteral("neznámý oddíl [%1]; známé oddíly jsou %2.").arg(sec.name, bracketed(sections)));
    for (const Entry &e : file.entries()) {
        if (e.section.isEmpty())
            file.fail(e.line, QStringLiteral("položka %1 stojí před prvním oddílem; patří do některého z oddílů %2.")
                                  .arg(e.key, bracketed(sections)));
        const Rule *rule = nullptr;
        QStringList keys;
        for (const Rule &r : rules()) {
            if (e.section != QLatin1String(r.section))
                continue;
            keys.append(QLatin1String(r.key));
            if (e.key == QLatin1String(r.key))
                rule = &r;
        }
        if (!rule)
            file.fail(e.line, QStringLiteral("neznámá položka %1 v oddílu [%2]; známé jsou %3.")
                                  .arg(e.key, e.section, keys.join(QStringLiteral(", "))));
        apply(file, *rule, e, s);
    }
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

// Values are passwords, taken exactly as written; no message ever shows one.
SiteSecrets readSecrets(const QString &path)
{
    if (!QFileInfo::exists(path))
        throw Exception(QStringLiteral("Soubor s hesly %1 neexistuje.\r\n\r\nProgram bude ukončen.")
                            .arg(QDir::toNativeSeparators(path)));
    checkOwnerOnly(path);
    const SiteFileReader file = SiteFileReader::read(path);
    if (!file.sections().isEmpty())
        file.fail(file.sections().constFirst().line,
                  QStringLiteral("soubor s hesly nemá oddíly; položky %1 se píší bez oddílu.")
                      .arg(kSecretKeys.join(QStringLiteral(", "))));
    SiteSecrets s;
    for (const Entry &e : file.entries()) {
        QString *target = e.key == kSecretKeys[0] ? &s.DatabasePassword
            : e.key == kSecretKeys[1]             ? &s.DirectoryPassword
            : e.key == kSecretKeys[2]             ? &s.ServerListPassword
                                                  : nullptr;
        if (!target)
            file.fail(e.line, QStringLiteral("neznámá položka %1; soubor s hesly zná jen %2.")
                                  .arg(e.key, kSecretKeys.join(QStringLiteral(", "))));
        *target = e.value;
    }
    return s;
}

// A password in a file shared by the workstations stays only for the one shared role.
void checkDatabasePassword(const SiteSettings &s)
{
    const QString file = QDir::toNativeSeparators(s.SecretsFile);
    if (s.isTrusted() && !(s.Secrets.DatabasePassword.isEmpty() && s.Secrets.DirectoryPassword.isEmpty()))
        throw Exception(QStringLiteral("Soubor s hesly %1 uvádí heslo k databázi nebo k adresářové službě, ale pracoviště "
                                       "se k nim přihlašuje lístkem Kerberos ([Database] Trusted=1), bez hesla.\r\n"
                                       "Položky DatabasePassword a DirectoryPassword ze souboru smažte.\r\n\r\n"
                                       "Program bude ukončen.")
                            .arg(file));
    if (s.isClerkLogin() && !s.Secrets.DatabasePassword.isEmpty())
        throw Exception(QStringLiteral("Soubor s hesly %1 uvádí heslo k databázi (DatabasePassword), ale každý pracovník "
                                       "se k databázi přihlašuje svým vlastním účtem ([Database] Login=*).\r\n"
                                       "Sdílené heslo ze souboru smažte; svoje heslo si pracovník uloží do vlastního "
                                       "souboru %2 (jen pro vlastníka), jinak je program vyžádá při spuštění.\r\n\r\n"
                                       "Program bude ukončen.")
                            .arg(file, QDir::toNativeSeparators(ClerkPassword::filePath())));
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
    readSiteFile(SiteFileReader::read(path), s);
    s.SiteFile = path;
    if (!s.SecretsFile.isEmpty()) {
        if (QFileInfo(s.SecretsFile).isRelative())
            s.SecretsFile = QFileInfo(path).absoluteDir().filePath(s.SecretsFile);
        s.Secrets = readSecrets(s.SecretsFile);
        checkDatabasePassword(s);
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
