#pragma once

#include "data/dataset/TField.h"

#include <QString>
#include <QVariant>
#include <vector>

// Rows of a dataset, kept by column: numbers in one flat vector per column, texts as UTF-16 in
// one character pool per column, a null flag per cell. Rows are only appended; a deleted row
// stays in the store (its number keeps bookmarks stable) and just leaves the dataset's view.
class TRecordStore
{
public:
    void Reset(const std::vector<TFieldType> &types);
    void Clear();
    int RowCount() const { return m_rows; }
    int ColumnCount() const { return int(m_columns.size()); }
    void Reserve(int rows);

    int AppendRow(); // all cells null
    void Set(int row, int col, const QVariant &value); // value already of the column's type
    QVariant Get(int row, int col) const;
    bool IsNull(int row, int col) const { return m_columns[col].nulls[row] != 0; }

    // Fast typed access for sorting and loading.
    qint64 IntAt(int row, int col) const { return m_columns[col].ints[row]; }
    double RealAt(int row, int col) const { return m_columns[col].reals[row]; }
    QStringView TextAt(int row, int col) const;
    void SetInt(int row, int col, qint64 v);
    void SetReal(int row, int col, double v);
    void SetText(int row, int col, QStringView v);
    void SetNull(int row, int col);
    TFieldType TypeOf(int col) const { return m_columns[col].type; }

    static bool IsIntegral(TFieldType t) { return t != TFieldType::String && t != TFieldType::Float; }

private:
    struct Column
    {
        TFieldType type = TFieldType::String;
        std::vector<qint64> ints;     // integers, booleans, money (ten-thousandths), dates (ms)
        std::vector<double> reals;    // Float
        std::vector<quint32> offsets; // String: start in chars
        std::vector<quint32> lengths;
        std::vector<char16_t> chars;
        std::vector<quint8> nulls;
    };
    std::vector<Column> m_columns;
    int m_rows = 0;
};
