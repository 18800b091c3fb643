#pragma once

#include "data/SkenyFaktury.h"
#include "scan/SkenerSane.h"

#include <QDockWidget>
#include <QImage>
#include <functional>

class QComboBox;
class QLabel;
class QListWidget;
class QScrollArea;
class QToolButton;
class Tdm;

// The dock "Skeny" beside the invoice panel: the scans of the current invoice, the chosen one
// shown (images, and PDF pages when the program is built with poppler-qt6) with zoom and page
// turning, and the
// attaching of a new one from a file. "Smazané faktury" lists the scans of deleted invoices instead.
class SkenyDock final : public QDockWidget
{
    Q_OBJECT
public:
    SkenyDock(Tdm &dm, QWidget *parent = nullptr);

    // Which file "Přiložit sken…" attaches (the default asks with a file dialog); empty: none.
    void SetFileChooser(std::function<QString()> chooser) { m_chooser = std::move(chooser); }
    // Which of several scanners "Skenovat…" uses (the default asks in a list); empty: none.
    void SetScannerChooser(std::function<QString(const QList<SkenerSane::Zarizeni> &)> chooser)
    {
        m_vyberSkeneru = std::move(chooser);
    }
    // The size limit of a scan, in bytes (the site's setting).
    void SetLimit(qint64 limit) { m_limit = limit; }

    // Attaches a file to the current invoice after the checks; asks when another invoice has the
    // same scan, and afterwards whether to mark the chosen attachment kind in Přílohy. Messages go
    // to the clerk.
    void Prilozit();
    // The same for a file given (dropped on the dock).
    void PrilozitSoubor(const QString &cesta);
    // Scans pages from a scanner through a wait window with Storno, a page after another while
    // the clerk asks for more, and attaches them as one scan (PNG, or PDF for more pages). Storno
    // keeps nothing.
    void Skenovat();
    // Reads the list again for the current invoice.
    void Obnovit();
    // Lists the scans of deleted invoices (true) or the current invoice's (false).
    void SetSmazane(bool smazane);
    double Zoom() const { return m_zoom; }
    void SetZoom(double zoom);

protected:
    // Files dropped on the dock are attached to the current invoice one after another.
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    // The checks shared by both ways in: the same scan elsewhere asked about, stored, shown,
    // Přílohy offered.
    void Ulozit(const QString &fakturaGuid, const SkenyFaktury::Soubor &soubor);
    void OznacitPrilohu();
    void Zobrazit();
    // Turns `o` pages on (negative: back) in the scan shown.
    void Listovat(int o);
    QString AktualniFaktura() const;
    // The current invoice to attach to, the list back on it; empty (the clerk told) when none.
    QString FakturaProSken();

    Tdm &m_dm;
    std::function<QString()> m_chooser;
    std::function<QString(const QList<SkenerSane::Zarizeni> &)> m_vyberSkeneru;
    qint64 m_limit;
    QString m_faktura;
    QListWidget *m_seznam;
    QScrollArea *m_oblast;
    QLabel *m_obraz;
    QImage m_nacteny;
    QByteArray m_bajty; // of the scan shown
    bool m_pdf = false;
    int m_strana = 0, m_stran = 0;
    QToolButton *m_predchozi = nullptr;
    QToolButton *m_dalsi = nullptr;
    QLabel *m_lStrana = nullptr;
    bool m_smazane = false;
    QToolButton *m_prilozit = nullptr;
    QToolButton *m_tlacitkoSmazane = nullptr;
    QComboBox *m_druh = nullptr;
    double m_zoom = 1.0;
};
