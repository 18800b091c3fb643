#include "ui/print/TFPrubehTisku.h"

#include <QApplication>

TFPrubehTisku::TFPrubehTisku(QWidget *parent) : QProgressDialog(parent)
{
    setObjectName(QStringLiteral("TFPrubehTisku"));
    setWindowTitle(QStringLiteral("Čekej ..."));
    setCancelButtonText(QStringLiteral("&Storno"));
    setRange(0, 0);
    setWindowModality(Qt::ApplicationModal);
    setMinimumDuration(0);
    setAutoClose(false);
    setAutoReset(false);
}

void TFPrubehTisku::showAndPaint()
{
    if (!QProgressDialog::isVisible())
        show();
    // The dialog is modal: only its own Storno button takes input meanwhile.
    QApplication::processEvents();
}
