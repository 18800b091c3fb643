#pragma once

#include "ui/controls/TDBGrid.h"

#include <QComboBox>
#include <QPointer>

class DataSetModel;
class TField;

// Cell editor of a lookup column: a drop-down list of the lookup's list dataset with its own
// columns and width (two-level titles); the box shows the lookup's result field. A row chosen from
// the list gives the key to write; typed text is left to the grid's model.
class TDBGridLookupEditor : public QComboBox
{
    Q_OBJECT
public:
    TDBGridLookupEditor(const TField &lookup, const QList<TDBGrid::DropDownColumn> &columns, int listWidth,
                        QWidget *parent = nullptr);

    // Shows the row of the list whose key is `key` (none for null or an unknown key).
    void ShowKey(const QVariant &key);
    // The list row chosen (its text is the box's text), -1 when the text was typed.
    int ChosenRow() const;
    // The key of a list row.
    QVariant KeyAt(int row) const;
    QTableView *ListView() const { return m_view; }

    void showPopup() override;

private:
    QPointer<TDataSet> m_list;
    int m_keyIndex = -1;
    int m_listWidth;
    DataSetModel *m_model;
    QTableView *m_view;
};
