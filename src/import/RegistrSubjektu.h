#pragma once

#include "import/DokladFaktury.h"

#include <QString>

class ProgressWindow;

// The register of economic subjects over REST: GET <url>/<IČO> answers JSON with `obchodniJmeno`
// and `sidlo` (`nazevUlice` or else `nazevCastiObce`, `cisloDomovni`, `cisloOrientacni`,
// `cisloOrientacniPismeno`, `nazevObce`, `psc`). Only a valid 8-digit IČO is asked for, so the
// number cannot change the address asked. The register is an outside party: the address must be
// https (plain http only on this computer's loopback), a redirect is followed only on the same
// server, the answer is capped in size and the whole exchange in time, and every value is checked
// as typed input would be.
class RegistrSubjektu
{
public:
    static constexpr qint64 NejvetsiOdpoved = 256 * 1024;
    // The longest text taken from the register; the invoice's own fields are shorter still and
    // the clerk is told of what they cut.
    static constexpr int NejdelsiText = 300;

    RegistrSubjektu(QString url, int timeoutSeconds) : m_url(std::move(url)), m_timeout(timeoutSeconds) {}

    // The supplier's name and address (dodavatel, ico, ulice, mesto, psc); throws Exception with a
    // Czech message when the number is not a valid IČO, the subject is not registered, the
    // register does not answer within the time-out, answers too much or in a wrong form, or the
    // clerk pressed Storno in `okno` (shown meanwhile when given). Waits in a local event loop.
    DokladFaktury dodavatel(const QString &ico, ProgressWindow *okno = nullptr) const;
    // The answer's JSON read into the supplier (for the tests of the format).
    static DokladFaktury zJson(const QByteArray &json);

private:
    QString m_url;
    int m_timeout;
};
