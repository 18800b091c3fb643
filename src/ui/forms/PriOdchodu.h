#pragma once

#include <QObject>

#include <functional>

class QWidget;

// Runs a handler when the focus leaves its control for another control of the same window: the
// leaving checks of the boxes. Opening the control's own list or a window over it (a picker, a
// message box) is no leaving, so a check never stacks a second message on the first.
class PriOdchodu final : public QObject
{
public:
    PriOdchodu(QWidget *control, std::function<void()> handler);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_control;
    std::function<void()> m_handler;
};
