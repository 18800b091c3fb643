#pragma once

#include "app/Exception.h"

// A condition text that is not an accepted condition. Message() names the place; position() is the
// index of the offending character in the text (the text's length at its end).
class EConditionError : public Exception
{
public:
    EConditionError(const QString &message, int position, QString token)
        : Exception(message), m_position(position), m_token(std::move(token)) {}
    int position() const { return m_position; }
    const QString &token() const { return m_token; }

private:
    int m_position;
    QString m_token;
};
