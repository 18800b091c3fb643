#pragma once

#include "print/ReportDocument.h"

#include <QString>

// Whether the system has a printer at all.
bool ReportPrinterAvailable();
// Prints on the named printer (empty: the system's default) with the number of copies, without a
// dialog. With no printer installed it throws an Exception saying so in Czech.
void PrintReport(const ReportDocument &doc, const QString &printerName = {}, int copies = 1);
