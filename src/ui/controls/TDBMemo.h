#pragma once

#include "ui/controls/TDataControl.h"

#include <QPlainTextEdit>

// Multi-line text of a string field, written at each change; empty text writes null.
class TDBMemo : public QPlainTextEdit, public TDataControl
{
    Q_OBJECT
public:
    explicit TDBMemo(QWidget *parent = nullptr);

protected:
    void DataChange() override;
    void StateChange() override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void TextChanged();
    bool m_loading = false;
};
