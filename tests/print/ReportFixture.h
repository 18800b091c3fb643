#pragma once

#include "data/dataset/TDataSet.h"
#include "print/Report.h"

#include <QHash>
#include <QString>
#include <memory>

// Fixed data for the report tests: invoices with Czech texts, their items, and the reference files
// kept beside the tests (LEDVORA_REGENERATE_REFERENCE=1 writes them anew instead of comparing).
namespace ReportFixture {

QString templateFile(const QString &name); // src/print/templates/<name>
QByteArray readFile(const QString &path);
ReportTemplate loadTemplate(const QString &name);

// `count` invoices numbered 1…count; every seventh has a long subject that wraps.
std::unique_ptr<TDataSet> faktury(int count);
// Items of the invoices of faktury(): invoice i has i % 3 + 1 accounting and 2 budget items.
std::unique_ptr<TDataSet> ucetniPolozky(int invoices);
std::unique_ptr<TDataSet> rozpoctovePolozky(int invoices);
// Keeps `detail` on the rows of the master's current FakturaGuid.
void follow(TDataSet &master, TDataSet &detail);

// The invoice book's variables over the fixture's invoices.
Report::GetValue knihaFakturValues(TDataSet &faktury);
// The cover sheet's variables with fixed texts.
Report::GetValue pruvodniListValues(TDataSet &faktury);

// Text of a PDF as pdftotext -layout gives it; empty with *whyNot set when the tool is missing.
QString pdfText(const QString &pdf, QString *whyNot);
// Compares `actual` with tests/print/reference/<name>; a failure names the first differing line.
bool matchesReference(const QString &name, const QString &actual, QString *difference);

} // namespace ReportFixture
