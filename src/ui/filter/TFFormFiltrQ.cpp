#include "ui/filter/TFFormFiltrQ.h"

#include "app/Exception.h"
#include "data/condition/Condition.h"
#include "data/condition/ConditionEngineRefusal.h"
#include "data/condition/EConditionError.h"
#include "data/dataset/TSqlDataSet.h"
#include "ui/filter/DataSetFilter.h"

namespace {

// A condition too complex for the engine is told in Czech; any other error passes as it is.
[[noreturn]] void rethrowEngineRefusal()
{
    try {
        throw;
    } catch (const Exception &e) {
        const QString message = ConditionEngineRefusal::message(e.Message());
        if (message.isNull())
            throw;
        throw EConditionError(message, 0, QString());
    }
}

} // namespace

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
        rethrowEngineRefusal();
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
