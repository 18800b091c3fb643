#pragma once

#include <QStyledItemDelegate>

class TDBGrid;

// Cells of a TDBGrid: the column's text colour, the row colour and the marks of selected rows.
class TDBGridDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit TDBGridDelegate(TDBGrid *grid);

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    TDBGrid *m_grid;
};
