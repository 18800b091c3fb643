#pragma once

#include "ui/controls/TDBCustomEdit.h"

#include <functional>

// Text box of a field. Its maximum length is the field's size; empty text writes null.
class TDBEdit : public TDBCustomEdit
{
    Q_OBJECT
public:
    explicit TDBEdit(QWidget *parent = nullptr);

    // The text shown for the field's text while the box has no focus (a postal code as "337 01");
    // the focused box shows the field's text for typing.
    std::function<QString(const QString &)> ShownText;

protected:
    QString FormatValue(const QVariant &value, bool focused) const override;
    bool ParseText(const QString &text, QVariant &value, QString &message) const override;
    bool WriteWhileTyping() const override { return true; }
    void DataChange() override;
};
