#pragma once

#include "print/ReportDocument.h"

#include <QString>

// A prepared report saved as a PDF file whole or not at all: written to a temporary file in the
// target's folder, which replaces the target only once everything was written.
namespace ReportPdfFile {

// Throws Exception with a Czech message naming the file when it cannot be written; the target
// (an earlier file of that name included) is then left as it was.
void save(const ReportDocument &doc, const QString &path);

} // namespace ReportPdfFile
