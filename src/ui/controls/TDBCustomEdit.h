#pragma once

#include "ui/controls/TDataControl.h"

#include <QLineEdit>

// A line edit bound to a field. Subclasses turn the field's value into text and typed text back
// into a value. The first key starts editing (AutoEdit). Text is written at each key; numbers,
// money and dates when the box is left, on Enter or by UpdateRecord (a half-typed number is never
// written). Text that does not parse is refused with a Czech message and the focus stays. Pasted or
// dropped text longer than the maximum length is refused with a message, never cut.
class TDBCustomEdit : public QLineEdit, public TDataControl
{
    Q_OBJECT
public:
    explicit TDBCustomEdit(QWidget *parent = nullptr);

    // Enter moves the focus on like Tab.
    bool EnterAsTab() const { return m_enterAsTab; }
    void SetEnterAsTab(bool on) { m_enterAsTab = on; }

    // Writes typed text that is not written yet (call before posting); a refusal is shown and
    // gives false.
    bool UpdateRecord();
    // Edit boxes belong to the grid-control family (tags of 10 and more colour by the dataset's state).
    bool GridFamily() const override { return true; }

protected:
    // Text for a value (null included); focused: the form for typing.
    virtual QString FormatValue(const QVariant &value, bool focused) const = 0;
    // Value for typed text; false with a Czech message when the text is not acceptable.
    virtual bool ParseText(const QString &text, QVariant &value, QString &message) const = 0;
    // Whether a partly typed text should be written at once (parsed values only).
    virtual bool WriteWhileTyping() const { return false; }

    void DataChange() override;
    void StateChange() override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void TextEdited(const QString &text);
    void Finished();
    void ShowValue();

    bool m_enterAsTab = false;
    bool m_dirty = false;     // typed text not yet checked on leaving
    bool m_checking = false;  // a refusal message is up
    bool m_startingEdit = false; // the first key put the record into edit mode: the typed text stays
};
