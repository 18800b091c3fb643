#include "data/dataset/TRecordStore.h"

#include <QDateTime>

namespace {
constexpr qint64 MsPerDay = 86400000;

qint64 packDateTime(const QDateTime &dt)
{
    return dt.date().toJulianDay() * MsPerDay + dt.time().msecsSinceStartOfDay();
}

QDateTime unpackDateTime(qint64 v)
{
    return QDateTime(QDate::fromJulianDay(v / MsPerDay), QTime::fromMSecsSinceStartOfDay(int(v % MsPerDay)));
}
} // namespace

void TRecordStore::Reset(const std::vector<TFieldType> &types)
{
    m_columns.clear();
    m_columns.resize(types.size());
    for (size_t i = 0; i < types.size(); ++i)
        m_columns[i].type = types[i];
    m_rows = 0;
}

void TRecordStore::Clear()
{
    std::vector<TFieldType> types;
    for (const Column &c : m_columns)
        types.push_back(c.type);
    Reset(types);
}

void TRecordStore::Reserve(int rows)
{
    for (Column &c : m_columns) {
        c.nulls.reserve(size_t(rows));
        if (c.type == TFieldType::String) {
            c.offsets.reserve(size_t(rows));
            c.lengths.reserve(size_t(rows));
        } else if (c.type == TFieldType::Float) {
            c.reals.reserve(size_t(rows));
        } else {
            c.ints.reserve(size_t(rows));
        }
    }
}

int TRecordStore::AppendRow()
{
    for (Column &c : m_columns) {
        c.nulls.push_back(1);
        if (c.type == TFieldType::String) {
            c.offsets.push_back(0);
            c.lengths.push_back(0);
        } else if (c.type == TFieldType::Float) {
            c.reals.push_back(0);
        } else {
            c.ints.push_back(0);
        }
    }
    return m_rows++;
}

QStringView TRecordStore::TextAt(int row, int col) const
{
    const Column &c = m_columns[col];
    return QStringView(c.chars.data() + c.offsets[row], qsizetype(c.lengths[row]));
}

void TRecordStore::SetInt(int row, int col, qint64 v)
{
    m_columns[col].ints[row] = v;
    m_columns[col].nulls[row] = 0;
}

void TRecordStore::SetReal(int row, int col, double v)
{
    m_columns[col].reals[row] = v;
    m_columns[col].nulls[row] = 0;
}

void TRecordStore::SetText(int row, int col, QStringView v)
{
    Column &c = m_columns[col];
    // A value no longer than the old one is written in place; a longer one goes to the end.
    if (quint32(v.size()) > c.lengths[row] || c.nulls[row]) {
        c.offsets[row] = quint32(c.chars.size());
        c.chars.insert(c.chars.end(), v.utf16(), v.utf16() + v.size());
    } else {
        std::copy(v.utf16(), v.utf16() + v.size(), c.chars.begin() + c.offsets[row]);
    }
    c.lengths[row] = quint32(v.size());
    c.nulls[row] = 0;
}

void TRecordStore::SetNull(int row, int col)
{
    m_columns[col].nulls[row] = 1;
}

void TRecordStore::Set(int row, int col, const QVariant &value)
{
    if (!value.isValid() || value.isNull()) {
        SetNull(row, col);
        return;
    }
    switch (m_columns[col].type) {
    case TFieldType::String: SetText(row, col, value.toString()); break;
    case TFieldType::Float: SetReal(row, col, value.toDouble()); break;
    case TFieldType::Currency: SetInt(row, col, value.value<Currency>().scaled()); break;
    case TFieldType::DateTime: SetInt(row, col, packDateTime(value.toDateTime())); break;
    case TFieldType::Boolean: SetInt(row, col, value.toBool() ? 1 : 0); break;
    default: SetInt(row, col, value.toLongLong()); break;
    }
}

QVariant TRecordStore::Get(int row, int col) const
{
    const Column &c = m_columns[col];
    if (c.nulls[row])
        return {};
    switch (c.type) {
    case TFieldType::String: return TextAt(row, col).toString();
    case TFieldType::Float: return c.reals[row];
    case TFieldType::Currency: return QVariant::fromValue(Currency::fromScaled(c.ints[row]));
    case TFieldType::DateTime: return unpackDateTime(c.ints[row]);
    case TFieldType::Boolean: return c.ints[row] != 0;
    case TFieldType::LargeInt: return qlonglong(c.ints[row]);
    default: return int(c.ints[row]);
    }
}
