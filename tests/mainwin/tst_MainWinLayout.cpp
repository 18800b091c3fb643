#include "MainWinFixture.h"
#include "support/ScriptedDialogs.h"

#include "app/ProgramSettings.h"
#include "app/WindowsColor.h"
#include "data/Tdm.h"
#include "packages/TInterniInfo.h"
#include "ui/controls/TDBGrid.h"
#include "ui/controls/TDBGridHeader.h"
#include "ui/controls/TDataControl.h"
#include "ui/filter/TFFormFiltrQ.h"
#include "ui/main/FiltrWheelRule.h"
#include "ui/main/FocusFrame.h"
#include "ui/main/LedvoraApplication.h"
#include "ui/main/ProgramTheme.h"

#include <QAction>
#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScreen>
#include <QSettings>
#include <QSplitter>
#include <QTreeWidget>
#include <QWheelEvent>
#include <QtTest>

// Grid layouts, placement, caption, themes and colours of the main window.
class tst_MainWinLayout : public QObject
{
    Q_OBJECT

    static QStringList poradi(const TDBGrid &g)
    {
        QStringList out;
        for (int v = 0; v < g.ColumnCount(); ++v) {
            const int l = g.horizontalHeader()->logicalIndex(v);
            out << g.ColumnFieldName(l) + (g.isColumnHidden(l) ? QStringLiteral("-") : QString())
                       + QLatin1Char(':') + QString::number(g.isColumnHidden(l) ? 0 : g.columnWidth(l));
        }
        return out << QString::number(g.verticalHeader()->defaultSectionSize());
    }
    static void zmen(TDBGrid &g, const char *presun, const char *skryj)
    {
        QHeaderView *h = g.horizontalHeader();
        h->moveSection(h->visualIndex(g.FindColumn(QLatin1String(presun))), 0);
        h->resizeSection(g.FindColumn(QLatin1String(presun)), 321);
        g.setColumnHidden(g.FindColumn(QLatin1String(skryj)), true);
        g.verticalHeader()->setDefaultSectionSize(31);
    }

private slots:
    void init()
    {
        QSettings(QLatin1String(kSettingsOrganization), QLatin1String(kSettingsApplication)).clear();
        DefaultSettings();
    }
    void cleanup() { ApplyTheme(QString()); }

    // A changed layout survives into a new window on the same preferences; "Výchozí nastavení
    // mřížky" brings back the designed one, each grid its own.
    void layoutsAreKeptAndRestored()
    {
        ScriptedDialogs d;
        MainWinFixture x;
        if (!x.start(QStringLiteral("sqlite")))
            QFAIL("start-up failed");
        const QList<const char *> mrizky{"DBGridFaktury", "dbGridUcetniPolozky", "dbGridRozpoctovePolozky"};
        QStringList navrzene;
        for (const char *m : mrizky)
            navrzene << poradi(*ovladac<TDBGrid>(*x.w, m)).join(QLatin1Char(' '));
        zmen(*ovladac<TDBGrid>(*x.w, "DBGridFaktury"), "Dodavatel", "Ident");
        zmen(*ovladac<TDBGrid>(*x.w, "dbGridUcetniPolozky"), "MajetekId", "UcetNazevLookup");
        zmen(*ovladac<TDBGrid>(*x.w, "dbGridRozpoctovePolozky"), "AkceKodLookup", "Castka");
        QStringList zmenene;
        for (const char *m : mrizky)
            zmenene << poradi(*ovladac<TDBGrid>(*x.w, m)).join(QLatin1Char(' '));
        QVERIFY(zmenene != navrzene);

        x.w.reset(); // saved when the window goes
        QSettings s{QLatin1String(kSettingsOrganization), QLatin1String(kSettingsApplication)};
        for (const char *sekce : {"TFMainDBGridFaktury", "TFMainDBGridFakturyVychozi", "TFMaindbGridUcetniPolozky",
                                  "TFMaindbGridRozpoctovePolozkyVychozi"})
            QVERIFY2(s.childGroups().contains(QLatin1String(sekce)), sekce);

        x.w = std::make_unique<TFMain>(*x.m);
        for (int i = 0; i < mrizky.size(); ++i)
            QCOMPARE(poradi(*ovladac<TDBGrid>(*x.w, mrizky[i])).join(QLatin1Char(' ')), zmenene[i]);

        // The item grids come back one by one; the invoice grid is untouched by theirs.
        x.w->Akce(QStringLiteral("aGridUcetniPolozkyObnovLayout"))->trigger();
        QCOMPARE(poradi(*ovladac<TDBGrid>(*x.w, "dbGridUcetniPolozky")).join(QLatin1Char(' ')), navrzene[1]);
        QCOMPARE(poradi(*ovladac<TDBGrid>(*x.w, "DBGridFaktury")).join(QLatin1Char(' ')), zmenene[0]);
        x.w->Akce(QStringLiteral("aGridFakturyObnovLayout"))->trigger();
        x.w->Akce(QStringLiteral("aGridRozpoctovePolozkyObnovLayout"))->trigger();
        for (int i = 0; i < mrizky.size(); ++i)
            QCOMPARE(poradi(*ovladac<TDBGrid>(*x.w, mrizky[i])).join(QLatin1Char(' ')), navrzene[i]);
        QVERIFY2(d.count() == 0, qPrintable(d.texts().join(QLatin1Char('|'))));
    }

