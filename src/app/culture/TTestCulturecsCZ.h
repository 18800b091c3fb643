#pragma once

#include "app/culture/CultureEnvironment.h"
#include "app/FormatSettings.h"

#include <QtGlobal>

// The user's and the system's regional settings as the program needs them, and their correction.
class TTestCulturecsCZ
{
public:
    static constexpr int kCzechLocale = 1029;

    // Reads the settings (GetSettings) and decides CzechSettings and CzechCodePages.
    explicit TTestCulturecsCZ(CultureEnvironment &environment);

    // Refreshes the program's format settings from the user's regional settings.
    void GetSettings();
    // With the Czech locale, puts the program's own short date format right ("d.M.yyyy", ".").
    void FixDateFormat();
    // Corrects the settings through the control panel; with other code pages asks to restart the
    // computer (ETerminateProgram either way).
    void ApplyCzechCulture();

    // FixDateFormat on any format settings.
    static void FixDateFormat(FormatSettings &settings);
    // Throws ELocaleError when the settings are not the Czech ones.
    static void Verify(const FormatSettings &settings);

    quint32 locale = 0;
    bool CzechSettings = false;
    bool CzechCodePages = false;

private:
    CultureEnvironment &m_env;
};
