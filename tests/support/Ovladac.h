#pragma once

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
