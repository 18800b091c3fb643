#pragma once

#include "print/ReportDocument.h"

class ProgressWindow;

#include <QString>

// Whether the system has a printer at all.
bool ReportPrinterAvailable();
// Prints on the named printer (empty: the system's default) with the number of copies, without a
// dialog. With no printer installed it throws an Exception saying so in Czech. The pages show on
// the progress window; its cancel aborts the job (EAbort).
void PrintReport(const ReportDocument &doc, const QString &printerName = {}, int copies = 1,
                 ProgressWindow *progress = nullptr);
