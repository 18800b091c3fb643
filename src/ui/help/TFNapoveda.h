#pragma once

#include <QMainWindow>

class QLineEdit;
class QTextBrowser;
class QTreeWidget;
class QUrl;

// The program's help window: contents on the left, the page on the right, back and forward, and a
// search within the page. One window for the whole program.
class TFNapoveda final : public QMainWindow
{
    Q_OBJECT
public:
    // The help window, created on first use (no owner: it outlives the window that asked).
    static TFNapoveda &Okno();
    // The window when it exists.
    static TFNapoveda *Existujici();
    ~TFNapoveda() override;

    // Shows the page; opened from a modal window, the help window stays usable beside it.
    void Otevri(const QUrl &page);
    QUrl Stranka() const;
    // Finds the text in the page, forward or backward from the selection, wrapping once.
    bool Najdi(const QString &text, bool zpet = false);

private:
    TFNapoveda();
    void OznacVObsahu(const QUrl &page);

    QTextBrowser *tbStranka;
    QTreeWidget *tvObsah;
    QLineEdit *eHledat;
};
