#include "MainWinFixture.h"
#include "support/ScriptedDialogs.h"

#include "app/ProgramSettings.h"
#include "app/WindowsColor.h"
#include "ui/controls/TDBEdit.h"
#include "ui/controls/TDBGrid.h"
#include "ui/dialogs/BarvaComboBox.h"
#include "ui/dialogs/TFKonfiguraceNew.h"
#include "ui/dialogs/TFNoveVlastnosti.h"
#include "ui/help/Napoveda.h"
#include "ui/help/TFNapoveda.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>
#include <QTabWidget>
#include <QtTest>

namespace {

// The stored preference; invalid when it was never written.
QVariant ulozeno(const char *key)
{
    QSettings s{QLatin1String(kSettingsOrganization), QLatin1String(kSettingsApplication)};
    return s.value(QLatin1String(kSettingsGroup) + QLatin1Char('/') + QLatin1String(key));
}

QColor zaklad(const QWidget *w)
{
    return w->palette().color(QPalette::Base);
}

void klik(const QWidget &okno, const char *tlacitko)
{
    QTest::mouseClick(ovladac<QPushButton>(okno, tlacitko), Qt::LeftButton);
}

} // namespace

class tst_Konfigurace : public QObject
{
    Q_OBJECT

    ScriptedDialogs d;
    MainWinFixture x;

    TFKonfiguraceNew *otevri()
    {
        x.w->Akce(QStringLiteral("Konfigurace1"))->trigger();
        return FKonfiguraceNew;
    }

private slots:
    void init()
    {
        QSettings{QLatin1String(kSettingsOrganization), QLatin1String(kSettingsApplication)}.clear();
        DefaultSettings();
        if (!x.w && !x.start(QStringLiteral("sqlite")))
            QFAIL("start-up failed");
        Konfigurace.ZOBRAZOVAT_NOVE_VLASTNOST = false;
        x.w->SetColor();
        x.w->PrebarviOkna();
    }
    void cleanup()
    {
        if (FKonfiguraceNew)
            delete FKonfiguraceNew;
    }

    // A colour changed in the dialog recolours the grid and the highlighted boxes of the invoice
    // panel at "Použij" and "OK"; only "OK" writes it.
    void colourAppliedAndWritten_data()
    {
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<bool>("recoloured");
        QTest::addColumn<bool>("written");
        QTest::addColumn<bool>("open");
        QTest::newRow("OK") << QStringList{"OKBtn"} << true << true << false;
        QTest::newRow("Použij") << QStringList{"ApplyBtn"} << true << false << true;
        QTest::newRow("Použij, Storno") << QStringList{"ApplyBtn", "CancelBtn"} << true << false << false;
        QTest::newRow("Storno") << QStringList{"CancelBtn"} << false << false << false;
    }
    void colourAppliedAndWritten()
    {
        QFETCH(QStringList, buttons);
        QFETCH(bool, recoloured);
        QFETCH(bool, written);
        QFETCH(bool, open);
        TFMain &w = *x.w;
        auto *grid = ovladac<TDBGrid>(w, "DBGridFaktury");
        auto *evidencni = ovladac<TDBEdit>(w, "eEvidencniCislo"); // highlighted, read-only
        const QColor gridBefore = zaklad(grid), boxBefore = zaklad(evidencni);
        QCOMPARE(boxBefore, QColor(0xC0, 0xDC, 0xC0));

        QPointer<TFKonfiguraceNew> k = otevri();
        ovladac<QComboBox>(*k, "cbGrid")->setCurrentText(QStringLiteral("Červená"));
        ovladac<QComboBox>(*k, "cbZvyrazPolozekD")->setCurrentText(QStringLiteral("Krémová"));
        for (const QString &b : buttons)
            klik(*k, qPrintable(b));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        QCOMPARE(zaklad(grid), recoloured ? QColor(Qt::red) : gridBefore);
        QCOMPARE(zaklad(evidencni), recoloured ? QColor(0xFF, 0xFB, 0xF0) : boxBefore);
        QCOMPARE(ulozeno("COLOR_GRID").isValid(), written);
        if (written) {
            QCOMPARE(ulozeno("COLOR_GRID").toUInt(), 0x0000FFu);
            QCOMPARE(ulozeno("COLOR_ZVYRAZ_POLOZKA_DISABLED").toUInt(), 0xF0FBFFu);
        }
        QCOMPARE(!k.isNull(), open);
        QCOMPARE(FKonfiguraceNew != nullptr, open);
    }

