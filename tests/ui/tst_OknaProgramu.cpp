/*
 * Tests the splash, the about box, the new-features window and the help as a user meets them:
 * controls are found by object name, clicked or sent F1, and the result is read from the window,
 * the stored settings or the current help page. The help window is a single shared object reached
 * through TFNapoveda::Existujici(), so cleanup() deletes it after each test and the next one
 * starts with no window and no history. Two further tests read the help pages from the resources
 * and check that links and contexts lead to existing places.
 */
#include "LedvoraVersion.h"
#include "app/ProgramSettings.h"
#include "app/VersionInfo.h"
#include "support/Ovladac.h"
#include "ui/dialogs/TFAbout.h"
#include "ui/dialogs/TFNoveVlastnosti.h"
#include "ui/dialogs/TFSplashForm.h"
#include "ui/help/Napoveda.h"
#include "ui/help/TFNapoveda.h"

#include <QAction>
#include <QCheckBox>
#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QTextBrowser>
#include <QtTest>

namespace {

// Reads through a QSettings object of its own, so the result is what was stored and not the value
// in Konfigurace. A key that was never written gives an empty string.
QString ulozeno(const char *key)
{
    QSettings s{QLatin1String(kSettingsOrganization), QLatin1String(kSettingsApplication)};
    return s.value(QLatin1String(kSettingsGroup) + QLatin1Char('/') + QLatin1String(key)).toString();
}

// With no help window open this is an empty string, so a comparison fails with a message instead
// of dereferencing null.
QString strankaNapovedy()
{
    return TFNapoveda::Existujici() ? TFNapoveda::Existujici()->Stranka().toString() : QString();
}

// Deleting null does nothing, so this also suits tests that never opened the help.
void zavriNapovedu()
{
    delete TFNapoveda::Existujici();
}

} // namespace

class tst_OknaProgramu : public QObject
{
    Q_OBJECT

private slots:
    // Has to come before the F1 tests, which send just the key and rely on the application to open
    // the help.
    void initTestCase() { InstalujNapovedu(*qApp); }
    void cleanup() { zavriNapovedu(); }

    // The splash and the about box show the build's version; without the text the numeric one.
    void versionShown_data()
    {
        QTest::addColumn<bool>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("text of the build") << true << QStringLiteral(LEDVORA_PROGRAM_VERSION);
        QTest::newRow("numeric without text") << false << QStringLiteral("7.3.0.12");
    }
    void versionShown()
    {
        QFETCH(bool, text);
        QFETCH(QString, shown);
        VersionInfo v = VersionInfo::ofProgram();
        // Clearing the text forces the fallback: the numbers 7, 3, 0 and 12 must then appear
        // joined as 7.3.0.12.
        if (!text) {
            v.FileVersion.clear();
            v.FileVersionNumbers = {7, 3, 0, 12};
        }
        TFSplashForm splash(v);
        TFAbout about(v);
        // The casts give both windows one common type, which the braced list needs to be iterated.
        for (const QWidget *w : {static_cast<const QWidget *>(&splash), static_cast<const QWidget *>(&about)}) {
            QCOMPARE(ovladac<QLabel>(*w, "LFileVersion")->text(), shown);
            QCOMPARE(ovladac<QLabel>(*w, "LProductName")->text(), QStringLiteral("Ledvora"));
            QCOMPARE(ovladac<QLabel>(*w, "TitleVersion")->text(), QStringLiteral("Verze:"));
        }
        QCOMPARE(ovladac<QLabel>(about, "LComments")->text(), v.Comments);
        QCOMPARE(FSplashForm, &splash);
    }

    // The splash is known while it exists and serves as the start's wait window.
    void splashLifetime()
    {
        {
            // The inner block ends the splash's life before the last check, which expects the
            // global pointer to be null again.
            TFSplashForm splash(VersionInfo::ofProgram());
            QCOMPARE(splash.size(), QSize(390, 238));
            splash.setText(QStringLiteral("Připravuji knihu faktur..."));
            QCOMPARE(splash.text(), QStringLiteral("Připravuji knihu faktur..."));
            splash.showAndPaint();
            QVERIFY(splash.isVisible());
            splash.hide();
            QVERIFY(!splash.isVisible());
        }
        QCOMPARE(FSplashForm, nullptr);
    }

