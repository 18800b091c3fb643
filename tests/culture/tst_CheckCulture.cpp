#include "FakeCultureSystem.h"

#include "app/Exception.h"
#include "app/culture/CheckCulture.h"
#include "app/culture/CulturecsCZAnswerFile.h"
#include "app/culture/ELocaleError.h"
#include "app/culture/TTestCulturecsCZ.h"
#include "support/ScriptedDialogs.h"
#include "support/TestPaths.h"

#include <QtTest>

namespace {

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

QByteArray expectedFile(const QString &name)
{
    QFile f(sourceDir() + QStringLiteral("/tests/culture/") + name);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("missing expected file %s", qPrintable(name));
    return f.readAll();
}

FormatSettings usSettings()
{
    FormatSettings f;
    f.LocaleId = 1033;
    f.CurrencyString = QStringLiteral("$");
    f.ShortDateFormat = QStringLiteral("M/d/yyyy");
    f.DateSeparator = QLatin1Char('/');
    f.DecimalSeparator = QLatin1Char('.');
    f.ThousandSeparator = QLatin1Char(',');
    return f;
}

// Runs the check; returns the exit code it ends the program with, or -1 when loading goes on.
int runCheck(CultureEnvironment &environment)
{
    try {
        CheckCulture(environment);
        return -1;
    } catch (const ETerminateProgram &e) {
        return e.exitCode();
    }
}

} // namespace

class tst_CheckCulture : public QObject
{
    Q_OBJECT

private slots:
    void init() { formatSettings() = usSettings(); }

    void answerFile_data()
    {
        QTest::addColumn<bool>("czechCodePages");
        QTest::addColumn<QString>("expected");
        QTest::newRow("user settings only") << true << QStringLiteral("CulturecsCZ.xml");
        QTest::newRow("with system locale") << false << QStringLiteral("CulturecsCZ_SystemLocale.xml");
    }
    void answerFile()
    {
        QFETCH(bool, czechCodePages);
        QFETCH(QString, expected);
        QCOMPARE(CulturecsCZAnswerFile(czechCodePages), expectedFile(expected));
    }

