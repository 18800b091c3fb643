#pragma once

#include "ui/controls/TDataControl.h"

#include <QListWidget>

// Check list whose marks are the bits of an integer field: item i is bit i (the first item the
// lowest bit). Bits above the items are kept as they are. Leaving the box clears its highlight.
class TDBCheckListBox : public QListWidget, public TDataControl
{
    Q_OBJECT
public:
    explicit TDBCheckListBox(QWidget *parent = nullptr);

    void SetItems(const QStringList &items);
    // Whether the box may not change its field.
    bool GetReadOnly() const { return !CanModify(); }

protected:
    void DataChange() override;
    void StateChange() override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void Toggle(QListWidgetItem *item);
    void ShowBits(qint64 bits);
    bool m_loading = false;
};
