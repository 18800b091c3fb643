#include "ui/controls/TFieldDataLink.h"

#include "app/AppErrorHandler.h"

#include "app/Dialogs.h"
#include "app/Exception.h"
#include "data/dataset/TDataSet.h"
#include "data/dataset/TDataSource.h"

TFieldDataLink::TFieldDataLink(QObject *parent) : QObject(parent) {}

void TFieldDataLink::SetDataSource(TDataSource *source)
{
    if (m_source == source)
        return;
    m_source = source;
    Reconnect();
}

void TFieldDataLink::SetFieldName(const QString &name)
{
    if (m_fieldName == name)
        return;
    m_fieldName = name;
    if (OnStateChange)
        OnStateChange();
    if (OnDataChange)
        OnDataChange();
}

void TFieldDataLink::Reconnect()
{
    for (const auto &c : m_connections)
        disconnect(c);
    m_connections.clear();
    if (m_source) {
        m_connections << connect(m_source, &TDataSource::dataChanged, this, [this](TField *f) {
            if (f && f != Field())
                return;
            if (!m_writing && OnDataChange)
                OnDataChange();
        });
        m_connections << connect(m_source, &TDataSource::stateChanged, this, [this] {
            if (OnStateChange)
                OnStateChange();
        });
        m_connections << connect(m_source, &QObject::destroyed, this, [this] {
            if (OnStateChange)
                OnStateChange();
            if (OnDataChange)
                OnDataChange();
        });
    }
    if (OnStateChange)
        OnStateChange();
    if (OnDataChange)
        OnDataChange();
}

TDataSet *TFieldDataLink::DataSet() const { return m_source ? m_source->DataSet() : nullptr; }

TField *TFieldDataLink::Field() const
{
    TDataSet *ds = DataSet();
    if (!ds || !ds->Active() || m_fieldName.isEmpty())
        return nullptr;
    return ds->FindField(m_fieldName);
}

bool TFieldDataLink::Editing() const
{
    const TDataSet *ds = DataSet();
    if (!ds || !m_source->Enabled())
        return false;
    return ds->GetState() == TDataSet::State::Edit || ds->GetState() == TDataSet::State::Insert;
}

bool TFieldDataLink::CanWrite() const
{
    const TField *f = Field();
    if (!f || f->ReadOnly() || f->FieldKind() == TFieldKind::Calculated)
        return false;
    if (Editing())
        return true;
    const TDataSet *ds = DataSet();
    return m_source->AutoEdit() && m_source->Enabled() && ds->CanModify() && !ds->IsEmpty();
}

namespace {
template<typename F>
bool guarded(F &&f)
{
    bool written = false;
    AppErrorHandler::guard([&] { written = f(); });
    return written;
}
} // namespace

bool TFieldDataLink::StartEdit()
{
    if (!Field() || !CanWrite())
        return false;
    m_writing = true;
    const bool ok = guarded([this] { return m_source->Edit(); });
    m_writing = false;
    return ok;
}

bool TFieldDataLink::Write(const QVariant &value)
{
    if (!Field() || !CanWrite())
        return false;
    m_writing = true;
    const bool ok = guarded([&] {
        if (!m_source->Edit())
            return false;
        TField *f = Field();
        if (!f)
            return false;
        f->SetValue(value);
        return true;
    });
    m_writing = false;
    return ok;
}
