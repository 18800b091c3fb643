#pragma once

#include "data/dataset/TField.h"

#include <QString>
#include <QVariant>
#include <memory>
#include <vector>

// Rows of a dataset, kept by column in a compact form; values become QVariants only when read.
// Integers, money (ten-thousandths) and dates (day and milliseconds of the day apart) are stored
// as differences from the column's first value, each column as narrow as its widest difference
// needs (nothing at all for a column of one value). Texts are UTF-8 in one pool per column: a
// column whose values repeat keeps each value once and a small code per row, a column of mostly
// distinct values its place in the pool per row; a braced GUID takes its 16 bytes. Nulls are one bit per cell.
// Rows are only appended; a deleted row stays in the store (its number keeps bookmarks stable)
// and just leaves the dataset's view.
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
    bool IsNull(int row, int col) const { return (m_columns[col].nulls[size_t(row) >> 6] >> (row & 63)) & 1; }

    // Fast typed access for sorting and loading. Dates are milliseconds from the start of the
    // Julian day count.
    qint64 IntAt(int row, int col) const;
    double RealAt(int row, int col) const { return m_columns[col].reals[size_t(row)]; }
    QString TextAt(int row, int col) const;
    void SetInt(int row, int col, qint64 v);
    void SetReal(int row, int col, double v);
    void SetText(int row, int col, QStringView v);
    void SetTextUtf8(int row, int col, const char *utf8, qsizetype size);
    void SetNull(int row, int col);
    TFieldType TypeOf(int col) const { return m_columns[col].type; }

    static bool IsIntegral(TFieldType t) { return t != TFieldType::String && t != TFieldType::Float; }

private:
    // Signed integers as differences from a base, 0, 1, 2, 4 or 8 bytes each; widened on demand.
    class PackedInts
    {
    public:
        void Append();
        qint64 At(int i) const;
        void Set(int i, qint64 v);
        int Width() const { return m_width; }

    private:
        void Widen(int width);
        qint64 m_base = 0;
        bool m_hasBase = false;
        int m_width = 0;
        int m_count = 0;
        std::vector<char> m_bytes;
    };

    struct Column
    {
        TFieldType type = TFieldType::String;
        std::vector<quint64> nulls; // a set bit is a null cell
        PackedInts ints;            // integers, booleans, money, the day of dates; the code of texts
        PackedInts msecs;           // DateTime: milliseconds of the day
        std::vector<double> reals;  // Float
        // Texts: entries "length and form (7 bits a byte), bytes" in chunks that never move; an
        // address is chunk << 16 | offset. The empty text is at address 0.
        std::vector<std::unique_ptr<char[]>> chunks;
        quint32 chunkUsed = 0, chunkSize = 0;
        bool distinct = false;         // codes are addresses; else indices into `entries`
        std::vector<quint32> entries;  // addresses of the values kept once
        std::vector<quint32> buckets;    // hash of those values: entry index + 1, 0 for a free bucket
    };
    struct Entry;
    static quint32 AddToPool(Column &c, const Entry &e);
    static const char *At(const Column &c, qint64 address);
    static qint64 Code(Column &c, const char *utf8, qsizetype size);
    void UseOffsets(Column &c);
    void ClearNull(Column &c, int row) { c.nulls[size_t(row) >> 6] &= ~(quint64(1) << (row & 63)); }

    std::vector<Column> m_columns;
    int m_rows = 0;
};
