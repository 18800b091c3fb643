#include "ui/controls/WindowPlacement.h"

#include "packages/TKorvalJvFormPlacement.h"

#include <QApplication>
#include <QDataStream>
#include <algorithm>
#include <QEvent>
#include <QGuiApplication>
#include <QMargins>
#include <QMessageBox>
#include <QPointer>
#include <QRect>
#include <QScreen>
#include <QTimer>
#include <QWidget>

namespace {

const QString kGeometry = QStringLiteral("Geometry");
// Set on a window once its placement was restored: the section it saves under.
constexpr const char *kSectionProperty = "ledvoraPlacementSection";

} // namespace

WindowPlacement::WindowPlacement(QObject *parent)
    : QObject(parent), m_store(new TKorvalJvFormPlacement(this))
{
}

QString WindowPlacement::section(const QWidget *window)
{
    if (!window || !window->isWindow() || window->property(kNoPlacement).toBool())
        return {};
    const Qt::WindowType type = window->windowType();
    if (type != Qt::Window && type != Qt::Dialog && type != Qt::Tool)
        return {};
    if (qobject_cast<const QMessageBox *>(window))
        return {};
    const QString name = QString::fromLatin1(window->metaObject()->className());
    static const QStringList plain{QStringLiteral("QWidget"), QStringLiteral("QDialog"),
                                   QStringLiteral("QMainWindow"), QStringLiteral("QFrame")};
    return plain.contains(name) ? window->objectName() : name;
}

bool WindowPlacement::onAvailableScreen(const QByteArray &geometry)
{
    // The header of QWidget::saveGeometry: magic number, version, then the frame rectangle.
    QDataStream in(geometry);
    in.setVersion(QDataStream::Qt_4_0);
    quint32 magic = 0;
    quint16 major = 0, minor = 0;
    QRect frame;
    in >> magic >> major >> minor >> frame;
    if (in.status() != QDataStream::Ok || magic != 0x1D9D0CB || !frame.isValid())
        return false;
    // The title strip must be reachable: the middle of the frame's top edge lies on a screen.
    const QPoint title(frame.center().x(), frame.top() + qMin(frame.height() / 2, 10));
    const QList<QScreen *> screens = QGuiApplication::screens();
    return std::any_of(screens.begin(), screens.end(),
                       [&](const QScreen *s) { return s->availableGeometry().contains(title); });
}

bool WindowPlacement::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if ((type == QEvent::Show || type == QEvent::Hide) && watched->isWidgetType() && !event->spontaneous()) {
        auto *window = static_cast<QWidget *>(watched);
        if (window->isWindow()) {
            if (type == QEvent::Show) {
                restore(window);
                keepOnScreen(window);
            } else
                save(window);
        }
    }
    return QObject::eventFilter(watched, event);
}

void WindowPlacement::restore(QWidget *window)
{
    if (window->property(kSectionProperty).isValid())
        return;
    const QString name = section(window);
    if (name.isEmpty())
        return;
    window->setProperty(kSectionProperty, name);
    m_store->setIniSection(name);
    const QByteArray geometry = m_store->readPlacement(kGeometry);
    if (onAvailableScreen(geometry))
        window->restoreGeometry(geometry);
}

namespace {

// The frame a window manager puts round a window, from a window it has framed already.
QMargins frameMargins(const QWidget *window)
{
    auto margins = [](const QWidget *w) {
        const QRect f = w->frameGeometry(), g = w->geometry();
        return QMargins(g.left() - f.left(), g.top() - f.top(), f.right() - g.right(), f.bottom() - g.bottom());
    };
    const QMargins own = margins(window);
    if (!own.isNull())
        return own;
    for (const QWidget *w : QApplication::topLevelWidgets())
        if (w != window && w->isVisible() && w->windowType() == window->windowType() && !margins(w).isNull())
            return margins(w);
    return {};
}

// `move`: also moved inside; without it only made smaller (a window no one placed yet is placed
// by the window manager).
void fitOnScreen(QWidget *window, bool move)
{
    const QScreen *screen = QGuiApplication::screenAt(window->geometry().center());
    if (!screen)
        screen = window->screen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QMargins m = frameMargins(window);
    QRect g = window->geometry();
    const int width = area.width() - m.left() - m.right(), height = area.height() - m.top() - m.bottom();
    if (g.width() > width)
        g.setWidth(qMax(window->minimumWidth(), width));
    if (g.height() > height)
        g.setHeight(qMax(window->minimumHeight(), height));
    if (!move) {
        if (g.size() != window->size())
            window->resize(g.size());
        return;
    }
    g.moveLeft(qBound(area.left() + m.left(), g.left(), qMax(area.left() + m.left(), area.right() - m.right() - g.width() + 1)));
    g.moveTop(qBound(area.top() + m.top(), g.top(), qMax(area.top() + m.top(), area.bottom() - m.bottom() - g.height() + 1)));
    if (g != window->geometry())
        window->setGeometry(g);
}

} // namespace

void WindowPlacement::keepOnScreen(QWidget *window)
{
    const Qt::WindowType type = window->windowType();
    if ((type != Qt::Window && type != Qt::Dialog && type != Qt::Tool) || window->isMaximized()
        || window->isFullScreen())
        return;
    fitOnScreen(window, window->testAttribute(Qt::WA_Moved));
    // Once the window manager has framed and placed it, with the frame it really has.
    QTimer::singleShot(kFramedMs, window, [w = QPointer<QWidget>(window)] {
        if (w && w->isVisible() && !w->isMaximized() && !w->isFullScreen())
            fitOnScreen(w, true);
    });
}

void WindowPlacement::save(QWidget *window)
{
    // The section taken at the first show: while a window is destroyed its class name is no longer its own.
    const QString name = window->property(kSectionProperty).toString();
    if (name.isEmpty())
        return;
    m_store->setIniSection(name);
    m_store->writePlacement(kGeometry, window->saveGeometry());
    m_store->storage()->sync();
}
