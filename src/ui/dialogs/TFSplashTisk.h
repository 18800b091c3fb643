#pragma once

#include "app/ProgressWindow.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTimer;

// The wait window "Čekej ...": an animation on the left and one word-wrapped line of text.
class TFSplashTisk final : public QDialog, public ProgressWindow
{
    Q_OBJECT
public:
    explicit TFSplashTisk(QWidget *parent = nullptr);

    void setText(const QString &text) override;
    QString text() const override;
    void showAndPaint() override;
    void hide() override { QDialog::hide(); }
    bool isVisible() const override { return QDialog::isVisible(); }
    void setCancelable(bool on) override;
    bool cancelRequested() const override { return m_canceled; }

private:
    QLabel *m_animation;
    QLabel *Text;
    QTimer *m_timer;
    int m_frame = 0;
    QPushButton *m_storno = nullptr;
    bool m_canceled = false;
};

// Factory the program entry installs so that the layers below make real wait windows.
class TFSplashTiskFactory final : public ProgressWindowFactory
{
public:
    ProgressWindow *create() override { return new TFSplashTisk; }
};
