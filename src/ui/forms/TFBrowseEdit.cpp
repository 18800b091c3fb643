/*
 * Adds a form of data controls on the edit page and keeps them on the same source as the grid. A
 * state change of the source arrives in DataSourceStateChange, which switches pages and recolours
 * the controls.
 */
#include "ui/forms/TFBrowseEdit.h"

#include "data/dataset/TDataSet.h"
#include "data/dataset/TDataSource.h"
#include "ui/controls/TDBEdit.h"
#include "ui/forms/FormRoutines.h"

#include <QFormLayout>
#include <QLabel>
#include <QTabWidget>

TFBrowseEdit::TFBrowseEdit(QWidget *owner) : TFBrowse(owner)
{
    PageControl1()->setTabVisible(PageControl1()->indexOf(TSEdit()), true);
    m_form = new QFormLayout(TSEdit());
    m_form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
}

void TFBrowseEdit::SetFormDataSource(TDataSource *source)
{
    // Read before the base call replaces it. Controls bound to some other source, such as a
    // lookup, keep theirs.
    TDataSource *old = GetFormDataSource();
    for (QWidget *w : TSEdit()->findChildren<QWidget *>()) {
        auto *dc = dynamic_cast<TDataControl *>(w);
        if (dc && (!dc->DataSource() || dc->DataSource() == old))
            dc->SetDataSource(source);
    }
    TFBrowse::SetFormDataSource(source);
    // The base class calls this only on the source's signal, so a dataset already in edit needs
    // the call here to get its page and colours.
    DataSourceStateChange();
}

TDBEdit *TFBrowseEdit::AddDBEdit(const QString &name, const QString &label, const QString &fieldName, int tag)
{
    auto *edit = new TDBEdit(TSEdit());
    edit->setObjectName(name);
    edit->SetDataField(fieldName);
    // The tag selects the colour pair in PoleColor.
    edit->SetTag(tag);
    edit->SetDataSource(GetFormDataSource());
    auto *caption = new QLabel(label, TSEdit());
    caption->setBuddy(edit);
    m_form->addRow(caption, edit);
    return edit;
}

void TFBrowseEdit::DBGrid1DblClick()
{
    if (GetFormStyle() == fsVyber)
        TFBrowse::DBGrid1DblClick();
    else if (DataSet() && DataSet()->Active() && !DataSet()->IsEmpty())
        ShowEdit();
}

void TFBrowseEdit::DataSourceStateChange()
{
    TDataSet *ds = DataSet();
    if (ds && (ds->GetState() == TDataSet::State::Edit || ds->GetState() == TDataSet::State::Insert))
        ShowEdit();
    ChangeColorDBControls(TSEdit(), ds);
}
