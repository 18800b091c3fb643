#pragma once

#include "ui/forms/TFBrowse.h"

class QFormLayout;
class TDBEdit;

// Browse-edit window: TFBrowse with the edit page TSEdit shown. The edit page's data controls are
// bound to the window's data source; when the dataset starts editing or inserting the window
// switches to the edit page, and the page's data controls are recoloured on every state change.
// In form style fsPrehled Enter or a double click in the grid opens the edit page.
class TFBrowseEdit : public TFBrowse
{
    Q_OBJECT
public:
    explicit TFBrowseEdit(QWidget *owner = nullptr);

    // Also binds the edit page's data controls that have no source or had the previous one.
    void SetFormDataSource(TDataSource *source) override;

    // The edit page's form; controls added to it become children of TSEdit.
    QFormLayout *EditLayout() const { return m_form; }
    // A text box of a field on the edit page, under a label with its accelerator.
    TDBEdit *AddDBEdit(const QString &name, const QString &label, const QString &fieldName, int tag = 0);

protected:
    void DBGrid1DblClick() override;
    void DataSourceStateChange() override;

private:
    QFormLayout *m_form;
};
