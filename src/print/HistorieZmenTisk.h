#pragma once

#include "print/ReportDocument.h"

#include <QDateTime>
#include <QString>

class ProgressWindow;
class TDataSet;

// The print of the history of changes of an invoice: the program's template over the history
// dataset (HistorieZmen::NovyDataset) in its current order and filter.
class HistorieZmenTisk
{
public:
    // The title for the invoice with that registration number.
    static QString Titulek(const QString &evidencniCislo);
    // A change time as the program shows it, whatever the engine gave (a date-time or ISO text).
    static QString Kdy(const QVariant &cas);

    static ReportDocument Pripravit(TDataSet &historie, const QString &titulek, ProgressWindow *progress = nullptr);
};
