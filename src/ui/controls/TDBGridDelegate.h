#pragma once

#include <QStyledItemDelegate>

class TDBGrid;
class TField;

// Cells of a TDBGrid: the column's text colour, the row and cell colours, the marks of selected
// rows and the cell buttons; lookup columns with a drop-down list edit with TDBGridLookupEditor.
// Cell editors type a field's value the way the data controls do, by the program's format settings
// whatever the machine's locale: amounts "1 234,50", dates "8.3.2021", numbers with a decimal comma,
// text limited to the field's size. A typed value that does not parse is refused with a message.
class TDBGridDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit TDBGridDelegate(TDBGrid *grid);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    // The data field of a cell with its own editor; nullptr for the default editor (lookups, Booleans).
    TField *EditedField(const QModelIndex &index) const;
    // The lookup field of a cell with a drop-down list; nullptr otherwise.
    TField *DropDownField(const QModelIndex &index) const;
    TDBGrid *m_grid;
};
