#pragma once

#include <QApplication>
#include <QHelpEvent>
#include <QToolTip>
#include <QWidget>

// A control of a window by its object name; ends the test run when there is none.
template <typename T>
T *ovladac(const QWidget &window, const char *name)
{
    T *c = window.findChild<T *>(QLatin1String(name));
    if (!c)
        qFatal("the window %s has no %s", qPrintable(window.objectName()), name);
    return c;
}

// The tool tip shown when the mouse rests at `pos` of `widget` (empty when none).
inline QString tipNad(QWidget *widget, const QPoint &pos)
{
    QToolTip::hideText();
    QHelpEvent event(QEvent::ToolTip, pos, widget->mapToGlobal(pos));
    QApplication::sendEvent(widget, &event);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}
