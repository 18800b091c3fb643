#pragma once

#include "ui/filter/TFFormFiltr.h"

#include <QStringList>

class TSqlDataSet;

// Filter window that restricts a query on the server: the condition is rendered to the engine's
// SQL with bound parameters, appended to the query's command tail (after BaseTail, the tail the
// query has without the filter, e.g. the year's WHERE) and the query is reopened. A dataset that
// is not a query is filtered locally as by TFFormFiltr.
class TFFormFiltrQ : public TFFormFiltr
{
    Q_OBJECT
public:
    explicit TFFormFiltrQ(QWidget *owner = nullptr);

    void SetBaseTail(const QString &tail) { m_baseTail = tail; }
    const QString &BaseTail() const { return m_baseTail; }

    // The tail for a condition's SQL: "WHERE (c)" or "<base where> AND (c)", ORDER BY kept last.
    static QString CombineTail(const QString &baseTail, bool commandHasWhere, const QString &conditionSql);

protected:
    void ApplyCondition(const QString &text) override;
    void RemoveCondition() override;

private:
    void Reopen(TSqlDataSet &q, const QString &tail);
    QString m_baseTail;
    QStringList m_params; // parameters this window set
};
