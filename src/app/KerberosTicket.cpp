/*
 * Asks GSSAPI for the default Kerberos credential that can start connections and reduces the
 * answer to a principal, the seconds left and an expired flag. current() does all the GSSAPI work
 * and releases what it obtained; account() and refusal() then use only the stored fields. When no
 * usable credential is found, the principal stays empty and the seconds 0, so isValid() is false.
 */
#include "app/KerberosTicket.h"

#include <gssapi/gssapi.h>
#include <gssapi/gssapi_krb5.h>

KerberosTicket KerberosTicket::current()
{
    KerberosTicket t;
    OM_uint32 minor = 0;
    // Limits the request to the Kerberos mechanism, so a credential of another mechanism does not
    // count as a ticket.
    gss_OID_set_desc krb5{1, gss_mech_krb5};
    gss_cred_id_t cred = GSS_C_NO_CREDENTIAL;
    OM_uint32 major =
        gss_acquire_cred(&minor, GSS_C_NO_NAME, GSS_C_INDEFINITE, &krb5, GSS_C_INITIATE, &cred, nullptr, nullptr);
    if (GSS_ERROR(major)) {
        t.m_expired = GSS_ROUTINE_ERROR(major) == GSS_S_CREDENTIALS_EXPIRED;
        return t;
    }
    // The lifetime first, without the name: MIT's gss_inquire_cred leaks the name it copied when it
    // then finds the ticket expired.
    OM_uint32 lifetime = 0;
    major = gss_inquire_cred(&minor, cred, nullptr, &lifetime, nullptr, nullptr);
    // Zero seconds left counts as expired even when the call itself reports success.
    if (GSS_ERROR(major) || lifetime == 0) {
        t.m_expired = lifetime == 0 || GSS_ROUTINE_ERROR(major) == GSS_S_CREDENTIALS_EXPIRED;
        gss_release_cred(&minor, &cred);
        return t;
    }
    gss_name_t name = GSS_C_NO_NAME;
    if (!GSS_ERROR(gss_inquire_cred(&minor, cred, &name, nullptr, nullptr, nullptr))) {
        gss_buffer_desc text = GSS_C_EMPTY_BUFFER;
        if (!GSS_ERROR(gss_display_name(&minor, name, &text, nullptr)))
            t.m_principal = QString::fromUtf8(static_cast<const char *>(text.value), qsizetype(text.length));
        gss_release_buffer(&minor, &text);
    }
    t.m_secondsLeft = lifetime;
    t.m_expired = false;
    gss_release_name(&minor, &name);
    gss_release_cred(&minor, &cred);
    return t;
}

QString KerberosTicket::account() const
{
    const qsizetype at = m_principal.lastIndexOf(QLatin1Char('@'));
    return at < 0 ? m_principal : m_principal.left(at);
}

QString KerberosTicket::refusal() const
{
    const QString what = m_expired
        ? QStringLiteral("Platnost vašeho lístku Kerberos vypršela%1.")
              .arg(m_principal.isEmpty() ? QString() : QStringLiteral(" (") + m_principal + QLatin1Char(')'))
        : QStringLiteral("Nemáte lístek Kerberos.");
    return QStringLiteral("K databázi a k adresářové službě se program přihlašuje vaším lístkem Kerberos, "
                          "bez hesla. %1\r\n\r\n"
                          "Přihlaste se znovu k doméně (odhlaste se a přihlaste), nebo si lístek vyžádejte "
                          "příkazem kinit, a program spusťte znovu.\r\n\r\nProgram bude ukončen.")
        .arg(what);
}
