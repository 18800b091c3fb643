#include "ui/controls/TDBCurrencyEdit.h"

#include "app/Currency.h"
#include "app/FormatSettings.h"

TDBCurrencyEdit::TDBCurrencyEdit(QWidget *parent) : TDBCustomEdit(parent)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

QString TDBCurrencyEdit::FormatAmount(const QVariant &value, bool forTyping)
{
    if (!value.isValid() || value.isNull())
        return {};
    return formatSettings().formatMoney(Currency::fromVariant(value), !forTyping);
}

bool TDBCurrencyEdit::ParseAmount(const QString &raw, QVariant &value, QString &message)
{
    const QString text = raw.trimmed();
    if (text.isEmpty()) {
        value = QVariant();
        return true;
    }
    bool ok = false;
    const Currency c = formatSettings().parseMoney(text, &ok);
    if (!ok) {
        message = QStringLiteral("„%1“ není platná částka. Zapište ji jako číslo, například 1234,50.").arg(text);
        return false;
    }
    value = QVariant::fromValue(c);
    return true;
}

QString TDBCurrencyEdit::FormatValue(const QVariant &value, bool focused) const { return FormatAmount(value, focused); }

bool TDBCurrencyEdit::ParseText(const QString &text, QVariant &value, QString &message) const
{
    return ParseAmount(text, value, message);
}