    // "Výchozí" loads the defaults into the controls and applies nothing until "Použij".
    void defaultsReset()
    {
        Konfigurace.THEME = QStringLiteral("Jiné");
        Konfigurace.COLOR_GRID = 0x0000FF;
        Konfigurace.COLOR_EDITFORM = 0x123456;
        Konfigurace.AUTOEDIT = true;
        Konfigurace.ULOZADRESU = 0;
        Konfigurace.MAXPOCKONTAKTU = 7;
        Konfigurace.MAXPOCNEPOUZITYCHKONTAKTU = 11;
        x.w->SetColor();
        TFKonfiguraceNew &k = *otevri();
        QCOMPARE(ovladac<QComboBox>(k, "cbEditForm")->currentText(), QStringLiteral("Uživatelská"));
        klik(k, "DefaultBtn");
        QCOMPARE(ovladac<QComboBox>(k, "cbTheme")->currentText(), QStringLiteral("Office11Adaptive"));
        QVERIFY(ovladac<QCheckBox>(k, "cbToolBarCaption")->isChecked());
        const QString okno = QStringLiteral("Současná barva pozadí okna");
        const QString info = QStringLiteral("Současná barva informačního pozadí");
        const QStringList colours{"cbGrid", "cbTreeView", "cbEditForm", "cbNormalPolozekE", "cbNormalPolozekD",
                                  "cbZvyrazPolozekE", "cbZvyrazPolozekD"};
        const QStringList expected{okno, okno, info, okno, info, QStringLiteral("Žlutozelená"),
                                   QStringLiteral("Zelená barva peněz")};
        for (int i = 0; i < colours.size(); ++i)
            QCOMPARE(ovladac<QComboBox>(k, qPrintable(colours[i]))->currentText(), expected[i]);
        QVERIFY(!ovladac<QCheckBox>(k, "cbAutoEdit")->isChecked());
        for (const char *c : {"cbHistoryCaseSensitive", "cbPredvyplnitVyrizovalFaktura", "cbZobrazovatNoveVlastnosti",
                              "cbPredvyplnitOdesilatelePrijemce"})
            QVERIFY2(ovladac<QCheckBox>(k, c)->isChecked(), c);
        QVERIFY(ovladac<QRadioButton>(k, "rgUlozAdresu1")->isChecked());
        QCOMPARE(ovladac<QSpinBox>(k, "cbMaxPocKontaktu")->value(), 500);
        QCOMPARE(ovladac<QSpinBox>(k, "cbMaxPocNepouzitychDnu")->value(), 60);

        auto *grid = ovladac<TDBGrid>(*x.w, "DBGridFaktury");
        QCOMPARE(zaklad(grid), QColor(Qt::red));
        klik(k, "ApplyBtn");
        QCOMPARE(zaklad(grid), QApplication::palette(grid).color(QPalette::Base));
        QVERIFY(!ulozeno("THEME").isValid());
    }

    // A value outside the radio group's items selects none and survives "Použij".
    void addressModeOutOfRange()
    {
        Konfigurace.ULOZADRESU = 5;
        TFKonfiguraceNew &k = *otevri();
        for (const char *r : {"rgUlozAdresu0", "rgUlozAdresu1", "rgUlozAdresu2"})
            QVERIFY2(!ovladac<QRadioButton>(k, r)->isChecked(), r);
        klik(k, "ApplyBtn");
        QCOMPARE(int(Konfigurace.ULOZADRESU), 5);
    }

    // The command shows one window; closed, it is gone and the next use makes a new one.
    void oneInstance()
    {
        TFKonfiguraceNew *first = otevri();
        QVERIFY(first && first->isVisible());
        QCOMPARE(otevri(), first);
        QCOMPARE(x.w->findChildren<TFKonfiguraceNew *>().size(), 1);
        QVERIFY(!first->isModal());
        klik(*first, "CancelBtn");
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(FKonfiguraceNew, nullptr);
        QVERIFY(x.w->findChildren<TFKonfiguraceNew *>().isEmpty());
        QVERIFY(otevri() != nullptr);
    }

    // "Uživatelská..." asks for a colour; a chosen one shows as "Uživatelská", a cancelled choice
    // returns to the colour before.
    void customColour()
    {
        TFKonfiguraceNew &k = *otevri();
        auto *c = ovladac<BarvaComboBox>(k, "cbGrid");
        QCOMPARE(c->currentText(), QStringLiteral("Současná barva pozadí okna"));
        std::optional<QColor> answer = QColor(1, 2, 3);
        c->VyberBarvu = [&](const QColor &, QWidget *) { return answer; };
        const int custom = c->findText(QStringLiteral("Uživatelská..."));
        c->setCurrentIndex(custom);
        emit c->activated(custom);
        QCOMPARE(c->currentText(), QStringLiteral("Uživatelská"));
        QCOMPARE(c->Barva(), 0x030201u);

        answer.reset();
        const int again = c->findText(QStringLiteral("Uživatelská..."));
        c->setCurrentIndex(again);
        emit c->activated(again);
        QCOMPARE(c->currentText(), QStringLiteral("Uživatelská"));
        QCOMPARE(c->Barva(), 0x030201u);
        QCOMPARE(c->findText(QStringLiteral("Uživatelská")), again - 1); // one custom entry only
    }

    // A theme chosen in the list is shown at once; "Storno" leaves it on screen but not in the settings.
    void themePreview()
    {
        QStringList used;
        SetTemataNastroju({[] { return QStringList{"Default", "Aluminum", "Office11Adaptive"}; },
                           [&](const QString &t) { used << t; }});
        TFKonfiguraceNew &k = *otevri();
        auto *t = ovladac<QComboBox>(k, "cbTheme");
        QCOMPARE(t->count(), 3);
        QCOMPARE(t->itemText(0), QStringLiteral("Aluminum"));
        QCOMPARE(t->currentText(), QStringLiteral("Office11Adaptive"));
        t->setCurrentIndex(0);
        emit t->activated(0);
        QCOMPARE(used, QStringList{"Aluminum"});
        klik(k, "CancelBtn");
        QCOMPARE(Konfigurace.THEME, QStringLiteral("Office11Adaptive"));
        SetTemataNastroju({});
    }

