#pragma once

#include <QComboBox>

// The system's printers (QPrinterInfo) in a combo box, in the order of the system's list, the
// default printer selected. Without any printer the box is empty and disabled.
class TComboBoxPrinter : public QComboBox
{
    Q_OBJECT
public:
    explicit TComboBoxPrinter(QWidget *parent = nullptr);

    // Index into the system's printer list; -1 when none is chosen.
    int GetPrinterIndex() const { return currentIndex(); }
    void SetPrinterIndex(int index) { setCurrentIndex(index); }
    // The chosen printer's name, empty when none.
    QString PrinterName() const { return currentText(); }
    // Reads the system's list again, keeping the chosen printer when it is still there.
    void Reload();
};
