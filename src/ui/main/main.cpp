#include "app/AppErrorHandler.h"
#include "app/Dialogs.h"
#include "app/Exception.h"
#include "app/ProgramSettings.h"
#include "app/SiteSettings.h"
#include "app/culture/CheckCulture.h"
#include "ui/dialogs/GuiDialogs.h"
#include "ui/dialogs/TFSetCulture_csCZ.h"
#include "ui/dialogs/TFSplashTisk.h"
#include "ui/main/LedvoraApplication.h"

#include <QMainWindow>

namespace {

// Runs one start-up step; an error is shown and ends the program.
template <typename F>
bool startStep(F &&step, int &exitCode)
{
    try {
        step();
        return true;
    } catch (...) {
        const int code = AppErrorHandler::handle(std::current_exception());
        exitCode = code >= 0 ? code : 1;
        return false;
    }
}

} // namespace

int main(int argc, char **argv)
{
    LedvoraApplication app(argc, argv);
    QApplication::setOrganizationName(QLatin1String(kSettingsOrganization));
    QApplication::setApplicationName(QLatin1String(kSettingsApplication));
    QApplication::setApplicationDisplayName(QStringLiteral("Ledvora"));
    QApplication::setApplicationVersion(QStringLiteral(LEDVORA_PROGRAM_VERSION));

    GuiDialogs gui;
    setDialogs(&gui);
    TFSplashTiskFactory waitWindows;
    setProgressWindowFactory(&waitWindows);

    int exitCode = 0;
    if (!startStep([] { setSiteSettings(SiteSettings::load()); }, exitCode))
        return exitCode;
    if (!startStep([] { ReadSettings(); }, exitCode))
        return exitCode;
    TFSetCulture_csCZFactory cultureWindows;
    if (!startStep([&] { CheckCulture(&cultureWindows); }, exitCode))
        return exitCode;

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Ledvora"));
    window.resize(1024, 700);
    window.show();
    return app.exec();
}
