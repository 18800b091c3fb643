/*
 * Wraps the delivery of every event, so that an exception thrown in a handler does not unwind
 * through Qt's event loop. The constructor sets the language and an application-wide event filter.
 */
#include "ui/main/LedvoraApplication.h"

#include "app/AppErrorHandler.h"
#include "app/ProgramLanguage.h"
#include "app/ProgramSettings.h"
#include "app/VersionInfo.h"
#include "ui/controls/WindowPlacement.h"
#include "ui/main/FiltrWheelRule.h"

LedvoraApplication::LedvoraApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    installProgramLanguage(*this);
    installEventFilter(new WindowPlacement(this));
}

bool LedvoraApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        if (FiltrWheelRule(receiver, event))
            return true;
        return QApplication::notify(receiver, event);
    } catch (...) {
        const int code = AppErrorHandler::handle(std::current_exception());
        // A negative code lets the program run on. Otherwise the inherited static exit() ends the
        // event loop with that code, not the process at once.
        if (code >= 0)
            exit(code);
    }
    return false;
}

void LedvoraApplication::SetIdentity()
{
    QApplication::setOrganizationName(QLatin1String(kSettingsOrganization));
    QApplication::setApplicationName(QLatin1String(kSettingsApplication));
    QApplication::setApplicationVersion(VersionInfo::ofProgram().fileVersionText());
}