    // "Nápověda" opens the page of the active tab.
    void helpOfActivePage_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("page");
        QTest::newRow("Parametry") << 0 << "qrc:/napoveda/konfigurace.html#parametry";
        QTest::newRow("Barvy") << 1 << "qrc:/napoveda/konfigurace.html#barvy";
    }
    void helpOfActivePage()
    {
        QFETCH(int, tab);
        QFETCH(QString, page);
        TFKonfiguraceNew &k = *otevri();
        ovladac<QTabWidget>(k, "pc")->setCurrentIndex(tab);
        klik(k, "Button1");
        QVERIFY(TFNapoveda::Existujici());
        QCOMPARE(TFNapoveda::Existujici()->Stranka().toString(), page);
        delete TFNapoveda::Existujici();
    }

    // F1 opens the page of the window in use at the place of the control in use; in the
    // configuration a button outside the tabs gives the tab shown.
    void f1OpensThePlaceInUse_data()
    {
        QTest::addColumn<bool>("konfigurace");
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("page");
        QTest::newRow("supplier") << false << -1 << "DBDodavatel" << "faktura.html#dodavatel";
        QTest::newRow("postal code") << false << -1 << "DBVyberPSC" << "faktura.html#obec";
        QTest::newRow("public contract") << false << -1 << "eCisloVerejneZakazky" << "faktura.html#zakazka";
        QTest::newRow("registration number") << false << -1 << "eEvidencniCislo" << "faktura.html#evidencni";
        QTest::newRow("invoice grid") << false << -1 << "DBGridFaktury" << "kniha.html";
        QTest::newRow("configuration OK, Parametry") << true << 0 << "OKBtn" << "konfigurace.html#parametry";
        QTest::newRow("configuration OK, Barvy") << true << 1 << "OKBtn" << "konfigurace.html#barvy";
        QTest::newRow("configuration theme") << true << 1 << "cbTheme" << "konfigurace.html#tema";
    }
    void f1OpensThePlaceInUse()
    {
        QFETCH(bool, konfigurace);
        QFETCH(int, tab);
        QFETCH(QString, control);
        QFETCH(QString, page);
        InstalujNapovedu(*qApp);
        // The main window shown once starts its timers; later tests show it for the first time.
        struct Skryj
        {
            QWidget *w;
            ~Skryj() { w->hide(); }
        } skryj{x.w.get()};
        QWidget *okno = x.w.get();
        if (konfigurace) {
            okno = otevri();
            ovladac<QTabWidget>(*okno, "pc")->setCurrentIndex(tab);
        }
        okno->show();
        QApplication::setActiveWindow(okno);
        QVERIFY(QTest::qWaitForWindowActive(okno));
        auto *c = okno->findChild<QWidget *>(control);
        QVERIFY(c);
        c->setFocus();
        QWidget *focus = QApplication::focusWidget();
        QVERIFY(focus && (focus == c || c->isAncestorOf(focus)));
        QTest::keyClick(focus, Qt::Key_F1);
        QVERIFY(TFNapoveda::Existujici());
        QCOMPARE(TFNapoveda::Existujici()->Stranka().toString(), QStringLiteral("qrc:/napoveda/") + page);
        delete TFNapoveda::Existujici();
    }

    // With the setting on, the new-features window opens a second after the main window shows.
    void newFeaturesAfterStart()
    {
        Konfigurace.ZOBRAZOVAT_NOVE_VLASTNOST = true;
        QString shown;
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            if (auto *n = qobject_cast<TFNoveVlastnosti *>(QApplication::activeModalWidget())) {
                shown = n->windowTitle();
                n->reject();
            }
        });
        poll.start(50);
        QElapsedTimer since;
        since.start();
        x.w->show();
        QTRY_COMPARE_WITH_TIMEOUT(shown, QStringLiteral("Nové vlastnosti programu"), 10000);
        QVERIFY(since.elapsed() >= 900);
        x.w->hide();
    }

    // Screenshots of both pages for a look by eye (LEDVORA_SNIMKY names the folder).
    void screenshots()
    {
        const QString dir = qEnvironmentVariable("LEDVORA_SNIMKY");
        if (dir.isEmpty())
            QSKIP("LEDVORA_SNIMKY not set");
        TFKonfiguraceNew &k = *otevri();
        auto *pc = ovladac<QTabWidget>(k, "pc");
        for (int i = 0; i < 2; ++i) {
            pc->setCurrentIndex(i);
            QCoreApplication::processEvents();
            QVERIFY(k.grab().save(dir + QStringLiteral("/konfigurace-%1.png").arg(i)));
        }
    }
};

QTEST_MAIN(tst_Konfigurace)
#include "tst_Konfigurace.moc"
