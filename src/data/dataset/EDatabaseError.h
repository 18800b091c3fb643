#pragma once

#include "app/Exception.h"

// An error of the database engine while reading or writing a dataset; Message() is the
// engine's own text.
class EDatabaseError : public Exception
{
public:
    using Exception::Exception;
};

// An update or delete that hit no row or several rows (the row changed or vanished on the server).
class EUpdateRowCount : public EDatabaseError
{
public:
    EUpdateRowCount(const QString &message, int rowsHit) : EDatabaseError(message), m_rowsHit(rowsHit) {}
    int rowsHit() const { return m_rowsHit; }

private:
    int m_rowsHit;
};
