#pragma once

#include "ui/controls/TDataControl.h"

#include <QCheckBox>
#include <QVariant>

// Check box of a Boolean field, or of a text or number field with ValueChecked/ValueUnchecked
// (for example "1" and "0"). Null shows unchecked. Not coloured by the rule.
class TDBCheckBox : public QCheckBox, public TDataControl
{
    Q_OBJECT
public:
    explicit TDBCheckBox(QWidget *parent = nullptr);
    explicit TDBCheckBox(const QString &text, QWidget *parent = nullptr);

    void SetValueChecked(const QVariant &v) { m_checked = v; }
    void SetValueUnchecked(const QVariant &v) { m_unchecked = v; }
    bool Colored() const override { return false; }

protected:
    void DataChange() override;
    void StateChange() override;
    void nextCheckState() override;

private:
    QVariant m_checked = true, m_unchecked = false;
};
