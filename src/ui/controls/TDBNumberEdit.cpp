#include "ui/controls/TDBNumberEdit.h"

#include "app/Exception.h"
#include "app/FormatSettings.h"
#include "data/dataset/TField.h"

#include <QValidator>

namespace {

// Lets into the box only what a number is written with: digits, a sign, spaces and, for a field with
// decimals, a comma or point. Anything else is not typed or pasted at all.
class NumberCharsValidator final : public QValidator
{
public:
    explicit NumberCharsValidator(TDBNumberEdit *edit) : QValidator(edit), m_edit(edit) {}

    State validate(QString &input, int &) const override
    {
        const TField *f = m_edit->Field();
        const bool decimals = !f || f->DataType() == TFieldType::Float || f->DataType() == TFieldType::Currency;
        for (QChar c : input) {
            const bool ok = (c >= u'0' && c <= u'9') || c == u'-' || c == u'+' || c == u' ' || c == QChar(0x00A0)
                || c == QChar(0x202F) || (decimals && (c == u',' || c == u'.'));
            if (!ok)
                return Invalid;
        }
        return Acceptable;
    }

private:
    const TDBNumberEdit *m_edit;
};

} // namespace

TDBNumberEdit::TDBNumberEdit(QWidget *parent) : TDBCustomEdit(parent)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setValidator(new NumberCharsValidator(this));
}

QString TDBNumberEdit::FormatNumber(const TField *field, const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return {};
    if (field && field->DataType() == TFieldType::Float)
        return formatSettings().formatFloat(value.toDouble());
    if (field && field->DataType() == TFieldType::Currency)
        return formatSettings().formatMoney(Currency::fromVariant(value), false);
    return value.toString();
}

bool TDBNumberEdit::ParseNumber(const TField *field, const QString &raw, QVariant &value, QString &message)
{
    QString text = raw.trimmed();
    text.remove(QLatin1Char(' ')).remove(QChar(0x00A0)).remove(QChar(0x202F));
    if (text.isEmpty()) {
        value = QVariant();
        return true;
    }
    const TFieldType type = field ? field->DataType() : TFieldType::Integer;
    bool ok = false;
    if (type == TFieldType::Currency) {
        value = QVariant::fromValue(formatSettings().parseMoney(text, &ok));
    } else if (type == TFieldType::Float) {
        value = formatSettings().parseFloat(text, &ok);
    } else {
        const qlonglong n = text.toLongLong(&ok);
        value = n;
        if (ok && type == TFieldType::SmallInt && (n < -32768 || n > 32767))
            ok = false;
        if (ok && type == TFieldType::Integer && (n < INT_MIN || n > INT_MAX))
            ok = false;
    }
    if (!ok) {
        message = field ? QStringLiteral("Položka „%1“: „%2“ není platné číslo.").arg(field->DisplayLabel(), raw.trimmed())
                        : QStringLiteral("„%1“ není platné číslo.").arg(raw.trimmed());
        return false;
    }
    if (field) {
        try {
            value = field->Coerce(value);
        } catch (const Exception &e) {
            message = e.Message();
            return false;
        }
    }
    return true;
}

QString TDBNumberEdit::FormatValue(const QVariant &value, bool) const { return FormatNumber(Field(), value); }

bool TDBNumberEdit::ParseText(const QString &text, QVariant &value, QString &message) const
{
    return ParseNumber(Field(), text, value, message);
}
