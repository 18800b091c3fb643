#pragma once

#include "app/Exception.h"

// No service URL gave a usable answer and the user declined to retry.
class EProxyHTTPSend : public Exception
{
public:
    using Exception::Exception;
};

// eSpis answered a command with a failure; carries the server's error code and description.
class EMException : public Exception
{
public:
    EMException(QString message, QString code, QString description)
        : Exception(std::move(message)), Code(std::move(code)), Description(std::move(description))
    {
    }
    QString Code;
    QString Description;
};

// A command failed; the message says everything.
class EMAbort : public Exception
{
public:
    using Exception::Exception;
};

// A code-table record (document type) does not exist on the server.
class EFMNotExist : public Exception
{
public:
    using Exception::Exception;
};

// A create may have reached eSpis without its answer coming back, and whether the document exists
// could not be settled: it must not be sent again blindly.
class ENeovereneZalozeni : public EProxyHTTPSend
{
public:
    using EProxyHTTPSend::EProxyHTTPSend;
};
