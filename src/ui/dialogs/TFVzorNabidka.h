#pragma once

#include <QDialog>

class QAbstractItemModel;
class QAction;
class QTableView;
class QToolBar;

// Modal picker: a grid over a model with choose and cancel actions. OK means the current row is the choice.
class TFVzorNabidka : public QDialog
{
    Q_OBJECT
public:
    explicit TFVzorNabidka(QWidget *parent = nullptr);

    void SetFormDataSource(QAbstractItemModel *model);
    QTableView *DBGrid1() const { return m_grid; }
    QToolBar *TBXDock1() const { return m_tools; }

    int currentRow() const;
    void setCurrentRow(int row);

    QAction *aVyber() const { return m_choose; }
    QAction *aStorno() const { return m_cancel; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void aVyberExecute();

    QTableView *m_grid;
    QToolBar *m_tools;
    QAction *m_choose;
    QAction *m_cancel;
};
