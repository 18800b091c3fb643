#include "ui/controls/TDBKorvalCustomHistoryComboBox.h"

#include "data/dataset/TField.h"
#include "ui/controls/LineEditLengthGuard.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QLineEdit>

TDBKorvalCustomHistoryComboBox::TDBKorvalCustomHistoryComboBox(QWidget *parent) : QComboBox(parent), TDataControl(this)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setMaxVisibleItems(8);
    lineEdit()->setReadOnly(true);
    new LineEditLengthGuard(lineEdit(), [this] { return Field() ? Field()->TooLongMessage() : QString(); });
    connect(this, &QComboBox::editTextChanged, this, &TDBKorvalCustomHistoryComboBox::TextChanged);
    connect(lineEdit(), &QLineEdit::textEdited, this, &TDBKorvalCustomHistoryComboBox::Typed);
}

void TDBKorvalCustomHistoryComboBox::Typed(const QString &text)
{
    if (text == m_typed)
        return;
    m_undo << m_typed;
    m_redo.clear();
    m_typed = text;
}

bool TDBKorvalCustomHistoryComboBox::UndoStep(QStringList &from, QStringList &to)
{
    if (from.isEmpty() || lineEdit()->isReadOnly())
        return false;
    to << m_typed;
    m_typed = from.takeLast();
    setEditText(m_typed); // written to the field as typing is
    lineEdit()->setCursorPosition(int(m_typed.size()));
    return true;
}

void TDBKorvalCustomHistoryComboBox::ShowValue()
{
    const TField *f = Field();
    const QString text = f ? f->AsString() : QString();
    const int size = f && f->DataType() == TFieldType::String ? f->Size() : 0;
    lineEdit()->setMaxLength(size > 0 ? size : 32767);
    if (text == currentText())
        return;
    if (!DataLink().Writing()) { // not the record shown again as the typing starts its edit
        m_typed = text;
        m_undo.clear();
        m_redo.clear();
    }
    m_showing = true;
    setEditText(text);
    // A long value shows its start, not its end, until the clerk goes into the box.
    if (!lineEdit()->hasFocus())
        lineEdit()->setCursorPosition(0);
    m_showing = false;
}

void TDBKorvalCustomHistoryComboBox::DataChange()
{
    // While the list is open the user's choice is not overwritten.
    if (!view()->isVisible())
        ShowValue();
}

void TDBKorvalCustomHistoryComboBox::StateChange()
{
    lineEdit()->setReadOnly(!CanTypeNow());
    TDataControl::StateChange();
}

void TDBKorvalCustomHistoryComboBox::TextChanged(const QString &text)
{
    if (m_showing || DataLink().Writing())
        return;
    const TField *f = Field();
    if (!f || text == f->AsString())
        return; // unbound: an ordinary combo box
    const int cursor = lineEdit()->cursorPosition();
    if (ReadOnly() || !DataLink().Write(text.isEmpty() ? QVariant() : QVariant(text))) {
        ShowValue();
        return;
    }
    // Starting the edit may have shown the record again: the typing stays.
    if (currentText() != text) {
        m_showing = true;
        setEditText(text);
        m_showing = false;
        lineEdit()->setCursorPosition(cursor);
    }
}

void TDBKorvalCustomHistoryComboBox::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    if ((key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp || key == Qt::Key_PageDown)
        && !(event->modifiers() & Qt::AltModifier) && (ReadOnly() || !DataLink().CanWrite())) {
        event->accept();
        return;
    }
    if ((event->matches(QKeySequence::Undo) && UndoStep(m_undo, m_redo))
        || (event->matches(QKeySequence::Redo) && UndoStep(m_redo, m_undo))) {
        event->accept();
        return;
    }
    if (key == Qt::Key_Escape && !view()->isVisible()) {
        ShowValue();
        lineEdit()->selectAll();
        event->accept();
        return;
    }
    QComboBox::keyPressEvent(event);
}

void TDBKorvalCustomHistoryComboBox::focusOutEvent(QFocusEvent *event)
{
    QComboBox::focusOutEvent(event);
    if (view()->isVisible())
        return;
    DoExit();
}
