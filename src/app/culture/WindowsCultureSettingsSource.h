#pragma once

#include <QtGlobal>

#ifdef Q_OS_WIN

#include "app/culture/CultureSettingsSource.h"

// The user's regional settings and the system's code pages of this Windows.
class WindowsCultureSettingsSource final : public CultureSettingsSource
{
public:
    bool checksCulture() const override;
    FormatSettings userSettings() const override;
    CodePageSettings codePages() const override;
};

#endif
