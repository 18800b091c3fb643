#include "ui/main/EditAreaKeys.h"

#include <QAction>
#include <QApplication>
#include <QTabWidget>

namespace {

bool canTake(const QWidget *w, const QWidget *page)
{
    return w && w->isEnabled() && w->isVisibleTo(page) && (w->focusPolicy() & Qt::TabFocus);
}

QWidget *firstBox(QWidget *page)
{
    for (QWidget *w = page->nextInFocusChain(); w && w != page; w = w->nextInFocusChain())
        if (page->isAncestorOf(w) && canTake(w, page))
            return w;
    return nullptr;
}

} // namespace

EditAreaKeys::EditAreaKeys(QWidget *window, QTabWidget *tabs) : QObject(window), m_window(window), m_tabs(tabs)
{
    const auto ctrl = [](int key) { return QKeySequence(Qt::CTRL | Qt::Key(key)); };
    connect(AddAction("aDalsiOblast", QStringLiteral("Další oblast"), {ctrl(Qt::Key_Tab)}), &QAction::triggered, this,
            [this] { MoveArea(1); });
    // Shift+Tab comes as Backtab from most keyboards.
    connect(AddAction("aPredchoziOblast", QStringLiteral("Předchozí oblast"),
                      {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab)}),
            &QAction::triggered, this, [this] { MoveArea(-1); });
    connect(AddAction("aDalsiZalozka", QStringLiteral("Další záložka"), {ctrl(Qt::Key_PageDown)}), &QAction::triggered,
            this, [this] { MoveTab(1); });
    connect(AddAction("aPredchoziZalozka", QStringLiteral("Předchozí záložka"), {ctrl(Qt::Key_PageUp)}),
            &QAction::triggered, this, [this] { MoveTab(-1); });
}

QAction *EditAreaKeys::AddAction(const char *name, const QString &text, const QList<QKeySequence> &keys)
{
    auto *a = new QAction(text, m_window);
    a->setObjectName(QLatin1String(name));
    a->setShortcuts(keys);
    m_window->addAction(a);
    return a;
}

void EditAreaKeys::SetPreferred(QWidget *page, QWidget *control)
{
    m_preferred.insert(page, control);
}

int EditAreaKeys::TabWithFocus() const
{
    QWidget *f = QApplication::focusWidget();
    for (int i = 0; f && i < m_tabs->count(); ++i)
        if (m_tabs->widget(i)->isAncestorOf(f))
            return i;
    return -1;
}

void EditAreaKeys::RememberFocus()
{
    if (const int i = TabWithFocus(); i >= 0)
        m_last.insert(m_tabs->widget(i), QApplication::focusWidget());
}

void EditAreaKeys::EnterTab(int index)
{
    m_tabs->setCurrentIndex(index);
    QWidget *page = m_tabs->widget(index);
    QWidget *target = m_last.value(page);
    if (!canTake(target, page))
        target = m_preferred.value(page);
    if (!canTake(target, page))
        target = firstBox(page);
    if (target)
        target->setFocus(Qt::TabFocusReason);
}

void EditAreaKeys::MoveArea(int step)
{
    const int n = m_tabs->count();
    if (n == 0)
        return;
    const int now = TabWithFocus();
    RememberFocus();
    EnterTab(now < 0 ? m_tabs->currentIndex() : (now + step + n) % n);
}

void EditAreaKeys::MoveTab(int step)
{
    const int n = m_tabs->count();
    if (n == 0)
        return;
    const int next = (m_tabs->currentIndex() + step + n) % n;
    const bool inPanel = m_tabs->isAncestorOf(QApplication::focusWidget());
    RememberFocus();
    if (inPanel)
        EnterTab(next);
    else
        m_tabs->setCurrentIndex(next);
}
