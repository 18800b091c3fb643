#pragma once

#include <QString>

// Asks the user why an invoice registered in eSpis is being deleted. The windows supply the
// dialog; tests script the answer.
class DuvodSmazaniProvider
{
public:
    virtual ~DuvodSmazaniProvider() = default;
    // Shows the dialog with `reason` prefilled; on OK stores the typed reason in `reason` and
    // returns true, on Cancel returns false and leaves `reason` as it was.
    virtual bool ask(QString &reason) = 0;
};
