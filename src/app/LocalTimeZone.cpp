#include "LocalTimeZone.h"

#include <QByteArray>
#include <QtGlobal>
#include <ctime>

void LocalTimeZone::pin()
{
#ifdef Q_OS_UNIX
    if (qEnvironmentVariableIsSet("TZ"))
        return;
    qputenv("TZ", QByteArrayLiteral(":/etc/localtime")); // the file glibc reads when TZ is unset; missing: UTC, as unset
    tzset();
#endif
}
