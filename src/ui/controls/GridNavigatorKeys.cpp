#include "ui/controls/GridNavigatorKeys.h"

#include "ui/controls/TDBGrid.h"
#include "ui/controls/TDBNavigator.h"

#include <QChildEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>

namespace {

bool editing(const TDataSet *ds)
{
    return ds && (ds->GetState() == TDataSet::State::Edit || ds->GetState() == TDataSet::State::Insert);
}

bool textChanged(const QWidget *editor)
{
    const auto *line = qobject_cast<const QLineEdit *>(editor);
    if (!line && editor)
        line = editor->findChild<QLineEdit *>();
    return line && line->isModified();
}

} // namespace

GridNavigatorKeys::GridNavigatorKeys(TDBGrid *grid, TDBNavigator *navigator)
    : QObject(grid), m_grid(grid), m_navigator(navigator)
{
    grid->installEventFilter(this);
    grid->viewport()->installEventFilter(this);
}

void GridNavigatorKeys::Watch(QObject *widget)
{
    // A cell editor and its parts (the line of a drop-down editor), once the view has given it the
    // delegate's filter: the filter installed last sees the keys first.
    if (!widget->isWidgetType())
        return;
    QTimer::singleShot(0, this, [this, w = QPointer<QObject>(widget)] {
        if (!w)
            return;
        w->installEventFilter(this);
        for (QObject *child : w->children())
            if (child->isWidgetType())
                child->installEventFilter(this);
    });
}

GridNavigatorKeys::Command GridNavigatorKeys::CommandOf(const QKeyEvent *key) const
{
    const Qt::KeyboardModifiers mods =
        key->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier);
    const int k = key->key();
    TDataSet *ds = m_grid->DataSet();
    if ((k == Qt::Key_Insert && mods == Qt::NoModifier) || (k == Qt::Key_N && mods == Qt::ControlModifier))
        return Command::Insert;
    if ((k == Qt::Key_Return || k == Qt::Key_Enter) && mods == Qt::ControlModifier)
        return Command::Post;
    if (k == Qt::Key_Escape && mods == Qt::NoModifier) {
        QWidget *editor = m_grid->OpenEditor();
        if (editor && textChanged(editor))
            return Command::RevertCell;
        if (editing(ds))
            return Command::Cancel;
    }
    return Command::None;
}

void GridNavigatorKeys::Run(Command command)
{
    if (command == Command::RevertCell) {
        m_grid->CloseEditor(false);
        return;
    }
    if (!m_navigator)
        return;
    using B = TDBNavToolBtn::Button;
    const B button = command == Command::Insert ? B::Insert : command == Command::Post ? B::Post : B::Cancel;
    TDBNavToolBtn *action = m_navigator->Action(button);
    // The open cell's text belongs to the record: written before saving or adding, dropped when cancelling.
    m_grid->CloseEditor(command != Command::Cancel);
    m_grid->setFocus();
    if (action) {
        action->UpdateEnabled();
        if (action->isEnabled())
            action->trigger();
    }
    if (command == Command::Insert && editing(m_grid->DataSet()))
        m_grid->SetSelectedIndex(0);
}

bool GridNavigatorKeys::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::ChildAdded:
        if (watched == m_grid->viewport())
            Watch(static_cast<QChildEvent *>(event)->child());
        break;
    case QEvent::ShortcutOverride:
        // Ctrl+N is also the window's "Nová faktura": in the grid the grid's own command wins.
        if (CommandOf(static_cast<QKeyEvent *>(event)) != Command::None) {
            event->accept();
            return true;
        }
        break;
    case QEvent::KeyPress:
        if (const Command c = CommandOf(static_cast<QKeyEvent *>(event)); c != Command::None) {
            Run(c);
            return true;
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
