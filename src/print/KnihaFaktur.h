#pragma once

#include "print/ReportDocument.h"

#include <QString>

class ProgressWindow;
class TDataSet;
class Tdm;

// Shows a prepared report; the windows supply the preview window.
class ReportPreviewer
{
public:
    virtual ~ReportPreviewer() = default;
    virtual void Preview(const ReportDocument &doc) = 0;
};

// The invoice book "Kniha faktur": template 0 over the main window's invoice list (qrDfpFaktury)
// in its current order and filter, with the program's variables.
class KnihaFaktur
{
public:
    explicit KnihaFaktur(Tdm &dm) : m_dm(dm) {}

    static QString Titulek() { return QStringLiteral("Kniha faktur"); }
    // The supplier's name, then ", " and the street, the city and the postal code, each left out
    // with its separator when empty.
    static QString Dodavatel(const QString &nazev, const QString &ulice, const QString &mesto, const QString &psc);
    // "%d, %s %s %s": the workplace's number and the regional office's Utvar, Pro and NazevUPven.
    QString PracovisteText() const;
    // The report's variables for the current invoice row (frKnihaFakturGetValue).
    bool GetValue(const QString &name, QString *value) const;
    // The same over any invoice dataset with the workplace's text given.
    static bool Value(const QString &name, const TDataSet &faktury, const QString &pracoviste, QString *value);

    // Loads template 0 and lays the list out; the list's controls stay disabled meanwhile and the
    // list returns to its current row afterwards, also after an error or a cancel.
    ReportDocument Prepare(ProgressWindow *progress = nullptr);

private:
    Tdm &m_dm;
};

// TiskFaktury: prints the invoice book on the current printer, one copy, without a printer dialog
// (preview false), or shows it in the preview (preview true). Without a wait window of the caller's
// the program's own is used.
void TiskFaktury(Tdm &dm, bool preview, ReportPreviewer *previewer, ProgressWindow *progress = nullptr);
