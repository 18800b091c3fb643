#include "app/AppErrorHandler.h"
#include "app/CommandLine.h"
#include "app/Dialogs.h"
#include "app/DirectoryService.h"
#include "app/Exception.h"
#include "app/ProgramSettings.h"
#include "app/SiteSettings.h"
#include "app/StartupIdentity.h"
#include "app/VersionInfo.h"
#include "app/culture/CheckCulture.h"
#include "data/ConnectionParameterMap.h"
#include "data/EmbeddedBook.h"
#include "data/Tdm.h"
#include "data/backend/BackendFactory.h"
#include "espis/embedded/TVestavenyESpis.h"
#include "ui/main/ProgramTheme.h"
#include "ui/dialogs/TFKonfiguraceNew.h"
#include "ui/dialogs/GuiDialogs.h"
#include "ui/dialogs/GuiStrediskoPicker.h"
#include "ui/dialogs/TFDialogDuvodSmazani.h"
#include "ui/dialogs/TFSetCulture_csCZ.h"
#include "ui/dialogs/ProgramIcon.h"
#include "ui/dialogs/TFSplashForm.h"
#include "ui/dialogs/TFSplashTisk.h"
#include "ui/espis/GuiFunkcniMistoPicker.h"
#include "ui/main/LedvoraApplication.h"
#include "ui/help/Napoveda.h"
#include "ui/main/TFMain.h"

#include <cstdio>
#include <cstring>

#include <memory>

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
    const VersionInfo version = VersionInfo::ofProgram();
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("%s %s\n", qPrintable(version.ProductName), qPrintable(version.fileVersionText()));
            return 0;
        }
    }

    LedvoraApplication app(argc, argv);
    LedvoraApplication::SetIdentity();
    QApplication::setWindowIcon(ProgramIcon());
    InstalujNapovedu(app);
    SetTemataNastroju({[] {
                           QStringList nazvy;
                           for (const ProgramTheme &t : ProgramThemes())
                               nazvy << t.name;
                           return nazvy;
                       },
                       [](const QString &nazev) { ApplyTheme(nazev); }});

    GuiDialogs gui;
    setDialogs(&gui);
    TFSplashTiskFactory waitWindows;
    setProgressWindowFactory(&waitWindows);

    // Loading: the site, the user's preferences, the regional settings.
    int exitCode = 0;
    SiteSettings site;
    if (!startStep([&] { site = SiteSettings::load(); }, exitCode))
        return exitCode;
    if (!startStep([] { ReadSettings(); }, exitCode))
        return exitCode;
    TFSetCulture_csCZFactory cultureWindows;
    if (!startStep([&] { CheckCulture(&cultureWindows); }, exitCode))
        return exitCode;

    TFSplashForm splash(version);
    splash.showAndPaint();
    AppErrorHandler::setProgressWindow(&splash);

    QString account;
    if (!startStep([&] { account = requireLoggedInAccount(); }, exitCode))
        return exitCode;
    if (site.isEmbedded() && site.DatabasePath.isEmpty()
        && !startStep([&] { site.DatabasePath = prepareEmbeddedBook(account, &splash); }, exitCode))
        return exitCode;
    // The embedded default talks to the bundled eSpis simulator for the whole run.
    TVestavenyESpis simulator;
    PripravitVestavenyESpis(site, simulator);
    setSiteSettings(site);

    std::unique_ptr<DirectoryService> directory;
    if (!startStep([&] { directory = createDirectoryService(site); }, exitCode))
        return exitCode;

    GuiStrediskoPicker strediskoPicker;
    auto module = std::make_unique<Tdm>([](const QVariantMap &p) {
        return BackendFactory::open(ConnectionParameterMap::fromMap(p), false);
    });
    Tdm &dm = *module;
    dm.SetStrediskoPicker(&strediskoPicker);
    GuiFunkcniMistoPicker placePicker;
    dm.Espis.Picker = &placePicker;
    TFDialogDuvodSmazani::Provider deletionReason;
    dm.SetDuvodSmazaniDialog(&deletionReason);
    dm.SetSplashForm(&splash);
    splash.showAndPaint();
    if (!startStep([&] { dm.dmCreate(CommandLine(app.arguments()), *directory, account, site); }, exitCode)) {
        dm.dmDestroy();
        return exitCode;
    }
    dm.SetSplashForm(nullptr);

    std::unique_ptr<TFMain> window;
    if (!startStep([&] { window.reset(createMainWindow(dm)); }, exitCode)) {
        dm.dmDestroy();
        return exitCode;
    }
    window->show();
    splash.hide();
    const int result = app.exec();
    window.reset();
    module.reset();
    return result;
}
