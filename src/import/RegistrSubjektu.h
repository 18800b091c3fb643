#pragma once

#include "import/DokladFaktury.h"

#include <QString>

// The register of economic subjects over REST: GET <url>/<IČO> answers JSON with `obchodniJmeno`
// and `sidlo` (`nazevUlice` or else `nazevCastiObce`, `cisloDomovni`, `cisloOrientacni`,
// `cisloOrientacniPismeno`, `nazevObce`, `psc`). Only a valid 8-digit IČO is asked for, so the
// number cannot change the address asked.
class RegistrSubjektu
{
public:
    RegistrSubjektu(QString url, int timeoutSeconds) : m_url(std::move(url)), m_timeout(timeoutSeconds) {}

    // The supplier's name and address (dodavatel, ico, ulice, mesto, psc); throws Exception with a
    // Czech message when the number is not a valid IČO, the subject is not registered or the
    // register does not answer. Waits in a local event loop, at most the time-out.
    DokladFaktury dodavatel(const QString &ico) const;
    // The answer's JSON read into the supplier (for the tests of the format).
    static DokladFaktury zJson(const QByteArray &json);

private:
    QString m_url;
    int m_timeout;
};
