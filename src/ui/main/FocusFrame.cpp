#include "ui/main/FocusFrame.h"

#include "ui/main/ProgramTheme.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTextEdit>

namespace {
constexpr int kSirka = 2;
QPointer<FocusFrame> g_frame;
bool g_installed = false;

bool framed(const QWidget *w)
{
    if (!w || w->isWindow() || !w->parentWidget())
        return false;
    // Edits inside a grid (cell editors) and combo boxes' own line edits are framed by their owners.
    for (const QWidget *p = w->parentWidget(); p; p = p->parentWidget())
        if (qobject_cast<const QAbstractItemView *>(p) || qobject_cast<const QComboBox *>(p))
            return false;
    return qobject_cast<const QLineEdit *>(w) || qobject_cast<const QComboBox *>(w)
        || qobject_cast<const QPlainTextEdit *>(w) || qobject_cast<const QTextEdit *>(w)
        || (qobject_cast<const QAbstractItemView *>(w) && !qobject_cast<const QMenu *>(w->window()));
}
} // namespace

void FocusFrame::Install()
{
    if (g_installed || !qApp)
        return;
    g_installed = true;
    QObject::connect(qApp, &QApplication::focusChanged, qApp, [](QWidget *, QWidget *now) {
        if (!g_frame)
            g_frame = new FocusFrame;
        g_frame->Follow(now);
    });
}

FocusFrame *FocusFrame::Current()
{
    return g_frame && g_frame->m_target && g_frame->isVisible() ? g_frame.data() : nullptr;
}

FocusFrame::FocusFrame()
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setObjectName(QStringLiteral("FocusFrame"));
}

void FocusFrame::Follow(QWidget *now)
{
    if (m_target)
        m_target->removeEventFilter(this);
    m_target = framed(now) ? now : nullptr;
    if (!m_target) {
        hide();
        return;
    }
    // The frame lives beside the control, above its siblings; it dies with the window. A splitter
    // would take it for one of its panes: then it lives in the splitter's own parent.
    QWidget *host = m_target->parentWidget();
    while (qobject_cast<QSplitter *>(host) && host->parentWidget() && !host->isWindow())
        host = host->parentWidget();
    setParent(host);
    m_target->installEventFilter(this);
    Place();
}

void FocusFrame::Place()
{
    if (!m_target || !m_target->isVisible()) {
        hide();
        return;
    }
    const QPoint at = parentWidget() ? m_target->mapTo(parentWidget(), QPoint(0, 0)) : m_target->pos();
    setGeometry(QRect(at, m_target->size()).adjusted(-kSirka, -kSirka, kSirka, kSirka));
    raise();
    show();
    update();
}

bool FocusFrame::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_target) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide: Place(); break;
        case QEvent::ParentChange: Follow(m_target); break;
        default: break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void FocusFrame::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QPen pen(FocusFrameColor(), kSirka);
    pen.setJoinStyle(Qt::MiterJoin);
    p.setPen(pen);
    p.drawRect(QRectF(rect()).adjusted(kSirka / 2.0, kSirka / 2.0, -kSirka / 2.0, -kSirka / 2.0));
}
