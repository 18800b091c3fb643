#pragma once

#include <QString>
#include <functional>

class CultureSettingsSource;
class CultureWindowFactory;
class ProcessRunner;

// What the regional-settings check works with; the program entry passes the real system,
// tests pass fakes.
struct CultureEnvironment
{
    CultureSettingsSource *settings = nullptr;
    ProcessRunner *processes = nullptr;
    // No window is shown when null.
    CultureWindowFactory *windows = nullptr;
    // Folder of the answer file (the user's temporary folder).
    QString tempFolder;
    // Asks the operating system to restart the computer.
    std::function<void()> restartComputer;
};
