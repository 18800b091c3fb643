#include "app/culture/TTestCulturecsCZ.h"

#include "app/Dialogs.h"
#include "app/Exception.h"
#include "app/culture/CultureSettingsSource.h"
#include "app/culture/CulturecsCZAnswerFile.h"
#include "app/culture/ELocaleError.h"
#include "app/culture/ProcessRunner.h"

#include <QDir>
#include <QFile>

namespace {

const QString kShortDate = QStringLiteral("d.M.yyyy");
const QString kCurrency = QStringLiteral("Kč");

const QString kCodePagesMessage = QStringLiteral(
    "Neni nastaveno ceske prostredi pro programy nepodporujici kod Unicode.\r\n\r\n"
    "Pokusim se toto nastaveni opravit, k tomu budu potrebovat opravneni Spravce a pote restartovat pocitac.\r\n\r\n"
    "Pokud se bude tato chyba objevovat i po restartovani pocitace, nemel program dostatecna opravneni ke zmene. \r\n\r\n"
    "Pak provedte nastaveni rucne. V Ovladacich panelech spusttet funkci Oblast a jazyk (v W8 Oblast). "
    "Prejdete na zalozku Sprava a stisknete tlacitko Zmenit mistni nastaveni systemu... "
    "Vyberte Cestina (Ceska republika) a stisknete OK. Pote restartujte pocitac. "
    "Pokud ani toto nezabere, pak kontaktujte spravce systemu, aby zmenu provedl on.");
const QString kRestartQuestion = QStringLiteral(
    "Program se pokusil nastavit ceske prostredi pro programy nepodporujici kod Unicode. "
    "Zmeny se projevy az po restartovani pocitace.\r\n\r\nRestartovat pocitac?");
const QString kRestartDeclined = QStringLiteral("Nerestartovali jste pocitac. Program bude ukoncen.");

// Removes the answer file however the control panel call ends.
class FileRemover
{
public:
    explicit FileRemover(QString path) : m_path(std::move(path)) {}
    ~FileRemover() { QFile::remove(m_path); }
    FileRemover(const FileRemover &) = delete;
    FileRemover &operator=(const FileRemover &) = delete;

private:
    QString m_path;
};

} // namespace

TTestCulturecsCZ::TTestCulturecsCZ(CultureEnvironment &environment) : m_env(environment)
{
    GetSettings();
    const FormatSettings &f = formatSettings();
    CzechSettings = locale == kCzechLocale && f.CurrencyString == kCurrency && f.ShortDateFormat == kShortDate;
    CzechCodePages = m_env.settings->codePages().isCzech();
}

void TTestCulturecsCZ::GetSettings()
{
    formatSettings() = m_env.settings->userSettings();
    locale = formatSettings().LocaleId;
}

void TTestCulturecsCZ::FixDateFormat() { FixDateFormat(formatSettings()); }

void TTestCulturecsCZ::FixDateFormat(FormatSettings &settings)
{
    if (settings.LocaleId == kCzechLocale && settings.ShortDateFormat != kShortDate) {
        settings.ShortDateFormat = kShortDate;
        settings.DateSeparator = QLatin1Char('.');
    }
}

void TTestCulturecsCZ::Verify(const FormatSettings &settings)
{
    if (settings.LocaleId != kCzechLocale)
        throw ELocaleError::otherLocale(settings.LocaleId, kCzechLocale);
    if (settings.CurrencyString != kCurrency)
        throw ELocaleError::otherCurrency(settings.CurrencyString, kCurrency);
    if (settings.ShortDateFormat != kShortDate)
        throw ELocaleError::otherDateFormat(settings.ShortDateFormat, kShortDate);
}

void TTestCulturecsCZ::ApplyCzechCulture()
{
    const QString path = QDir(m_env.tempFolder).filePath(QStringLiteral("CulturecsCZ.xml"));
    {
        const QByteArray bytes = CulturecsCZAnswerFile(CzechCodePages);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()
            || !file.flush())
            throw Exception(QStringLiteral("Nelze zapsat soubor %1: %2")
                                .arg(QDir::toNativeSeparators(path), file.errorString()));
    }
    {
        FileRemover remover(path);
        int flags = ProcessRunner::Hidden | ProcessRunner::Wait;
        if (!CzechCodePages) {
            flags |= ProcessRunner::Elevate;
            dialogs().stop(kCodePagesMessage, QString());
        }
        // Waits until the control panel has applied the file.
        m_env.processes->RunProcess(QStringLiteral("control"),
            QStringLiteral("intl.cpl,, /f:\"%1\"").arg(QDir::toNativeSeparators(path)), flags);
    }
    GetSettings();

    if (!CzechCodePages) {
        if (!dialogs().stopOkCancel(kRestartQuestion)) {
            dialogs().stop(kRestartDeclined);
            throw ETerminateProgram(1);
        }
        if (m_env.restartComputer)
            m_env.restartComputer();
        // The new code pages need the restart; the program does not go on loading without them.
        throw ETerminateProgram(0);
    }
}
