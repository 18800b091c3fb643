/*
 * Presents a dataset as a Qt table model, with dataset positions as rows and a list of field names
 * as columns. The dataset's signals drive the model: those sent before a change open Qt's begin
 * and end brackets, those sent after it close them. Rebind ties the column names to field indices
 * after each reset and column change. Edits and moves of the current row go the other way, through
 * guarded into the dataset.
 */
#include "data/dataset/DataSetModel.h"

#include "app/AppErrorHandler.h"

#include "app/Dialogs.h"
#include "app/Exception.h"
#include "data/dataset/TDataSet.h"

namespace {
// Runs a dataset operation for a view: refusals were shown already, other errors are shown here.
template<typename F>
bool guarded(F &&f)
{
    return AppErrorHandler::guard(std::forward<F>(f));
}

// Works by exclusion: a type added to TFieldType counts as a number, summed in footers and aligned
// right, unless it is named here.
bool isNumeric(TFieldType t) { return t != TFieldType::String && t != TFieldType::Boolean && t != TFieldType::DateTime; }
} // namespace

DataSetModel::DataSetModel(TDataSet *dataSet, QObject *parent) : QAbstractTableModel(parent), m_dataSet(dataSet)
{
    Attach();
}

void DataSetModel::Attach()
{
    TDataSet *ds = m_dataSet;
    if (!ds)
        return;
    connect(ds, &TDataSet::aboutToReset, this, [this] { beginResetModel(); });
    connect(ds, &TDataSet::reset, this, [this] {
        // Has to run before endResetModel, because views may ask for data as soon as the reset
        // ends and the old indices may point to other fields.
        Rebind();
        endResetModel();
        emit footersChanged();
    });
    // Qt needs the begin call before the row count changes and the end call after it, so both
    // signals of a pair have to arrive, in this order. The position p counts from 0, like model
    // rows.
    connect(ds, &TDataSet::rowAboutToBeInserted, this, [this](int p) { beginInsertRows({}, p, p); });
    connect(ds, &TDataSet::rowInserted, this, [this] { endInsertRows(); emit footersChanged(); });
    connect(ds, &TDataSet::rowAboutToBeRemoved, this, [this](int p) { beginRemoveRows({}, p, p); });
    connect(ds, &TDataSet::rowRemoved, this, [this] { endRemoveRows(); emit footersChanged(); });
    connect(ds, &TDataSet::recordChanged, this, [this] {
        // The signal carries no position, so the change is taken to be in the current record and
        // just that row is repainted. The footers are refreshed even without a current row.
        const int row = CurrentRow();
        if (row >= 0 && !m_columns.empty())
            emit dataChanged(index(row, 0), index(row, columnCount() - 1));
        emit footersChanged();
    });
    connect(ds, &TDataSet::scrolled, this, [this] {
        // Moves made while controls are disabled are not passed on; the controlsEnabled handler
        // below repaints all rows and reports the final position once.
        if (!m_dataSet->ControlsDisabled())
            emit currentRowChanged(CurrentRow());
    });
    connect(ds, &TDataSet::controlsEnabled, this, [this] {
        if (rowCount() > 0 && !m_columns.empty())
            emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
        emit currentRowChanged(CurrentRow());
        emit footersChanged();
    });
}

int DataSetModel::AddColumn(const QString &fieldName, const QString &title, bool readOnly)
{
    Column c;
    c.fieldName = fieldName;
    // Splits at the first bar: "Price|Net" gives the group Price and the title Net, and "A|B|C"
    // gives the title B|C.
    const qsizetype bar = title.indexOf(QLatin1Char('|'));
    c.group = bar < 0 ? QString() : title.left(bar);
    c.title = bar < 0 ? title : title.mid(bar + 1);
    c.readOnly = readOnly;
    const int at = int(m_columns.size());
    beginInsertColumns({}, at, at);
    // Otherwise the next Rebind would replace the list, with the new column in it, by the
    // dataset's visible fields.
    m_allFields = false;
    m_columns.push_back(c);
    // Done inside the bracket, so the new column has its field index when views first ask for it.
    Rebind();
    endInsertColumns();
    return at;
}