    // "ledvora --version" prints the same version and ends without a window.
    void versionOption()
    {
        QProcess p;
        p.start(QStringLiteral(LEDVORA_EXECUTABLE), {QStringLiteral("--version")});
        QVERIFY(p.waitForFinished(20000));
        QCOMPARE(p.exitCode(), 0);
        // The whole output is compared, so an extra line or a missing line feed fails as well.
        QCOMPARE(QString::fromUtf8(p.readAllStandardOutput()),
                 QStringLiteral("Ledvora %1\n").arg(QStringLiteral(LEDVORA_PROGRAM_VERSION)));
    }

    // "&Podrobnosti >>" shows the details; a second click returns the box to its collapsed size.
    void aboutDetails()
    {
        TFAbout about(VersionInfo::ofProgram());
        auto *b = ovladac<QPushButton>(about, "DetailsBtn");
        QVERIFY(ovladac<QPushButton>(about, "JvImgBtn1")->isDefault());
        const int collapsed = about.height();
        QCOMPARE(b->text(), QStringLiteral("&Podrobnosti >>"));
        // Equal minimum and maximum heights mean the collapsed box cannot be resized vertically.
        QCOMPARE(about.minimumHeight(), collapsed);
        QCOMPARE(about.maximumHeight(), collapsed);
        QVERIFY(collapsed < 378);

        QTest::mouseClick(b, Qt::LeftButton);
        QCOMPARE(b->text(), QStringLiteral("<< &Podrobnosti"));
        QCOMPARE(about.height(), 378);
        // Once expanded the box may be made smaller again, but must stay 100 pixels taller than
        // when collapsed.
        QCOMPARE(about.minimumHeight(), collapsed + 100);
        auto *memo = ovladac<QWidget>(about, "DetailsMemo");
        // QRect::bottom() is top + height - 1, so adding 1 gives the true lower edge: 375 in a box
        // 378 high, a margin of 3 pixels.
        QCOMPARE(memo->geometry().bottom() + 1, 378 - 3);

        QTest::mouseClick(b, Qt::LeftButton);
        QCOMPARE(b->text(), QStringLiteral("&Podrobnosti >>"));
        QCOMPARE(about.height(), collapsed);
    }

    // The check box of the new-features window writes its setting at once.
    void newFeaturesCheckBox()
    {
        // Set before the window is built, because the check box is expected to start from this
        // value.
        Konfigurace.ZOBRAZOVAT_NOVE_VLASTNOST = true;
        TFNoveVlastnosti w;
        QCOMPARE(w.windowTitle(), QStringLiteral("Nové vlastnosti programu"));
        auto *c = ovladac<QCheckBox>(w, "cbZobrazovatNoveVlastnosti");
        QVERIFY(c->isChecked());
        QTest::mouseClick(c, Qt::LeftButton);
        QVERIFY(!Konfigurace.ZOBRAZOVAT_NOVE_VLASTNOST);
        // The test calls no save of its own, so the click alone must have written the setting.
        QCOMPARE(ulozeno("ZOBRAZOVAT_NOVE_VLASTNOST"), QStringLiteral("0"));
        QTest::mouseClick(c, Qt::LeftButton);
        QCOMPARE(ulozeno("ZOBRAZOVAT_NOVE_VLASTNOST"), QStringLiteral("1"));
    }

