#pragma once

#include <QString>

// Passwords of the site, read from the owner-only secrets file. Never logged, never shown.
struct SiteSecrets
{
    QString DatabasePassword;
    QString DirectoryPassword;
    QString ServerListPassword;
};

// Where the site's servers and directory are. An administrator writes the site file; every key is
// optional and a missing one takes the embedded default (SQLite and a local directory file in the
// user's data folder, eSpis through the bundled simulator).
struct SiteSettings
{
    // [Database]
    QString DatabaseEngine = QStringLiteral("sqlite"); // sqlite | postgresql
    QString DatabasePath;                              // sqlite file
    QString DatabaseServer;                            // host[:port]
    QString DatabaseLogin = QStringLiteral("ledvora"); // kClerkLogin: each clerk's own role
    QString DatabaseTrusted = QStringLiteral("0"); // 1: Kerberos for the database and the directory
    int ScanLimitMB = 20; // the largest scan attached to an invoice
    QString BackupFolder; // backups of an SQLite book; empty: "zalohy" beside the book
    int BackupDays = 14;  // days a backup is kept

    // [Directory]
    QString DirectoryKind = QStringLiteral("local"); // local | ldap
    QString DirectoryFile;
    QString DirectoryUrl;
    QString DirectoryRoot;
    QString DirectoryDomain;
    QString DirectoryBindDn;

    // [ESpis]
    QString ServerListUrl; // empty: the bundled simulator
    QString ServerListUser = QStringLiteral("espisapi");
    int ConnectTimeout = 10; // seconds

    // [Organisation]
    QString OrganisationName = QStringLiteral("Ukázková státní organizace");

    // [Registry]
    QString RegistryUrl; // the register of economic subjects (REST, JSON by IČO); empty: no lookup

    // [Secrets]
    QString SecretsFile;
    SiteSecrets Secrets;

    QString SiteFile;    // empty when the program runs on the embedded default
    bool isEmbedded() const { return SiteFile.isEmpty(); }
    bool isPostgreSql() const { return DatabaseEngine == QLatin1String("postgresql"); }
    bool isLdap() const { return DirectoryKind == QLatin1String("ldap"); }
    bool isTrusted() const { return DatabaseTrusted == QLatin1String("1"); }
    // Login=*: every clerk logs in to the database as the role of the clerk's own account.
    static constexpr const char *kClerkLogin = "*";
    bool isClerkLogin() const { return DatabaseLogin == QLatin1String(kClerkLogin); }

    // The site file named by LEDVORA_SITE (set but empty: none), else /etc/ledvora/site.ini when it
    // exists, else the embedded default. Throws Exception with a Czech message naming the file and
    // the line on a bad line, an unknown section or key, or a value of the wrong kind.
    static SiteSettings load();
    // Reads the given site file; an empty path gives the embedded default.
    static SiteSettings loadFile(const QString &path);
    // The embedded default: files in the user's data folder.
    static SiteSettings embedded();
    // The user's data folder (created when missing).
    static QString dataFolder();
};

// The settings of this run (loaded at start; tests may replace them).
const SiteSettings &siteSettings();
void setSiteSettings(const SiteSettings &s);
