#include "packages/TKorvalJvIniLink.h"

#include "packages/TKorvalJvFormPlacement.h"

void TKorvalJvIniLink::SetStorage(TKorvalJvFormPlacement *storage)
{
    for (const auto &c : m_connections)
        disconnect(c);
    m_connections.clear();
    m_storage = storage;
    if (!storage)
        return;
    m_connections << connect(storage, &TKorvalJvFormPlacement::restorePlacement, this, [this] {
        if (OnLoad)
            OnLoad();
    });
    m_connections << connect(storage, &TKorvalJvFormPlacement::savePlacement, this, [this] {
        if (OnSave)
            OnSave();
    });
}

QSettings *TKorvalJvIniLink::GetIniObject() const { return m_storage ? m_storage->storage() : nullptr; }
