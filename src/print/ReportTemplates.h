#pragma once

#include "print/ReportTemplate.h"

class Tdm;
class TSqlDataSet;

// Templates stored in STiskoveSestavy under the program's number (37).
namespace ReportTemplates {

constexpr int kProgramId = 37;
constexpr int kKnihaFaktur = 0;
constexpr int kPruvodniList = 1;

// One of the data module's datasets of STiskoveSestavy opened on the row (ProgramId 37) for the
// moment of reading; closed again when this goes.
class OpenRow
{
public:
    OpenRow(TSqlDataSet *query, int tiskovaSestavaId);
    ~OpenRow();
    OpenRow(const OpenRow &) = delete;
    OpenRow &operator=(const OpenRow &) = delete;
    TSqlDataSet *operator->() const { return m_q; }

private:
    TSqlDataSet *m_q;
};

// The stored bytes of a row: qrSTiskoveSestavy opened with ProgramId and TiskovaSestavaId for the
// moment of reading. A missing row throws EReportTemplate naming it.
QByteArray read(Tdm &dm, int tiskovaSestavaId);
// Reads and parses a template row; a row that is not a valid template throws EReportTemplate
// naming the row and what is wrong.
ReportTemplate load(Tdm &dm, int tiskovaSestavaId);
// "TiskovaSestavaId 0 (Kniha faktur) tabulky STiskoveSestavy": how messages name a row.
QString rowName(int tiskovaSestavaId);

} // namespace ReportTemplates
