#pragma once

#include <QString>

// Starts programs through the shell.
class ProcessRunner
{
public:
    enum Flag { Hidden = 1, Wait = 2, Elevate = 4 };

    virtual ~ProcessRunner() = default;
    // Hidden starts without a window; Elevate asks for administrator rights when user account control
    // is on; Wait waits for the end and returns the exit code. −1 when the start fails, else 0 without Wait.
    virtual int RunProcess(const QString &file, const QString &parameters, int flags) = 0;
};
