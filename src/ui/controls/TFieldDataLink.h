#pragma once

#include "data/dataset/TDataSet.h"
#include "data/dataset/TDataSource.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <functional>

class TDataSet;
class TDataSource;
class TField;

// A control's link to one field of a data source: reports data and state changes and writes the
// field the way a user does (through TDataSource::Edit, so AutoEdit is respected).
class TFieldDataLink : public QObject
{
    Q_OBJECT
public:
    explicit TFieldDataLink(QObject *parent = nullptr);

    TDataSource *DataSource() const { return m_source; }
    void SetDataSource(TDataSource *source);
    const QString &FieldName() const { return m_fieldName; }
    void SetFieldName(const QString &name);

    TDataSet *DataSet() const;
    // The bound field; nullptr when unbound, the dataset is closed or has no such field.
    TField *Field() const;
    // The dataset is in edit or insert state.
    bool Editing() const;
    // The field may be written now or after an automatic Edit.
    bool CanWrite() const;
    // Edit when AutoEdit allows (errors shown); true when the dataset is editing afterwards.
    bool StartEdit();
    // Edit (when AutoEdit allows) and write; errors are shown through dialogs(). False when refused.
    bool Write(const QVariant &value);
    // True while this link writes (the control does not reload its own change).
    bool Writing() const { return m_writing; }

    std::function<void()> OnDataChange;  // record moved, reloaded or this field changed
    std::function<void()> OnStateChange; // dataset state changed

private:
    void Reconnect();
    QPointer<TDataSource> m_source;
    QString m_fieldName;
    bool m_writing = false;
    QList<QMetaObject::Connection> m_connections;
};
