#pragma once

#include "print/ReportDocument.h"

// Prepared reports saved from the preview and opened again in it: the laid-out pages as XML
// (<prepared-report version="1">, fonts, pages of items), extension .lsestava.
namespace ReportDocumentFile {

inline constexpr const char *kSuffix = "lsestava";
// Both throw Exception with a Czech message naming the file; a failed save keeps the old file.
void save(const ReportDocument &doc, const QString &path);
ReportDocument load(const QString &path);

} // namespace ReportDocumentFile
