#pragma once

#include "app/culture/CultureEnvironment.h"
#include "app/culture/CultureSettingsSource.h"
#include "app/culture/CultureWindowFactory.h"
#include "app/culture/ProcessRunner.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QTemporaryDir>
#include <functional>

// Regional settings held in memory.
class FakeCultureSettings final : public CultureSettingsSource
{
public:
    static FormatSettings czech() { return FormatSettings(); }
    static CodePageSettings czechCodePages()
    {
        return {QStringLiteral("1250"), QStringLiteral("852"), QStringLiteral("10029"), QStringLiteral("0405"),
            QStringLiteral("00000405")};
    }

    bool checksCulture() const override { return checks; }
    FormatSettings userSettings() const override { return user; }
    CodePageSettings codePages() const override { return pages; }

    bool checks = true;
    FormatSettings user = czech();
    CodePageSettings pages = czechCodePages();
};

// Records each start and keeps the answer file as it was when the control panel was called.
class FakeProcessRunner final : public ProcessRunner
{
public:
    struct Call
    {
        QString file;
        QString parameters;
        int flags;
        QByteArray answerFile;
    };

    int RunProcess(const QString &file, const QString &parameters, int flags) override
    {
        QByteArray bytes;
        const qsizetype at = parameters.indexOf(QLatin1String("/f:\""));
        if (at >= 0) {
            QFile f(QDir::fromNativeSeparators(parameters.mid(at + 4).chopped(1)));
            if (f.open(QIODevice::ReadOnly))
                bytes = f.readAll();
        }
        calls.append({file, parameters, flags, bytes});
        if (onRun)
            onRun();
        return 0;
    }

    QList<Call> calls;
    // What the control panel does to the settings.
    std::function<void()> onRun;
};

class FakeCultureWindows final : public CultureWindowFactory
{
public:
    class Window final : public CultureWindow
    {
    public:
        explicit Window(int &open) : m_open(open) { ++m_open; }
        ~Window() override { --m_open; }

    private:
        int &m_open;
    };

    std::unique_ptr<CultureWindow> create(TTestCulturecsCZ &) override
    {
        ++created;
        return std::make_unique<Window>(open);
    }

    int created = 0;
    int open = 0;
};

// A whole fake system with a temporary folder for the answer file.
struct FakeCultureSystem
{
    FakeCultureSystem()
    {
        environment.settings = &settings;
        environment.processes = &processes;
        environment.windows = &windows;
        environment.tempFolder = temp.path();
        environment.restartComputer = [this] { ++restarts; };
    }

    QTemporaryDir temp;
    FakeCultureSettings settings;
    FakeProcessRunner processes;
    FakeCultureWindows windows;
    int restarts = 0;
    CultureEnvironment environment;
};
