#include "ui/controls/TDBCheckBox.h"

#include "data/dataset/TField.h"

TDBCheckBox::TDBCheckBox(QWidget *parent) : QCheckBox(parent), TDataControl(this) {}

TDBCheckBox::TDBCheckBox(const QString &text, QWidget *parent) : QCheckBox(text, parent), TDataControl(this) {}

void TDBCheckBox::DataChange()
{
    const TField *f = Field();
    bool on = false;
    if (f && !f->IsNull()) {
        if (f->DataType() == TFieldType::Boolean && m_checked.typeId() == QMetaType::Bool)
            on = f->AsBoolean();
        else
            on = f->AsString() == m_checked.toString();
    }
    setChecked(on);
}

void TDBCheckBox::StateChange()
{
    // Looks enabled while browsing; a click starts editing when the source allows it.
    setEnabled(Field() != nullptr);
}

void TDBCheckBox::nextCheckState()
{
    if (!CanTypeNow())
        return;
    const QVariant v = isChecked() ? m_unchecked : m_checked;
    if (DataLink().Write(v))
        setChecked(!isChecked());
    DataChange();
}
