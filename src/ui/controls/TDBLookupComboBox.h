#pragma once

#include "ui/controls/TDataControl.h"

#include <QComboBox>
#include <QColor>
#include <QPointer>
#include <functional>

class QStandardItemModel;
class QTableView;

// Drop-down of a key field that picks a row of a list dataset: the key of the chosen row
// (ListKeyField) is written into DataField, the drop-down shows ListFields (";"-separated), the
// box shows the first of them. An optional first row (EmptyText, e.g. "Nepodléhá VZ") stands
// for an empty key (null), or for the value SetEmptyValue gives; Delete clears the key to null.
class TDBLookupComboBox : public QComboBox, public TDataControl
{
    Q_OBJECT
public:
    explicit TDBLookupComboBox(QWidget *parent = nullptr);

    void SetListSource(TDataSet *list, const QString &keyField, const QString &listFields);
    TDataSet *ListSource() const { return m_list; }
    void SetEmptyText(const QString &text); // empty: no such row
    const QString &EmptyText() const { return m_emptyText; }
    // The value the first row writes (default null); only a field holding it shows the first row
    // (with a value of its own, a null field shows no row).
    void SetEmptyValue(const QVariant &value);

    // The drop-down list's look: titles per list field ("Group|Title" in two levels), column widths
    // and the list's width; a background per list row (position in the list dataset) and for the
    // first row.
    void SetListColumns(const QStringList &titles, const QList<int> &widths, int listWidth);
    std::function<QColor(int position)> ListRowColor;
    void SetEmptyRowColor(const QColor &color);
    QTableView *ListView() const { return m_view; }

    // The key shown (null for the empty row or nothing).
    QVariant KeyValue() const;
    // Rebuilds the rows from the list dataset (done on its open, reset and changes).
    void ReloadList();

protected:
    void DataChange() override;
    void StateChange() override;
    void keyPressEvent(QKeyEvent *event) override;
    void showPopup() override;

private:
    void Chosen(int index);
    void ShowKey();
    void ApplyListLook();
    QPointer<TDataSet> m_list;
    QString m_keyField;
    QStringList m_listFields;
    QString m_emptyText;
    QVariant m_emptyValue;
    QStandardItemModel *m_model;
    QTableView *m_view;
    QStringList m_titles;
    QList<int> m_widths;
    int m_listWidth = 0;
    QColor m_emptyRowColor;
    QList<QMetaObject::Connection> m_listConnections;
    bool m_loading = false;
};
