#pragma once

#include "app/DirectoryService.h"

#include <QString>

// The site's directory over LDAPv3 (OpenLDAP client library, synchronous calls with time-outs).
class LdapDirectory final : public DirectoryService
{
public:
    struct Settings
    {
        QString Url;      // ldap://host[:port] or ldaps://…; empty: the host named in Root
        QString Root;     // DC=kraj,DC=cz, LDAP://DC=… or LDAP://host/DC=…
        QString Domain;   // shown when an account is not found; empty: taken from Root
        QString BindDn;   // empty: anonymous bind
        QString Password; // never shown
        bool Kerberos = false; // SASL/GSSAPI bind with the clerk's ticket; BindDn and Password unused
        int TimeoutSeconds = 5;
    };

    explicit LdapDirectory(Settings settings);

    UdajeZAD NactiUdajeZAD(const QString &account) override;
    bool IsUserInGroup(const QString &account, const QString &group) override;

    // The search base of a root: the LDAP:// scheme and a host part removed.
    static QString searchBase(const QString &root);
    // The server of the settings: Url, else ldap:// and the host named in Root.
    static QString serverUrl(const QString &url, const QString &root);
    // Domain name of a search base: its DC parts joined by dots.
    static QString domainOf(const QString &base);

private:
    Settings m_settings;
    QString m_url;
    QString m_base;
    QString m_domain;
};
