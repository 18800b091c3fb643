#include "data/dataset/TDataSource.h"

#include "data/dataset/TDataSet.h"

TDataSource::TDataSource(QObject *parent) : QObject(parent) {}

TDataSource::TDataSource(TDataSet *dataSet, QObject *parent) : QObject(parent) { SetDataSet(dataSet); }

void TDataSource::SetDataSet(TDataSet *dataSet)
{
    if (m_dataSet == dataSet)
        return;
    for (const auto &c : m_connections)
        disconnect(c);
    m_connections.clear();
    m_dataSet = dataSet;
    Connect();
    emit stateChanged();
    emit dataChanged(nullptr);
}

void TDataSource::Connect()
{
    if (!m_dataSet)
        return;
    TDataSet *ds = m_dataSet;
    auto live = [this, ds] { return m_enabled && !ds->ControlsDisabled(); };
    auto whole = [this, live] {
        if (live())
            emit dataChanged(nullptr);
    };
    m_connections << connect(ds, &TDataSet::scrolled, this, whole);
    m_connections << connect(ds, &TDataSet::reset, this, whole);
    m_connections << connect(ds, &TDataSet::recordChanged, this, [this, live](TField *f) {
        if (live())
            emit dataChanged(f);
    });
    m_connections << connect(ds, &TDataSet::stateChanged, this, [this, live] {
        if (live())
            emit stateChanged();
    });
    m_connections << connect(ds, &TDataSet::controlsEnabled, this, [this] {
        if (!m_enabled)
            return;
        emit stateChanged();
        emit dataChanged(nullptr);
    });
    m_connections << connect(ds, &QObject::destroyed, this, [this] {
        m_connections.clear();
        emit stateChanged();
    });
}

int TDataSource::State() const
{
    if (!m_dataSet || !m_enabled)
        return int(TDataSet::State::Inactive);
    return int(m_dataSet->GetState());
}

bool TDataSource::Edit()
{
    if (!m_dataSet || !m_enabled || !m_dataSet->Active())
        return false;
    const auto s = m_dataSet->GetState();
    if (s == TDataSet::State::Edit || s == TDataSet::State::Insert)
        return true;
    if (!m_autoEdit || !m_dataSet->CanModify())
        return false;
    m_dataSet->Edit();
    return true;
}
