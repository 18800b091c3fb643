#pragma once

#include <QObject>

class QWidget;
class TKorvalJvFormPlacement;

// Remembers where the program's windows were. Installed on the application, it restores a window's
// stored geometry when the window is first shown and stores it whenever the window is hidden, under
// the key "Geometry" of one section per window class (the class name; windows of Qt's plain
// QWidget, QDialog, QMainWindow or QFrame go by their object name and without one are not stored).
// Left alone: the main window and pickers that place themselves (they set kNoPlacement), message
// boxes, menus, pop-ups, tool tips and splash screens. A stored rectangle that no longer lies on an
// available screen is ignored and the window keeps its own placement. Every window that is shown
// (these too) is kept inside the available area of its screen: moved in, and made smaller where
// it is larger than the screen.
class WindowPlacement final : public QObject
{
    Q_OBJECT
public:
    // Dynamic property: a window with it set true keeps its own placement.
    static constexpr const char *kNoPlacement = "ledvoraNoPlacement";

    explicit WindowPlacement(QObject *parent = nullptr);

    // The section the window stores under; empty when its placement is not kept.
    static QString section(const QWidget *window);
    // Whether a geometry saved by QWidget::saveGeometry still lies on an available screen.
    static bool onAvailableScreen(const QByteArray &geometry);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void restore(QWidget *window);
    void save(QWidget *window);
    void keepOnScreen(QWidget *window);

    static constexpr int kFramedMs = 250;

    TKorvalJvFormPlacement *m_store;
};
