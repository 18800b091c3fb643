#pragma once

#include "ui/controls/TDBCustomEdit.h"

// Money box of a currency field: two decimals with a decimal comma ("1 234,50" when not focused).
class TDBCurrencyEdit : public TDBCustomEdit
{
    Q_OBJECT
public:
    explicit TDBCurrencyEdit(QWidget *parent = nullptr);

protected:
    QString FormatValue(const QVariant &value, bool focused) const override;
    bool ParseText(const QString &text, QVariant &value, QString &message) const override;
};
