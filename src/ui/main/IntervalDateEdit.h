#pragma once

#include "ui/controls/TDBDateTimeEditEhMinMax.h"

#include <QDate>

class TDataSet;
class TDataSource;

// A bound end of the date interval above the invoice grid: the panel's date box over a one-row
// dataset of its own, so typing, the keys and the refusals are the panel's. It never stays empty.
class IntervalDateEdit : public TDBDateTimeEditEhMinMax
{
    Q_OBJECT
public:
    explicit IntervalDateEdit(QWidget *parent = nullptr);
    ~IntervalDateEdit() override;

    QDate date() const;
    void setDate(const QDate &date);

protected:
    bool ParseText(const QString &text, QVariant &value, QString &message) const override;

private:
    TDataSet *m_hodnota;
    TDataSource *m_zdroj;
};
