#pragma once

#include <QtGlobal>

#ifdef Q_OS_WIN

#include "app/culture/ProcessRunner.h"

// Starts programs through the Windows shell.
class WindowsProcessRunner final : public ProcessRunner
{
public:
    int RunProcess(const QString &file, const QString &parameters, int flags) override;

    // True when user account control is on (value "EnableLUA" of the system policies).
    static bool IsUacEnabled();
    // A normal restart request to the operating system; false when it was refused.
    static bool RestartComputer();
};

#endif