    void codePages_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("czech");
        QTest::newRow("all Czech") << QString() << QString() << true;
        QTest::newRow("ACP") << QStringLiteral("ACP") << QStringLiteral("1252") << false;
        QTest::newRow("OEMCP unread") << QStringLiteral("OEMCP") << QString() << false;
        QTest::newRow("MACCP") << QStringLiteral("MACCP") << QStringLiteral("10000") << false;
        QTest::newRow("language as number") << QStringLiteral("Language") << QStringLiteral("405") << false;
        QTest::newRow("locale with a trailing blank") << QStringLiteral("Locale") << QStringLiteral("00000405 ") << false;
    }
    void codePages()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(bool, czech);
        CodePageSettings c = FakeCultureSettings::czechCodePages();
        QString *target = field == QLatin1String("ACP") ? &c.ACP
            : field == QLatin1String("OEMCP")           ? &c.OEMCP
            : field == QLatin1String("MACCP")           ? &c.MACCP
            : field == QLatin1String("Language")        ? &c.LanguageDefault
            : field == QLatin1String("Locale")          ? &c.LocaleDefault
                                                        : nullptr;
        if (target)
            *target = value;
        QCOMPARE(c.isCzech(), czech);
    }

    void czechSystemIsLeftAlone()
    {
        ScriptedDialogs dialogs;
        FakeCultureSystem system;
        QCOMPARE(runCheck(system.environment), -1);
        QVERIFY(system.processes.calls.isEmpty());
        QCOMPARE(system.windows.created, 0);
        QCOMPARE(dialogs.count(), 0);
        QCOMPARE(formatSettings().CurrencyString, QStringLiteral("Kč"));
        QCOMPARE(formatSettings().ShortDateFormat, QStringLiteral("d.M.yyyy"));
        QCOMPARE(formatSettings().DecimalSeparator, QLatin1Char(','));
    }

    void oldWindowsIsNotChecked()
    {
        ScriptedDialogs dialogs;
        FakeCultureSystem system;
        system.settings.checks = false;
        system.settings.user = usSettings();
        system.settings.pages = {};
        QCOMPARE(runCheck(system.environment), -1);
        QVERIFY(system.processes.calls.isEmpty());
        QCOMPARE(dialogs.count(), 0);
        QCOMPARE(formatSettings().LocaleId, 1033u);
    }

    // The control panel puts the user settings right; with other code pages a restart is needed.
    void correction_data()
    {
        QTest::addColumn<QString>("shortDate");
        QTest::addColumn<bool>("czechCodePages");
        QTest::addColumn<QString>("answerFile");
        QTest::addColumn<int>("flags");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("two-digit day and month")
            << QStringLiteral("dd.MM.yyyy") << true << QStringLiteral("CulturecsCZ.xml")
            << int(ProcessRunner::Hidden | ProcessRunner::Wait) << -1 << QStringList();
        QTest::newRow("only code pages differ")
            << QStringLiteral("d.M.yyyy") << false << QStringLiteral("CulturecsCZ_SystemLocale.xml")
            << int(ProcessRunner::Hidden | ProcessRunner::Wait | ProcessRunner::Elevate) << 0
            << QStringList{kCodePagesMessage, kRestartQuestion};
        QTest::newRow("both differ")
            << QStringLiteral("dd.MM.yyyy") << false << QStringLiteral("CulturecsCZ_SystemLocale.xml")
            << int(ProcessRunner::Hidden | ProcessRunner::Wait | ProcessRunner::Elevate) << 0
            << QStringList{kCodePagesMessage, kRestartQuestion};
    }
    void correction()
    {
        QFETCH(QString, shortDate);
        QFETCH(bool, czechCodePages);
        QFETCH(QString, answerFile);
        QFETCH(int, flags);
        QFETCH(int, exitCode);
        QFETCH(QStringList, messages);

        ScriptedDialogs dialogs;
        dialogs.answer({Dialogs::Answer::Ok});
        FakeCultureSystem system;
        system.settings.user.ShortDateFormat = shortDate;
        if (!czechCodePages)
            system.settings.pages.ACP = QStringLiteral("1252");
        int windowsOpenAtRun = -1;
        system.processes.onRun = [&] {
            windowsOpenAtRun = system.windows.open;
            system.settings.user.ShortDateFormat = QStringLiteral("d.M.yyyy");
        };

        QCOMPARE(runCheck(system.environment), exitCode);

        QCOMPARE(system.processes.calls.size(), 1);
        const FakeProcessRunner::Call &call = system.processes.calls.first();
        const QString path = QDir(system.temp.path()).filePath(QStringLiteral("CulturecsCZ.xml"));
        QCOMPARE(call.file, QStringLiteral("control"));
        QCOMPARE(call.parameters, QStringLiteral("intl.cpl,, /f:\"%1\"").arg(QDir::toNativeSeparators(path)));
        QCOMPARE(call.flags, flags);
        QCOMPARE(call.answerFile, expectedFile(answerFile));
        QVERIFY(!QFile::exists(path));
        QCOMPARE(windowsOpenAtRun, 1);
        QCOMPARE(system.windows.open, 0);
        QCOMPARE(dialogs.texts(), messages);
        if (!messages.isEmpty()) {
            QCOMPARE(dialogs.shown().first().kind, Dialogs::Kind::Stop);
            QCOMPARE(dialogs.shown().first().caption, QString());
            QCOMPARE(dialogs.shown().last().kind, Dialogs::Kind::OkCancel);
        }
        QCOMPARE(system.restarts, czechCodePages ? 0 : 1);
        QCOMPARE(formatSettings().ShortDateFormat, QStringLiteral("d.M.yyyy"));
    }

    void declinedRestartEndsTheProgram()
    {
        ScriptedDialogs dialogs;
        dialogs.answer({Dialogs::Answer::Cancel});
        FakeCultureSystem system;
        system.settings.pages.MACCP.clear();
        QCOMPARE(runCheck(system.environment), 1);
        QCOMPARE(system.restarts, 0);
        QCOMPARE(dialogs.texts(),
            (QStringList{kCodePagesMessage, kRestartQuestion, QStringLiteral("Nerestartovali jste pocitac. Program bude ukoncen.")}));
        QCOMPARE(dialogs.shown().last().kind, Dialogs::Kind::Stop);
        QCOMPARE(system.windows.open, 0);
    }

    void messages_data()
    {
        QTest::addColumn<quint32>("locale");
        QTest::addColumn<QString>("currency");
        QTest::addColumn<QString>("shortDate");
        QTest::addColumn<QString>("message");
        QTest::newRow("locale") << 1031u << QStringLiteral("€") << QStringLiteral("dd.MM.yyyy")
                                << QStringLiteral("Je nastaveno jiné národní prostředí (1031) než české (1029)");
        QTest::newRow("currency") << 1029u << QStringLiteral("CZK") << QStringLiteral("dd.MM.yyyy")
                                  << QStringLiteral("Je nastaven jiný znak měny (CZK) než Kč.");
        QTest::newRow("date format") << 1029u << QStringLiteral("Kč") << QStringLiteral("dd.MM.yyyy")
                                     << QStringLiteral("Je nastaven jiný format data (dd.MM.yyyy) než d.M.yyyy.");
        QTest::newRow("Czech") << 1029u << QStringLiteral("Kč") << QStringLiteral("d.M.yyyy") << QString();
    }
    void messages()
    {
        QFETCH(quint32, locale);
        QFETCH(QString, currency);
        QFETCH(QString, shortDate);
        QFETCH(QString, message);
        FormatSettings f;
        f.LocaleId = locale;
        f.CurrencyString = currency;
        f.ShortDateFormat = shortDate;
        QString thrown;
        try {
            TTestCulturecsCZ::Verify(f);
        } catch (const ELocaleError &e) {
            thrown = e.Message();
        }
        QCOMPARE(thrown, message);
    }

    // The control panel leaves settings that are still not Czech.
    void failedCorrection_data()
    {
        QTest::addColumn<quint32>("locale");
        QTest::addColumn<QString>("currency");
        QTest::addColumn<QString>("message");
        QTest::newRow("locale") << 1033u << QStringLiteral("$")
                                << QStringLiteral("Je nastaveno jiné národní prostředí (1033) než české (1029) Aplikace bude ukončena.");
        QTest::newRow("currency") << 1029u << QStringLiteral("CZK")
                                  << QStringLiteral("Je nastaven jiný znak měny (CZK) než Kč. Aplikace bude ukončena.");
    }
    void failedCorrection()
    {
        QFETCH(quint32, locale);
        QFETCH(QString, currency);
        QFETCH(QString, message);
        ScriptedDialogs dialogs;
        FakeCultureSystem system;
        system.settings.user.LocaleId = locale;
        system.settings.user.CurrencyString = currency;
        QCOMPARE(runCheck(system.environment), 1);
        QCOMPARE(system.processes.calls.size(), 1);
        QCOMPARE(dialogs.texts(), QStringList{message});
        QCOMPARE(dialogs.shown().first().kind, Dialogs::Kind::Error);
        QCOMPARE(system.windows.open, 0);
    }

    // Settings read again after the correction must not bring back a two-digit date format.
    void dateFormatFixedWhenControlPanelLeavesIt()
    {
        ScriptedDialogs dialogs;
        FakeCultureSystem system;
        system.settings.user.ShortDateFormat = QStringLiteral("dd.MM.yyyy");
        system.settings.user.DateSeparator = QLatin1Char('-');
        QCOMPARE(runCheck(system.environment), -1);
        QCOMPARE(system.processes.calls.size(), 1);
        QCOMPARE(dialogs.count(), 0);
        QCOMPARE(formatSettings().ShortDateFormat, QStringLiteral("d.M.yyyy"));
        QCOMPARE(formatSettings().DateSeparator, QLatin1Char('.'));
    }

    void unwritableAnswerFileIsAnError()
    {
        ScriptedDialogs dialogs;
        FakeCultureSystem system;
        system.settings.user.ShortDateFormat = QStringLiteral("dd.MM.yyyy");
        system.environment.tempFolder = system.temp.filePath(QStringLiteral("chybi"));
        QString message;
        try {
            CheckCulture(system.environment);
        } catch (const ETerminateProgram &) {
            QFAIL("ended as a refusal");
        } catch (const Exception &e) {
            message = e.Message();
        }
        QVERIFY2(message.startsWith(QStringLiteral("Nelze zapsat soubor ")), qPrintable(message));
        QVERIFY(system.processes.calls.isEmpty());
        QCOMPARE(system.windows.open, 0);
    }

    void programFormatsFromQtLocale()
    {
        ScriptedDialogs dialogs;
#ifndef Q_OS_WIN
        CheckCulture();
#else
        ApplyProgramCzechCulture();
#endif
        QCOMPARE(dialogs.count(), 0);
        const FormatSettings &f = formatSettings();
        QCOMPARE(f.LocaleId, 0x0405u);
        QCOMPARE(f.CurrencyString, QStringLiteral("Kč"));
        QCOMPARE(f.ShortDateFormat, QStringLiteral("d.M.yyyy"));
        QCOMPARE(f.DateSeparator, QLatin1Char('.'));
        QCOMPARE(f.DecimalSeparator, QLatin1Char(','));
        QCOMPARE(f.formatDate(QDate(2008, 3, 5)), QStringLiteral("5.3.2008"));
        QCOMPARE(f.formatMoney(Currency::fromScaled(12345000)), QStringLiteral("1") + f.ThousandSeparator + QStringLiteral("234,50"));
    }

    void noCzechLocaleDataEndsTheProgram()
    {
        ScriptedDialogs dialogs;
        int exitCode = -1;
        try {
            ApplyProgramCzechCulture(QLocale::c());
        } catch (const ETerminateProgram &e) {
            exitCode = e.exitCode();
        }
        QCOMPARE(exitCode, 1);
        QCOMPARE(dialogs.texts(),
            QStringList{QStringLiteral("Je nastaveno jiné národní prostředí (127) než české (1029) Aplikace bude ukončena.")});
        QCOMPARE(formatSettings().LocaleId, 1033u);
    }
};

QTEST_GUILESS_MAIN(tst_CheckCulture)
#include "tst_CheckCulture.moc"
