#pragma once

#include "ui/controls/TDBCustomEdit.h"

// Money box of a currency field: two decimals with a decimal comma ("1 234,50" when not focused).
class TDBCurrencyEdit : public TDBCustomEdit
{
    Q_OBJECT
public:
    explicit TDBCurrencyEdit(QWidget *parent = nullptr);

    // Amount text for typing ("1234,50") or showing ("1 234,50"), by the program's format settings.
    static QString FormatAmount(const QVariant &value, bool forTyping);
    // Typed amount ("845,50", "1 234,5", "12345"); empty text gives null. False with a Czech message.
    static bool ParseAmount(const QString &text, QVariant &value, QString &message);

protected:
    QString FormatValue(const QVariant &value, bool focused) const override;
    bool ParseText(const QString &text, QVariant &value, QString &message) const override;
};
