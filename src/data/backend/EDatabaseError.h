#pragma once

#include "app/Exception.h"

// The invoice database could not be opened, checked, upgraded or asked; the message is for the user.
class EDatabaseError : public Exception
{
public:
    using Exception::Exception;
};
