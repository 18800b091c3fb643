#include "ui/controls/TDBNavigator.h"

#include "ui/controls/ToolBarAccessKey.h"

TDBNavigator::TDBNavigator(TDataSource *source, const QList<Button> &buttons, QWidget *parent) : QToolBar(parent)
{
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    for (Button b : buttons) {
        auto *a = new TDBNavToolBtn(b, source, this);
        addAction(a);
        m_actions << a;
    }
    SetAccessKeys(true);
}

void TDBNavigator::SetAccessKeys(bool on)
{
    m_accessKeys = on;
    for (TDBNavToolBtn *a : std::as_const(m_actions)) {
        if (on)
            keepAccessKey(a);
        else
            a->setIconText(QString());
    }
}

QList<TDBNavigator::Button> TDBNavigator::AllButtons()
{
    return {Button::First, Button::Prior, Button::Next, Button::Last, Button::Insert,
            Button::Delete, Button::Edit, Button::Post, Button::Cancel, Button::Refresh};
}

TDBNavToolBtn *TDBNavigator::Action(Button b) const
{
    for (TDBNavToolBtn *a : m_actions)
        if (a->NavButton() == b)
            return a;
    return nullptr;
}

void TDBNavigator::SetDataSource(TDataSource *source)
{
    for (TDBNavToolBtn *a : m_actions)
        a->SetDataSource(source);
}
