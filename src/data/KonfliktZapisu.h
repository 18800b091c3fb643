#pragma once

#include <QString>
#include <functional>

class EKonfliktVerze;
class TADODataSetPK1;

// What the user is told when the row being saved or deleted was changed or deleted by another
// user meanwhile, and how it is read again when the user asks for it. The typing stays in the
// edit buffer unless the user chooses to read the row again.
struct KonfliktZapisu
{
    QString zmenil;        // saving a changed row: a Yes/No question, Yes reads the row again
    QString smazal;        // saving a deleted row: a Yes/No question, Yes reads the list again
    QString zmenilMazani;  // deleting a changed row: a Yes/No question, Yes reads the row again
    QString smazalMazani;  // deleting a row that is gone already: information, the delete is done
    std::function<void()> nactiSeznam;

    // Ends with EAbort, except for a delete of a row that is gone already (returns).
    void Ohlasit(TADODataSetPK1 &ds, const EKonfliktVerze &e, bool mazani) const;
};
