#include "ui/controls/CutTextToolTip.h"

#include "data/dataset/DataSetModel.h"

#include <QAbstractItemView>
#include <QHeaderView>
#include <QHelpEvent>
#include <QTableView>
#include <QToolTip>

CutTextToolTip *CutTextToolTip::Install(QAbstractItemView *view, Cells cells)
{
    if (auto *installed = view->findChild<CutTextToolTip *>(QString(), Qt::FindDirectChildrenOnly)) {
        installed->m_cells = cells;
        return installed;
    }
    return new CutTextToolTip(view, cells);
}

CutTextToolTip::CutTextToolTip(QAbstractItemView *view, Cells cells) : QObject(view), m_view(view), m_cells(cells)
{
    view->viewport()->installEventFilter(this);
    if (auto *table = qobject_cast<QTableView *>(view))
        table->horizontalHeader()->viewport()->installEventFilter(this);
}

QString CutTextToolTip::TitleToolTip(const QHeaderView *header, int logical)
{
    const QAbstractItemModel *model = header ? header->model() : nullptr;
    if (!model || logical < 0)
        return {};
    const QString title = model->headerData(logical, header->orientation()).toString();
    const QString group = model->headerData(logical, header->orientation(), DataSetModel::HeaderGroupRole).toString();
    return group.isEmpty() || group == title ? title : group + QStringLiteral(" – ") + title;
}

bool CutTextToolTip::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::ToolTip)
        return QObject::eventFilter(watched, event);
    auto *help = static_cast<QHelpEvent *>(event);
    if (watched == m_view->viewport())
        return CellToolTip(help);
    return HeaderToolTip(help);
}

bool CutTextToolTip::HeaderToolTip(QHelpEvent *event)
{
    auto *table = qobject_cast<QTableView *>(m_view);
    if (!table)
        return false;
    const QHeaderView *header = table->horizontalHeader();
    const QString tip = TitleToolTip(header, header->logicalIndexAt(event->pos()));
    if (tip.isEmpty()) {
        QToolTip::hideText();
        event->ignore();
    } else {
        QToolTip::showText(event->globalPos(), tip, header->viewport());
    }
    return true;
}

bool CutTextToolTip::CellToolTip(QHelpEvent *event)
{
    const QModelIndex index = m_view->indexAt(event->pos());
    // The model's own tool tip goes first.
    if (!index.isValid() || index.data(Qt::ToolTipRole).isValid())
        return false;
    const QString text = index.data(Qt::DisplayRole).toString();
    const QRect cell = m_view->visualRect(index);
    bool cut = m_cells == Cells::Always;
    if (!cut && !text.isEmpty()) {
        const QFontMetrics fm(m_view->font());
        const int margin = 2 * (m_view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_view) + 1);
        const auto *table = qobject_cast<QTableView *>(m_view);
        if (table && table->wordWrap())
            cut = fm.boundingRect(QRect(0, 0, cell.width() - margin, 10000), Qt::TextWordWrap, text).height()
                > cell.height();
        else
            cut = fm.horizontalAdvance(text) > cell.width() - margin;
    }
    if (!cut || text.isEmpty()) {
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    QToolTip::showText(event->globalPos(), text, m_view->viewport(), cell);
    return true;
}
