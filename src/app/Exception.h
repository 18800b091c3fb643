#pragma once

#include <QString>
#include <exception>

// Base of the program's exceptions: a Czech message meant for the user.
class Exception : public std::exception
{
public:
    explicit Exception(QString message = {}) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}
    const QString &Message() const { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// Silent abort: the operation stops, nothing is shown (the message, if any, was shown already).
class EAbort : public Exception
{
public:
    EAbort() = default;
    explicit EAbort(QString message) : Exception(std::move(message)) {}
};

// The program must end; whatever had to be said was said before this was thrown.
class ETerminateProgram : public Exception
{
public:
    explicit ETerminateProgram(int exitCode = 1) : m_exitCode(exitCode) {}
    int exitCode() const { return m_exitCode; }

private:
    int m_exitCode;
};

// A value read from a store or the command line could not be converted.
class EConvertError : public Exception
{
public:
    using Exception::Exception;
};
