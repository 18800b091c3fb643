#pragma once

#include <QString>
#include <memory>

struct SiteSettings;

// The user's entry in the organisation's directory; each string empty when the directory has none.
struct UdajeZAD
{
    QString DistinguishedName;
    QString EmployeeNumber;   // personal number Osc
    QString Department;
    QString DepartmentNumber; // cost-centre number; several values joined by ", "
};

// Identification and group membership of a user. LDAP for a site, a local file for the embedded default.
class DirectoryService
{
public:
    virtual ~DirectoryService() = default;

    // Reads the user's entry. Directory errors are thrown as Exception.
    virtual UdajeZAD NactiUdajeZAD(const QString &account) = 0;

    // Whether the account belongs to the group through a global group (names compared without case).
    // A directory that cannot be reached counts as no membership. An account not found shows
    // "Uživatel: … se nenašel v doméňe …" and throws ETerminateProgram.
    virtual bool IsUserInGroup(const QString &account, const QString &group) = 0;
};

// The directory the site settings name (LDAP or the local directory file). The LDAP directory binds
// with the clerk's Kerberos ticket when the site or the start-up key says Trusted.
std::unique_ptr<DirectoryService> createDirectoryService(const SiteSettings &site, bool trusted = false);
