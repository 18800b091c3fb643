#include "ui/controls/TDBLookupComboBox.h"

#include "data/dataset/DataSetModel.h"
#include "data/dataset/TDataSet.h"
#include "ui/controls/TDBGridHeader.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QStandardItemModel>
#include <QTableView>

namespace {
constexpr int KeyRole = Qt::UserRole + 1;
constexpr int EmptyRowRole = Qt::UserRole + 2;

bool isNull(const QVariant &v) { return !v.isValid() || v.isNull(); }

// Keys compare as text: 5, 5LL and "5" are one key.
QString keyText(const QVariant &v) { return isNull(v) ? QString() : v.toString(); }
} // namespace

TDBLookupComboBox::TDBLookupComboBox(QWidget *parent)
    : QComboBox(parent), TDataControl(this), m_model(new QStandardItemModel(this)), m_view(new QTableView(this))
{
    QTableView *view = m_view;
    view->horizontalHeader()->hide();
    view->verticalHeader()->hide();
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setShowGrid(false);
    view->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    view->horizontalHeader()->setStretchLastSection(true);
    setModel(m_model);
    setView(view);
    setModelColumn(0);
    connect(this, &QComboBox::activated, this, &TDBLookupComboBox::Chosen);
}

void TDBLookupComboBox::SetListSource(TDataSet *list, const QString &keyField, const QString &listFields)
{
    for (const auto &c : m_listConnections)
        disconnect(c);
    m_listConnections.clear();
    m_list = list;
    m_keyField = keyField;
    m_listFields = listFields.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    if (m_listFields.isEmpty())
        m_listFields << keyField;
    if (list) {
        auto reload = [this] { ReloadList(); };
        m_listConnections << connect(list, &TDataSet::reset, this, reload);
        m_listConnections << connect(list, &TDataSet::rowInserted, this, reload);
        m_listConnections << connect(list, &TDataSet::rowRemoved, this, reload);
        m_listConnections << connect(list, &TDataSet::controlsEnabled, this, reload);
        m_listConnections << connect(list, &TDataSet::stateChanged, this, reload); // a posted row
    }
    ReloadList();
}

void TDBLookupComboBox::SetEmptyText(const QString &text)
{
    m_emptyText = text;
    ReloadList();
}

void TDBLookupComboBox::SetEmptyValue(const QVariant &value)
{
    m_emptyValue = value;
    ShowKey();
}

void TDBLookupComboBox::ReloadList()
{
    m_loading = true;
    m_model->clear();
    m_model->setColumnCount(int(m_listFields.size()));
    if (!m_emptyText.isEmpty()) {
        auto *item = new QStandardItem(m_emptyText);
        item->setData(true, EmptyRowRole);
        QList<QStandardItem *> row{item};
        for (int c = 1; c < m_listFields.size(); ++c)
            row << new QStandardItem;
        m_model->appendRow(row);
    }
    TDataSet *list = m_list;
    if (list && list->Active() && list->FindField(m_keyField)) {
        const int key = list->FindField(m_keyField)->Index();
        std::vector<int> cols;
        for (const QString &name : m_listFields) {
            const TField *f = list->FindField(name);
            cols.push_back(f ? f->Index() : -1);
        }
        for (int p = 0; p < list->RecordCount(); ++p) {
            QList<QStandardItem *> row;
            for (size_t c = 0; c < cols.size(); ++c) {
                const QVariant v = cols[c] >= 0 ? list->ValueAt(p, cols[c]) : QVariant();
                auto *item = new QStandardItem(cols[c] >= 0 ? TField::FormatValue(list->Fields(cols[c])->DataType(), v)
                                                            : QString());
                row << item;
            }
            row.first()->setData(list->ValueAt(p, key), KeyRole);
            m_model->appendRow(row);
        }
    }
    ApplyListLook();
    m_loading = false;
    ShowKey();
}

