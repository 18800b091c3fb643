#include "app/culture/WindowsCultureSettingsSource.h"

#ifdef Q_OS_WIN

#include <QOperatingSystemVersion>

#include <initializer_list>
#include <iterator>
#include <utility>

#include <windows.h>

#ifdef _MSC_VER
#pragma comment(lib, "advapi32.lib")
#endif

namespace {

QString localeInfo(LCTYPE type)
{
    wchar_t buffer[128] = {};
    const int n = GetLocaleInfoW(LOCALE_USER_DEFAULT, type, buffer, int(std::size(buffer)));
    return n > 0 ? QString::fromWCharArray(buffer, n - 1) : QString();
}

QChar firstChar(const QString &s, QChar fallback) { return s.isEmpty() ? fallback : s.at(0); }

// Reads string values of one key under HKEY_LOCAL_MACHINE with read access only; a key that cannot
// be opened or a value that is not a string leaves the value empty.
void readValues(const wchar_t *key, std::initializer_list<std::pair<const wchar_t *, QString *>> values)
{
    HKEY h = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key, 0, KEY_READ, &h) != ERROR_SUCCESS)
        return;
    for (const auto &[name, out] : values) {
        wchar_t buffer[256] = {};
        DWORD size = sizeof(buffer) - sizeof(wchar_t);
        DWORD type = 0;
        if (RegQueryValueExW(h, name, nullptr, &type, reinterpret_cast<BYTE *>(buffer), &size) == ERROR_SUCCESS
            && (type == REG_SZ || type == REG_EXPAND_SZ)) {
            *out = QString::fromWCharArray(buffer, int(size / sizeof(wchar_t)));
            while (out->endsWith(QChar(0)))
                out->chop(1);
        }
    }
    RegCloseKey(h);
}

} // namespace

bool WindowsCultureSettingsSource::checksCulture() const
{
    return QOperatingSystemVersion::current().majorVersion() >= 6;
}

FormatSettings WindowsCultureSettingsSource::userSettings() const
{
    FormatSettings f;
    f.LocaleId = quint32(GetUserDefaultLCID());
    f.CurrencyString = localeInfo(LOCALE_SCURRENCY);
    f.ShortDateFormat = localeInfo(LOCALE_SSHORTDATE);
    f.LongTimeFormat = localeInfo(LOCALE_STIMEFORMAT);
    f.DateSeparator = firstChar(localeInfo(LOCALE_SDATE), QLatin1Char('.'));
    f.DecimalSeparator = firstChar(localeInfo(LOCALE_SDECIMAL), QLatin1Char(','));
    f.ThousandSeparator = firstChar(localeInfo(LOCALE_STHOUSAND), QChar());
    return f;
}

CodePageSettings WindowsCultureSettingsSource::codePages() const
{
    CodePageSettings c;
    readValues(L"SYSTEM\\CurrentControlSet\\Control\\Nls\\CodePage",
        {{L"ACP", &c.ACP}, {L"OEMCP", &c.OEMCP}, {L"MACCP", &c.MACCP}});
    readValues(L"SYSTEM\\CurrentControlSet\\Control\\Nls\\Language", {{L"Default", &c.LanguageDefault}});
    readValues(L"SYSTEM\\CurrentControlSet\\Control\\Nls\\Locale", {{L"(Default)", &c.LocaleDefault}});
    return c;
}

#endif
