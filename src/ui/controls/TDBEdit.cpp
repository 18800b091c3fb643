#include "ui/controls/TDBEdit.h"

#include "app/Exception.h"
#include "data/dataset/TField.h"

TDBEdit::TDBEdit(QWidget *parent) : TDBCustomEdit(parent) {}

QString TDBEdit::FormatValue(const QVariant &value, bool focused) const
{
    const TField *f = Field();
    const QString text = f ? TField::FormatValue(f->DataType(), value) : QString();
    return ShownText && !focused ? ShownText(text) : text;
}

bool TDBEdit::ParseText(const QString &text, QVariant &value, QString &message) const
{
    const TField *f = Field();
    if (text.isEmpty() || !f) {
        value = QVariant();
        return true;
    }
    try {
        value = f->Coerce(text);
        return true;
    } catch (const Exception &e) {
        message = e.Message();
        return false;
    }
}

void TDBEdit::DataChange()
{
    const TField *f = Field();
    const int size = f && f->DataType() == TFieldType::String ? f->Size() : 0;
    setMaxLength(size > 0 ? size : 32767);
    TDBCustomEdit::DataChange();
}
