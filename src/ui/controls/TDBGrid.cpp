#include "ui/controls/TDBGrid.h"

#include "data/dataset/DataSetModel.h"
#include "data/dataset/TDataSet.h"
#include "data/dataset/TDataSource.h"
#include "ui/controls/CutTextToolTip.h"
#include "ui/controls/TDBGridDelegate.h"
#include "ui/controls/TDBGridFooter.h"
#include "ui/controls/TDBGridHeader.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QHelpEvent>
#include <QScrollBar>
#include <QToolTip>

TDBGrid::TDBGrid(QWidget *parent) : QTableView(parent), m_footer(new TDBGridFooter(this))
{
    setHorizontalHeader(new TDBGridHeader(this));
    setItemDelegate(new TDBGridDelegate(this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAlternatingRowColors(false);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setFixedWidth(14);
    setTabKeyNavigation(false);
    m_footer->hide();
    CutTextToolTip::Install(this);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &TDBGrid::titleClicked);
    connect(horizontalHeader(), &QHeaderView::sectionResized, m_footer, qOverload<>(&QWidget::update));
    connect(horizontalHeader(), &QHeaderView::sectionMoved, m_footer, qOverload<>(&QWidget::update));
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, m_footer, qOverload<>(&QWidget::update));
}

TDBGrid::~TDBGrid() = default;

TDataSet *TDBGrid::DataSet() const { return m_source ? m_source->DataSet() : nullptr; }

void TDBGrid::SetDataSource(TDataSource *source)
{
    for (const auto &c : m_connections)
        disconnect(c);
    m_connections.clear();
    m_source = source;
    if (source)
        m_connections << connect(source, &TDataSource::stateChanged, this, [this] {
            if (m_model && DataSet() != nullptr)
                return;
            BuildModel();
        });
    BuildModel();
}

void TDBGrid::BuildModel()
{
    DataSetModel *old = m_model;
    m_model = nullptr;
    m_selectedRows.clear();
    TDataSet *ds = DataSet();
    if (ds) {
        m_model = new DataSetModel(ds, this);
        m_model->SetReadOnly(m_readOnly);
        for (int i = 0; i < m_defs.size(); ++i) {
            m_model->AddColumn(m_defs[i].fieldName, m_defs[i].title, m_defs[i].readOnly);
            m_model->SetFooterSum(i, m_defs[i].footerSum);
        }
        if (m_defs.isEmpty())
            m_model->UseAllFields();
        connect(m_model, &DataSetModel::currentRowChanged, this, &TDBGrid::FollowDataSet);
        connect(m_model, &DataSetModel::footersChanged, m_footer, qOverload<>(&QWidget::update));
        connect(m_model, &QAbstractItemModel::modelReset, this, &TDBGrid::DataSetReset);
        m_generation = ds->Generation();
    }
    setModel(m_model);
    for (int i = 0; i < m_defs.size(); ++i)
        ApplyDesignedWidth(i);
    delete old;
    DataSetReset();
    emit selectedRowsChanged();
}

int TDBGrid::AddColumn(const QString &fieldName, const QString &title, int width)
{
    ColumnDef def;
    def.fieldName = fieldName;
    def.title = title;
    def.width = width;
    m_defs.append(def);
    const int at = int(m_defs.size()) - 1;
    if (m_model) {
        if (at == 0)
            m_model->ClearColumns();
        m_model->AddColumn(fieldName, title);
        ApplyDesignedWidth(at);
    }
    return at;
}

void TDBGrid::ApplyDesignedWidth(int column)
{
    const int title = static_cast<TDBGridHeader *>(horizontalHeader())->TitleWidth(column);
    const int designed = m_defs[column].width > 0 ? m_defs[column].width : kDefaultColumnWidth;
    // A column with a drop-down button is wider by the button.
    setColumnWidth(column, qMax(designed, title) + (m_defs[column].button == CellButton::DropDown ? 16 : 0));
}

