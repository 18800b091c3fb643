#pragma once

#include "import/DokladFaktury.h"

#include <QStringList>

class TDataSet;

// Fills a new invoice (the dataset inserting) from a document read from a file. Only members the
// document has are written (the symbols and `doPoznamky` joined into the note); a text longer than its field is cut and its whole value listed.
// Nothing is posted: the clerk checks and saves. Returns what the invoice has no place for.
class PredvyplneniFaktury
{
public:
    static QStringList vyplnit(TDataSet &faktury, const DokladFaktury &doklad);
    // The message: the notices first, then what the invoice has no place for; empty when nothing.
    static QString zprava(const QStringList &bezMista, const QStringList &upozorneni = {});
};
