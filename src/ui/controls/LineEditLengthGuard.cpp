#include "ui/controls/LineEditLengthGuard.h"

#include "app/Dialogs.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>

namespace {
// QLineEdit's own limit when none is set.
constexpr int kUnlimited = 32767;

// The paste item of QLineEdit's standard context menu (named only by its text and shortcut).
QAction *pasteAction(const QMenu &menu)
{
    const QString shortcut = QLatin1Char('\t') + QKeySequence(QKeySequence::Paste).toString(QKeySequence::NativeText);
    for (QAction *a : menu.actions())
        if (a->objectName() == QLatin1String("edit-paste") || (!shortcut.isEmpty() && a->text().endsWith(shortcut)))
            return a;
    return nullptr;
}
} // namespace

LineEditLengthGuard::LineEditLengthGuard(QLineEdit *edit, std::function<QString()> message)
    : QObject(edit), m_edit(edit), m_watched(edit), m_message(std::move(message))
{
    edit->installEventFilter(this);
    // An editable combo box keeps the focus and hands its keys and its menu key to its edit past the
    // edit's filters.
    if (auto *combo = qobject_cast<QComboBox *>(edit->parentWidget()); combo && combo->lineEdit() == edit) {
        combo->installEventFilter(this);
        m_combo = combo;
    }
}

bool LineEditLengthGuard::Accepts(const QString &inserted) const
{
    if (!m_edit || m_edit->maxLength() >= kUnlimited)
        return true;
    const qsizetype length = m_edit->text().size() - m_edit->selectedText().size() + inserted.size();
    if (length <= m_edit->maxLength())
        return true;
    dialogs().error(m_message());
    return false;
}

void LineEditLengthGuard::Paste() const
{
    if (m_edit && Accepts(QGuiApplication::clipboard()->text()))
        m_edit->paste();
}

bool LineEditLengthGuard::eventFilter(QObject *watched, QEvent *event)
{
    // Other events come also while the edit is being destroyed, when it is no QLineEdit any more.
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::Drop && type != QEvent::ContextMenu)
        return false;
    const bool ofCombo = watched == m_combo && (type == QEvent::KeyPress || type == QEvent::ContextMenu);
    if ((watched != m_watched && !ofCombo) || !m_edit || m_edit->isReadOnly())
        return false;
    switch (type) {
    case QEvent::KeyPress:
        if (static_cast<QKeyEvent *>(event)->matches(QKeySequence::Paste)) {
            Paste();
            return true;
        }
        return false;
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        if (drop->mimeData()->hasText() && !Accepts(drop->mimeData()->text())) {
            drop->setDropAction(Qt::IgnoreAction);
            drop->accept();
            return true;
        }
        return false;
    }
    case QEvent::ContextMenu: {
        QMenu *menu = m_edit->createStandardContextMenu();
        if (!menu)
            return false;
        if (QAction *paste = pasteAction(*menu)) {
            disconnect(paste, &QAction::triggered, nullptr, nullptr);
            connect(paste, &QAction::triggered, this, &LineEditLengthGuard::Paste);
        }
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(static_cast<QContextMenuEvent *>(event)->globalPos());
        return true;
    }
    default:
        return false;
    }
}
