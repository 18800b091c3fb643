#pragma once

#include "data/backend/EDatabaseError.h"

// An update or delete that hit no row or several rows (the row changed or vanished on the server).
class EUpdateRowCount : public EDatabaseError
{
public:
    EUpdateRowCount(const QString &message, int rowsHit) : EDatabaseError(message), m_rowsHit(rowsHit) {}
    int rowsHit() const { return m_rowsHit; }

private:
    int m_rowsHit;
};
