#pragma once

#include "app/ProgressWindow.h"

#include <QFrame>

class QLabel;
class QTimer;
struct VersionInfo;

// The start-up splash: product name, version texts, program icon, the hint about "Nové vlastnosti"
// and an animation along the bottom edge. No border, always on top, centred, white. It also serves
// as the wait window of the start (a line of text above the animation).
class TFSplashForm final : public QFrame, public ProgressWindow
{
    Q_OBJECT
public:
    explicit TFSplashForm(const VersionInfo &version, QWidget *parent = nullptr);
    ~TFSplashForm() override;

    void setText(const QString &text) override;
    QString text() const override;
    void showAndPaint() override;
    void hide() override { QFrame::hide(); }
    bool isVisible() const override { return QFrame::isVisible(); }

private:
    QLabel *m_text;
    QTimer *m_timer;
};

// The splash while it exists (cleared when it is destroyed).
extern TFSplashForm *FSplashForm;
