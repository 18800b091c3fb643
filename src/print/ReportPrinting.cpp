#include "print/ReportPrinting.h"

#include "app/Exception.h"
#include "print/ReportRenderer.h"

#include <QPrinter>
#include <QPrinterInfo>

bool ReportPrinterAvailable()
{
    return !QPrinterInfo::availablePrinterNames().isEmpty();
}

void PrintReport(const ReportDocument &doc, const QString &printerName, int copies, ProgressWindow *progress)
{
    const QPrinterInfo info = printerName.isEmpty() ? QPrinterInfo::defaultPrinter() : QPrinterInfo::printerInfo(printerName);
    if (info.isNull()) {
        if (!ReportPrinterAvailable())
            throw Exception(QStringLiteral("Není nainstalována žádná tiskárna, tiskovou sestavu „%1“ nelze vytisknout."
                                           "\r\n\r\nSestavu si můžete prohlédnout v náhledu tisku a uložit do PDF.")
                                .arg(doc.title));
        throw Exception(printerName.isEmpty()
                            ? QStringLiteral("Není nastavena výchozí tiskárna, tiskovou sestavu „%1“ nelze vytisknout.")
                                  .arg(doc.title)
                            : QStringLiteral("Tiskárna %1 není k dispozici, tiskovou sestavu „%2“ nelze vytisknout.")
                                  .arg(printerName, doc.title));
    }
    QPrinter printer(info, QPrinter::HighResolution);
    printer.setCopyCount(qMax(1, copies));
    ReportRenderer::print(doc, printer, progress);
}
