#pragma once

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
// shown (images, and PDF pages when the program is built with poppler-qt6) with zoom, and the
// attaching of a new one from a file. "Smazané faktury" lists the scans of deleted invoices instead.
class SkenyDock final : public QDockWidget
{
    Q_OBJECT
public:
    SkenyDock(Tdm &dm, QWidget *parent = nullptr);

    // Which file "Přiložit sken…" attaches (the default asks with a file dialog); empty: none.
    void SetFileChooser(std::function<QString()> chooser) { m_chooser = std::move(chooser); }
    // The size limit of a scan, in bytes (the site's setting).
    void SetLimit(qint64 limit) { m_limit = limit; }

    // Attaches a file to the current invoice after the checks; asks when another invoice has the
    // same scan, and afterwards whether to mark the chosen attachment kind in Přílohy. Messages go
    // to the clerk.
    void Prilozit();
    // Reads the list again for the current invoice.
    void Obnovit();
    // Lists the scans of deleted invoices (true) or the current invoice's (false).
    void SetSmazane(bool smazane);
    double Zoom() const { return m_zoom; }
    // Whether PDF scans are shown (the program built with poppler-qt6).
    static bool UmiPdf();
    void SetZoom(double zoom);

private:
    void OznacitPrilohu();
    void Zobrazit();
    QString AktualniFaktura() const;

    Tdm &m_dm;
    std::function<QString()> m_chooser;
    qint64 m_limit;
    QString m_faktura;
    QListWidget *m_seznam;
    QScrollArea *m_oblast;
    QLabel *m_obraz;
    QImage m_nacteny;
    bool m_smazane = false;
    QToolButton *m_prilozit = nullptr;
    QToolButton *m_tlacitkoSmazane = nullptr;
    QComboBox *m_druh = nullptr;
    double m_zoom = 1.0;
};