void TDBLookupComboBox::SetListColumns(const QStringList &titles, const QList<int> &widths, int listWidth)
{
    m_titles = titles;
    m_widths = widths;
    m_listWidth = listWidth;
    if (!qobject_cast<TDBGridHeader *>(m_view->horizontalHeader()))
        m_view->setHorizontalHeader(new TDBGridHeader(m_view));
    m_view->horizontalHeader()->show();
    m_view->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    m_view->horizontalHeader()->setSectionsClickable(true);
    m_view->horizontalHeader()->setStretchLastSection(false);
    m_view->setShowGrid(true);
    ReloadList();
}

void TDBLookupComboBox::SetEmptyRowColor(const QColor &color)
{
    m_emptyRowColor = color;
    ReloadList();
}

void TDBLookupComboBox::ApplyListLook()
{
    for (int c = 0; c < m_titles.size() && c < m_model->columnCount(); ++c) {
        const QString &t = m_titles[c];
        const qsizetype bar = t.indexOf(QLatin1Char('|'));
        m_model->setHeaderData(c, Qt::Horizontal, bar < 0 ? t : t.mid(bar + 1));
        m_model->setHeaderData(c, Qt::Horizontal, bar < 0 ? QString() : t.left(bar), DataSetModel::HeaderGroupRole);
        if (c < m_widths.size())
            m_view->setColumnWidth(c, m_widths[c]);
    }
    const int first = m_emptyText.isEmpty() ? 0 : 1;
    for (int r = 0; r < m_model->rowCount(); ++r) {
        const QColor back = r < first ? m_emptyRowColor : ListRowColor ? ListRowColor(r - first) : QColor();
        if (!back.isValid())
            continue;
        for (int c = 0; c < m_model->columnCount(); ++c)
            if (QStandardItem *item = m_model->item(r, c))
                item->setBackground(back);
    }
    if (m_listWidth > 0)
        m_view->setMinimumWidth(m_listWidth);
}

QVariant TDBLookupComboBox::KeyValue() const
{
    const int i = currentIndex();
    if (i < 0)
        return {};
    const QStandardItem *item = m_model->item(i, 0);
    return item->data(EmptyRowRole).toBool() ? m_emptyValue : item->data(KeyRole);
}

void TDBLookupComboBox::ShowKey()
{
    const TField *f = Field();
    const QVariant value = f ? f->Value() : QVariant();
    int found = -1;
    for (int r = 0; r < m_model->rowCount(); ++r) {
        const QStandardItem *item = m_model->item(r, 0);
        const bool empty = item->data(EmptyRowRole).toBool();
        // The first row shows only what it writes: null, or its own value.
        const bool emptyValue = isNull(m_emptyValue) ? isNull(value) : keyText(value) == keyText(m_emptyValue);
        if (empty ? emptyValue : (!isNull(value) && keyText(item->data(KeyRole)) == keyText(value))) {
            found = r;
            break;
        }
    }
    m_loading = true;
    setCurrentIndex(f ? found : -1);
    m_loading = false;
}

void TDBLookupComboBox::DataChange() { ShowKey(); }

void TDBLookupComboBox::StateChange()
{
    setEnabled(Field() != nullptr);
    TDataControl::StateChange();
}

void TDBLookupComboBox::Chosen(int index)
{
    if (m_loading)
        return;
    const QStandardItem *item = index >= 0 ? m_model->item(index, 0) : nullptr;
    const QVariant key = !item ? QVariant() : item->data(EmptyRowRole).toBool() ? m_emptyValue : item->data(KeyRole);
    const TField *f = Field();
    if (f && keyText(f->Value()) == keyText(key) && isNull(f->Value()) == isNull(key)) {
        ShowKey();
        return;
    }
    if (CanTypeNow())
        DataLink().Write(key);
    ShowKey();
}

void TDBLookupComboBox::keyPressEvent(QKeyEvent *event)
{
    const bool clear = (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) && !m_emptyText.isEmpty();
    if (clear) {
        if (CanTypeNow() && Field() && !isNull(Field()->Value()))
            DataLink().Write(QVariant());
        ShowKey();
        return;
    }
    if (!CanTypeNow() && event->key() != Qt::Key_Tab && event->key() != Qt::Key_Backtab) {
        event->ignore();
        return;
    }
    QComboBox::keyPressEvent(event);
}

void TDBLookupComboBox::showPopup()
{
    if (!CanTypeNow())
        return;
    QComboBox::showPopup();
}
