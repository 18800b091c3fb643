#pragma once

#include "print/ReportDocument.h"
#include "print/ReportTemplate.h"

#include <QHash>
#include <QString>
#include <QVariant>
#include <functional>

class ProgressWindow;
class TDataSet;

// A banded report: a template, the program's variables and the datasets its bands iterate.
// prepare() lays the bands out into pages (ReportDocument); ReportRenderer draws them.
//
//   Report r;
//   r.setTemplate(ReportTemplate::parse(xml, "řádek 0"));
//   r.setVariable("Titulek", "Kniha faktur");
//   r.setGetValue([&](const QString &name, QString *value) { ...; return known; });
//   r.bindDataSet("Faktury", dm.qrDfpFaktury);
//   ReportDocument doc = r.prepare(progressWindow);
//
// The master band walks its dataset from the first row to the last in the dataset's current order
// and filter, so the dataset is left on its last row: the caller keeps and restores its bookmark.
// For each master row each detail band walks its own dataset (a detail dataset of the master,
// reopened by it). A variable is asked from the GetValue handler first, then from setVariable.
class Report
{
public:
    // Answers a variable of the template: true with *value set when the name is known.
    using GetValue = std::function<bool(const QString &name, QString *value)>;

    void setTemplate(ReportTemplate t) { m_template = std::move(t); }
    const ReportTemplate &reportTemplate() const { return m_template; }
    void setVariable(const QString &name, const QString &value) { m_variables.insert(name, value); }
    void setGetValue(GetValue handler) { m_getValue = std::move(handler); }
    // The dataset a band or a field expression names as `name`.
    void bindDataSet(const QString &name, TDataSet *dataSet) { m_dataSets.insert(name, dataSet); }

    // Lays the report out. Every few rows the progress window shows how far it got; when it asks
    // to cancel, EAbort is thrown. An unknown variable, an unbound dataset or a missing field
    // throws EReportTemplate before any row is read.
    ReportDocument prepare(ProgressWindow *progress = nullptr) const;

private:
    ReportTemplate m_template;
    QHash<QString, QString> m_variables;
    GetValue m_getValue;
    QHash<QString, TDataSet *> m_dataSets;
};
