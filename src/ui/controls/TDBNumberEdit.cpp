#include "ui/controls/TDBNumberEdit.h"

#include "app/Exception.h"
#include "data/dataset/TField.h"

#include <QLocale>

namespace {
const QLocale &czech()
{
    static const QLocale cs(QLocale::Czech, QLocale::CzechRepublic);
    return cs;
}
} // namespace

TDBNumberEdit::TDBNumberEdit(QWidget *parent) : TDBCustomEdit(parent)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

QString TDBNumberEdit::FormatValue(const QVariant &value, bool) const
{
    if (!value.isValid() || value.isNull())
        return {};
    const TField *f = Field();
    if (f && f->DataType() == TFieldType::Float)
        return czech().toString(value.toDouble(), 'g', 15).remove(czech().groupSeparator());
    return value.toString();
}

bool TDBNumberEdit::ParseText(const QString &raw, QVariant &value, QString &message) const
{
    QString text = raw.trimmed();
    text.remove(QLatin1Char(' ')).remove(QChar(0x00A0));
    if (text.isEmpty()) {
        value = QVariant();
        return true;
    }
    const TField *f = Field();
    const TFieldType type = f ? f->DataType() : TFieldType::Integer;
    bool ok = false;
    if (type == TFieldType::Float || type == TFieldType::Currency) {
        text.replace(QLatin1Char(','), QLatin1Char('.'));
        const double d = text.toDouble(&ok);
        value = d;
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
    if (f) {
        try {
            value = f->Coerce(value);
        } catch (const Exception &e) {
            message = e.Message();
            return false;
        }
    }
    return true;
}
