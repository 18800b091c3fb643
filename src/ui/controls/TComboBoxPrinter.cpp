#include "ui/controls/TComboBoxPrinter.h"

#include <QPrinterInfo>

TComboBoxPrinter::TComboBoxPrinter(QWidget *parent) : QComboBox(parent)
{
    Reload();
}

void TComboBoxPrinter::Reload()
{
    const QString chosen = count() ? currentText() : QPrinterInfo::defaultPrinterName();
    clear();
    addItems(QPrinterInfo::availablePrinterNames());
    const int i = findText(chosen);
    setCurrentIndex(i >= 0 ? i : (count() ? 0 : -1));
    setEnabled(count() > 0);
}
