/*
 * Turns a version conflict into one dialog and, on Yes, drops the edit and reads again; Yes and No
 * both end in EAbort.
 */
#include "data/KonfliktZapisu.h"

#include "app/Dialogs.h"
#include "app/Exception.h"
#include "data/dataset/EKonfliktVerze.h"
#include "data/dataset/TADODataSetPK1.h"

void KonfliktZapisu::Ohlasit(TADODataSetPK1 &ds, const EKonfliktVerze &e, bool mazani) const
{
    if (mazani && e.Smazan()) {
        dialogs().information(smazalMazani);
        return;
    }
    if (!dialogs().questionYesNo(mazani ? zmenilMazani : e.Smazan() ? smazal : zmenil))
        throw EAbort();
    // The pending edit is dropped first, so the reread does not meet an open edit.
    ds.Cancel();
    if (e.Smazan()) {
        if (nactiSeznam)
            nactiSeznam();
        else
            ds.NactiZnovu();
    } else {
        ds.Resync();
    }
    throw EAbort();
}
