#pragma once

#include "ui/filter/TFFormFiltr.h"

class Condition;
class TSqlDataSet;

// Filter window that restricts a query on the server: the condition becomes the query's filter
// condition (AND-ed with its base condition, its order kept, rendered with bound parameters) and
// the query is reopened. A dataset that is not a query is filtered locally as by TFFormFiltr.
class TFFormFiltrQ : public TFFormFiltr
{
    Q_OBJECT
public:
    explicit TFFormFiltrQ(QWidget *owner = nullptr);

protected:
    void ApplyCondition(const QString &text) override;
    void RemoveCondition() override;

private:
    static void Reopen(TSqlDataSet &q, Condition filter);
};
