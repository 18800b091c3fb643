#include "app/directory/LocalDirectory.h"

#include "app/Exception.h"
#include "app/SiteSettings.h"
#include "app/StartupIdentity.h"
#include "app/directory/GroupMembership.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <cmath>

namespace {

constexpr qint64 kGlobalSecurityGroup = -2147483646;      // 0x80000002
constexpr qint64 kDomainLocalSecurityGroup = -2147483644; // 0x80000004

QJsonObject demoAccount(const QString &name, const QString &cn, const QString &osc, const QString &department,
                        const QStringList &centres, const QStringList &groups)
{
    return QJsonObject{
        {QStringLiteral("sAMAccountName"), name},
        {QStringLiteral("distinguishedName"),
         QStringLiteral("CN=%1,OU=%2,DC=kraj,DC=cz").arg(cn, centres.first())},
        {QStringLiteral("employeeNumber"), osc},
        {QStringLiteral("department"), department},
        {QStringLiteral("departmentNumber"), QJsonArray::fromStringList(centres)},
        {QStringLiteral("memberOf"), QJsonArray::fromStringList(groups)},
    };
}

} // namespace

LocalDirectory::LocalDirectory(QString path) : m_path(std::move(path)) {}

QString LocalDirectory::defaultPath()
{
    return SiteSettings::dataFolder() + QStringLiteral("/adresar.json");
}

void LocalDirectory::writeDemonstrationFile(const QString &path)
{
    const QString ledvora = QStringLiteral("Ledvora");
    const QString readers = QStringLiteral("Ledvora – čtenáři");
    const QString me = loggedInAccount();
    const QJsonArray accounts{
        demoAccount(me, me, QStringLiteral("1001"), QStringLiteral("Kontaktní pracoviště 512201"),
                    {QStringLiteral("512201")}, {ledvora}),
        // two branches of region 513: no single cost centre
        demoAccount(QStringLiteral("dvorak"), QStringLiteral("Petr Dvořák"), QStringLiteral("1002"),
                    QStringLiteral("Kontaktní pracoviště 513201 a 513202"),
                    {QStringLiteral("513201"), QStringLiteral("513202")}, {ledvora}),
        // headquarters, outside the group
        demoAccount(QStringLiteral("reditel"), QStringLiteral("Karel Ředitel"), QStringLiteral("1003"),
                    QStringLiteral("Ústředí"), {QStringLiteral("400100")}, {}),
        // only in the domain-local group, so no member for the program
        demoAccount(QStringLiteral("novotna"), QStringLiteral("Jana Novotná"), QStringLiteral("1004"),
                    QStringLiteral("Krajská pobočka 514"), {QStringLiteral("514100")}, {readers}),
    };
    const QJsonArray groups{
        QJsonObject{{QStringLiteral("name"), ledvora}, {QStringLiteral("groupType"), double(kGlobalSecurityGroup)}},
        QJsonObject{{QStringLiteral("name"), readers},
                    {QStringLiteral("groupType"), double(kDomainLocalSecurityGroup)}},
    };
    const QJsonObject root{
        {QStringLiteral("domain"), QStringLiteral("KRAJ")},
        {QStringLiteral("groups"), groups},
        {QStringLiteral("accounts"), accounts},
    };
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(root).toJson(QJsonDocument::Indented)) < 0
        || !file.commit())
        throw Exception(QStringLiteral("Ukázkový soubor adresáře %1 nelze zapsat.").arg(QDir::toNativeSeparators(path)));
}

void LocalDirectory::malformed(const QString &what) const
{
    throw Exception(QStringLiteral("Soubor adresáře %1 má chybný obsah: %2.").arg(QDir::toNativeSeparators(m_path), what));
}

namespace {

// A text value, or an integral number written as text; anything else is refused.
bool textOf(const QJsonValue &v, QString &out)
{
    if (v.isUndefined() || v.isNull()) {
        out.clear();
        return true;
    }
    if (v.isString()) {
        out = v.toString();
        return true;
    }
    if (v.isDouble() && std::trunc(v.toDouble()) == v.toDouble()) {
        out = QString::number(qint64(v.toDouble()));
        return true;
    }
    return false;
}

} // namespace

