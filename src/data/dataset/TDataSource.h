#pragma once

#include <QObject>
#include <QPointer>

class TDataSet;
class TField;

// The link between a dataset and the controls bound to it. Controls listen to its signals:
// dataChanged(nullptr) when the current row moved or the data changed as a whole,
// dataChanged(field) when one field of the current row changed, stateChanged on every change of
// the dataset's state. While the dataset's controls are disabled nothing is reported.
class TDataSource : public QObject
{
    Q_OBJECT
public:
    explicit TDataSource(QObject *parent = nullptr);
    explicit TDataSource(TDataSet *dataSet, QObject *parent = nullptr);

    TDataSet *DataSet() const { return m_dataSet; }
    void SetDataSet(TDataSet *dataSet);
    // Typing into a bound control puts the dataset into edit mode.
    bool AutoEdit() const { return m_autoEdit; }
    void SetAutoEdit(bool on) { m_autoEdit = on; }
    bool Enabled() const { return m_enabled; }
    // Browse, Edit, Insert… of the dataset; Inactive when none or disabled.
    int State() const;

    // For bound controls about to write: Edit when AutoEdit allows it; false when the value may
    // not be written (no dataset, read-only, browsing without AutoEdit).
    bool Edit();

signals:
    void dataChanged(TField *field);
    void stateChanged();

private:
    void Connect();
    QPointer<TDataSet> m_dataSet;
    bool m_autoEdit = true;
    bool m_enabled = true;
    QList<QMetaObject::Connection> m_connections;
};
