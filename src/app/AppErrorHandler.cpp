#include "app/AppErrorHandler.h"

#include "app/Dialogs.h"
#include "app/Exception.h"
#include "app/ProgressWindow.h"

namespace {
ProgressWindow *g_progress = nullptr;
}

void AppErrorHandler::setProgressWindow(ProgressWindow *w) { g_progress = w; }
ProgressWindow *AppErrorHandler::progressWindow() { return g_progress; }

int AppErrorHandler::handle(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const ETerminateProgram &e) {
        return e.exitCode();
    } catch (const EAbort &) {
        return -1;
    } catch (const Exception &e) {
        if (g_progress && g_progress->isVisible())
            g_progress->hide();
        dialogs().error(e.Message());
    } catch (const std::exception &e) {
        if (g_progress && g_progress->isVisible())
            g_progress->hide();
        dialogs().error(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        if (g_progress && g_progress->isVisible())
            g_progress->hide();
        dialogs().error(QStringLiteral("Neznámá chyba programu."));
    }
    return -1;
}
