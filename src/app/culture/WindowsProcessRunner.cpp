#include "app/culture/WindowsProcessRunner.h"

#ifdef Q_OS_WIN

#include <QCoreApplication>
#include <QOperatingSystemVersion>

#include <windows.h>
#include <shellapi.h>

#ifdef _MSC_VER
#pragma comment(lib, "advapi32.lib")
#pragma comment(lib, "shell32.lib")
#pragma comment(lib, "user32.lib")
#endif

namespace {

const wchar_t *wide(const QString &s) { return reinterpret_cast<const wchar_t *>(s.utf16()); }

} // namespace

bool WindowsProcessRunner::IsUacEnabled()
{
    if (QOperatingSystemVersion::current().majorVersion() < 6)
        return false;
    HKEY h = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Policies\\System", 0,
            KEY_READ, &h) != ERROR_SUCCESS)
        return false;
    DWORD value = 0;
    DWORD size = sizeof(value);
    DWORD type = 0;
    const bool read = RegQueryValueExW(h, L"EnableLUA", nullptr, &type, reinterpret_cast<BYTE *>(&value), &size)
            == ERROR_SUCCESS
        && type == REG_DWORD;
    RegCloseKey(h);
    return read && value != 0;
}

int WindowsProcessRunner::RunProcess(const QString &file, const QString &parameters, int flags)
{
    SHELLEXECUTEINFOW info = {};
    info.cbSize = sizeof(info);
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
    info.lpVerb = (flags & Elevate) && IsUacEnabled() ? L"runas" : nullptr;
    info.lpFile = wide(file);
    info.lpParameters = wide(parameters);
    info.nShow = (flags & Hidden) ? SW_HIDE : SW_SHOWNORMAL;
    if (!ShellExecuteExW(&info))
        return -1;
    if (!info.hProcess)
        return (flags & Wait) ? -1 : 0;
    int result = 0;
    if (flags & Wait) {
        DWORD code = STILL_ACTIVE;
        while (GetExitCodeProcess(info.hProcess, &code) && code == STILL_ACTIVE
            && !QCoreApplication::closingDown()) {
            QCoreApplication::processEvents();
            WaitForSingleObject(info.hProcess, 50);
        }
        result = code == STILL_ACTIVE ? -1 : int(code);
    }
    CloseHandle(info.hProcess);
    return result;
}

bool WindowsProcessRunner::RestartComputer()
{
    HANDLE token = nullptr;
    if (OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) {
        TOKEN_PRIVILEGES privileges = {};
        if (LookupPrivilegeValueW(nullptr, L"SeShutdownPrivilege", &privileges.Privileges[0].Luid)) {
            privileges.PrivilegeCount = 1;
            privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
            AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr);
        }
        CloseHandle(token);
    }
    return ExitWindowsEx(EWX_REBOOT, SHTDN_REASON_MAJOR_OPERATINGSYSTEM | SHTDN_REASON_MINOR_RECONFIG
            | SHTDN_REASON_FLAG_PLANNED) != 0;
}

#endif
