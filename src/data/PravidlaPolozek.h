#pragma once

#include "data/MainWindowLink.h"

#include <QString>

class PravidlaFaktur;
class TADODataSetPK1;
class TDataSet;
class Tdm;

// The rules of the accounting and budget items of the current invoice: an item needs a posted
// invoice that is not sent, a new item takes the rest of the invoice amount, the required fields
// are checked before a post, and the invoice is resynced after every change of its items.
class PravidlaPolozek
{
public:
    PravidlaPolozek(Tdm &dm, PravidlaFaktur &faktury);
    PravidlaPolozek(const PravidlaPolozek &) = delete;
    PravidlaPolozek &operator=(const PravidlaPolozek &) = delete;

private:
    void PolozkyBeforeInsert(const QString &otazka);
    void PolozkyZamekOdeslane();
    void PolozkyAfterChange(TADODataSetPK1 &items, bool refreshItems);
    // Writes another user got in the way of, and the server's refusal of a sent invoice.
    void NastavOdmitnuteZapisy(TADODataSetPK1 &items);
    void qrDfpFakturyUcetniPolozkyNewRecord(TDataSet &ds);
    void qrDfpFakturyRozpoctovePolozkyNewRecord(TDataSet &ds);
    void PolozkyBeforePost(TDataSet &ds, MainWindowLink::Grid grid);

    Tdm &m_dm;
    PravidlaFaktur &m_faktury;
};
