#include "app/culture/CheckCulture.h"

#include "app/Dialogs.h"
#include "app/Exception.h"
#include "app/culture/CultureSettingsSource.h"
#include "app/culture/CultureWindowFactory.h"
#include "app/culture/ELocaleError.h"
#include "app/culture/TTestCulturecsCZ.h"

#ifdef Q_OS_WIN
#include "app/culture/WindowsCultureSettingsSource.h"
#include "app/culture/WindowsProcessRunner.h"

#include <QDir>
#endif

namespace {

[[noreturn]] void refuse(const ELocaleError &e)
{
    dialogs().error(e.Message() + QStringLiteral(" Aplikace bude ukončena."));
    throw ETerminateProgram(1);
}

} // namespace

void CheckCulture(CultureEnvironment &environment)
{
    if (!environment.settings->checksCulture())
        return;
    TTestCulturecsCZ test(environment);
    if (!test.CzechSettings || !test.CzechCodePages) {
        std::unique_ptr<CultureWindow> window;
        if (environment.windows)
            window = environment.windows->create(test);
        try {
            test.ApplyCzechCulture();
            test.FixDateFormat();
            TTestCulturecsCZ::Verify(formatSettings());
        } catch (const ELocaleError &e) {
            refuse(e);
        }
    }
    test.GetSettings();
    // Reading the settings again must not undo the program's own date format.
    test.FixDateFormat();
}

void ApplyProgramCzechCulture(const QLocale &czech)
{
    FormatSettings settings = FormatSettings::fromLocale(czech);
    TTestCulturecsCZ::FixDateFormat(settings);
    try {
        TTestCulturecsCZ::Verify(settings);
    } catch (const ELocaleError &e) {
        refuse(e);
    }
    formatSettings() = settings;
}

void CheckCulture(CultureWindowFactory *windowFactory)
{
#ifdef Q_OS_WIN
    WindowsCultureSettingsSource settings;
    WindowsProcessRunner processes;
    CultureEnvironment environment;
    environment.settings = &settings;
    environment.processes = &processes;
    environment.windows = windowFactory;
    environment.tempFolder = QDir::tempPath();
    environment.restartComputer = [] { WindowsProcessRunner::RestartComputer(); };
    CheckCulture(environment);
#else
    Q_UNUSED(windowFactory);
    ApplyProgramCzechCulture();
#endif
}
