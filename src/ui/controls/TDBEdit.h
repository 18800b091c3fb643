#pragma once

#include "ui/controls/TDBCustomEdit.h"

// Text box of a field. Its maximum length is the field's size; empty text writes null.
class TDBEdit : public TDBCustomEdit
{
    Q_OBJECT
public:
    explicit TDBEdit(QWidget *parent = nullptr);

protected:
    QString FormatValue(const QVariant &value, bool focused) const override;
    bool ParseText(const QString &text, QVariant &value, QString &message) const override;
    bool WriteWhileTyping() const override { return true; }
    void DataChange() override;
};
