#include "ui/controls/TDBNumberEdit.h"

#include "app/Exception.h"
#include "app/FormatSettings.h"
#include "data/dataset/TField.h"

TDBNumberEdit::TDBNumberEdit(QWidget *parent) : TDBCustomEdit(parent)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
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
        message = QStringLiteral("„%1“ není platné číslo.").arg(raw.trimmed());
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
