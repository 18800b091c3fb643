#pragma once

#include "data/condition/Condition.h"

#include <QDate>
#include <QString>

// The conditions of the invoice query: the whole book or one year of receipt, and the date
// interval.
namespace FakturyDotaz {

// Invoices received in the year: DatumPrijeti from 1 January up to, not including, 1 January of
// the next year (the column bare, so the index on it serves).
Condition Rok(int rok);

// Date as the interval boxes show it ("8.3.2021").
QString DatumText(const QDate &d);

// Invoices received or sent within [od, do], both ends included: the text of the filter window's
// condition box, which the window parses into the query's filter condition.
QString IntervalPodminka(const QString &odText, const QString &doText);

} // namespace FakturyDotaz