void LocalDirectory::load()
{
    if (m_loaded)
        return;
    const QString shown = QDir::toNativeSeparators(m_path);
    if (!QFileInfo::exists(m_path))
        throw Exception(QStringLiteral("Soubor adresáře %1 neexistuje.").arg(shown));
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Soubor adresáře %1 nelze přečíst.").arg(shown));
    QJsonParseError parse{};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parse);
    if (parse.error != QJsonParseError::NoError)
        throw Exception(QStringLiteral("Soubor adresáře %1 nemá formát JSON (chyba u znaku %2).")
                            .arg(shown)
                            .arg(parse.offset + 1));
    if (!doc.isObject())
        malformed(QStringLiteral("očekává se objekt s položkami domain, groups a accounts"));
    const QJsonObject root = doc.object();

    if (!textOf(root.value(QLatin1String("domain")), m_domain))
        malformed(QStringLiteral("položka domain musí být text"));

    const QJsonValue groups = root.value(QLatin1String("groups"));
    if (!groups.isUndefined() && !groups.isArray())
        malformed(QStringLiteral("položka groups musí být seznam"));
    QHash<QString, qint64> groupTypes;
    for (const QJsonValue &g : groups.toArray()) {
        const QJsonObject o = g.toObject();
        const QString name = o.value(QLatin1String("name")).toString();
        const QJsonValue type = o.value(QLatin1String("groupType"));
        if (!g.isObject() || name.isEmpty())
            malformed(QStringLiteral("každá skupina musí mít jméno (name)"));
        if (!type.isDouble() || std::trunc(type.toDouble()) != type.toDouble())
            malformed(QStringLiteral("skupina %1 musí mít celočíselný groupType").arg(name));
        groupTypes.insert(name.toLower(), qint64(type.toDouble()));
    }

    const QJsonValue accounts = root.value(QLatin1String("accounts"));
    if (!accounts.isArray())
        malformed(QStringLiteral("chybí seznam účtů (accounts)"));
    QHash<QString, Account> byName;
    for (const QJsonValue &a : accounts.toArray()) {
        const QJsonObject o = a.toObject();
        const QString name = o.value(QLatin1String("sAMAccountName")).toString();
        if (!a.isObject() || name.isEmpty())
            malformed(QStringLiteral("každý účet musí mít jméno (sAMAccountName)"));
        Account acc;
        const auto field = [&](const char *key, QString &out) {
            if (!textOf(o.value(QLatin1String(key)), out))
                malformed(QStringLiteral("položka %1 účtu %2 musí být text").arg(QLatin1String(key), name));
        };
        field("distinguishedName", acc.entry.DistinguishedName);
        field("employeeNumber", acc.entry.EmployeeNumber);
        field("department", acc.entry.Department);
        const QJsonValue centres = o.value(QLatin1String("departmentNumber"));
        if (centres.isArray()) {
            QStringList parts;
            for (const QJsonValue &c : centres.toArray()) {
                QString t;
                if (!textOf(c, t))
                    malformed(QStringLiteral("položka departmentNumber účtu %1 musí být text").arg(name));
                if (!t.isEmpty())
                    parts.append(t);
            }
            acc.entry.DepartmentNumber = parts.join(QStringLiteral(", "));
        } else {
            field("departmentNumber", acc.entry.DepartmentNumber);
        }
        const QJsonValue memberOf = o.value(QLatin1String("memberOf"));
        if (!memberOf.isUndefined() && !memberOf.isArray())
            malformed(QStringLiteral("položka memberOf účtu %1 musí být seznam").arg(name));
        for (const QJsonValue &g : memberOf.toArray()) {
            const QString group = g.toString();
            if (!groupTypes.contains(group.toLower()))
                malformed(QStringLiteral("účet %1 je členem neznámé skupiny „%2“").arg(name, group));
            acc.groups.append(group);
        }
        if (!byName.contains(name.toLower()))
            byName.insert(name.toLower(), acc);
    }
    m_groupTypes = groupTypes;
    m_accounts = byName;
    m_loaded = true;
}

UdajeZAD LocalDirectory::NactiUdajeZAD(const QString &account)
{
    load();
    return m_accounts.value(account.toLower()).entry;
}

bool LocalDirectory::IsUserInGroup(const QString &account, const QString &group)
{
    load();
    const auto it = m_accounts.constFind(account.toLower());
    if (it == m_accounts.constEnd())
        GroupMembership::userNotFound(account, m_domain, GroupMembership::accountMissing());
    QStringList global;
    for (const QString &g : it->groups)
        if (GroupMembership::isGlobal(m_groupTypes.value(g.toLower())))
            global.append(g);
    return GroupMembership::contains(global, group);
}
