#pragma once

#include "print/ReportDocument.h"

class ProgressWindow;
class QIODevice;
class QPainter;
class QPrinter;

// Draws laid-out reports: on a painter of any device, into a PDF file, on a printer, or as text
// (one line per object: page, position and size in mm, font, text) for comparisons.
namespace ReportRenderer {

// Draws one page; the painter's device gives the resolution, its origin is the page's corner.
void renderPage(const ReportDocument &doc, int page, QPainter &painter);
// Every page in turn on the printer (its copy count and page range stay as set). The printer is
// set to the document's page size with the origin at the paper's corner. With a progress window
// every page is shown on it; a cancel there aborts the print job and throws EAbort.
void print(const ReportDocument &doc, QPrinter &printer, ProgressWindow *progress = nullptr);
// The preview's drawing: every page, then over the item `highlight` of page `highlightPage` a
// translucent mark (the preview's find). A page of -1 marks nothing.
void printMarked(const ReportDocument &doc, QPrinter &printer, int highlightPage, int highlight);
// Writes a PDF file; throws Exception naming the file when it cannot be written.
void writePdf(const ReportDocument &doc, const QString &path);
// The same into an open device; `name` names it in the message. The device's own errors are the
// caller's to check.
void writePdf(const ReportDocument &doc, QIODevice &device, const QString &name);
QString textDump(const ReportDocument &doc);

} // namespace ReportRenderer
