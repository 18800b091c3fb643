#pragma once

#include <QString>

// The clerk's Kerberos ticket in the default credential cache (KRB5CCNAME, else the system's),
// as GSSAPI sees it for starting a connection. Reading it asks no server.
class KerberosTicket
{
public:
    // The ticket of this process's credential cache.
    static KerberosTicket current();

    bool isValid() const { return !m_principal.isEmpty() && m_secondsLeft > 0; }
    // novak@KRAJ.CZ; empty without a ticket.
    const QString &principal() const { return m_principal; }
    // The account of the principal: the name without the realm (novak).
    QString account() const;
    quint32 secondsLeft() const { return m_secondsLeft; }

    // The Czech refusal for a clerk without a valid ticket: what happened and what to do.
    QString refusal() const;

private:
    QString m_principal;
    quint32 m_secondsLeft = 0;
    bool m_expired = false;
};
