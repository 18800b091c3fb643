#pragma once

#include "app/DirectoryService.h"

#include <QHash>
#include <QString>
#include <QStringList>

// A directory kept in a JSON file, for the embedded default. Same rules as the LDAP directory.
//
// {
//   "domain": "KRAJ",
//   "groups":   [ { "name": "Ledvora", "groupType": -2147483646 } ],
//   "accounts": [ { "sAMAccountName": "novak", "distinguishedName": "CN=…", "employeeNumber": "1001",
//                   "department": "…", "departmentNumber": ["512201"], "memberOf": ["Ledvora"] } ]
// }
// departmentNumber may also be one text; every member of "memberOf" must be a group of "groups".
class LocalDirectory final : public DirectoryService
{
public:
    // The file is read at the first call; a file that cannot be read or parsed throws Exception.
    explicit LocalDirectory(QString path);

    UdajeZAD NactiUdajeZAD(const QString &account) override;
    bool IsUserInGroup(const QString &account, const QString &group) override;

    const QString &path() const { return m_path; }

    // adresar.json in the user's data folder.
    static QString defaultPath();
    // Writes the demonstration directory: the logged-in account as employee 1001 of branch 512201.
    static void writeDemonstrationFile(const QString &path);

private:
    struct Account
    {
        UdajeZAD entry;
        QStringList groups;
    };

    void load();
    [[noreturn]] void malformed(const QString &what) const;

    QString m_path;
    bool m_loaded = false;
    QString m_domain;
    QHash<QString, qint64> m_groupTypes; // by lower-case name
    QHash<QString, Account> m_accounts;  // by lower-case account name
};
