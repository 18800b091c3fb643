#pragma once

#include "ui/controls/TDBCustomEdit.h"

// Number box of an integer or floating-point field; a decimal comma or point is accepted.
class TDBNumberEdit : public TDBCustomEdit
{
    Q_OBJECT
public:
    explicit TDBNumberEdit(QWidget *parent = nullptr);

    // Number text of a field's value, by the program's format settings (ungrouped).
    static QString FormatNumber(const TField *field, const QVariant &value);
    // Typed number for a field (its range checked); empty text gives null. False with a Czech message.
    static bool ParseNumber(const TField *field, const QString &text, QVariant &value, QString &message);

protected:
    QString FormatValue(const QVariant &value, bool focused) const override;
    bool ParseText(const QString &text, QVariant &value, QString &message) const override;
};
