#include "ui/controls/TDBGridLookupEditor.h"

#include "data/dataset/DataSetModel.h"
#include "data/dataset/TDataSet.h"
#include "data/dataset/TField.h"
#include "ui/controls/TDBGridHeader.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>

TDBGridLookupEditor::TDBGridLookupEditor(const TField &lookup, const QList<TDBGrid::DropDownColumn> &columns,
                                         int listWidth, QWidget *parent)
    : QComboBox(parent), m_list(lookup.LookupDataSet()), m_listWidth(listWidth),
      m_model(new DataSetModel(lookup.LookupDataSet(), this)), m_view(new QTableView(this))
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setFrame(false);
    int shown = 0;
    for (int i = 0; i < columns.size(); ++i) {
        m_model->AddColumn(columns[i].fieldName, columns[i].title, true);
        if (columns[i].fieldName.compare(lookup.LookupResultField(), Qt::CaseInsensitive) == 0)
            shown = i;
    }
    if (const TField *key = m_list ? m_list->FindField(lookup.LookupKeyFields()) : nullptr)
        m_keyIndex = key->Index();
    m_view->setHorizontalHeader(new TDBGridHeader(m_view));
    m_view->horizontalHeader()->setVisible(true);
    m_view->horizontalHeader()->setStretchLastSection(true);
    m_view->verticalHeader()->hide();
    m_view->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setShowGrid(true);
    setModel(m_model);
    setView(m_view);
    setModelColumn(shown);
    // Column widths share the list's width; the shown column gets a little more.
    const int n = int(columns.size());
    for (int i = 0; i < n; ++i)
        m_view->setColumnWidth(i, n > 0 ? qMax(40, listWidth / n) : 100);
}

void TDBGridLookupEditor::ShowKey(const QVariant &key)
{
    int found = -1;
    if (m_list && m_list->Active() && m_keyIndex >= 0 && key.isValid() && !key.isNull())
        for (int p = 0; p < m_list->RecordCount(); ++p)
            if (m_list->ValueAt(p, m_keyIndex).toString() == key.toString()) {
                found = p;
                break;
            }
    setCurrentIndex(found);
    if (found < 0)
        setEditText(QString());
}

int TDBGridLookupEditor::ChosenRow() const
{
    const int i = currentIndex();
    return i >= 0 && itemText(i) == currentText() ? i : -1;
}

QVariant TDBGridLookupEditor::KeyAt(int row) const
{
    if (!m_list || !m_list->Active() || m_keyIndex < 0 || row < 0 || row >= m_list->RecordCount())
        return {};
    return m_list->ValueAt(row, m_keyIndex);
}

void TDBGridLookupEditor::showPopup()
{
    view()->setMinimumWidth(m_listWidth);
    QComboBox::showPopup();
}
