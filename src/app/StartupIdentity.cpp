#include "app/StartupIdentity.h"

#include "app/CommandLine.h"
#include "app/Dialogs.h"
#include "app/DirectoryService.h"
#include "app/Exception.h"
#include "app/KerberosTicket.h"
#include "app/SiteSettings.h"

#ifdef Q_OS_WIN
#include <windows.h>

#include <iterator>
#else
#include <pwd.h>
#include <unistd.h>

#include <vector>
#endif

namespace {

bool toInt(const QString &text, int &out)
{
    bool ok = false;
    const int v = text.toInt(&ok);
    if (ok)
        out = v;
    return ok;
}

[[noreturn]] void refuse(const QString &text)
{
    dialogs().error(text);
    throw ETerminateProgram(1);
}

} // namespace

#ifndef Q_OS_WIN
QString accountOfUid(uint uid)
{
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size_t(size > 0 ? size : 16384));
    passwd entry{};
    passwd *found = nullptr;
    while (getpwuid_r(uid_t(uid), &entry, buffer.data(), buffer.size(), &found) == ERANGE && buffer.size() < (1u << 20))
        buffer.resize(buffer.size() * 2);
    return found && found->pw_name ? QString::fromLocal8Bit(found->pw_name) : QString();
}
#endif

QString loggedInAccount()
{
#ifdef Q_OS_WIN
    wchar_t name[257];
    DWORD size = DWORD(std::size(name));
    return GetUserNameW(name, &size) && size > 1 ? QString::fromWCharArray(name, int(size - 1)) : QString();
#else
    return accountOfUid(uint(geteuid()));
#endif
}

QString requireLoggedInAccount(const QString &account)
{
    if (account.isEmpty())
        refuse(QStringLiteral("Nelze zjistit účet přihlášeného uživatele operačního systému."
                              "\r\n\r\nProgram bude ukončen."));
    return account;
}

bool StartupIdentity::trusted(const CommandLine &keys, bool siteTrusted)
{
    return siteTrusted || keys.value(QStringLiteral("trusted")) == QLatin1String("1");
}

StartupIdentity StartupIdentity::determine(const CommandLine &keys, DirectoryService &directory,
                                           const QString &osAccount, const QString &defaultServer,
                                           const SiteSettings *site)
{
    StartupIdentity id;
    try {
        id.URL = keys.value(QStringLiteral("URL"));
        id.Skol = keys.value(QStringLiteral("Skol"));
        id.Opravneni = keys.value(QStringLiteral("Opravneni"));

        QString test = keys.value(QStringLiteral("Test"));
        if (test.isEmpty())
            test = QStringLiteral("0");
        int testValue = 0;
        if (!toInt(test, testValue))
            throw EConvertError(QStringLiteral("„%1“ není platné celé číslo.").arg(test));
        id.Test = testValue != 0;

        const QString server = keys.value(QStringLiteral("server"));
        id.Server = server.isEmpty() ? defaultServer : server;

        // The servers know the clerk by the ticket: the directory and the database see the same person.
        id.Trusted = trusted(keys, site && site->isTrusted());
        QString account = osAccount;
        // The embedded book and the local directory file have nobody to show a ticket to.
        if (id.Trusted && (!site || site->isPostgreSql() || site->isLdap())) {
            const KerberosTicket ticket = KerberosTicket::current();
            if (!ticket.isValid())
                refuse(ticket.refusal());
            id.Principal = ticket.principal();
            account = ticket.account();
        }

        id.GroupMember = directory.IsUserInGroup(account, QLatin1String(kProgramGroup));
        id.UserName = account;
        const QString userKey = keys.value(QStringLiteral("UserName"));
        if (!userKey.isEmpty() && id.GroupMember)
            id.UserName = userKey;

        const UdajeZAD entry = directory.NactiUdajeZAD(id.UserName);
        toInt(entry.EmployeeNumber, id.Osc);
        toInt(entry.DepartmentNumber, id.StrediskoCislo);

        const QString centreKey = keys.value(QStringLiteral("StrediskoCislo"));
        if (!centreKey.isEmpty() && id.GroupMember && !toInt(centreKey, id.StrediskoCislo))
            id.StrediskoCislo = 0;

        if (id.StrediskoCislo <= kHeadquartersLimit)
            refuse(QStringLiteral("Přihlášený pracovník %1 je pracovníkem Ústředí a není mu určen tento program."
                                  "\r\n\r\nProgram Ledvora je určen pro zápis faktur na krajských pobočkách "
                                  "a jejich kontaktních pracovištích.")
                       .arg(id.UserName));

        id.Rights = 0;
        if (id.GroupMember) {
            id.Rights = 1;
            int forced = 0;
            if (!id.Opravneni.isEmpty() && toInt(id.Opravneni, forced))
                id.Rights = quint8(forced);
        }
    } catch (const ETerminateProgram &) {
        throw;
    } catch (const EAbort &) {
        throw;
    } catch (const Exception &e) {
        refuse(e.Message() + QStringLiteral("\r\n\r\nProgram bude ukončen."));
    } catch (const std::exception &e) {
        refuse(QString::fromLocal8Bit(e.what()) + QStringLiteral("\r\n\r\nProgram bude ukončen."));
    }
    return id;
}
