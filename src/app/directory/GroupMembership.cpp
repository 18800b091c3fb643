#include "app/directory/GroupMembership.h"

#include "app/Dialogs.h"
#include "app/Exception.h"

bool GroupMembership::contains(const QStringList &globalGroups, const QString &group)
{
    return globalGroups.contains(group, Qt::CaseInsensitive);
}

void GroupMembership::userNotFound(const QString &account, const QString &domain, const QString &reason)
{
    dialogs().error(QStringLiteral("Uživatel: ") + account + QStringLiteral(" se nenašel v doméňe ") + domain
                    + QStringLiteral(".") + QStringLiteral("\r\n") + QStringLiteral("Program bude ukončen.")
                    + QStringLiteral("\r\n") + reason);
    throw ETerminateProgram();
}
