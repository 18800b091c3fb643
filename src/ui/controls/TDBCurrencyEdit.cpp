#include "ui/controls/TDBCurrencyEdit.h"

#include "app/Currency.h"

#include <QLocale>

TDBCurrencyEdit::TDBCurrencyEdit(QWidget *parent) : TDBCustomEdit(parent)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

QString TDBCurrencyEdit::FormatValue(const QVariant &value, bool focused) const
{
    if (!value.isValid() || value.isNull())
        return {};
    QLocale cs(QLocale::Czech, QLocale::CzechRepublic);
    if (focused)
        cs.setNumberOptions(QLocale::OmitGroupSeparator);
    return cs.toString(Currency::fromVariant(value).toDouble(), 'f', 2);
}

bool TDBCurrencyEdit::ParseText(const QString &raw, QVariant &value, QString &message) const
{
    QString text = raw.trimmed();
    text.remove(QChar(0x00A0)).remove(QChar(0x202F));
    if (text.isEmpty()) {
        value = QVariant();
        return true;
    }
    bool ok = false;
    const Currency c = Currency::fromString(text, &ok);
    if (!ok) {
        message = QStringLiteral("„%1“ není platná částka. Zapište ji jako číslo, například 1234,50.").arg(raw.trimmed());
        return false;
    }
    value = QVariant::fromValue(c);
    return true;
}
