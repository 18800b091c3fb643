#pragma once

#include <QObject>
#include <QPointer>

class QKeyEvent;
class QWidget;
class TDBGrid;
class TDBNavigator;

// Keys of an editable grid that run its navigator's commands, the same actions its buttons run:
// Insert or Ctrl+N a new record, Ctrl+Enter saves it, Esc cancels it. Esc in a cell editor whose
// text was changed only takes the cell's text back (a second Esc cancels the record). The keys
// work in the grid and in its cell editors and win over the window's own shortcuts there.
class GridNavigatorKeys : public QObject
{
    Q_OBJECT
public:
    GridNavigatorKeys(TDBGrid *grid, TDBNavigator *navigator);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class Command { None, Insert, Post, Cancel, RevertCell };
    Command CommandOf(const QKeyEvent *key) const;
    void Run(Command command);
    void Watch(QObject *widget);

    TDBGrid *m_grid;
    QPointer<TDBNavigator> m_navigator;
};
