#pragma once

#include "data/backend/SqlBackend.h"

#include <QDate>
#include <QString>

// The command tails of the invoice query: the whole book or one year of receipt, and the
// condition of the date interval.
namespace FakturyDotaz {

// Tail for one year (":Rok" bound to the year); the whole book has no tail.
QString TailRok(SqlBackend::Engine engine);

// Date as the interval boxes show it ("8.3.2021").
QString DatumText(const QDate &d);

// Invoices received or sent within [od, do], both ends included.
QString IntervalPodminka(const QString &odText, const QString &doText);

} // namespace FakturyDotaz
