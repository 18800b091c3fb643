#pragma once

#include <QString>
#include <QStringList>

// The group rule shared by the directories: only global groups count, names compared without case.
class GroupMembership
{
public:
    // groupType as the directory keeps it (AD stores it as a signed 32-bit value).
    static bool isGlobal(qint64 groupType) { return (quint32(groupType) & 0x2u) != 0; }

    // Whether one of the names equals the group, ignoring case.
    static bool contains(const QStringList &globalGroups, const QString &group);

    // Shows "Uživatel: … se nenašel v doméňe …" and ends the program (throws ETerminateProgram).
    [[noreturn]] static void userNotFound(const QString &account, const QString &domain, const QString &reason);

    // Reason given when the account has no entry.
    static QString accountMissing() { return QStringLiteral("Účet nebyl v adresáři nalezen."); }
};
