#include "app/directory/LdapDirectory.h"

#include "app/Exception.h"
#include "app/directory/GroupMembership.h"
#include "app/directory/LdapFilter.h"

#include <QStringList>

#include <ldap.h>
#include <sasl/sasl.h>

namespace {

const QLatin1String kScheme("ldap://");
// A bind name without a password would be an unauthenticated (anonymous) bind: never sent.
constexpr int kMissingPassword = -1000;

QString describe(int rc)
{
    switch (rc) {
    case kMissingPassword:
        return QStringLiteral("k účtu pro adresářovou službu chybí heslo (DirectoryPassword v souboru s hesly)");
    case LDAP_UNWILLING_TO_PERFORM:
        return QStringLiteral("adresářová služba požadavek odmítla");
    case LDAP_SERVER_DOWN:
    case LDAP_CONNECT_ERROR:
        return QStringLiteral("server adresářové služby neodpovídá");
    case LDAP_TIMEOUT:
    case LDAP_TIMELIMIT_EXCEEDED:
        return QStringLiteral("server adresářové služby neodpověděl včas");
    case LDAP_INVALID_CREDENTIALS:
        return QStringLiteral("přihlašovací jméno nebo heslo k adresářové službě není platné");
    case LDAP_INAPPROPRIATE_AUTH:
    case LDAP_STRONG_AUTH_REQUIRED:
    case LDAP_CONFIDENTIALITY_REQUIRED:
        return QStringLiteral("adresářová služba odmítla způsob přihlášení");
    case LDAP_INSUFFICIENT_ACCESS:
        return QStringLiteral("k adresářové službě nejsou potřebná práva");
    case LDAP_NO_SUCH_OBJECT:
    case LDAP_INVALID_DN_SYNTAX:
        return QStringLiteral("kořen adresáře neexistuje");
    case LDAP_AUTH_UNKNOWN: return QStringLiteral("adresářová služba nezná přihlášení lístkem Kerberos (SASL GSSAPI)");
    case LDAP_LOCAL_ERROR:
        return QStringLiteral("přihlášení se na tomto počítači nezdařilo (lístkem Kerberos: chybí platný lístek, "
                              "nebo služba adresáře nemá v doméně svůj klíč)");
    case LDAP_PARAM_ERROR:
        return QStringLiteral("adresa adresářové služby není platná");
    default:
        return QStringLiteral("chyba adresářové služby %1 (%2)").arg(rc).arg(QString::fromUtf8(ldap_err2string(rc)));
    }
}

// GSSAPI asks at most for an authorisation name: none, the ticket's own identity is used.
int noPrompts(LDAP *, unsigned, void *, void *prompts)
{
    for (auto *p = static_cast<sasl_interact_t *>(prompts); p && p->id != SASL_CB_LIST_END; ++p) {
        p->result = "";
        p->len = 0;
    }
    return LDAP_SUCCESS;
}

timeval seconds(int s)
{
    timeval tv{};
    tv.tv_sec = s;
    return tv;
}

// One bound session; unbinds when it goes.
class Session
{
public:
    Session() = default;
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;
    ~Session()
    {
        freeReply();
        if (m_ld)
            ldap_unbind_ext_s(m_ld, nullptr, nullptr);
    }

