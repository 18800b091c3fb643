#pragma once

#include <QString>

class CommandLine;
class DirectoryService;
struct SiteSettings;

// Who runs the program and with which rights: the start-up keys, the directory entry and the group
// membership, decided in a fixed order. Every refusal shows its message and throws ETerminateProgram.
struct StartupIdentity
{
    QString URL;
    QString Skol;
    QString Opravneni; // the raw key
    bool Test = false;
    QString Server;
    QString UserName;
    bool GroupMember = false;
    int Osc = 0;
    int StrediskoCislo = 0;
    quint8 Rights = 0;
    bool Trusted = false;
    QString Principal; // the Kerberos ticket's principal when Trusted

    // With Trusted (the key trusted=1 or the site's Trusted=1) and a server to sign on to (PostgreSQL
    // or LDAP; always without a site) the clerk is the principal of the Kerberos ticket, not
    // osAccount; without a valid ticket start-up is refused.
    static StartupIdentity determine(const CommandLine &keys, DirectoryService &directory, const QString &osAccount,
                                     const QString &defaultServer, const SiteSettings *site = nullptr);
    // Kerberos sign-on: the key trusted=1 or the site's Trusted=1.
    static bool trusted(const CommandLine &keys, bool siteTrusted);
};

// The account name of the operating-system user the program runs as (the effective user's passwd
// entry; on Windows the thread's user), never taken from the environment. Empty when there is none.
QString loggedInAccount();
// The account; without one shows a Czech refusal and throws ETerminateProgram.
QString requireLoggedInAccount(const QString &account = loggedInAccount());
#ifndef Q_OS_WIN
// The name of the passwd entry of a user id; empty when there is no entry.
QString accountOfUid(uint uid);
#endif

inline constexpr const char *kProgramGroup = "Ledvora";
inline constexpr int kHeadquartersLimit = 500000;
