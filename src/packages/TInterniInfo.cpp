#include "packages/TInterniInfo.h"


ConnectionParameters TInterniInfo::GetConnectionString(const QString &catalogue, const QString &login,
                                                       const QString &password) const
{
    ConnectionParameters p;
    if (Engine == QLatin1String("postgresql")) {
        p.Driver = QStringLiteral("QPSQL");
        p.DatabaseName = catalogue;
        QString host = Server;
        // host[:port]; a bracketed IPv6 address keeps its colons.
        const int colon = host.lastIndexOf(QLatin1Char(':'));
        if (colon > 0 && !host.endsWith(QLatin1Char(']')) && host.count(QLatin1Char(':')) == 1) {
            bool ok = false;
            const int port = host.mid(colon + 1).toInt(&ok);
            if (ok) {
                p.Port = port;
                host.truncate(colon);
            }
        }
        if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
            host = host.mid(1, host.size() - 2);
        p.Host = host;
        p.Options = QStringLiteral("connect_timeout=30");
        if (Trusted) {
            // The engine's integrated login: the operating-system account, no password.
            p.Integrated = true;
            p.UserName = qEnvironmentVariable("USER", qEnvironmentVariable("USERNAME"));
        } else {
            p.UserName = login;
            p.Password = password;
        }
    } else {
        p.Driver = QStringLiteral("QSQLITE");
        p.DatabaseName = Server;
        p.Integrated = true;
        p.Options = QStringLiteral("QSQLITE_BUSY_TIMEOUT=60000");
    }
    return p;
}

QString sAplikaceRealneOpravneni(quint8 opravneni)
{
    switch (opravneni) {
    case 0: return QStringLiteral("Bez oprávnění");
    case 1: return QStringLiteral("Čtení a zápis");
    default: return QStringLiteral("Jen čtení");
    }
}