    int open(const LdapDirectory::Settings &settings, const QString &url)
    {
        m_timeout = settings.TimeoutSeconds;
        if (url.isEmpty())
            return LDAP_PARAM_ERROR;
        if (!settings.Kerberos && !settings.BindDn.isEmpty() && settings.Password.isEmpty())
            return kMissingPassword;
        int rc = ldap_initialize(&m_ld, url.toUtf8().constData());
        if (rc != LDAP_SUCCESS)
            return rc;
        const int version = LDAP_VERSION3;
        timeval tv = seconds(m_timeout);
        ldap_set_option(m_ld, LDAP_OPT_PROTOCOL_VERSION, &version);
        ldap_set_option(m_ld, LDAP_OPT_REFERRALS, LDAP_OPT_OFF);
        ldap_set_option(m_ld, LDAP_OPT_NETWORK_TIMEOUT, &tv);
        ldap_set_option(m_ld, LDAP_OPT_TIMEOUT, &tv);
        if (settings.Kerberos) {
            // The service ticket is for ldap/<host of the address>, not for a name found by reverse DNS.
            ldap_set_option(m_ld, LDAP_OPT_X_SASL_NOCANON, LDAP_OPT_ON);
            return ldap_sasl_interactive_bind_s(m_ld, nullptr, "GSSAPI", nullptr, nullptr, LDAP_SASL_QUIET, noPrompts,
                                                nullptr);
        }

        const QString &bindDn = settings.BindDn;
        const QByteArray dn = bindDn.toUtf8();
        QByteArray secret = settings.Password.toUtf8();
        berval cred{};
        if (!bindDn.isEmpty()) {
            cred.bv_val = secret.data();
            cred.bv_len = ber_len_t(secret.size());
        }
        int msgid = 0;
        rc = ldap_sasl_bind(m_ld, bindDn.isEmpty() ? nullptr : dn.constData(), LDAP_SASL_SIMPLE, &cred, nullptr,
                            nullptr, &msgid);
        secret.fill('\0');
        if (rc != LDAP_SUCCESS)
            return rc;
        LDAPMessage *reply = nullptr;
        const int got = ldap_result(m_ld, msgid, LDAP_MSG_ALL, &tv, &reply);
        if (got == 0) {
            ldap_abandon_ext(m_ld, msgid, nullptr, nullptr);
            return LDAP_TIMEOUT;
        }
        if (got < 0)
            return lastError();
        int result = LDAP_OTHER;
        rc = ldap_parse_result(m_ld, reply, &result, nullptr, nullptr, nullptr, nullptr, 1);
        return rc != LDAP_SUCCESS ? rc : result;
    }

    // Subtree search; the reply lives until the next search or the end of the session.
    int search(const QString &base, const QByteArray &filter, std::initializer_list<const char *> attributes)
    {
        freeReply();
        QList<char *> attrs;
        for (const char *a : attributes)
            attrs.append(const_cast<char *>(a));
        attrs.append(nullptr);
        timeval tv = seconds(m_timeout);
        return ldap_search_ext_s(m_ld, base.toUtf8().constData(), LDAP_SCOPE_SUBTREE, filter.constData(),
                                 attrs.data(), 0, nullptr, nullptr, &tv, 0, &m_reply);
    }

    LDAPMessage *firstEntry() const { return m_reply ? ldap_first_entry(m_ld, m_reply) : nullptr; }
    LDAPMessage *nextEntry(LDAPMessage *e) const { return ldap_next_entry(m_ld, e); }

    QString dn(LDAPMessage *entry) const
    {
        char *s = ldap_get_dn(m_ld, entry);
        const QString out = QString::fromUtf8(s);
        ldap_memfree(s);
        return out;
    }

    QStringList values(LDAPMessage *entry, const char *attribute) const
    {
        QStringList out;
        berval **vals = ldap_get_values_len(m_ld, entry, attribute);
        if (!vals)
            return out;
        for (int i = 0; vals[i]; ++i)
            out.append(QString::fromUtf8(vals[i]->bv_val, qsizetype(vals[i]->bv_len)));
        ldap_value_free_len(vals);
        return out;
    }

private:
    int lastError() const
    {
        int rc = LDAP_OTHER;
        ldap_get_option(m_ld, LDAP_OPT_RESULT_CODE, &rc);
        return rc;
    }
    void freeReply()
    {
        if (m_reply)
            ldap_msgfree(m_reply);
        m_reply = nullptr;
    }

    LDAP *m_ld = nullptr;
    LDAPMessage *m_reply = nullptr;
    int m_timeout = 5;
};

QString first(const QStringList &values) { return values.isEmpty() ? QString() : values.first(); }

} // namespace

LdapDirectory::LdapDirectory(Settings settings)
    : m_settings(std::move(settings)),
      m_url(serverUrl(m_settings.Url, m_settings.Root)),
      m_base(searchBase(m_settings.Root)),
      m_domain(m_settings.Domain.isEmpty() ? domainOf(m_base) : m_settings.Domain)
{
}

