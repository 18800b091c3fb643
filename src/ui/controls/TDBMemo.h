#pragma once

#include "ui/controls/TDataControl.h"

#include <QPlainTextEdit>

// Multi-line text of a string field, written at each change; empty text writes null. Typing stops
// at the field's size; pasted or dropped text that would not fit is refused with a message.
class TDBMemo : public QPlainTextEdit, public TDataControl
{
    Q_OBJECT
public:
    explicit TDBMemo(QWidget *parent = nullptr);

protected:
    void DataChange() override;
    void StateChange() override;
    void keyPressEvent(QKeyEvent *event) override;
    void insertFromMimeData(const QMimeData *source) override;

private:
    void TextChanged();
    // Characters that may still be put in place of the selection; -1 when unlimited.
    qsizetype Room() const;
    bool m_loading = false;
};
