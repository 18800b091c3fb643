#pragma once

#include "ui/controls/TFieldDataLink.h"

class QWidget;

// Shared part of the data-aware controls: the binding, the read-only flag and the highlight tag
// (0 ordinary, 1 highlighted, 10 and more: editable whenever the dataset is, grid-control family).
// A control recolours itself by the colouring rule on every state change.
class TDataControl
{
public:
    explicit TDataControl(QWidget *self);
    virtual ~TDataControl();
    TDataControl(const TDataControl &) = delete;
    TDataControl &operator=(const TDataControl &) = delete;

    TDataSource *DataSource() const { return m_link.DataSource(); }
    void SetDataSource(TDataSource *source) { m_link.SetDataSource(source); }
    const QString &DataField() const { return m_link.FieldName(); }
    void SetDataField(const QString &name) { m_link.SetFieldName(name); }
    TField *Field() const { return m_link.Field(); }
    TFieldDataLink &DataLink() { return m_link; }

    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool on);
    int Tag() const { return m_tag; }
    void SetTag(int tag);

    // Whether the control may change its field (read-only flag, field, dataset's rights).
    virtual bool CanModify() const;
    // Coloured by the rule at all (check boxes keep their colour).
    virtual bool Colored() const { return true; }
    // Edit and combo boxes of the grid-control family use tags of 10 and more.
    virtual bool GridFamily() const { return false; }

    QWidget *Widget() const { return m_self; }

protected:
    // Show the field's current value.
    virtual void DataChange() = 0;
    // Show whether typing is possible; the default recolours.
    virtual void StateChange();
    // Typing is possible now: not read-only, and editing or AutoEdit would start it.
    bool CanTypeNow() const;

private:
    QWidget *m_self;
    TFieldDataLink m_link;
    bool m_readOnly = false;
    int m_tag = 0;
};

// Colours one data control by the preferences (tag, editability); other widgets are left alone.
void NastavBarvuPolozky(QWidget *control);
// Colours every direct child data control of a container; with a dataset only those bound to it.
void NastavBarvuPolozek(QWidget *container, TDataSet *dataSet = nullptr);
