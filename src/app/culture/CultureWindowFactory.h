#pragma once

#include <memory>

class TTestCulturecsCZ;

// The window shown while the regional settings are being corrected; deleting it closes it.
class CultureWindow
{
public:
    virtual ~CultureWindow() = default;
};

class CultureWindowFactory
{
public:
    virtual ~CultureWindowFactory() = default;
    // Creates, shows and paints the window for the given check.
    virtual std::unique_ptr<CultureWindow> create(TTestCulturecsCZ &test) = 0;
};
