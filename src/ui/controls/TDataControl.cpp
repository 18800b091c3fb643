#include "ui/controls/TDataControl.h"

#include "app/WindowsColor.h"
#include "data/dataset/TDataSet.h"
#include "data/dataset/TDataSource.h"

#include <QApplication>
#include <QWidget>

namespace {
const char kNavrzenyText[] = "navrzenyText";
const char kNastavenyText[] = "nastavenyText";
}

TDataControl::TDataControl(QWidget *self) : m_self(self)
{
    m_link.OnDataChange = [this] { DataChange(); };
    m_link.OnStateChange = [this] { StateChange(); };
}

TDataControl::~TDataControl()
{
    m_link.OnDataChange = nullptr;
    m_link.OnStateChange = nullptr;
}

void TDataControl::SetReadOnly(bool on)
{
    m_readOnly = on;
    StateChange();
}

void TDataControl::SetTag(int tag)
{
    m_tag = tag;
    NastavBarvuPolozky(m_self);
}

bool TDataControl::CanModify() const
{
    if (m_readOnly)
        return false;
    const TField *f = m_link.Field();
    const TDataSet *ds = m_link.DataSet();
    return f && !f->ReadOnly() && f->FieldKind() != TFieldKind::Calculated && ds->CanModify();
}

bool TDataControl::CanTypeNow() const { return CanModify() && m_link.CanWrite(); }

void TDataControl::StateChange() { NastavBarvuPolozky(m_self); }

void NastavBarvuPolozky(QWidget *control)
{
    auto *dc = dynamic_cast<TDataControl *>(control);
    if (!dc || !dc->Colored())
        return;
    DataControlState s;
    s.tag = dc->Tag();
    s.datasetEditing = dc->DataLink().Editing();
    s.readOnly = !dc->CanModify();
    s.gridFamily = dc->GridFamily();
    const std::optional<quint32> colour = BarvaPolozky(s);
    if (!colour)
        return;
    // System colours follow the theme, not the colour the control was given last time.
    const QColor c = WinColorToQColor(*colour, QApplication::palette(control));
    QPalette p = control->palette();
    // The text colour as designed: one given to the control since it was last coloured here, else
    // the one kept then; none means the theme's text colour.
    const QVariant nastaveny = control->property(kNastavenyText);
    QColor navrzeny;
    if (nastaveny.isValid() && p.color(QPalette::Text) == nastaveny.value<QColor>())
        navrzeny = control->property(kNavrzenyText).value<QColor>();
    else if (p.isBrushSet(QPalette::Active, QPalette::Text))
        navrzeny = p.color(QPalette::Text);
    const QColor text = ReadableText(navrzeny.isValid() ? navrzeny : QApplication::palette(control).color(QPalette::Text), c);
    control->setProperty(kNavrzenyText, navrzeny);
    control->setProperty(kNastavenyText, text);
    if (p.color(QPalette::Base) == c && p.color(QPalette::Text) == text && p.isBrushSet(QPalette::Active, QPalette::Text))
        return;
    p.setColor(QPalette::Base, c);
    p.setColor(QPalette::Text, text);
    control->setPalette(p);
}

void NastavBarvuPolozek(QWidget *container, TDataSet *dataSet)
{
    if (!container)
        return;
    const auto children = container->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    for (QWidget *w : children) {
        auto *dc = dynamic_cast<TDataControl *>(w);
        if (dc && (!dataSet || dc->DataLink().DataSet() == dataSet))
            NastavBarvuPolozky(w);
    }
}
