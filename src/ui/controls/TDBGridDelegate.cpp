#include "ui/controls/TDBGridDelegate.h"

#include "ui/controls/TDBGrid.h"

TDBGridDelegate::TDBGridDelegate(TDBGrid *grid) : QStyledItemDelegate(grid), m_grid(grid) {}

void TDBGridDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    const QColor text = m_grid->ColumnColor(index.column());
    if (text.isValid())
        option->palette.setColor(QPalette::Text, text);
    if (m_grid->RowColor) {
        const QColor back = m_grid->RowColor(index.row());
        if (back.isValid())
            option->backgroundBrush = back;
    }
    if (m_grid->IsRowSelected(index.row())) {
        option->backgroundBrush = option->palette.color(QPalette::Highlight).lighter(160);
        option->font.setBold(true);
    }
}
