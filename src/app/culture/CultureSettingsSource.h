#pragma once

#include "app/FormatSettings.h"

#include <QString>

// The system's code-page values, as read from the registry; a value that could not be read is empty.
struct CodePageSettings
{
    QString ACP;
    QString OEMCP;
    QString MACCP;
    QString LanguageDefault;
    QString LocaleDefault;

    bool isCzech() const
    {
        return ACP == QLatin1String("1250") && OEMCP == QLatin1String("852") && MACCP == QLatin1String("10029")
            && LanguageDefault == QLatin1String("0405") && LocaleDefault == QLatin1String("00000405");
    }
};

// Where the regional-settings check reads the user's and the system's settings.
class CultureSettingsSource
{
public:
    virtual ~CultureSettingsSource() = default;
    // False on systems too old to be checked (Windows before 6.0).
    virtual bool checksCulture() const = 0;
    // The user's regional settings, freshly read.
    virtual FormatSettings userSettings() const = 0;
    virtual CodePageSettings codePages() const = 0;
};
