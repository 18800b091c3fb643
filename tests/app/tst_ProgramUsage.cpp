#include "app/ProgramUsage.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// The command line's options beside the start-up keys, and the real program asked for its help.
class tst_ProgramUsage : public QObject
{
    Q_OBJECT

private slots:
    void parse_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("request");
        using R = ProgramUsage::Request;
        QTest::newRow("nothing") << QStringList{} << int(R::Run);
        QTest::newRow("keys") << QStringList{"StrediskoCislo=512201", "trusted=1", "URL=http://h/-x"} << int(R::Run);
        QTest::newRow("a word that is no key") << QStringList{"cokoli"} << int(R::Run);
        QTest::newRow("--help") << QStringList{"--help"} << int(R::Help);
        QTest::newRow("-h among keys") << QStringList{"Test=1", "-h"} << int(R::Help);
        QTest::newRow("--version") << QStringList{"--version"} << int(R::Version);
        QTest::newRow("-version") << QStringList{"-version"} << int(R::Version);
        QTest::newRow("unknown option") << QStringList{"--stredisko=1"} << int(R::Error);
        QTest::newRow("-hv is no pair of options") << QStringList{"-hv"} << int(R::Error);
    }
    void parse()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, request);
        QString error;
        QCOMPARE(int(ProgramUsage::parse(QStringList{QStringLiteral("ledvora")} + arguments, &error)), request);
        QCOMPARE(error.isEmpty(), request != int(ProgramUsage::Request::Error));
        if (!error.isEmpty())
            QVERIFY2(error.startsWith(QStringLiteral("Neznámá volba: -")), qPrintable(error));
    }

    // --help and the man page name every key and both options.
    void textsNameEverything()
    {
        const QString help = ProgramUsage::helpText();
        const QString man = ProgramUsage::manPage(QStringLiteral("1.0"), QStringLiteral("2027-01-04"));
        QVERIFY(man.startsWith(QStringLiteral(".TH LEDVORA 1 \"2027-01-04\" \"Ledvora 1.0\"")));
        for (const ProgramUsage::Key &k : ProgramUsage::keys()) {
            QVERIFY2(help.contains(k.name + QLatin1Char('=') + k.value), qPrintable(k.name));
            QVERIFY2(man.contains(QStringLiteral(".BI %1= %2").arg(k.name, k.value)), qPrintable(k.name));
        }
        for (const char *option : {"--help", "--version"}) {
            QVERIFY(help.contains(QLatin1String(option)));
            QVERIFY(man.contains(QString::fromLatin1(option).replace(QLatin1Char('-'), QLatin1String("\\-"))));
        }
        // No text line that roff would read as a request.
        for (const QString &line : man.split(QLatin1Char('\n')))
            QVERIFY2(!line.startsWith(QLatin1Char('.')) || line.at(1).isUpper(), qPrintable(line));
    }

    // The program answers --help and --version without a window and without making a book.
    void programAnswersWithoutStarting_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("output");
        QTest::newRow("--help") << "--help" << 0 << "Použití: ledvora";
        QTest::newRow("--version") << "--version" << 0 << "Ledvora ";
        QTest::newRow("unknown") << "--bez-okna" << 2 << "Neznámá volba: --bez-okna";
    }
    void programAnswersWithoutStarting()
    {
        QFETCH(QString, argument);
        QFETCH(int, exitCode);
        QFETCH(QString, output);
        QTemporaryDir home;
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        env.remove(QStringLiteral("DISPLAY"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("minimal"));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(LEDVORA_PROGRAM), {argument});
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), exitCode);
        const QString said = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
        QVERIFY2(said.contains(output), qPrintable(said));
        QVERIFY2(QDir(home.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty(),
                 "the program wrote into the home folder");
    }
};

QTEST_GUILESS_MAIN(tst_ProgramUsage)
#include "tst_ProgramUsage.moc"