void DataSetModel::SetColumns(const QStringList &fieldNames)
{
    beginResetModel();
    m_allFields = false;
    m_columns.clear();
    // Titles stay empty, so headerData falls back on the field's own label.
    for (const QString &n : fieldNames)
        m_columns.push_back({n, {}, {}, false, false, -1});
    Rebind();
    endResetModel();
}

void DataSetModel::ClearColumns() { SetColumns({}); }

void DataSetModel::UseAllFields()
{
    beginResetModel();
    m_allFields = true;
    Rebind();
    endResetModel();
}

void DataSetModel::Rebind()
{
    if (!m_dataSet)
        return;
    if (m_allFields) {
        std::vector<Column> cols;
        for (int i = 0; i < m_dataSet->FieldCount(); ++i) {
            const TField *f = m_dataSet->Fields(i);
            if (!f->Visible())
                continue;
            Column c{f->FieldName(), {}, {}, false, false, -1};
            // The footer switch is carried over by exact field name. Titles, groups and read-only
            // flags of the old columns are dropped.
            for (const Column &old : m_columns)
                if (old.fieldName == c.fieldName)
                    c.footerSum = old.footerSum;
            cols.push_back(c);
        }
        m_columns = std::move(cols);
    }
    for (Column &c : m_columns) {
        const TField *f = m_dataSet->FindField(c.fieldName);
        // A name the dataset lacks keeps its column with index -1: its cells are empty, and it can
        // find its field at a later reset.
        c.fieldIndex = f ? f->Index() : -1;
    }
}

int DataSetModel::FindColumnIndex(const QString &fieldName) const
{
    for (size_t i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].fieldName.compare(fieldName, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

QString DataSetModel::ColumnFieldName(int column) const
{
    return column >= 0 && column < int(m_columns.size()) ? m_columns[size_t(column)].fieldName : QString();
}

TField *DataSetModel::FieldOf(int column) const
{
    if (!m_dataSet || column < 0 || column >= int(m_columns.size()))
        return nullptr;
    const int fi = m_columns[size_t(column)].fieldIndex;
    // The index may date from before the dataset's latest change of fields until Rebind has run,
    // hence the range check.
    return fi >= 0 && fi < m_dataSet->FieldCount() ? m_dataSet->Fields(fi) : nullptr;
}

void DataSetModel::SetFooterSum(int column, bool on)
{
    if (column < 0 || column >= int(m_columns.size()))
        return;
    m_columns[size_t(column)].footerSum = on;
    emit footersChanged();
}

// Adds up all rows anew on each call, so its cost grows with the row count. Columns without the
// footer switch or with a field that is not numeric give an empty value.
QVariant DataSetModel::FooterValue(int column) const
{
    const TField *f = FieldOf(column);
    if (!f || !m_columns[size_t(column)].footerSum || !isNumeric(f->DataType()))
        return {};
    const int n = rowCount();
    if (f->DataType() == TFieldType::Float) {
        double sum = 0;
        for (int r = 0; r < n; ++r)
            sum += m_dataSet->ValueAt(r, f->Index()).toDouble();
        return sum;
    }
    Currency sum;
    for (int r = 0; r < n; ++r) {
        const QVariant v = m_dataSet->ValueAt(r, f->Index());
        if (v.isValid() && !v.isNull())
            sum += Currency::fromVariant(v);
    }
    if (f->DataType() == TFieldType::Currency)
        return QVariant::fromValue(sum);
    // Whole numbers are summed as Currency too, and its four decimals are taken off here: 3 and 4
    // give a scaled sum of 70000, so 7 is returned.
    return qlonglong(sum.scaled() / 10000);
}

// RecNo counts from 1 and model rows from 0.
int DataSetModel::CurrentRow() const { return m_dataSet ? m_dataSet->RecNo() - 1 : -1; }

void DataSetModel::SetCurrentRow(int row)
{
    // The last test ends a round trip: a view that answers currentRowChanged by setting the same
    // row again causes no further move.
    if (!m_dataSet || !m_dataSet->Active() || row < 0 || row >= rowCount() || row == CurrentRow())
        return;
    // When the move fails, a view that has already gone to the new row is told which row the
    // dataset is on.
    if (!guarded([&] { m_dataSet->SetRecNo(row + 1); }))
        emit currentRowChanged(CurrentRow());
}

int DataSetModel::rowCount(const QModelIndex &parent) const
{
    // A table has no child rows, so a valid parent gives 0. A closed dataset also counts as empty,
    // which makes data return nothing.
    return parent.isValid() || !m_dataSet || !m_dataSet->Active() ? 0 : m_dataSet->RecordCount();
}

int DataSetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant DataSetModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const TField *f = FieldOf(index.column());
    if (!f)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return TField::FormatValue(f->DataType(), m_dataSet->ValueAt(index.row(), f->Index()));
    case Qt::EditRole: {
        const QVariant v = m_dataSet->ValueAt(index.row(), f->Index());
        // Currency is the program's own type, which Qt's standard editors do not know, so they get
        // a double; the display text is formatted from the Currency itself.
        if (f->DataType() == TFieldType::Currency && v.isValid())
            return v.value<Currency>().toDouble();
        return v;
    }
    case Qt::TextAlignmentRole:
        return isNumeric(f->DataType()) ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter)) : QVariant();
    case FieldNameRole:
        return f->FieldName();
    case FooterRole:
        return FooterValue(index.column());
    default:
        return {};
    }
}

