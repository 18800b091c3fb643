#pragma once

#include "app/Currency.h"

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <functional>

class TDataSet;

enum class TFieldType { String, SmallInt, Integer, LargeInt, Currency, DateTime, Boolean, Float };
enum class TFieldKind { Data, Lookup, Calculated };

// One column of a dataset. The field holds its definition; the values live in the dataset
// (the current row, or the edit buffer while editing or inserting).
//
// Values travel as QVariant of the field's own type: QString, int (SmallInt, Integer),
// qlonglong (LargeInt), Currency, QDateTime, bool, double. A null value is an invalid QVariant.
//
// A String value longer than Size() is refused with an error instead of being cut: a silent cut
// would lose what the user typed. Size 0 means unlimited.
class TField
{
public:
    TField(TDataSet *dataSet, QString fieldName, TFieldType type, int size, TFieldKind kind);

    TDataSet *DataSet() const { return m_dataSet; }
    const QString &FieldName() const { return m_name; }
    TFieldType DataType() const { return m_type; }
    TFieldKind FieldKind() const { return m_kind; }
    int Size() const { return m_size; }
    int Index() const { return m_index; }

    QString DisplayLabel() const { return m_displayLabel.isEmpty() ? m_name : m_displayLabel; }
    void SetDisplayLabel(const QString &label) { m_displayLabel = label; }
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool on) { m_readOnly = on; }
    bool Required() const { return m_required; }
    void SetRequired(bool on) { m_required = on; }
    bool Visible() const { return m_visible; }
    void SetVisible(bool on) { m_visible = on; }

    // Lookup definition: Value() = LookupResultField of the row of LookupDataSet whose
    // LookupKeyFields equals this dataset's KeyFields (the first such row).
    TDataSet *LookupDataSet() const { return m_lookupDataSet; }
    const QString &KeyFields() const { return m_keyFields; }
    const QString &LookupKeyFields() const { return m_lookupKeyFields; }
    const QString &LookupResultField() const { return m_lookupResultField; }
    void SetLookup(TDataSet *list, const QString &keyFields, const QString &lookupKeyFields,
                   const QString &resultField);

    QVariant Value() const;
    QVariant OldValue() const;
    void SetValue(const QVariant &value);
    bool IsNull() const { return !Value().isValid() || Value().isNull(); }
    void Clear() { SetValue(QVariant()); }

    QVariant AsVariant() const { return Value(); }
    void SetAsVariant(const QVariant &v) { SetValue(v); }
    QString AsString() const;
    void SetAsString(const QString &text);
    int AsInteger() const;
    void SetAsInteger(int v) { SetValue(v); }
    qlonglong AsLargeInt() const;
    void SetAsLargeInt(qlonglong v) { SetValue(v); }
    Currency AsCurrency() const;
    void SetAsCurrency(Currency v) { SetValue(QVariant::fromValue(v)); }
    QDateTime AsDateTime() const;
    void SetAsDateTime(const QDateTime &v) { SetValue(v); }
    bool AsBoolean() const;
    void SetAsBoolean(bool v) { SetValue(v); }
    double AsFloat() const;
    void SetAsFloat(double v) { SetValue(v); }

    // Text for a grid or an edit: money with 2 decimals, dates "d.M.yyyy" (with the time when it has one).
    QString DisplayText() const;

    // The refusal of a text longer than Size(), naming the field by its label.
    QString TooLongMessage() const;
    // Converts any value to this field's type; throws EConvertError with a Czech message.
    QVariant Coerce(const QVariant &value) const;
    static QString FormatValue(TFieldType type, const QVariant &value);

    // Called after the value of this field changed (the new value is already in place).
    std::function<void(TField &)> OnChange;

private:
    friend class TDataSet;
    TDataSet *m_dataSet;
    QString m_name;
    TFieldType m_type;
    int m_size;
    TFieldKind m_kind;
    int m_index = -1;
    QString m_displayLabel;
    bool m_readOnly = false;
    bool m_required = false;
    bool m_visible = true;
    TDataSet *m_lookupDataSet = nullptr;
    QString m_keyFields;
    QString m_lookupKeyFields;
    QString m_lookupResultField;
};
