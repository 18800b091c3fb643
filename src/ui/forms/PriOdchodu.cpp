#include "ui/forms/PriOdchodu.h"

#include "app/AppErrorHandler.h"

#include <QApplication>
#include <QFocusEvent>
#include <QWidget>

PriOdchodu::PriOdchodu(QWidget *control, std::function<void()> handler)
    : QObject(control), m_control(control), m_handler(std::move(handler))
{
    control->installEventFilter(this);
}

bool PriOdchodu::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusOut && watched == m_control) {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        const QWidget *nove = QApplication::focusWidget(); // already the new one
        const bool jinamVOkne = !nove || nove->window() == m_control->window();
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason && jinamVOkne)
            AppErrorHandler::guard([this] { m_handler(); });
    }
    return QObject::eventFilter(watched, event);
}
