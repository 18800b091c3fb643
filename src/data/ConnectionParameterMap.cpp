#include "data/ConnectionParameterMap.h"

namespace ConnectionParameterMap {

QVariantMap toMap(const ConnectionParameters &p)
{
    return {{QStringLiteral("driver"), p.Driver},     {QStringLiteral("database"), p.DatabaseName},
            {QStringLiteral("host"), p.Host},         {QStringLiteral("port"), p.Port},
            {QStringLiteral("user"), p.UserName},     {QStringLiteral("password"), p.Password},
            {QStringLiteral("options"), p.Options},   {QStringLiteral("integrated"), p.Integrated}};
}

ConnectionParameters fromMap(const QVariantMap &m)
{
    ConnectionParameters p;
    p.Driver = m.value(QStringLiteral("driver")).toString();
    p.DatabaseName = m.value(QStringLiteral("database")).toString();
    p.Host = m.value(QStringLiteral("host")).toString();
    p.Port = m.value(QStringLiteral("port"), -1).toInt();
    p.UserName = m.value(QStringLiteral("user")).toString();
    p.Password = m.value(QStringLiteral("password")).toString();
    p.Options = m.value(QStringLiteral("options")).toString();
    p.Integrated = m.value(QStringLiteral("integrated")).toBool();
    return p;
}

} // namespace ConnectionParameterMap