int TDBGrid::ColumnCount() const { return m_model ? m_model->columnCount() : int(m_defs.size()); }

QString TDBGrid::ColumnFieldName(int column) const
{
    if (m_model)
        return m_model->ColumnFieldName(column);
    return column >= 0 && column < m_defs.size() ? m_defs[column].fieldName : QString();
}

QString TDBGrid::ColumnTitle(int column) const
{
    if (m_model)
        return m_model->headerData(column, Qt::Horizontal).toString();
    return column >= 0 && column < m_defs.size() ? m_defs[column].title.section(QLatin1Char('|'), -1) : QString();
}

int TDBGrid::FindColumn(const QString &fieldName) const
{
    for (int c = 0; c < ColumnCount(); ++c)
        if (ColumnFieldName(c).compare(fieldName, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

void TDBGrid::SetColumnColor(int column, const QColor &color)
{
    m_colors.insert(column, color);
    viewport()->update();
}

QColor TDBGrid::ColumnColor(int column) const { return m_colors.value(column); }

void TDBGrid::SetColumnText(int column, ColumnTextFunction text)
{
    m_texts.insert(column, std::move(text));
    viewport()->update();
}

void TDBGrid::SetGridReadOnly(bool on)
{
    m_readOnly = on;
    if (m_model)
        m_model->SetReadOnly(on);
    setEditTriggers(on ? QAbstractItemView::NoEditTriggers
                       : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                             | QAbstractItemView::AnyKeyPressed);
}

int TDBGrid::SelectedIndex() const
{
    const QModelIndex i = currentIndex();
    if (i.isValid())
        return i.column();
    return ColumnCount() > 0 ? 0 : -1;
}

void TDBGrid::SetSelectedIndex(int column)
{
    if (!m_model || column < 0 || column >= ColumnCount())
        return;
    const int row = m_model->CurrentRow();
    m_following = true;
    if (row >= 0)
        selectionModel()->setCurrentIndex(m_model->index(row, column),
                                          QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_following = false;
}

void TDBGrid::SetFooterVisible(bool on)
{
    m_footerVisible = on;
    m_footer->setVisible(on);
    updateGeometries();
}

void TDBGrid::SetFooterSum(int column, bool on)
{
    if (column >= 0 && column < m_defs.size())
        m_defs[column].footerSum = on;
    if (m_model)
        m_model->SetFooterSum(column, on);
    m_footer->update();
}

QString TDBGrid::FooterText(int column) const
{
    if (!m_model)
        return {};
    const QVariant v = m_model->FooterValue(column);
    if (!v.isValid())
        return {};
    const TDataSet *ds = DataSet();
    const TField *f = ds ? ds->FindField(ColumnFieldName(column)) : nullptr;
    return f ? TField::FormatValue(f->DataType(), v) : v.toString();
}

int TDBGrid::FooterHeight() const { return m_footerVisible ? m_footerRows * (fontMetrics().height() + 8) : 0; }

void TDBGrid::SetFooterRowCount(int rows)
{
    m_footerRows = qMax(1, rows);
    updateGeometries();
}

void TDBGrid::SetFooterStaticText(int row, int column, const QString &text)
{
    if (text.isNull())
        m_footerStatic.remove({row, column});
    else
        m_footerStatic.insert({row, column}, text);
    m_footer->update();
}

QString TDBGrid::FooterCellText(int row, int column) const
{
    const auto it = m_footerStatic.constFind({row, column});
    if (it != m_footerStatic.cend())
        return *it;
    return row == 0 ? FooterText(column) : QString();
}

TDBGrid::ColumnDef *TDBGrid::Def(int column)
{
    return column >= 0 && column < m_defs.size() ? &m_defs[column] : nullptr;
}

const TDBGrid::ColumnDef *TDBGrid::Def(int column) const
{
    return column >= 0 && column < m_defs.size() ? &m_defs[column] : nullptr;
}

void TDBGrid::SetColumnTag(int column, int tag)
{
    if (ColumnDef *s = Def(column))
        s->tag = tag;
    viewport()->update();
}

int TDBGrid::ColumnTag(int column) const
{
    const ColumnDef *s = Def(column);
    return s ? s->tag : 0;
}

void TDBGrid::SetColumnReadOnly(int column, bool on)
{
    ColumnDef *s = Def(column);
    if (!s)
        return;
    s->readOnly = on;
    BuildModel();
}

bool TDBGrid::ColumnReadOnly(int column) const
{
    const ColumnDef *s = Def(column);
    return s && s->readOnly;
}

void TDBGrid::SetColumnButton(int column, CellButton kind, const QString &hint, bool visible)
{
    if (ColumnDef *s = Def(column)) {
        s->button = kind;
        s->buttonHint = hint;
        s->buttonVisible = visible;
        ApplyDesignedWidth(column);
    }
    viewport()->update();
}

void TDBGrid::SetColumnButtonVisible(int column, bool visible)
{
    if (ColumnDef *s = Def(column))
        s->buttonVisible = visible;
    viewport()->update();
}

TDBGrid::CellButton TDBGrid::ColumnButton(int column) const
{
    const ColumnDef *s = Def(column);
    return s ? s->button : CellButton::None;
}

bool TDBGrid::ColumnButtonVisible(int column) const
{
    const ColumnDef *s = Def(column);
    return s && s->button != CellButton::None && s->buttonVisible;
}

QRect TDBGrid::CellButtonRect(int row, int column) const
{
    if (!m_model || !ColumnButtonVisible(column) || row != m_model->CurrentRow())
        return {};
    const QRect cell = visualRect(m_model->index(row, column));
    if (cell.isEmpty())
        return {};
    const int w = qMin(cell.width(), 16);
    return QRect(cell.right() - w + 1, cell.top(), w, cell.height());
}

void TDBGrid::ClickCellButton(int column)
{
    if (ColumnButtonVisible(column))
        emit editButtonClicked(column);
}

void TDBGrid::SetColumnDropDown(int column, const QList<DropDownColumn> &columns, int listWidth)
{
    if (ColumnDef *s = Def(column)) {
        s->dropDown = columns;
        s->dropDownWidth = listWidth;
    }
}

QList<TDBGrid::DropDownColumn> TDBGrid::ColumnDropDown(int column) const
{
    const ColumnDef *s = Def(column);
    return s ? s->dropDown : QList<DropDownColumn>();
}

int TDBGrid::ColumnDropDownWidth(int column) const
{
    const ColumnDef *s = Def(column);
    return s ? s->dropDownWidth : 0;
}

bool TDBGrid::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::ToolTip && m_model) {
        const auto *help = static_cast<QHelpEvent *>(event);
        const QModelIndex at = indexAt(help->pos());
        if (at.isValid() && CellButtonRect(at.row(), at.column()).contains(help->pos())) {
            QToolTip::showText(help->globalPos(), Def(at.column())->buttonHint, viewport());
            return true;
        }
    }
    return QTableView::viewportEvent(event);
}

void TDBGrid::updateGeometries()
{
    if (m_inGeometries)
        return;
    m_inGeometries = true;
    QTableView::updateGeometries();
    const int fh = FooterHeight();
    if (fh > 0) {
        const QMargins m = viewportMargins();
        setViewportMargins(m.left(), m.top(), m.right(), fh);
        // The row titles end with the viewport: the last row is scrolled to their bottom edge.
        const QRect vg = viewport()->geometry();
        QHeaderView *titles = verticalHeader();
        const int left = isRightToLeft() ? vg.right() + 1 : vg.left() - titles->width();
        titles->setGeometry(left, vg.top(), titles->width(), vg.height());
        // The table sized its scroll ranges for a viewport without the footer; they must fit the
        // viewport the rows really have, or the vertical bar shows and hides itself for ever.
        QSize size = viewport()->size();
        const QSize whole = maximumViewportSize();
        if (whole.width() >= horizontalHeader()->length() && whole.height() >= verticalHeader()->length())
            size = whole;
        FitScrollRange(horizontalScrollBar(), horizontalHeader(), horizontalScrollMode(), size.width());
        FitScrollRange(verticalScrollBar(), verticalHeader(), verticalScrollMode(), size.height());
    }
    PlaceFooter();
    m_inGeometries = false;
}

void TDBGrid::FitScrollRange(QScrollBar *bar, QHeaderView *header, ScrollMode mode, int extent)
{
    int fitting = 0;
    for (int length = 0, i = header->count() - 1; i >= 0; --i) {
        const int logical = header->logicalIndex(i);
        if (header->isSectionHidden(logical))
            continue;
        length += header->sectionSize(logical);
        if (length > extent)
            break;
        ++fitting;
    }
    fitting = qMax(fitting, 1);
    if (mode == ScrollPerItem) {
        const int visible = header->count() - header->hiddenSectionCount();
        bar->setRange(0, qMax(0, visible - fitting));
        bar->setPageStep(fitting);
        if (fitting >= visible)
            header->setOffset(0);
    } else {
        bar->setPageStep(extent);
        bar->setRange(0, qMax(0, header->length() - extent));
    }
}

void TDBGrid::PlaceFooter()
{
    if (!m_footerVisible)
        return;
    const QRect vp = viewport()->geometry();
    const int left = verticalHeader()->isVisible() ? vp.left() - verticalHeader()->width() : vp.left();
    m_footer->setGeometry(left, vp.bottom() + 1, vp.right() - left + 1, FooterHeight());
    m_footer->raise();
    m_footer->update();
}

void TDBGrid::SetSortMarker(int column, Qt::SortOrder order)
{
    m_sortColumn = column;
    m_sortOrder = order;
    horizontalHeader()->setSortIndicatorShown(column >= 0);
    horizontalHeader()->setSortIndicator(column, order);
}

// ---- current row

void TDBGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    if (current.column() != previous.column() || !previous.isValid()) {
        if (previous.isValid())
            emit colExit(previous.column());
        if (current.isValid())
            emit colEnter(current.column());
    }
    if (m_following || !m_model || !current.isValid() || current.row() == m_model->CurrentRow())
        return;
    m_model->SetCurrentRow(current.row());
}

void TDBGrid::FollowDataSet(int row)
{
    if (!m_model)
        return;
    m_following = true;
    if (row >= 0 && row < m_model->rowCount()) {
        const int column = currentIndex().isValid() ? currentIndex().column() : 0;
        selectionModel()->setCurrentIndex(m_model->index(row, qMax(0, column)),
                                          QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        scrollTo(m_model->index(row, qMax(0, column)));
    } else {
        selectionModel()->clear();
    }
    m_following = false;
    m_footer->update();
}

void TDBGrid::DataSetReset()
{
    const TDataSet *ds = DataSet();
    if (ds && ds->Generation() != m_generation) {
        m_generation = ds->Generation();
        m_selectedRows.clear();
        emit selectedRowsChanged();
    }
    if (m_model)
        FollowDataSet(m_model->CurrentRow());
    // The header keeps its sections over a reset: the user's widths stay.
    updateGeometries();
}

// ---- multi-row selection

void TDBGrid::SetMultiSelect(bool on)
{
    if (m_multiSelect == on)
        return;
    m_multiSelect = on;
    if (!on)
        ClearSelectedRows();
}

bool TDBGrid::IsRowSelected(int position) const
{
    const TDataSet *ds = DataSet();
    if (m_selectedRows.isEmpty() || !ds || position < 0 || position >= ds->RecordCount())
        return false;
    return m_selectedRows.contains(ds->RowAt(position));
}

void TDBGrid::SelectCurrentRow()
{
    const TDataSet *ds = DataSet();
    if (!ds || !ds->Active() || ds->IsEmpty())
        return;
    const int row = ds->CurrentRow();
    if (row < 0 || m_selectedRows.contains(row))
        return;
    m_selectedRows.append(row);
    viewport()->update();
    emit selectedRowsChanged();
}

void TDBGrid::ToggleCurrentRow()
{
    const TDataSet *ds = DataSet();
    if (!ds || !ds->Active() || ds->IsEmpty())
        return;
    const int row = ds->CurrentRow();
    if (!m_selectedRows.removeOne(row))
        m_selectedRows.append(row);
    viewport()->update();
    emit selectedRowsChanged();
}

void TDBGrid::ClearSelectedRows()
{
    if (m_selectedRows.isEmpty())
        return;
    m_selectedRows.clear();
    viewport()->update();
    emit selectedRowsChanged();
}

void TDBGrid::keyPressEvent(QKeyEvent *event)
{
    const Qt::KeyboardModifiers mods =
        event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier);
    const int key = event->key();
    // Platforms differ in whether a modifier's own key-down carries it.
    const bool ctrlAlone = key == Qt::Key_Control && (mods == Qt::ControlModifier || mods == Qt::NoModifier);
    const bool shiftAlone = key == Qt::Key_Shift && (mods == Qt::ShiftModifier || mods == Qt::NoModifier);
    if (ctrlAlone || shiftAlone)
        SetMultiSelect(true);
    else if (!(mods & (Qt::ControlModifier | Qt::ShiftModifier)) && m_multiSelect)
        SetMultiSelect(false);
    if (KeyPress && !(mods & (Qt::ControlModifier | Qt::AltModifier)) && !event->text().isEmpty()
        && event->text().at(0).isPrint() && state() != EditingState) {
        const int column = SelectedIndex();
        if (column >= 0 && KeyPress(column, event->text()))
            return;
    }
    const bool mark = mods == Qt::ShiftModifier && key != Qt::Key_Shift && m_multiSelect;
    if (mark)
        SelectCurrentRow();
    QTableView::keyPressEvent(event);
    if (mark)
        SelectCurrentRow();
}

QWidget *TDBGrid::OpenEditor() const
{
    if (state() != EditingState)
        return nullptr;
    // The editor is the viewport's child that holds the focus (or one of its parts does).
    for (QWidget *w = QApplication::focusWidget(); w; w = w->parentWidget())
        if (w->parentWidget() == viewport())
            return w;
    return nullptr;
}

void TDBGrid::CloseEditor(bool commit)
{
    QWidget *editor = OpenEditor();
    if (!editor)
        return;
    if (commit)
        commitData(editor);
    closeEditor(editor, commit ? QAbstractItemDelegate::NoHint : QAbstractItemDelegate::RevertModelCache);
}

void TDBGrid::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && m_model) {
        const QPoint pos = event->position().toPoint();
        const QModelIndex at = indexAt(pos);
        if (at.isValid() && CellButtonRect(at.row(), at.column()).contains(pos)) {
            SetSelectedIndex(at.column());
            emit editButtonClicked(at.column());
            return;
        }
    }
    const Qt::KeyboardModifiers mods = event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier);
    if (event->button() == Qt::LeftButton && mods == Qt::ControlModifier) {
        const QModelIndex at = indexAt(event->position().toPoint());
        if (at.isValid() && m_model) {
            SetMultiSelect(true);
            setCurrentIndex(at);
            if (m_model->CurrentRow() == at.row())
                ToggleCurrentRow();
            return;
        }
    }
    QTableView::mousePressEvent(event);
}

void TDBGrid::mouseReleaseEvent(QMouseEvent *event)
{
    QTableView::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && !(event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier))
        && m_multiSelect)
        SetMultiSelect(false);
}
