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
class QHeaderView;
class QScrollBar;
class TDataSet;
class TDataSource;
class TDBGridFooter;

// A grid over a data source: a table view of a DataSetModel with two-level titles ("Group|Title"),
// optional footer rows (column sums and static texts), per-column tags, cell buttons and lookup
// drop-downs, a text colour per column, a sort marker in the titles and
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

    // Columns; title "Group|Title" for two levels, empty for the field's label. A column is at least
    // as wide as its title (width -1: a default width).
    int AddColumn(const QString &fieldName, const QString &title = {}, int width = -1);
    int ColumnCount() const;
    QString ColumnFieldName(int column) const;
    QString ColumnTitle(int column) const;
    int FindColumn(const QString &fieldName) const;
    void SetColumnColor(int column, const QColor &color);
    QColor ColumnColor(int column) const;
    // Text shown for a column's values instead of the field's own form (e.g. names of bits).
    using ColumnTextFunction = std::function<QString(const QVariant &value)>;
    void SetColumnText(int column, ColumnTextFunction text);
    ColumnTextFunction ColumnText(int column) const { return m_texts.value(column); }
    void SetGridReadOnly(bool on);

    // The selected column (the view's current column), -1 when none.
    int SelectedIndex() const;
    void SetSelectedIndex(int column);

    void SetFooterVisible(bool on);
    void SetFooterSum(int column, bool on = true);
    QString FooterText(int column) const;
    // Footer rows (default 1). Row 0 holds the sums; a static text may stand in any row's cell.
    void SetFooterRowCount(int rows);
    int FooterRowCount() const { return m_footerRows; }
    void SetFooterStaticText(int row, int column, const QString &text);
    // The text of a footer cell: the static text when set, else the sum (row 0).
    QString FooterCellText(int row, int column) const;

    // Column settings kept across model rebuilds. A tag selects the column's colour pair; a
    // read-only column is not typed into (a picker fills it).
    void SetColumnTag(int column, int tag);
    int ColumnTag(int column) const;
    void SetColumnReadOnly(int column, bool on);
    bool ColumnReadOnly(int column) const;

    // A cell button at the right edge of a column's current cell (ellipsis or drop-down arrow),
    // with a hint; a hidden button takes no clicks.
    enum class CellButton { None, Ellipsis, DropDown };
    void SetColumnButton(int column, CellButton kind, const QString &hint = {}, bool visible = true);
    void SetColumnButtonVisible(int column, bool visible);
    CellButton ColumnButton(int column) const;
    bool ColumnButtonVisible(int column) const;
    // The button's rectangle in viewport coordinates for a row; empty when there is none.
    QRect CellButtonRect(int row, int column) const;
    // Clicks the button of the current cell of a column as the mouse does.
    void ClickCellButton(int column);

    // A drop-down list for a lookup column: columns of the lookup's list dataset ("Group|Title"
    // titles) and the width of the list.
    struct DropDownColumn
    {
        QString fieldName, title;
    };
    void SetColumnDropDown(int column, const QList<DropDownColumn> &columns, int listWidth);
    QList<DropDownColumn> ColumnDropDown(int column) const;
    int ColumnDropDownWidth(int column) const;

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
    // Background of one cell, over RowColor; in the current row the cell then loses the row
    // selection's colours, except the focused cell of the focused grid.
    std::function<QColor(int position, int column)> CellColor;
    // A typed character in a column, before the grid starts editing; true when it was handled.
    std::function<bool(int column, const QString &text)> KeyPress;

    // The cell editor open in the grid, nullptr when none; closing writes its text to the field
    // (commit) or drops it.
    QWidget *OpenEditor() const;
    void CloseEditor(bool commit);

    // Bottom margin for the footer row; public for the footer widget.
    int FooterHeight() const;

signals:
    void titleClicked(int column);
    void selectedRowsChanged();
    void editButtonClicked(int column);
    // The current column changed: left `column` / entered `column`.
    void colExit(int column);
    void colEnter(int column);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void updateGeometries() override;
    bool viewportEvent(QEvent *event) override;

private:
    struct ColumnDef
    {
        QString fieldName, title;
        int width = -1;
        bool footerSum = false;
        int tag = 0;
        bool readOnly = false;
        CellButton button = CellButton::None;
        QString buttonHint;
        bool buttonVisible = true;
        QList<DropDownColumn> dropDown;
        int dropDownWidth = 0;
    };
    ColumnDef *Def(int column);
    const ColumnDef *Def(int column) const;
    void FollowDataSet(int row);
    void DataSetReset();
    void BuildModel();
    void PlaceFooter();
    static void FitScrollRange(QScrollBar *bar, QHeaderView *header, ScrollMode mode, int extent);
    void ApplyDesignedWidth(int column);
    static constexpr int kDefaultColumnWidth = 64;

    QList<ColumnDef> m_defs;
    bool m_footerVisible = false;
    int m_footerRows = 1;
    QHash<QPair<int, int>, QString> m_footerStatic;
    bool m_inGeometries = false;
    quint64 m_generation = 0;

    QPointer<TDataSource> m_source;
    DataSetModel *m_model = nullptr;
    TDBGridFooter *m_footer;
    QHash<int, QColor> m_colors;
    QHash<int, ColumnTextFunction> m_texts;
    QList<int> m_selectedRows;
    bool m_multiSelect = false;
    bool m_following = false;
    bool m_readOnly = true;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    QList<QMetaObject::Connection> m_connections;
    friend class TDBGridDelegate;
};
