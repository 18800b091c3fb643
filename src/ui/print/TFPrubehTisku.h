#pragma once

#include "app/ProgressWindow.h"

#include <QProgressDialog>

// The wait window of long printing work, with "Storno": the layout stops at its next step.
class TFPrubehTisku final : public QProgressDialog, public ProgressWindow
{
    Q_OBJECT
public:
    explicit TFPrubehTisku(QWidget *parent = nullptr);

    void setText(const QString &text) override { setLabelText(text); }
    QString text() const override { return labelText(); }
    void showAndPaint() override;
    void hide() override { QProgressDialog::hide(); }
    bool isVisible() const override { return QProgressDialog::isVisible(); }
    bool cancelRequested() const override { return wasCanceled(); }
};
