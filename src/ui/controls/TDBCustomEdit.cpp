#include "ui/controls/TDBCustomEdit.h"

#include "app/Dialogs.h"
#include "data/dataset/TField.h"
#include "ui/controls/LineEditLengthGuard.h"

#include <QKeyEvent>
#include <QTimer>

TDBCustomEdit::TDBCustomEdit(QWidget *parent) : QLineEdit(parent), TDataControl(this)
{
    connect(this, &QLineEdit::textEdited, this, &TDBCustomEdit::TextEdited);
    setReadOnly(true);
    new LineEditLengthGuard(this, [this] { return Field() ? Field()->TooLongMessage() : QString(); });
}

void TDBCustomEdit::ShowValue()
{
    if (m_startingEdit)
        return;
    const TField *f = Field();
    const QString text = FormatValue(f ? f->Value() : QVariant(), hasFocus());
    if (text != this->text()) {
        setText(text);
        // A long value shows its start, not its end, until the clerk goes into the box.
        if (!hasFocus())
            setCursorPosition(0);
    }
    m_dirty = false;
}

void TDBCustomEdit::DataChange() { ShowValue(); }

void TDBCustomEdit::StateChange()
{
    QLineEdit::setReadOnly(!CanTypeNow());
    TDataControl::StateChange();
}

void TDBCustomEdit::TextEdited(const QString &text)
{
    if (!DataLink().Editing()) {
        // The first key of a browsed record: Edit (AutoEdit) or give the text back. The box keeps
        // what was typed untouched meanwhile, so that its undo takes the key back too.
        m_startingEdit = true;
        const bool editing = DataLink().StartEdit();
        m_startingEdit = false;
        if (!editing) {
            ShowValue();
            return;
        }
    }
    m_dirty = true;
    if (!WriteWhileTyping())
        return;
    QVariant value;
    QString message;
    if (ParseText(text, value, message) && DataLink().Write(value))
        m_dirty = false;
}

bool TDBCustomEdit::UpdateRecord()
{
    if (!m_dirty)
        return true;
    QVariant value;
    QString message;
    if (!ParseText(text(), value, message)) {
        if (!m_checking) {
            m_checking = true;
            dialogs().error(message);
            m_checking = false;
        }
        return false;
    }
    if (!DataLink().Write(value))
        return false;
    m_dirty = false;
    return true;
}

void TDBCustomEdit::Finished()
{
    if (m_checking)
        return;
    if (UpdateRecord()) {
        ShowValue();
        return;
    }
    // Refused: back into the box with the typed text selected.
    QTimer::singleShot(0, this, [this] {
        setFocus(Qt::OtherFocusReason);
        selectAll();
    });
}

void TDBCustomEdit::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && m_enterAsTab && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        focusNextPrevChild(!(event->modifiers() & Qt::ShiftModifier));
        return;
    }
    if (enter && m_dirty) {
        Finished();
        return;
    }
    if (event->key() == Qt::Key_Escape && m_dirty) {
        ShowValue();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void TDBCustomEdit::focusInEvent(QFocusEvent *event)
{
    if (!m_dirty)
        ShowValue();
    QLineEdit::focusInEvent(event);
}

void TDBCustomEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    if (m_dirty)
        Finished();
    else
        ShowValue();
}
