#include "ui/controls/TDBNavToolBtn.h"

#include "app/Dialogs.h"
#include "app/Exception.h"
#include "data/dataset/TDataSet.h"
#include "data/dataset/TDataSource.h"

TDBNavToolBtn::TDBNavToolBtn(Button button, TDataSource *source, QObject *parent) : QAction(parent), m_button(button)
{
    setText(Caption(button));
    setToolTip(Hint(button));
    setStatusTip(Hint(button));
    connect(this, &QAction::triggered, this, &TDBNavToolBtn::Click);
    SetDataSource(source);
}

QString TDBNavToolBtn::Caption(Button b)
{
    switch (b) {
    case Button::First: return QStringLiteral("&První");
    case Button::Prior: return QStringLiteral("Př&edchozí");
    case Button::Next: return QStringLiteral("&Další");
    case Button::Last: return QStringLiteral("Pos&lední");
    case Button::Insert: return QStringLiteral("&Vložit");
    case Button::Delete: return QStringLiteral("Vy&mazat");
    case Button::Edit: return QStringLiteral("&Opravit");
    case Button::Post: return QStringLiteral("&Uložit");
    case Button::Cancel: return QStringLiteral("&Storno");
    case Button::Refresh: return QStringLiteral("O&bnovit");
    }
    return {};
}

QString TDBNavToolBtn::Hint(Button b)
{
    switch (b) {
    case Button::First: return QStringLiteral("První záznam");
    case Button::Prior: return QStringLiteral("Předchozí záznam");
    case Button::Next: return QStringLiteral("Další záznam");
    case Button::Last: return QStringLiteral("Poslední záznam");
    case Button::Insert: return QStringLiteral("Vložit záznam");
    case Button::Delete: return QStringLiteral("Vymazat záznam");
    case Button::Edit: return QStringLiteral("Opravit záznam");
    case Button::Post: return QStringLiteral("Uložit změny");
    case Button::Cancel: return QStringLiteral("Zrušit změny");
    case Button::Refresh: return QStringLiteral("Obnovit data");
    }
    return {};
}

void TDBNavToolBtn::SetDataSource(TDataSource *source)
{
    for (const auto &c : m_connections)
        disconnect(c);
    m_connections.clear();
    m_source = source;
    if (source) {
        m_connections << connect(source, &TDataSource::dataChanged, this, [this] { UpdateEnabled(); });
        m_connections << connect(source, &TDataSource::stateChanged, this, [this] { UpdateEnabled(); });
    }
    UpdateEnabled();
}

void TDBNavToolBtn::UpdateEnabled()
{
    const TDataSet *ds = m_source ? m_source->DataSet() : nullptr;
    bool on = false;
    if (ds && ds->Active() && m_source->Enabled()) {
        const bool editing = ds->GetState() == TDataSet::State::Edit || ds->GetState() == TDataSet::State::Insert;
        const bool browsing = !editing;
        const bool canModify = ds->CanModify();
        const int pos = ds->RecNo();
        const int n = ds->RecordCount();
        switch (m_button) {
        case Button::First: case Button::Prior: on = browsing ? pos > 1 : n > 0; break;
        case Button::Next: case Button::Last: on = browsing ? pos < n : n > 0; break;
        case Button::Insert: on = canModify; break;
        case Button::Delete: on = canModify && n > 0; break;
        case Button::Edit: on = canModify && browsing && n > 0; break;
        case Button::Post: case Button::Cancel: on = editing; break;
        case Button::Refresh: on = browsing; break;
        }
    }
    setEnabled(on);
}

void TDBNavToolBtn::Click()
{
    try {
        bool suppress = false;
        if (BeforeAction)
            BeforeAction(*this, suppress);
        if (!suppress)
            Execute();
    } catch (const EAbort &) {
    } catch (const Exception &e) {
        dialogs().error(e.Message());
    } catch (const std::exception &e) {
        dialogs().error(QString::fromUtf8(e.what()));
    }
    UpdateEnabled();
}

void TDBNavToolBtn::Execute()
{
    TDataSet *ds = m_source ? m_source->DataSet() : nullptr;
    if (!ds || !ds->Active())
        return;
    switch (m_button) {
    case Button::First: ds->First(); break;
    case Button::Prior: ds->Prior(); break;
    case Button::Next: ds->Next(); break;
    case Button::Last: ds->Last(); break;
    case Button::Insert: ds->Insert(); break;
    case Button::Delete:
        if (!m_confirmDelete || dialogs().questionYesNo(QStringLiteral("Vymazat záznam?")))
            ds->Delete();
        break;
    case Button::Edit: ds->Edit(); break;
    case Button::Post: ds->Post(); break;
    case Button::Cancel: ds->Cancel(); break;
    case Button::Refresh: ds->Refresh(); break;
    }
}
