#pragma once

#include <QAbstractTableModel>
#include <QPointer>
#include <QStringList>
#include <vector>

class TDataSet;
class TField;

// A table model over a dataset for a grid. Columns are fields by name; a title "Group|Title"
// has two levels (HeaderGroupRole gives the group, DisplayRole the title). The view's current
// row follows the dataset through currentRowChanged and SetCurrentRow moves the dataset.
// Editable columns write the field (putting the dataset into edit). Footers: a column's sum.
class DataSetModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Roles { HeaderGroupRole = Qt::UserRole + 1, FooterRole, FieldNameRole };

    explicit DataSetModel(TDataSet *dataSet, QObject *parent = nullptr);

    // title empty: the field's DisplayLabel.
    int AddColumn(const QString &fieldName, const QString &title = {}, bool readOnly = false);
    void SetColumns(const QStringList &fieldNames); // titles from the fields
    void ClearColumns();
    // Every visible field of the dataset, when no columns were added.
    void UseAllFields();
    void SetReadOnly(bool on) { m_readOnly = on; }
    bool ReadOnly() const { return m_readOnly; }
    // Index of the column bound to a field (case-insensitive), -1 when none.
    int FindColumnIndex(const QString &fieldName) const;
    QString ColumnFieldName(int column) const;

    // Footer: sum of the column over all rows in view, as its field's display text.
    void SetFooterSum(int column, bool on);
    QVariant FooterValue(int column) const;

    int CurrentRow() const;
    void SetCurrentRow(int row);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
    void currentRowChanged(int row);
    void footersChanged();

private:
    struct Column
    {
        QString fieldName;
        QString group, title;
        bool readOnly = false;
        bool footerSum = false;
        int fieldIndex = -1;
    };
    void Rebind();
    TField *FieldOf(int column) const;
    // A value typed into a lookup column is in its list (or empty); otherwise says so, false.
    bool ZnamaHodnotaCiselniku(int column, const QVariant &value) const;
    void Attach();

    QPointer<TDataSet> m_dataSet;
    std::vector<Column> m_columns;
    bool m_readOnly = true;
    bool m_allFields = false;
};
