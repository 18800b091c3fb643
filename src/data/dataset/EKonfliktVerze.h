#pragma once

#include "data/dataset/EUpdateRowCount.h"

// A versioned update or delete hit no row: since the row was read, another user changed it
// (Smazan false) or deleted it (Smazan true).
class EKonfliktVerze : public EUpdateRowCount
{
public:
    explicit EKonfliktVerze(bool smazan)
        : EUpdateRowCount(smazan ? QStringLiteral("Záznam mezitím smazal jiný uživatel.")
                                 : QStringLiteral("Záznam mezitím změnil jiný uživatel."),
                          0),
          m_smazan(smazan)
    {
    }
    bool Smazan() const { return m_smazan; }

private:
    bool m_smazan;
};
