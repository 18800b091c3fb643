#include "ui/controls/TDBMemo.h"

#include "data/dataset/TField.h"

#include <QKeyEvent>

TDBMemo::TDBMemo(QWidget *parent) : QPlainTextEdit(parent), TDataControl(this)
{
    setTabChangesFocus(true);
    QPlainTextEdit::setReadOnly(true);
    connect(this, &QPlainTextEdit::textChanged, this, &TDBMemo::TextChanged);
}

void TDBMemo::DataChange()
{
    const TField *f = Field();
    const QString text = f ? f->AsString() : QString();
    if (text == toPlainText())
        return;
    m_loading = true;
    setPlainText(text);
    m_loading = false;
}

void TDBMemo::StateChange()
{
    QPlainTextEdit::setReadOnly(!CanTypeNow());
    TDataControl::StateChange();
}

void TDBMemo::keyPressEvent(QKeyEvent *event)
{
    if (!DataLink().Editing() && !isReadOnly() && !event->text().isEmpty()) {
        if (!DataLink().StartEdit())
            return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void TDBMemo::TextChanged()
{
    if (m_loading)
        return;
    const QString text = toPlainText();
    const TField *f = Field();
    if (f && f->AsString() == text)
        return;
    if (!DataLink().Write(text.isEmpty() ? QVariant() : QVariant(text)))
        DataChange();
}