    // The window's place is stored in "Main"; the first start fits the available screen.
    void placementAndFirstSize()
    {
        ScriptedDialogs d;
        MainWinFixture x;
        if (!x.start(QStringLiteral("sqlite")))
            QFAIL("start-up failed");
        const QRect a = x.w->screen()->availableGeometry();
        QVERIFY2(x.w->width() <= a.width() && x.w->height() + 30 <= a.height(),
                 qPrintable(QStringLiteral("%1×%2 on %3×%4").arg(x.w->width()).arg(x.w->height()).arg(a.width()).arg(a.height())));
        QVERIFY(x.w->minimumSizeHint().height() <= x.w->height());
        x.w->setGeometry(a.left() + 10, a.top() + 20, 500, 400);
        x.w.reset();
        QVERIFY(QSettings(QLatin1String(kSettingsOrganization), QLatin1String(kSettingsApplication))
                    .contains(QStringLiteral("Main/Geometry")));
        x.w = std::make_unique<TFMain>(*x.m);
        QCOMPARE(x.w->size(), QSize(500, 400));
    }

    // The caption is exactly the designed one with the run state; Qt adds no application name.
    void captionExactly()
    {
        ScriptedDialogs d;
        MainWinFixture x;
        if (!x.start(QStringLiteral("sqlite")))
            QFAIL("start-up failed");
        const TInterniInfo &ii = *x.m->InterniInfo;
        const QString nazev = x.m->qrCAdresyUP->FieldByName(QStringLiteral("NazevUPven"))->AsString();
        QVERIFY(!nazev.isEmpty());
        QCOMPARE(x.w->windowTitle(), QStringLiteral("Ledvora - %1, 512201 %2, 1001 %3, %4")
                                         .arg(ii.Server, nazev, ii.PlneJmeno, sAplikaceRealneOpravneni(ii.Opravneni)));

        // A display name would be appended to every caption by the window system's integration;
        // none is set, so the display name follows the application name.
        const QString jmeno = QCoreApplication::applicationName();
        LedvoraApplication::SetIdentity();
        QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("Ledvora"));
        QCoreApplication::setApplicationName(QStringLiteral("zkouska"));
        QCOMPARE(QGuiApplication::applicationDisplayName(), QStringLiteral("zkouska"));
        QCoreApplication::setApplicationName(jmeno);
    }

    // Every title shows whole, none is a raw field name; attachments are shown by name.
    void titlesAndTexts()
    {
        ScriptedDialogs d;
        MainWinFixture x;
        if (!x.start(QStringLiteral("sqlite")))
            QFAIL("start-up failed");
        for (const char *m : {"DBGridFaktury", "dbGridUcetniPolozky", "dbGridRozpoctovePolozky"}) {
            const TDBGrid &g = *ovladac<TDBGrid>(*x.w, m);
            const auto *h = static_cast<const TDBGridHeader *>(g.horizontalHeader());
            for (int c = 0; c < g.ColumnCount(); ++c) {
                const QString t = g.ColumnTitle(c);
                QVERIFY2(!t.contains(QRegularExpression(QStringLiteral("[a-z][A-Z]"))), qPrintable(t)); // no field names
                QVERIFY2(g.columnWidth(c) >= h->TitleWidth(c) && h->TitleWidth(c) > g.fontMetrics().horizontalAdvance(t),
                         qPrintable(QStringLiteral("%1: %2 < %3").arg(t).arg(g.columnWidth(c)).arg(h->TitleWidth(c))));
            }
        }
        x.w->resize(1280, 980); // the designed size, wider than the test's screen
        x.w->show();
        QVERIFY(QTest::qWaitForWindowExposed(x.w.get()));
        const QAbstractItemView *tree = ovladac<QTreeWidget>(*x.w, "TreeView");
        QVERIFY2(ovladac<QSplitter>(*x.w, "vgSplitter3")->sizes().value(0) >= tree->sizeHintForColumn(0),
                 qPrintable(QStringLiteral("%1 < %2").arg(ovladac<QSplitter>(*x.w, "vgSplitter3")->sizes().value(0)).arg(tree->sizeHintForColumn(0))));

        const TDBGrid &g = *ovladac<TDBGrid>(*x.w, "DBGridFaktury");
        const int c = g.FindColumn(QStringLiteral("Prilohy"));
        QVERIFY(g.ColumnText(c));
        QCOMPARE(g.ColumnText(c)(QVariant(5)), QStringLiteral("Faktura, Dodací list"));
    }

    // The handling employee's box (tag 11) takes the colours of the other highlighted boxes.
    void handlerBoxColouredAsHighlighted()
    {
        ScriptedDialogs d;
        MainWinFixture x;
        if (!x.start(QStringLiteral("sqlite")))
            QFAIL("start-up failed");
        const QWidget *vyrizoval = ovladac<QWidget>(*x.w, "DBVyrizovalOSC");
        const QWidget *dodavatel = ovladac<QWidget>(*x.w, "DBDodavatel");
        QCOMPARE(vyrizoval->palette().color(QPalette::Base), WinColorToQColor(Konfigurace.COLOR_ZVYRAZ_POLOZKA_DISABLED));
        QCOMPARE(vyrizoval->palette().color(QPalette::Base), dodavatel->palette().color(QPalette::Base));
        x.w->Akce(QStringLiteral("OpravitFakturu2"))->trigger();
        QCOMPARE(x.m->qrDfpFaktury->GetState(), TDataSet::State::Edit);
        QCOMPARE(vyrizoval->palette().color(QPalette::Base), WinColorToQColor(Konfigurace.COLOR_ZVYRAZ_POLOZKA_ENABLED));
        QCOMPARE(vyrizoval->palette().color(QPalette::Base), dodavatel->palette().color(QPalette::Base));
    }

    // The wheel over the filter builder moves the focused grid's dataset by whole notches only.
    void wheelInFilterBuilder()
    {
        ScriptedDialogs d;
        MainWinFixture x;
        if (!x.start(QStringLiteral("sqlite")))
            QFAIL("start-up failed");
        x.vypnoutInterval();
        TFFormFiltrQ filtr;
        auto *grid = new TDBGrid(&filtr);
        grid->SetDataSource(x.m->dsDfpFaktury);
        filtr.show();
        QVERIFY(QTest::qWaitForWindowActive(&filtr));
        grid->setFocus();
        TDataSet *f = x.m->qrDfpFaktury;
        QVERIFY(f->RecordCount() >= 3);
        f->First();
        auto kolo = [&](int delta) {
            QWheelEvent e(QPointF(5, 5), QPointF(5, 5), {}, QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            return FiltrWheelRule(grid->viewport(), &e);
        };
        QVERIFY(kolo(-250)); // two notches forward, the rest dropped
        QCOMPARE(f->RecNo(), 3);
        QVERIFY(kolo(119)); // less than a notch: consumed, no move
        QCOMPARE(f->RecNo(), 3);
        QVERIFY(kolo(120));
        QCOMPARE(f->RecNo(), 2);
        filtr.hide();
        QVERIFY(!kolo(-120)); // another window: the wheel passes
    }

    // Each theme: the stored name picks it (unknown names the light default), the title cells take
    // the tool bar's colour, every data control's text reads well on its background while browsing
    // and editing, and the focused box has the frame. LEDVORA_SCREENSHOTS=<folder> keeps a picture.
    void themes_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("theme");
        QTest::newRow("default name") << "Office11Adaptive" << "Office11Adaptive";
        QTest::newRow("unknown name") << "OfficeXP" << "Office11Adaptive";
        QTest::newRow("dark") << "Tmave" << "Tmave";
        QTest::newRow("high contrast") << "VysokyKontrast" << "VysokyKontrast";
    }
    void themes()
    {
        QFETCH(QString, stored);
        QFETCH(QString, theme);
        ScriptedDialogs d;
        Konfigurace.THEME = stored;
        MainWinFixture x;
        if (!x.start(QStringLiteral("sqlite")))
            QFAIL("start-up failed");
        TFMain &w = *x.w;
        QCOMPARE(AppliedTheme(), theme);
        const QColor lista = QApplication::palette(ovladac<QWidget>(w, "tbxToolBarFaktury")).color(QPalette::Window);
        QCOMPARE(ovladac<TDBGrid>(w, "DBGridFaktury")->horizontalHeader()->palette().color(QPalette::Button), lista);
        w.resize(1280, 980);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        for (bool upravy : {false, true}) {
            if (upravy)
                w.Akce(QStringLiteral("OpravitFakturu2"))->trigger();
            for (const QWidget *c : ovladac<QWidget>(w, "apFaktury")->findChildren<QWidget *>()) {
                if (!dynamic_cast<const TDataControl *>(c) || !c->isVisibleTo(&w))
                    continue;
                const double kontrast = ContrastRatio(c->palette().color(QPalette::Text), c->palette().color(QPalette::Base));
                QVERIFY2(kontrast >= 4.5, qPrintable(QStringLiteral("%1: %2 (%3 on %4)")
                                                         .arg(c->objectName())
                                                         .arg(kontrast)
                                                         .arg(c->palette().color(QPalette::Text).name(),
                                                              c->palette().color(QPalette::Base).name())));
            }
        }
        QWidget *cislo = ovladac<QWidget>(w, "DBCisloFaktury");
        w.activateWindow();
        cislo->setFocus();
        QTRY_VERIFY(FocusFrame::Current());
        QCOMPARE(FocusFrame::Current()->Target(), cislo);
        QCOMPARE(FocusFrame::Current()->geometry(), cislo->geometry().adjusted(-2, -2, 2, 2));
        // The invoice grid sits in a splitter: its frame must not become a third pane of it.
        auto *splitter = ovladac<QSplitter>(w, "vgSplitter1");
        auto *grid = ovladac<TDBGrid>(w, "DBGridFaktury");
        const QRect gridRect = grid->geometry();
        grid->setFocus();
        QTRY_COMPARE(FocusFrame::Current() ? FocusFrame::Current()->Target() : nullptr, static_cast<QWidget *>(grid));
        QCOMPARE(splitter->count(), 2);
        QCOMPARE(grid->geometry(), gridRect);
        QCOMPARE(FocusFrame::Current()->geometry(),
                 QRect(grid->mapTo(FocusFrame::Current()->parentWidget(), QPoint()), grid->size()).adjusted(-2, -2, 2, 2));
        if (const QString dir = qEnvironmentVariable("LEDVORA_SCREENSHOTS"); !dir.isEmpty())
            QVERIFY(w.grab().save(QDir(dir).filePath(QStringLiteral("ledvora-%1.png").arg(theme))));
        x.m->qrDfpFaktury->Cancel();
    }
};

QTEST_MAIN(tst_MainWinLayout)
#include "tst_MainWinLayout.moc"
