#pragma once

#include "data/backend/EDatabaseError.h"

// The server refused a write because the invoice is sent: a change of the invoice other than
// clearing its send date, or any change of its items.
class EOdeslanaFaktura : public EDatabaseError
{
public:
    using EDatabaseError::EDatabaseError;
    // The text the server's triggers raise (on PostgreSQL with the SQLSTATE below).
    static QString ZpravaServeru()
    {
        return QStringLiteral("Fakturu nelze upravovat, protože už byla odeslána (má vyplněno Datum odeslání).");
    }
    static QString KodServeru() { return QStringLiteral("LV001"); }
};
