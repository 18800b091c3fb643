#pragma once

#include "data/dataset/TDataSet.h"
#include "data/dataset/TDataSource.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QTableView>
#include <functional>

class DataSetModel;
class TDataSet;
class TDataSource;
class TDBGridFooter;

// A grid over a data source: a table view of a DataSetModel with two-level titles ("Group|Title"),
// an optional footer row (column sums), a text colour per column, a sort marker in the titles and
// multi-row selection kept as dataset rows in the order they were selected. The current row of the
// view and of the dataset move together.
//
// Multi-row selection follows the keys: Ctrl or Shift pressed alone switches it on; any other key
// without Ctrl/Shift switches it off and clears it; Shift with another key marks the current row;
// Ctrl+click toggles a row; a plain left click clears and switches it off.
class TDBGrid : public QTableView
{
    Q_OBJECT
public:
    explicit TDBGrid(QWidget *parent = nullptr);
    ~TDBGrid() override;

    void SetDataSource(TDataSource *source);
    TDataSource *DataSource() const { return m_source; }
    TDataSet *DataSet() const;
    DataSetModel *Model() const { return m_model; }

    // Columns; title "Group|Title" for two levels, empty for the field's label.
    int AddColumn(const QString &fieldName, const QString &title = {}, int width = -1);
    int ColumnCount() const;
    QString ColumnFieldName(int column) const;
    QString ColumnTitle(int column) const;
    int FindColumn(const QString &fieldName) const;
    void SetColumnColor(int column, const QColor &color);
    QColor ColumnColor(int column) const;
    void SetGridReadOnly(bool on);

    // The selected column (the view's current column), -1 when none.
    int SelectedIndex() const;
    void SetSelectedIndex(int column);

    void SetFooterVisible(bool on);
    bool FooterVisible() const;
    void SetFooterSum(int column, bool on = true);
    QString FooterText(int column) const;

    // Sort marker in a column title; column -1 removes it.
    void SetSortMarker(int column, Qt::SortOrder order);
    int SortMarkerColumn() const { return m_sortColumn; }
    Qt::SortOrder SortMarkerOrder() const { return m_sortOrder; }

    // Multi-row selection (dataset row handles, in selection order).
    bool MultiSelect() const { return m_multiSelect; }
    void SetMultiSelect(bool on);
    const QList<int> &SelectedRows() const { return m_selectedRows; }
    bool IsRowSelected(int position) const;
    void SelectCurrentRow();
    void ToggleCurrentRow();
    void ClearSelectedRows();

    // Background of whole rows (e.g. by the invoice's state); invalid colour: default.
    std::function<QColor(int position)> RowColor;
    // Background of single cells, over RowColor; invalid colour: the row's.
    std::function<QColor(int position, int column)> CellColor;

    // Bottom margin for the footer row; public for the footer widget.
    int FooterHeight() const;

signals:
    void titleClicked(int column);
    void selectedRowsChanged();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void updateGeometries() override;

private:
    struct ColumnSpec
    {
        QString fieldName, title;
        int width = -1;
        bool footerSum = false;
    };
    void FollowDataSet(int row);
    void DataSetReset();
    void BuildModel();
    void PlaceFooter();

    QList<ColumnSpec> m_specs;
    bool m_footerVisible = false;
    bool m_inGeometries = false;
    quint64 m_generation = 0;

    QPointer<TDataSource> m_source;
    DataSetModel *m_model = nullptr;
    TDBGridFooter *m_footer;
    QHash<int, QColor> m_colors;
    QList<int> m_selectedRows;
    bool m_multiSelect = false;
    bool m_following = false;
    bool m_readOnly = true;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    QList<QMetaObject::Connection> m_connections;
    friend class TDBGridDelegate;
};
