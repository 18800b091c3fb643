#pragma once

#include "ui/controls/TDBCustomEdit.h"

// Number box of an integer or floating-point field; a decimal comma or point is accepted.
class TDBNumberEdit : public TDBCustomEdit
{
    Q_OBJECT
public:
    explicit TDBNumberEdit(QWidget *parent = nullptr);

protected:
    QString FormatValue(const QVariant &value, bool focused) const override;
    bool ParseText(const QString &text, QVariant &value, QString &message) const override;
};
