#include "ui/controls/TDBMemo.h"

#include "app/Dialogs.h"
#include "data/dataset/TField.h"

#include <QKeyEvent>
#include <QMimeData>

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

qsizetype TDBMemo::Room() const
{
    const TField *f = Field();
    if (!f || f->DataType() != TFieldType::String || f->Size() <= 0)
        return -1;
    return f->Size() - (toPlainText().size() - textCursor().selectedText().size());
}

void TDBMemo::insertFromMimeData(const QMimeData *source)
{
    const qsizetype room = Room();
    if (room >= 0 && source->hasText() && source->text().size() > room) {
        dialogs().error(Field()->TooLongMessage());
        return;
    }
    QPlainTextEdit::insertFromMimeData(source);
}

void TDBMemo::keyPressEvent(QKeyEvent *event)
{
    const QString typed = event->text();
    const Qt::KeyboardModifiers shortcut = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    const bool altGr = shortcut == (Qt::ControlModifier | Qt::AltModifier);
    const bool inserts = !typed.isEmpty() && (!shortcut || altGr)
        && (typed.at(0).isPrint() || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter);
    if (inserts && !isReadOnly() && Room() >= 0 && typed.size() > Room())
        return; // full: typing stops, as in a line edit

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
