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
}

void TDBKorvalCustomHistoryComboBox::ShowValue()
{
    const TField *f = Field();
    const QString text = f ? f->AsString() : QString();
    const int size = f && f->DataType() == TFieldType::String ? f->Size() : 0;
    lineEdit()->setMaxLength(size > 0 ? size : 32767);
    if (text == currentText())
        return;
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