QString LdapDirectory::searchBase(const QString &root)
{
    QString s = root.trimmed();
    if (!s.startsWith(kScheme, Qt::CaseInsensitive))
        return s;
    s = s.mid(kScheme.size());
    const qsizetype slash = s.indexOf(QLatin1Char('/'));
    if (slash >= 0 && !s.left(slash).contains(QLatin1Char('=')))
        s = s.mid(slash + 1);
    return s;
}

QString LdapDirectory::serverUrl(const QString &url, const QString &root)
{
    if (!url.trimmed().isEmpty())
        return url.trimmed();
    const QString r = root.trimmed();
    if (!r.startsWith(kScheme, Qt::CaseInsensitive))
        return {};
    const QString rest = r.mid(kScheme.size());
    const qsizetype slash = rest.indexOf(QLatin1Char('/'));
    if (slash <= 0 || rest.left(slash).contains(QLatin1Char('=')))
        return {};
    return QStringLiteral("ldap://") + rest.left(slash);
}

QString LdapDirectory::domainOf(const QString &base)
{
    QStringList parts;
    for (const QString &rdn : base.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString t = rdn.trimmed();
        if (t.startsWith(QLatin1String("dc="), Qt::CaseInsensitive))
            parts.append(t.mid(3));
    }
    return parts.join(QLatin1Char('.'));
}

UdajeZAD LdapDirectory::NactiUdajeZAD(const QString &account)
{
    Session session;
    int rc = session.open(m_settings, m_url);
    if (m_url.isEmpty())
        throw Exception(QStringLiteral("Adresa adresářové služby není nastavena ([Directory] Url v nastavení pracoviště)."));
    if (rc != LDAP_SUCCESS)
        throw Exception(QStringLiteral("Nelze se spojit s adresářovou službou %1: %2.").arg(m_url, describe(rc)));
    rc = session.search(m_base, LdapFilter::equals("sAMAccountName", account),
                        {"employeeNumber", "department", "departmentNumber"});
    if (rc != LDAP_SUCCESS)
        throw Exception(QStringLiteral("Údaje uživatele %1 nelze z adresářové služby přečíst: %2.")
                            .arg(account, describe(rc)));
    UdajeZAD out;
    LDAPMessage *entry = session.firstEntry();
    if (!entry)
        return out;
    out.DistinguishedName = session.dn(entry);
    out.EmployeeNumber = first(session.values(entry, "employeeNumber"));
    out.Department = first(session.values(entry, "department"));
    out.DepartmentNumber = session.values(entry, "departmentNumber").join(QStringLiteral(", "));
    return out;
}

bool LdapDirectory::IsUserInGroup(const QString &account, const QString &group)
{
    Session session;
    if (session.open(m_settings, m_url) != LDAP_SUCCESS)
        return false;
    int rc = session.search(m_base, LdapFilter::equals("sAMAccountName", account), {LDAP_NO_ATTRS});
    if (rc != LDAP_SUCCESS)
        GroupMembership::userNotFound(account, m_domain, describe(rc) + QLatin1Char('.'));
    LDAPMessage *user = session.firstEntry();
    if (!user)
        GroupMembership::userNotFound(account, m_domain, GroupMembership::accountMissing());
    const QString dn = session.dn(user);

    rc = session.search(m_base, "(&(objectClass=group)" + LdapFilter::equals("member", dn) + ')',
                        {"cn", "sAMAccountName", "groupType"});
    if (rc != LDAP_SUCCESS)
        throw Exception(QStringLiteral("Skupiny uživatele %1 nelze z adresářové služby přečíst: %2.")
                            .arg(account, describe(rc)));
    QStringList global;
    for (LDAPMessage *e = session.firstEntry(); e; e = session.nextEntry(e)) {
        bool ok = false;
        const qint64 type = first(session.values(e, "groupType")).toLongLong(&ok);
        if (!ok || !GroupMembership::isGlobal(type))
            continue;
        global += session.values(e, "sAMAccountName");
        global += session.values(e, "cn");
    }
    return GroupMembership::contains(global, group);
}
