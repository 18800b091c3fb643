#pragma once

#include "data/dataset/TDataSet.h"
#include "data/dataset/TDataSource.h"

#include <QAction>
#include <QPointer>
#include <functional>

class TDataSource;

// One navigator command on a data source, as an action for a tool bar or menu. Enabled by the
// dataset's state and position. BeforeAction runs first and may suppress the command's own work
// (set suppress = true, e.g. to call the data module's refresh instead).
class TDBNavToolBtn : public QAction
{
    Q_OBJECT
public:
    enum class Button { First, Prior, Next, Last, Insert, Delete, Edit, Post, Cancel, Refresh };

    TDBNavToolBtn(Button button, TDataSource *source, QObject *parent = nullptr);

    Button NavButton() const { return m_button; }
    TDataSource *DataSource() const { return m_source; }
    void SetDataSource(TDataSource *source);
    // Delete asks "Vymazat záznam?" first.
    void SetConfirmDelete(bool on) { m_confirmDelete = on; }

    std::function<void(TDBNavToolBtn &, bool &suppress)> BeforeAction;

    static QString Caption(Button b);
    static QString Hint(Button b);
    // Runs the command as a click does; errors are shown through dialogs().
    void Click();
    void UpdateEnabled();

private:
    void Execute();
    Button m_button;
    QPointer<TDataSource> m_source;
    bool m_confirmDelete = true;
    QList<QMetaObject::Connection> m_connections;
};
