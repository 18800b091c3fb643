#pragma once

#include <memory>

class LedvoraApplication;
class TFMain;
class Tdm;

// The program's start: the windows' services, the site and the user's preferences, the regional
// settings, the splash, the data module's start-up and the main window shown. Whatever a refusal
// stops, the message has been shown and exitCode() tells the code to end with. Destroying it closes
// the main window before the data module.
class LedvoraProgram
{
public:
    explicit LedvoraProgram(LedvoraApplication &app);
    ~LedvoraProgram();
    LedvoraProgram(const LedvoraProgram &) = delete;
    LedvoraProgram &operator=(const LedvoraProgram &) = delete;

    // False when the start was refused or failed.
    bool start();
    int exitCode() const { return m_exitCode; }

    TFMain *window() const;
    Tdm *dataModule() const;

private:
    struct Parts;
    LedvoraApplication &m_app;
    std::unique_ptr<Parts> m_parts;
    int m_exitCode = 0;
};
