#include "ui/main/LedvoraProgram.h"

#include "app/AppErrorHandler.h"
#include "app/CommandLine.h"
#include "app/Dialogs.h"
#include "app/DirectoryService.h"
#include "app/Exception.h"
#include "app/ProgramSettings.h"
#include "app/ProgressWindow.h"
#include "app/SiteSettings.h"
#include "app/StartupIdentity.h"
#include "app/VersionInfo.h"
#include "app/culture/CheckCulture.h"
#include "data/ConnectionParameterMap.h"
#include "data/EmbeddedBook.h"
#include "data/EmbeddedBookGuard.h"
#include "data/Tdm.h"
#include "data/backend/BackendFactory.h"
#include "espis/embedded/TVestavenyESpis.h"
#include "ui/dialogs/GuiDialogs.h"
#include "ui/dialogs/GuiStrediskoPicker.h"
#include "ui/dialogs/ProgramIcon.h"
#include "ui/dialogs/TFDialogDuvodSmazani.h"
#include "ui/dialogs/TFKonfiguraceNew.h"
#include "ui/dialogs/TFSetCulture_csCZ.h"
#include "ui/dialogs/TFSplashForm.h"
#include "ui/dialogs/TFSplashTisk.h"
#include "ui/espis/GuiFunkcniMistoPicker.h"
#include "ui/help/Napoveda.h"
#include "ui/main/LedvoraApplication.h"
#include "ui/main/ProgramTheme.h"
#include "ui/main/TFMain.h"

#include <QStringList>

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

// Declared in the order they are made; the members end in the opposite order, the main window
// before the data module.
struct LedvoraProgram::Parts
{
    explicit Parts(const VersionInfo &version) : splash(version) {}

    GuiDialogs gui;
    TFSplashTiskFactory waitWindows;
    TFSetCulture_csCZFactory cultureWindows;
    SiteSettings site;
    TFSplashForm splash;
    TVestavenyESpis simulator;
    std::unique_ptr<DirectoryService> directory;
    GuiStrediskoPicker strediskoPicker;
    GuiFunkcniMistoPicker placePicker;
    TFDialogDuvodSmazani::Provider deletionReason;
    std::unique_ptr<Tdm> module;
    std::unique_ptr<TFMain> window;
};

LedvoraProgram::LedvoraProgram(LedvoraApplication &app) : m_app(app) {}

LedvoraProgram::~LedvoraProgram()
{
    if (!m_parts)
        return;
    m_parts->window.reset();
    m_parts->module.reset();
    AppErrorHandler::setProgressWindow(nullptr);
    setProgressWindowFactory(nullptr);
    setDialogs(nullptr);
}

TFMain *LedvoraProgram::window() const { return m_parts ? m_parts->window.get() : nullptr; }

Tdm *LedvoraProgram::dataModule() const { return m_parts ? m_parts->module.get() : nullptr; }

bool LedvoraProgram::start()
{
    const VersionInfo version = VersionInfo::ofProgram();
    LedvoraApplication::SetIdentity();
    QApplication::setWindowIcon(ProgramIcon());
    InstalujNapovedu(m_app);
    SetTemataNastroju({[] {
                           QStringList nazvy;
                           for (const ProgramTheme &t : ProgramThemes())
                               nazvy << t.name;
                           return nazvy;
                       },
                       [](const QString &nazev) { ApplyTheme(nazev); }});

    m_parts = std::make_unique<Parts>(version);
    Parts &p = *m_parts;
    setDialogs(&p.gui);
    setProgressWindowFactory(&p.waitWindows);

    // Loading: the site, the user's preferences, the regional settings.
    if (!startStep([&] { p.site = SiteSettings::load(); }, m_exitCode))
        return false;
    if (!startStep([] { ReadSettings(); }, m_exitCode))
        return false;
    if (!startStep([&] { CheckCulture(&p.cultureWindows); }, m_exitCode))
        return false;

    p.splash.showAndPaint();
    AppErrorHandler::setProgressWindow(&p.splash);

    QString account;
    if (!startStep([&] { account = requireLoggedInAccount(); }, m_exitCode))
        return false;
    if (p.site.isEmbedded() && p.site.DatabasePath.isEmpty()
        && !startStep([&] { p.site.DatabasePath = prepareEmbeddedBook(account, &p.splash); }, m_exitCode))
        return false;
    // An SQLite book: its owner's only, a damaged one restored from a backup, the day's backup taken.
    if (!p.site.isPostgreSql()) {
        const QString book = p.site.DatabasePath.isEmpty() ? BackendFactory::defaultSqliteFile() : p.site.DatabasePath;
        const std::unique_ptr<ProgressWindow> wait(createProgressWindow());
        if (!startStep([&] { EmbeddedBookGuard(book, p.site).atStart(&p.splash, wait.get()); }, m_exitCode))
            return false;
    }
    // The embedded default talks to the bundled eSpis simulator for the whole run.
    PripravitVestavenyESpis(p.site, p.simulator);
    setSiteSettings(p.site);

    const bool trustedKey = StartupIdentity::trusted(CommandLine(m_app.arguments()), false);
    if (p.site.isPostgreSql() && !p.site.isTrusted() && !trustedKey && !p.site.Secrets.DatabasePassword.isEmpty())
        qWarning("Ledvora: all workstations log in to the database as the one role %s with the password of the shared "
                 "secrets file; whoever holds the file can do what that role may.",
                 qPrintable(p.site.DatabaseLogin));
    if (!startStep([&] { p.directory = createDirectoryService(p.site, trustedKey); }, m_exitCode))
        return false;

    p.module = std::make_unique<Tdm>([](const QVariantMap &parameters) {
        return BackendFactory::open(ConnectionParameterMap::fromMap(parameters), false);
    });
    Tdm &dm = *p.module;
    dm.SetStrediskoPicker(&p.strediskoPicker);
    dm.Espis.Picker = &p.placePicker;
    dm.SetDuvodSmazaniDialog(&p.deletionReason);
    dm.SetSplashForm(&p.splash);
    p.splash.showAndPaint();
    if (!startStep([&] { dm.dmCreate(CommandLine(m_app.arguments()), *p.directory, account, p.site); },
                   m_exitCode)) {
        dm.dmDestroy();
        return false;
    }
    dm.SetSplashForm(nullptr);

    if (!startStep([&] { p.window.reset(createMainWindow(dm)); }, m_exitCode)) {
        dm.dmDestroy();
        return false;
    }
    p.window->show();
    p.splash.hide();
    return true;
}
