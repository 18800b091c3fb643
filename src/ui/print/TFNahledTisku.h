#pragma once

#include "print/KnihaFaktur.h"
#include "print/ReportDocument.h"
#include "print/ReportSearch.h"

#include <QDialog>
#include <memory>

class QAction;
class QLabel;
class QLineEdit;
class QPrinter;
class QPrintPreviewWidget;

// The preview window of a prepared report: zoom, open a saved report, save it, save it as PDF,
// print it (with the system's printer dialog), find a text in its pages, help, close. Shown modally.
class TFNahledTisku final : public QDialog
{
    Q_OBJECT
public:
    explicit TFNahledTisku(const ReportDocument &doc, QWidget *parent = nullptr);
    ~TFNahledTisku() override;

    // The viewer of reports saved earlier: opens on an empty page; "Otevřít" loads a saved report.
    static void ZobrazUlozene(QWidget *parent);

    const ReportDocument &Document() const { return m_doc; }
    void SetDocument(const ReportDocument &doc);
    void Otevrit(const QString &path);
    void Ulozit(const QString &path) const;
    void UlozitPdf(const QString &path) const;
    QAction *Akce(const QString &name) const;
    // Finds the text of "Hledat" after the last find (before it with `zpet`), goes to its page and
    // marks it; false when it is nowhere (the bar says so).
    bool Najdi(bool zpet = false);
    int Strana() const; // the page shown, from 1

private:
    void Tisk();
    ReportDocument m_doc;
    std::optional<ReportSearch::Hit> m_nalez;
    QLineEdit *eHledat;
    QLabel *lHledani;
    std::unique_ptr<QPrinter> m_printer;
    QPrintPreviewWidget *Nahled;
};

// Shows prepared reports in TFNahledTisku (TiskFaktury's preview).
class NahledTiskuPreviewer final : public ReportPreviewer
{
public:
    explicit NahledTiskuPreviewer(QWidget *parent) : m_parent(parent) {}
    void Preview(const ReportDocument &doc) override;

private:
    QWidget *m_parent;
};
