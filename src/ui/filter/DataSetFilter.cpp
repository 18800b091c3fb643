#include "ui/filter/DataSetFilter.h"

#include "data/dataset/TDataSet.h"

#include <memory>

namespace {

ColumnType columnType(TFieldType t)
{
    switch (t) {
    case TFieldType::String: return ColumnType::String;
    case TFieldType::SmallInt: case TFieldType::Integer: case TFieldType::LargeInt: return ColumnType::Integer;
    case TFieldType::Currency: case TFieldType::Float: return ColumnType::Money;
    case TFieldType::DateTime: return ColumnType::DateTime;
    case TFieldType::Boolean: return ColumnType::Boolean;
    }
    return ColumnType::String;
}

// One stored row of a dataset, columns by field name.
class DataSetRow : public ConditionRow
{
public:
    DataSetRow(const TDataSet &ds, int row) : m_ds(ds), m_row(row) {}
    QVariant value(const QString &column) const override { return m_ds.RowValue(m_row, column); }

private:
    const TDataSet &m_ds;
    int m_row;
};

} // namespace

namespace DataSetFilter {

ConditionColumns ColumnsOf(const TDataSet &dataSet, bool dataFieldsOnly)
{
    ConditionColumns columns;
    for (int i = 0; i < dataSet.FieldCount(); ++i) {
        const TField *f = dataSet.Fields(i);
        if (dataFieldsOnly && f->FieldKind() != TFieldKind::Data)
            continue;
        columns.add(f->FieldName(), columnType(f->DataType()));
    }
    return columns;
}

void SetLocalFilter(TDataSet &dataSet, const QString &text, ConditionDialect dialect, bool on)
{
    auto condition = std::make_shared<Condition>(Condition::parse(text, ColumnsOf(dataSet, false), dialect));
    if (!on)
        dataSet.SetFiltered(false);
    dataSet.SetFilterPredicate([condition](const TDataSet &ds, int row) {
        return condition->matches(DataSetRow(ds, row));
    });
    dataSet.SetFilterText(text);
    dataSet.SetFiltered(on);
}

void ClearLocalFilter(TDataSet &dataSet)
{
    dataSet.SetFiltered(false);
    dataSet.SetFilterPredicate({});
    dataSet.SetFilterText({});
}

} // namespace DataSetFilter
