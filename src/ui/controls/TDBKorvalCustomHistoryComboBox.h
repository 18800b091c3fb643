#pragma once

#include "ui/controls/TDataControl.h"

#include <QComboBox>

// An editable combo box bound to a text field. The edit part shows the field's text and writes
// what is typed or chosen at once (the first key starts editing, AutoEdit); it keeps the field's
// size (pasted text that is too long is refused with a message). Up and Down do not change the
// value when the dataset cannot be edited; Esc shows the field's value again with the text selected.
// Ctrl+Z and Ctrl+Y take back and redo what was typed: the box keeps its own steps, since the
// list's completion and the record's start of editing set the text anew, which clears the edit's.
class TDBKorvalCustomHistoryComboBox : public QComboBox, public TDataControl
{
    Q_OBJECT
public:
    explicit TDBKorvalCustomHistoryComboBox(QWidget *parent = nullptr);

protected:
    void DataChange() override;
    void StateChange() override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    // After the box is left and its value written.
    virtual void DoExit() {}

private:
    void TextChanged(const QString &text);
    void ShowValue();
    void Typed(const QString &text);
    bool UndoStep(QStringList &from, QStringList &to);
    bool m_showing = false;
    QString m_typed;             // the text as last typed, without a proposed completion
    QStringList m_undo, m_redo; // texts typed before
};
