#include "packages/TInterniInfo.h"


ConnectionParameters TInterniInfo::GetConnectionString(const QString &catalogue, const QString &login,
                                                       const QString &password) const
{
    ConnectionParameters p;
    if (Engine == QLatin1String("postgresql")) {
        p.Driver = QStringLiteral("QPSQL");
        p.DatabaseName = catalogue;
        // host[:port]; an IPv6 address is written in brackets: [::1]:5432.
        QString host = Server;
        QString port;
        if (host.startsWith(QLatin1Char('['))) {
            const qsizetype close = host.indexOf(QLatin1Char(']'));
            if (close > 0) {
                if (host.mid(close + 1).startsWith(QLatin1Char(':')))
                    port = host.mid(close + 2);
                host = host.mid(1, close - 1);
            }
        } else if (host.count(QLatin1Char(':')) == 1) {
            port = host.section(QLatin1Char(':'), 1);
            host = host.section(QLatin1Char(':'), 0, 0);
        }
        bool ok = false;
        const int number = port.toInt(&ok);
        if (ok)
            p.Port = number;
        p.Host = host;
        p.Options = QStringLiteral("connect_timeout=30");
        if (Trusted) {
            // Kerberos: an encrypted GSSAPI session under the ticket's principal (the backend then
            // refuses a session the server let in by anything but the ticket).
            p.Integrated = true;
            const qsizetype at = Principal.lastIndexOf(QLatin1Char('@'));
            p.UserName = at < 0 ? Principal : Principal.left(at);
            p.Options += QStringLiteral(";gssencmode=require");
        } else {
            p.UserName = login;
            p.Password = password;
        }
    } else {
        p.Driver = QStringLiteral("QSQLITE");
        p.DatabaseName = Server;
        p.Integrated = true;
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