bool DataSetModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // flags decides alone whether a cell may change. It also ensures that the column has a field,
    // which the code below and ZnamaHodnotaCiselniku use without a null test.
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    const TField *f = FieldOf(index.column());
    if (!ZnamaHodnotaCiselniku(index.column(), value))
        return false;
    return guarded([&] { m_dataSet->SetValueAt(index.row(), f->Index(), value); });
}

bool DataSetModel::ZnamaHodnotaCiselniku(int column, const QVariant &value) const
{
    const TField *f = FieldOf(column);
    // Only a lookup field with an open list can be checked; in other cases the value is let
    // through.
    if (f->FieldKind() != TFieldKind::Lookup || !f->LookupDataSet() || !f->LookupDataSet()->Active())
        return true;
    const QString text = value.toString().trimmed();
    // Blank input passes, so a cell can be cleared. The search takes the value as entered; the
    // trimmed text serves the blank test and the message.
    if (text.isEmpty() || f->LookupDataSet()->Lookup(f->LookupResultField(), {value}, f->LookupKeyFields()).isValid())
        return true;
    // A code the list does not know would clear the key without a word; the cell keeps its value.
    const Column &c = m_columns[size_t(column)];
    // With the title Kód, the group Sklad and the value X, the message begins: Kód „X“ v číselníku
    // Sklad není.
    const QString co = c.title.isEmpty() ? QStringLiteral("Hodnota") : c.title;
    const QString kde = c.group.isEmpty() ? QString() : QStringLiteral(" %1").arg(c.group);
    dialogs().error(QStringLiteral("%1 „%2“ v číselníku%3 není.\r\n\r\nZapište hodnotu, která v číselníku je.")
                        .arg(co, text, kde));
    return false;
}

Qt::ItemFlags DataSetModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags fl = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    const TField *f = FieldOf(index.column());
    // Model, column, field and dataset must all permit editing. Calculated fields are excluded,
    // while lookup fields stay editable and are checked in setData.
    if (f && !m_readOnly && !m_columns[size_t(index.column())].readOnly && !f->ReadOnly()
        && f->FieldKind() != TFieldKind::Calculated && m_dataSet->CanModify())
        fl |= Qt::ItemIsEditable;
    return fl;
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical)
        return role == Qt::DisplayRole ? QVariant(section + 1) : QVariant();
    if (section < 0 || section >= int(m_columns.size()))
        return {};
    const Column &c = m_columns[size_t(section)];
    switch (role) {
    case Qt::DisplayRole: {
        if (!c.title.isEmpty())
            return c.title;
        // Without a title the field's label is used, and the bare field name when the dataset has
        // no such field.
        const TField *f = FieldOf(section);
        return f ? f->DisplayLabel() : c.fieldName;
    }
    case HeaderGroupRole: return c.group;
    case FieldNameRole: return c.fieldName;
    case FooterRole: return FooterValue(section);
    default: return {};
    }
}