    // F1 on a control opens the page of its context (or of a parent's); a window without one opens
    // the page of its kind, else the contents.
    void f1OpensPageOfContext_data()
    {
        QTest::addColumn<int>("context");
        QTest::addColumn<QString>("page");
        QTest::newRow("tree") << 2000 << "strom.html";
        QTest::newRow("tree after a change") << 4036 << "strom.html";
        QTest::newRow("filter builder") << 3001 << "filtry.html#slozity";
        QTest::newRow("configuration Parametry") << 4031 << "konfigurace.html#parametry";
        QTest::newRow("configuration Barvy") << 4033 << "konfigurace.html#barvy";
        QTest::newRow("invoice grid") << 4037 << "kniha.html";
        QTest::newRow("registration number") << 4038 << "faktura.html#evidencni";
        QTest::newRow("cover-sheet wizard") << 4057 << "pruvodni-list.html";
        // Neither an unassigned number nor 0 has a page of its own; both must end at the contents.
        QTest::newRow("unknown context") << 9999 << "index.html";
        QTest::newRow("no context") << 0 << "index.html";
    }
    void f1OpensPageOfContext()
    {
        QFETCH(int, context);
        QFETCH(QString, page);
        QWidget okno;
        // The context goes on the panel while F1 goes to the edit inside it, so the lookup has to
        // climb from the control to its parent. In the row with 0 no context is set anywhere.
        auto *panel = new QWidget(&okno);
        auto *edit = new QLineEdit(panel);
        if (context)
            SetHelpContext(panel, context);
        okno.show();
        QVERIFY(QTest::qWaitForWindowExposed(&okno));
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_F1);
        QCOMPARE(strankaNapovedy(), QStringLiteral("qrc:/napoveda/") + page);
        QVERIFY(TFNapoveda::Existujici()->isVisible());
        // The address alone would also match if the page failed to load, so its text must not be
        // empty.
        QVERIFY(!TFNapoveda::Existujici()->findChild<QTextBrowser *>()->toPlainText().isEmpty());
    }

    // Every place a window or a control opens, and every link between the pages, is there: its
    // page and the anchor on it.
    void everyPlaceOfHelpExists()
    {
        const QList<QUrl> opened = MistaNapovedy();
        QList<QUrl> places;
        const QDir dir(QStringLiteral(":/napoveda"));
        // Group 2 keeps its hash sign: a link to filtry.html#slozity yields "filtry.html" and
        // "#slozity", which are simply appended to the prefix. Without an anchor the group is
        // empty. Links within one page, which name no file, do not match here; linksResolve()
        // covers them.
        const QRegularExpression link(QStringLiteral("href=\"([a-z-]+\\.html)(#[a-z]+)?\""));
        for (const QString &name : dir.entryList({QStringLiteral("*.html")})) {
            QFile page(dir.filePath(name));
            QVERIFY(page.open(QIODevice::ReadOnly));
            for (const QRegularExpressionMatch &m : link.globalMatch(QString::fromUtf8(page.readAll())))
                places << QUrl(QStringLiteral("qrc:/napoveda/") + m.captured(1) + m.captured(2));
        }
        // Guards against an expression that finds next to nothing and lets the loop pass idly. The
        // count is taken before the opened places are added, so they cannot make up for missing
        // links.
        QVERIFY(places.size() > 40);
        places << opened;
        for (const QUrl &place : std::as_const(places)) {
            // QFile wants the colon form of a resource: the path of qrc:/napoveda/kniha.html is
            // /napoveda/kniha.html, which becomes :/napoveda/kniha.html.
            QFile page(QLatin1Char(':') + place.path());
            QVERIFY2(page.open(QIODevice::ReadOnly), qPrintable(place.toString()));
            const QString html = QString::fromUtf8(page.readAll());
            if (place.hasFragment())
                QVERIFY2(html.contains(QStringLiteral("name=\"%1\"").arg(place.fragment())), qPrintable(place.toString()));
        }
    }

    // No help context is set here, so the page has to follow from the kind of window: the "nove"
    // anchor on the contents page.
    void f1OnWindowOfItsKind()
    {
        TFNoveVlastnosti w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTest::keyClick(&w, Qt::Key_F1);
        QCOMPARE(strankaNapovedy(), QStringLiteral("qrc:/napoveda/index.html#nove"));
    }

    // Contexts 1 to 24 are popup texts, not pages.
    void popupTexts()
    {
        for (int c = 1; c <= 24; ++c)
            QVERIFY2(!PopisNapovedy(c).isEmpty(), qPrintable(QString::number(c)));
        QVERIFY(PopisNapovedy(25).isEmpty());
        QVERIFY(PopisNapovedy(0).isEmpty());
        // A popup context must not create the help window. The null check below depends on
        // cleanup() having removed any window of an earlier test.
        ZobrazNapovedu(3);
        QCOMPARE(TFNapoveda::Existujici(), nullptr);
    }

    // Contents, back and forward, the index and the search within a page.
    void helpWindow()
    {
        ObsahNapovedy();
        TFNapoveda &h = *TFNapoveda::Existujici();
        QCOMPARE(h.Stranka().toString(), QStringLiteral("qrc:/napoveda/index.html"));
        QAction *zpet = ovladac<QAction>(h, "aZpet");
        QAction *vpred = ovladac<QAction>(h, "aVpred");
        // A newly opened window has nothing to go back to; this would fail if a window with
        // history were left over from another test.
        QVERIFY(!zpet->isEnabled());
        ZobrazNapovedu(4057);
        // A second request must navigate the existing window, not open another, or the history
        // checked next would not build up.
        QCOMPARE(&TFNapoveda::Okno(), &h);
        QVERIFY(zpet->isEnabled());
        zpet->trigger();
        QCOMPARE(h.Stranka().toString(), QStringLiteral("qrc:/napoveda/index.html"));
        QVERIFY(vpred->isEnabled());
        vpred->trigger();
        QCOMPARE(h.Stranka().toString(), QStringLiteral("qrc:/napoveda/pruvodni-list.html"));

        QVERIFY(h.Najdi(QStringLiteral("datum odeslání")));
        QVERIFY(h.Najdi(QStringLiteral("datum odeslání"))); // next, wrapping to the first
        // The failing search shows that the two successes before it are real matches and not a
        // constant answer.
        QVERIFY(!h.Najdi(QStringLiteral("nic takového tu není")));

        PraceSNapovedou();
        QCOMPARE(h.Stranka().toString(), QStringLiteral("qrc:/napoveda/rejstrik.html"));
        QVERIFY(ovladac<QTextBrowser>(h, "tbStranka")->toPlainText().contains(QStringLiteral("Průvodní list")));
    }

    // Every link of every page leads to a page and an anchor that exist.
    void linksResolve()
    {
        StrankaNapovedy(0); // loads the pages
        QHash<QString, QString> pages;
        for (QDirIterator it(QStringLiteral(":/napoveda"), {QStringLiteral("*.html")}); it.hasNext();) {
            const QString path = it.next();
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            pages.insert(QFileInfo(path).fileName(), QString::fromUtf8(f.readAll()));
        }
        QVERIFY(pages.size() >= 10);
        // Wider than the expression in everyPlaceOfHelpExists(): it takes any href, with the page
        // and the anchor (without its hash sign) in separate groups. Both may be empty.
        const QRegularExpression href(QStringLiteral("href=\"([^\"#]*)(?:#([^\"]*))?\""));
        for (auto p = pages.cbegin(); p != pages.cend(); ++p) {
            for (auto m = href.globalMatch(p.value()); m.hasNext();) {
                const auto match = m.next();
                // A link that is just an anchor points into its own page: "#barvy" on
                // konfigurace.html has an empty group 1, so the target is konfigurace.html itself.
                const QString target = match.captured(1).isEmpty() ? p.key() : match.captured(1);
                // The target must be one of the loaded pages, so a link leading out of the help
                // fails too. This check also has to precede the subscript below, which would
                // insert an empty entry for an unknown page while the hash is being iterated.
                QVERIFY2(pages.contains(target), qPrintable(p.key() + QStringLiteral(" → ") + target));
                if (!match.captured(2).isEmpty())
                    QVERIFY2(pages[target].contains(QStringLiteral("name=\"%1\"").arg(match.captured(2))),
                             qPrintable(p.key() + QStringLiteral(" → ") + match.captured(0)));
            }
        }
        for (int c : {2000, 3001, 4031, 4033, 4036, 4037, 4038, 4057}) {
            const QUrl u = StrankaNapovedy(c);
            QVERIFY(pages.contains(u.fileName()));
            // A context may lead to a whole page, as 4037 does to kniha.html; only one with a
            // fragment, such as 4038 with "evidencni", needs an anchor there.
            QVERIFY(u.fragment().isEmpty() || pages[u.fileName()].contains(QStringLiteral("name=\"%1\"").arg(u.fragment())));
        }
    }

    // Screenshots for a look by eye (LEDVORA_SNIMKY names the folder).
    void screenshots()
    {
        // Skipped in ordinary runs. The folder should already exist, since save() does not create
        // it and its failure fails the test.
        const QString dir = qEnvironmentVariable("LEDVORA_SNIMKY");
        if (dir.isEmpty())
            QSKIP("LEDVORA_SNIMKY not set");
        TFSplashForm splash(VersionInfo::ofProgram());
        splash.setText(QStringLiteral("Připravuji knihu faktur..."));
        QVERIFY(splash.grab().save(dir + QStringLiteral("/splash.png")));
        TFAbout about(VersionInfo::ofProgram());
        QVERIFY(about.grab().save(dir + QStringLiteral("/about.png")));
        // Calls the button's handler directly, so the second picture shows the box with its
        // details open.
        about.DetailsBtnClick();
        QVERIFY(about.grab().save(dir + QStringLiteral("/about-podrobnosti.png")));
        TFNoveVlastnosti nove;
        QVERIFY(nove.grab().save(dir + QStringLiteral("/nove-vlastnosti.png")));
        ZobrazNapovedu(4033);
        QVERIFY(TFNapoveda::Existujici()->grab().save(dir + QStringLiteral("/napoveda.png")));
    }
};

QTEST_MAIN(tst_OknaProgramu)
#include "tst_OknaProgramu.moc"
