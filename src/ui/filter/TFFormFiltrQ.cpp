#include "ui/filter/TFFormFiltrQ.h"

#include "data/condition/Condition.h"
#include "data/dataset/TSqlDataSet.h"
#include "ui/filter/DataSetFilter.h"

TFFormFiltrQ::TFFormFiltrQ(QWidget *owner) : TFFormFiltr(owner) {}

void TFFormFiltrQ::Reopen(TSqlDataSet &q, Condition filter)
{
    q.Close();
    q.SetFilterCondition(std::move(filter));
    q.Open();
}

void TFFormFiltrQ::ApplyCondition(const QString &text)
{
    auto *q = qobject_cast<TSqlDataSet *>(DataSet());
    if (!q || !q->Connection()) {
        TFFormFiltr::ApplyCondition(text);
        return;
    }
    // Refused texts stop here: nothing is sent and the rows stay.
    Condition condition = Condition::parse(text, DataSetFilter::ColumnsOf(*q, true), ConditionDialect::Server);
    try {
        Reopen(*q, std::move(condition));
    } catch (...) {
        // Back to the query without the filter, so the grid still has its rows.
        try {
            Reopen(*q, Condition());
        } catch (...) {
        }
        throw;
    }
}

void TFFormFiltrQ::RemoveCondition()
{
    auto *q = qobject_cast<TSqlDataSet *>(DataSet());
    if (!q || !q->Connection()) {
        TFFormFiltr::RemoveCondition();
        return;
    }
    Reopen(*q, Condition());
}
