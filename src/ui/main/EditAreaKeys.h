#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>

class QAction;
class QTabWidget;
class QWidget;

// Keys that move between the areas of the edit panel (the invoice header and the item grids, one
// per tab): Ctrl+Tab / Ctrl+Shift+Tab take the cursor to the next / previous area, round the
// ring; from outside the panel they enter the area of the tab shown. Ctrl+PgDn / Ctrl+PgUp show
// the next / previous tab; the cursor follows when it was in the panel. An area gets back the box
// these keys left it from, else its preferred control, else its first box.
class EditAreaKeys : public QObject
{
    Q_OBJECT
public:
    EditAreaKeys(QWidget *window, QTabWidget *tabs);

    // The control an area's tab starts in when nothing there had the cursor yet.
    void SetPreferred(QWidget *page, QWidget *control);
    // Shows the tab `index` and puts the cursor into it.
    void EnterTab(int index);

private:
    QAction *AddAction(const char *name, const QString &text, const QList<QKeySequence> &keys);
    int TabWithFocus() const;
    void MoveArea(int step);
    void MoveTab(int step);
    // The box with the cursor, to come back to when the keys return to its tab.
    void RememberFocus();

    QWidget *m_window;
    QTabWidget *m_tabs;
    QHash<QWidget *, QPointer<QWidget>> m_preferred;
    QHash<QWidget *, QPointer<QWidget>> m_last;
};
