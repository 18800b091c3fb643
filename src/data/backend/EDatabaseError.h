#pragma once

#include "app/Exception.h"

// The invoice database could not be opened, checked, upgraded, asked or written. Errors of the
// engine carry its own text; the others a message for the user.
class EDatabaseError : public Exception
{
public:
    using Exception::Exception;
};
