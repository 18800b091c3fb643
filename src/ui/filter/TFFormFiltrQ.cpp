#include "ui/filter/TFFormFiltrQ.h"

#include "data/backend/SqlBackend.h"
#include "data/condition/Condition.h"
#include "data/condition/ConditionEngineRefusal.h"
#include "data/condition/EConditionError.h"
#include "data/dataset/TADODatabaseNoActive.h"
#include "data/dataset/TSqlDataSet.h"
#include "ui/filter/DataSetFilter.h"

namespace {

// Index of a keyword outside quotes and parentheses, -1 when none.
qsizetype topLevel(const QString &sql, const QString &keyword, bool last)
{
    qsizetype found = -1;
    int depth = 0;
    QChar quote;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('[')) {
            quote = c == QLatin1Char('[') ? QLatin1Char(']') : c;
        } else if (c == QLatin1Char('(')) {
            ++depth;
        } else if (c == QLatin1Char(')')) {
            --depth;
        } else if (depth == 0 && sql.mid(i, keyword.size()).compare(keyword, Qt::CaseInsensitive) == 0
                   && (i == 0 || !sql[i - 1].isLetterOrNumber())
                   && (i + keyword.size() >= sql.size() || !sql[i + keyword.size()].isLetterOrNumber())) {
            found = i;
            if (!last)
                return found;
        }
    }
    return found;
}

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

SqlEngine engineOf(const TSqlDataSet &q)
{
    const SqlBackend *b = q.Connection() ? q.Connection()->Backend() : nullptr;
    return b && b->engine() == SqlBackend::Engine::PostgreSql ? SqlEngine::PostgreSql : SqlEngine::Sqlite;
}

} // namespace

TFFormFiltrQ::TFFormFiltrQ(QWidget *owner) : TFFormFiltr(owner) {}

QString TFFormFiltrQ::CombineTail(const QString &baseTail, bool commandHasWhere, const QString &conditionSql)
{
    QString head = baseTail.trimmed();
    QString order;
    const qsizetype at = topLevel(head, QStringLiteral("ORDER"), true);
    if (at >= 0) {
        order = head.mid(at).trimmed();
        head = head.left(at).trimmed();
    }
    if (!conditionSql.isEmpty()) {
        const bool hasWhere = commandHasWhere || topLevel(head, QStringLiteral("WHERE"), false) >= 0;
        const QString glue = hasWhere ? QStringLiteral("AND") : QStringLiteral("WHERE");
        head = (head.isEmpty() ? QString() : head + QLatin1Char(' ')) + glue + QStringLiteral(" (")
            + conditionSql + QLatin1Char(')');
    }
    if (!order.isEmpty())
        head += (head.isEmpty() ? QString() : QStringLiteral(" ")) + order;
    return head;
}

void TFFormFiltrQ::Reopen(TSqlDataSet &q, const QString &tail)
{
    q.Close();
    q.SetCommandTail(tail);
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
    const Condition condition = Condition::parse(text, DataSetFilter::ColumnsOf(*q, true), ConditionDialect::Server);
    const SqlCondition sql = condition.toSql(engineOf(*q), QStringLiteral("filtr"));
    const bool commandHasWhere = q->Routine().isEmpty() && topLevel(q->CommandText(), QStringLiteral("WHERE"), false) >= 0;

    const QStringList previous = m_params;
    for (const QString &p : previous)
        q->Parameters().remove(p);
    m_params.clear();
    for (int i = 0; i < sql.placeholders.size(); ++i) {
        const QString name = sql.placeholders[i].mid(1);
        q->SetParameter(name, sql.values.value(i));
        m_params << name;
    }
    try {
        Reopen(*q, CombineTail(m_baseTail, commandHasWhere, sql.sql));
    } catch (...) {
        // Back to the query without the filter, so the grid still has its rows.
        for (const QString &p : std::as_const(m_params))
            q->Parameters().remove(p);
        m_params.clear();
        try {
            Reopen(*q, m_baseTail);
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
    for (const QString &p : std::as_const(m_params))
        q->Parameters().remove(p);
    m_params.clear();
    Reopen(*q, m_baseTail);
}
