/*
 * Tests the main window as a whole, from the tree of years and the date interval to searching,
 * rights, editing and closing. Each test starts the program anew on SQLite through MainWinFixture,
 * with 15 March 2021 as today unless it passes another date. ScriptedDialogs is created before the
 * fixture, answers questions from its queue and records their texts. What the invoice grid shows
 * is compared as the list of numbers from x.cisla(). A modal window blocks the call that opens it,
 * so its handler is armed beforehand.
 */
#include "MainWinFixture.h"
#include "support/ScriptedDialogs.h"

#include "app/Exception.h"
#include "data/Tdm.h"
#include "espis/TESpis.h"
#include "ui/controls/TDBGrid.h"
#include "ui/filter/TFDialogJednoduchyFiltrDveCisla.h"
#include "ui/filter/TFFormFiltrQ.h"
#include "data/FakturyEnabling.h"
#include "ui/controls/TDBLookupComboBox.h"
#include "ui/controls/TDBNavigator.h"
#include "ui/main/TPanelFaktura.h"
#include "ui/main/TPanelPolozky.h"
#include "ui/forms/TFDialogNajdi.h"
#include "ui/help/TFNapoveda.h"

#include <QAction>
#include <QCheckBox>
#include "ui/main/IntervalDateEdit.h"
#include <QLabel>
#include <QPointer>
#include <QMenuBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QtTest>

using Answer = Dialogs::Answer;

class tst_TFMain : public QObject
{
    Q_OBJECT

    static QStringList deti(QTreeWidget *t)
    {
        // The texts of the years directly under the single root node, in the order of the tree;
        // deeper nodes are left out.
        QStringList out;
        for (int i = 0; i < t->topLevelItem(0)->childCount(); ++i)
            out << t->topLevelItem(0)->child(i)->text(0);
        return out;
    }
    static QTreeWidgetItem *rok(TFMain &w, int r)
    {
        // Finds the node by its exact text at any depth. A year that is not in the tree gives a
        // null pointer, because value(0) of an empty list is a default value.
        const QList<QTreeWidgetItem *> found = ovladac<QTreeWidget>(w, "TreeView")->findItems(QStringLiteral("Rok %1").arg(r),
                                                                     Qt::MatchExactly | Qt::MatchRecursive);
        return found.value(0);
    }

private slots:
    // Start on 15 March 2021: years 2015 to 2021, the current year open with the last week.
    void startShowsCurrentYearWithInterval()
    {
        ScriptedDialogs d;
        MainWinFixture x;
        if (!x.start(QStringLiteral("sqlite")))
            QFAIL("start-up failed");
        TFMain &w = *x.w;
        QCOMPARE(deti(ovladac<QTreeWidget>(w, "TreeView")), (QStringList{"Rok 2015", "Rok 2016", "Rok 2017", "Rok 2018", "Rok 2019",
                                                "Rok 2020", "Rok 2021"}));
        QCOMPARE(ovladac<QTreeWidget>(w, "TreeView")->currentItem()->text(0), QStringLiteral("Rok 2021"));
        QCOMPARE(w.RokFaktur(), 2021);
        // The last week runs from today back by seven days: 15 March gives 8 to 15 March 2021,
        // both in the boxes. Invoices A and H fall into it.
        QCOMPARE(ovladac<IntervalDateEdit>(w, "eOdF")->date(), QDate(2021, 3, 8));
        QCOMPARE(ovladac<IntervalDateEdit>(w, "eDoF")->date(), QDate(2021, 3, 15));
        QVERIFY(ovladac<QCheckBox>(w, "cbZapF")->isChecked());
        QVERIFY(ovladac<QLabel>(w, "lFiltrF")->isVisibleTo(&w));
        QCOMPARE(ovladac<QLabel>(w, "lNazevFaktur")->text(), QStringLiteral("Kniha přijatých faktur za rok 2021"));
        QCOMPARE(x.cisla(), (QStringList{"A", "H"}));
        QVERIFY(w.Akce(QStringLiteral("OnFiltrFaktury"))->isChecked());
        QCOMPARE(ovladac<QToolButton>(w, "TBXStatusFiltr")->text(), QStringLiteral("Filtr zapnut"));
        QCOMPARE(ovladac<QLabel>(w, "lStav")->text(), QStringLiteral("Kniha faktur: prohlížení"));
        QCOMPARE(ovladac<QTabWidget>(w, "pc")->currentWidget(), ovladac<QWidget>(w, "apFaktury"));
        QCOMPARE(w.Akce(QStringLiteral("NovaFaktura2"))->shortcut(), QKeySequence(QStringLiteral("Ctrl+N")));
        QVERIFY(ovladac<QLabel>(w, "lPrihlaseni")->text().startsWith(QStringLiteral("Nejste přihlášeni k eSpis <a href=\"Přihlásit\"")));
        // A start with nothing wrong asks and tells nothing; if it does, the texts are printed
        // with the failure.
        QVERIFY2(d.count() == 0, qPrintable(d.texts().join(QLatin1Char('|'))));
    }

    // Tree changes: an older year shows December (received or sent), the root the last week, the
    // interval switched off the whole year; the selection of several rows does not survive.
    void treeAndInterval()
    {
        ScriptedDialogs d;
        MainWinFixture x;
        if (!x.start(QStringLiteral("sqlite")))
            QFAIL("start-up failed");
        TFMain &w = *x.w;

        // A selection is made first so that there is something for the change of year to clear:
        // both the mode and the selected rows must be gone afterwards.
        ovladac<TDBGrid>(w, "DBGridFaktury")->SetMultiSelect(true);
        ovladac<TDBGrid>(w, "DBGridFaktury")->SelectCurrentRow();
        // Making the node current is all a test has to do; the window reacts to it as to a click
        // and sets the interval and the title for the year.
        ovladac<QTreeWidget>(w, "TreeView")->setCurrentItem(rok(w, 2019));
        QVERIFY(!ovladac<TDBGrid>(w, "DBGridFaktury")->MultiSelect());
        QVERIFY(ovladac<TDBGrid>(w, "DBGridFaktury")->SelectedRows().isEmpty());
        QCOMPARE(ovladac<IntervalDateEdit>(w, "eOdF")->date(), QDate(2019, 12, 1));
        QCOMPARE(ovladac<IntervalDateEdit>(w, "eDoF")->date(), QDate(2019, 12, 31));
        QVERIFY(ovladac<QCheckBox>(w, "cbZapF")->isChecked());
        // Within December 2019 there are C and D. Switching the interval off adds E, which belongs
        // to the year but not to its last month.
        QCOMPARE(x.cisla(), (QStringList{"C", "D"}));

        x.vypnoutInterval();
        QVERIFY(!ovladac<QCheckBox>(w, "cbZapF")->isChecked());
        QVERIFY(!ovladac<QLabel>(w, "lFiltrF")->isVisibleTo(&w));
        QCOMPARE(x.cisla(), (QStringList{"C", "D", "E"}));
        QVERIFY(!w.Akce(QStringLiteral("OnFiltrFaktury"))->isChecked());
        QCOMPARE(ovladac<QToolButton>(w, "TBXStatusFiltr")->text(), QStringLiteral("Filtr vypnut"));

        // The interval typed by the user applies again with the button.
        ovladac<IntervalDateEdit>(w, "eOdF")->setDate(QDate(2019, 6, 1));
        // Changing the box alone does not filter; the command applies the dates and switches the
        // interval on again. From 1 June the list still holds C, D and E, from 6 December it holds
        // D alone.
        w.Akce(QStringLiteral("aZnovuFiltrujFaktury"))->trigger();
        QVERIFY(ovladac<QCheckBox>(w, "cbZapF")->isChecked());
        QCOMPARE(x.cisla(), (QStringList{"C", "D", "E"}));
        ovladac<IntervalDateEdit>(w, "eOdF")->setDate(QDate(2019, 12, 6));
        w.Akce(QStringLiteral("aZnovuFiltrujFaktury"))->trigger();
        QCOMPARE(x.cisla(), (QStringList{"D"}));

        QTreeWidget *strom = ovladac<QTreeWidget>(w, "TreeView");
        strom->setCurrentItem(strom->topLevelItem(0));
        // The root stands for all years, and -1 is how RokFaktur() says that no single year is
        // selected.
        QCOMPARE(w.RokFaktur(), -1);
        QCOMPARE(ovladac<QLabel>(w, "lNazevFaktur")->text(), QStringLiteral("Kniha přijatých faktur"));
        // Coming from 2019 with dates typed by hand, the root still brings the default week back.
        QCOMPARE(ovladac<IntervalDateEdit>(w, "eOdF")->date(), QDate(2021, 3, 8));
        QCOMPARE(x.cisla(), (QStringList{"A", "H"}));
        x.vypnoutInterval();
        QCOMPARE(x.cisla(), (QStringList{"A", "B", "C", "D", "E", "F", "H"}));
        QCOMPARE(d.count(), 0);
    }

    // A year node shows the invoices received from its first midnight to its last second, stored
    // with either separator of date and time.
    void yearKeepsItsEdges()
    {
        ScriptedDialogs d;
        MainWinFixture x;
        if (!x.start(QStringLiteral("sqlite")))
            QFAIL("start-up failed");
        QSqlQuery q(x.m->Backend()->database());
        // Pairs of invoice number and stored receipt date. B, E, D and H lie on the inner edges of
        // 2019, C in the first second of 2020 and F in the last second of 2018. SQLite compares
        // texts byte by byte and a space sorts before "T", so a limit written with one separator
        // could misplace a value stored with the other.
        const char *const prijeti[][2] = {{"B", "2019-01-01 00:00:00"}, {"E", "2019-01-01T00:00:00"},
                                          {"D", "2019-12-31 23:59:59"}, {"H", "2019-12-31T23:59:59.500"},
                                          {"C", "2020-01-01T00:00:00"}, {"F", "2018-12-31T23:59:59"}};
        // The date of sending is emptied because a year also takes invoices by that date, and one
        // left there could bring C or F into 2019.
        for (const auto &p : prijeti)
            QVERIFY(q.exec(QStringLiteral("UPDATE \"DfpFaktury\" SET \"DatumPrijeti\" = '%1', \"DatumOdeslani\" = NULL WHERE \"CisloFaktury\" = '%2'")
                               .arg(QLatin1String(p[1]), QLatin1String(p[0]))));
        ovladac<QTreeWidget>(*x.w, "TreeView")->setCurrentItem(rok(*x.w, 2019));
        // With the interval on, the year would show just its December, and the edge at 1 January
        // would go untested.
        x.vypnoutInterval();
        QCOMPARE(x.cisla(), (QStringList{"B", "D", "E", "H"}));
        QCOMPARE(d.count(), 0);
    }

    // A text too long for its field, set from code (paste, import), is refused naming the field the
    // clerk knows, and nothing is cut.
    void tooLongTextNamesTheField()
    {
        ScriptedDialogs d;
        MainWinFixture x;
        if (!x.start(QStringLiteral("sqlite")))
            QFAIL("start-up failed");
        TADODataSetPK1 &f = *x.m->qrDfpFaktury;
        f.Edit();
        TField *predmet = f.FieldByName(QStringLiteral("Predmet"));
        const QString before = predmet->AsString();
        try {
            // 500 characters go into a field of 300. The refusal comes as an exception at the
            // assignment itself, not later when the record is posted.
            predmet->SetAsString(QString(500, QLatin1Char('x')));
            QFAIL("a text longer than the field must be refused");
        } catch (const Exception &e) {
            QCOMPARE(e.Message(), QStringLiteral("Položka „Předmět“ smí mít nejvýše 300 znaků."));
        }
        // The field keeps its earlier value, neither emptied nor filled with the first 300
        // characters.
        QCOMPARE(predmet->AsString(), before);
        // Ends the edit begun above, so the window is not torn down with an invoice still open.
        f.Cancel();
    }

    void beforeFirstYearNothingIsOpen()
    {
        ScriptedDialogs d;
        MainWinFixture x;
        // The tree starts with 2015, so on 1 June 2014 there is no year to offer: the root has no
        // children, nothing is selected and the invoice query stays closed.
        if (!x.start(QStringLiteral("sqlite"), QDate(2014, 6, 1)))
            QFAIL("start-up failed");
        QCOMPARE(ovladac<QTreeWidget>(*x.w, "TreeView")->topLevelItem(0)->childCount(), 0);
        QVERIFY(!ovladac<QTreeWidget>(*x.w, "TreeView")->currentItem());
        QVERIFY(!x.m->qrDfpFaktury->Active());
    }

    void rights_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<bool>("xml");
        QTest::addColumn<bool>("full");
        // xml is the right to save invoices as XML, full the right to the commands that change
        // something. Level 2 keeps the first and loses the second; level 3 has neither.
        QTest::newRow("read and write") << 1 << true << true;
        QTest::newRow("read-only") << 2 << true << false;
        QTest::newRow("other") << 3 << false << false;
    }
    void rights()
    {
        QFETCH(int, level);
        QFETCH(bool, xml);
        QFETCH(bool, full);
        ScriptedDialogs d;
        MainWinFixture x;
        if (!x.start(QStringLiteral("sqlite")))
            QFAIL("start-up failed");
        TFMain &w = *x.w;
        x.m->InterniInfo->Opravneni = quint8(level);
        // The new level has no effect until the rights are worked out again, which also rebuilds
        // the window title checked below.
        w.NastavPrava();
        QCOMPARE(TFMain::PravoAkce(w.Akce(QStringLiteral("SaveToXMLF"))), xml);
        // The names are checked in a loop, and each is passed as the failure message so that the
        // report says which command has the wrong right.
        for (const char *n : {"PruvodcePruvodniListFaktura", "Konfigurace1", "aUlozAdresuFaktury",
                              "aUlozAdresyFaktura", "aPredvyplnovatDodavatele"})
            QVERIFY2(TFMain::PravoAkce(w.Akce(QLatin1String(n))) == full, n);
        const TInterniInfo &ii = *x.m->InterniInfo;
        const QString title = w.windowTitle();
        QVERIFY2(title.startsWith(QStringLiteral("Ledvora - %1, 512201 ").arg(ii.Server)), qPrintable(title));
        QVERIFY2(title.endsWith(QStringLiteral(", 1001 %1, %2").arg(ii.PlneJmeno, sAplikaceRealneOpravneni(quint8(level)))),
                 qPrintable(title));
    }

    // One cost centre hides the switch; two or more show it.
    void costCentreSwitchVisibility()
    {
        ScriptedDialogs d;
        MainWinFixture x;
        if (!x.start(QStringLiteral("sqlite")))
            QFAIL("start-up failed");
        QAction *a = x.w->Akce(QStringLiteral("aVyberUpF"));
        QCOMPARE(x.m->InterniInfo->PocetStredisek, 1);
        QVERIFY(!a->isVisible());
        x.m->InterniInfo->PocetStredisek = 2;
        // The count of cost centres is read when the rights are set, so changing the number alone
        // would leave the switch hidden.
        x.w->NastavPrava();
        QVERIFY(a->isVisible());
    }

    void newInvoiceSwitchesToCurrentYear()
    {
        ScriptedDialogs d;
        MainWinFixture x;
        if (!x.start(QStringLiteral("sqlite")))
            QFAIL("start-up failed");
        TFMain &w = *x.w;
        // Starts from a year without invoices and from another tab, so that the move to the
        // current year and to the invoice tab can both be seen.
        ovladac<QTreeWidget>(w, "TreeView")->setCurrentItem(rok(w, 2016));
        ovladac<QTabWidget>(w, "pc")->setCurrentWidget(ovladac<QWidget>(w, "apUcetniPolozky"));
        QCOMPARE(x.cisla(), QStringList());
        // eSpis ready (the login itself is tested with the eSpis client).
        x.m->Espis.ESpis = std::make_unique<TESpis>();
        // The sign-on flag is set by hand on a fresh client, since a new invoice needs eSpis ready
        // and no server runs in this test.
        x.m->Espis.ESpis->PrihlasenAplikace = true;
        // EAbort is how a command stops without a message. It is let pass here, and the checks
        // that follow decide whether the invoice was really begun.
        try {
            w.NovaFaktura2Execute();
        } catch (const EAbort &) {
        }
        QCOMPARE(ovladac<QTreeWidget>(w, "TreeView")->currentItem()->text(0), QStringLiteral("Rok 2021"));
        QCOMPARE(w.RokFaktur(), 2021);
        QCOMPARE(ovladac<QTabWidget>(w, "pc")->currentWidget(), ovladac<QWidget>(w, "apFaktury"));
        QCOMPARE(x.m->qrDfpFaktury->GetState(), TDataSet::State::Insert);
        // Nothing of the new invoice is split yet; the contract box shows what the invoice holds.
        QVERIFY(ovladac<QLabel>(w, "llUcetniPolozky")->text().contains(QStringLiteral("Částka není rozepsána")));
        QVERIFY(ovladac<QLabel>(w, "llRozpoctovePolozky")->text().contains(QStringLiteral("Částka není rozepsána")));
        // The box and the field are compared with the same text, so the box must show the default
        // the new record holds and not stay blank.
        QCOMPARE(ovladac<TDBLookupComboBox>(w, "eCisloVerejneZakazky")->currentText(), QStringLiteral("Nepodléhá VZ"));
        QCOMPARE(x.m->qrDfpFaktury->FieldByName(QStringLiteral("SystemoveCisloVZ"))->AsString(),
                 QStringLiteral("Nepodléhá VZ"));
        // Leaving the insert brings the book back, now in the current year with its last week.
        x.m->qrDfpFaktury->Cancel();
        QCOMPARE(x.cisla(), (QStringList{"A", "H"}));
    }

    // An invoice received after the current year has its year in the tree; the current year stays
    // the one opened.
    void treeReachesLastYearWithInvoice()
    {
        ScriptedDialogs d;
        MainWinFixture x;
        if (!x.start(QStringLiteral("sqlite")))
            QFAIL("start-up failed");
        QSqlQuery q(x.m->Backend()->database());
        // B moves to January 2023 behind the window's back, two years past the program's today.
        QVERIFY(q.exec(QStringLiteral("UPDATE \"DfpFaktury\" SET \"DatumPrijeti\" = '2023-01-05 00:00:00' "
                                      "WHERE \"CisloFaktury\" = 'B'")));
        // The old window must be gone before the new one is built. Assigning the new one directly
        // would construct it while the old one still hung on the same data module.
        x.w.reset();
        x.w = std::make_unique<TFMain>(*x.m);
        TFMain &w = *x.w;
        QTreeWidget *strom = ovladac<QTreeWidget>(w, "TreeView");
        // mid(5) skips 2015 to 2019. The row of years has no gaps: 2022 is there although the
        // change made above concerns 2023.
        QCOMPARE(deti(strom).mid(5), (QStringList{"Rok 2020", "Rok 2021", "Rok 2022", "Rok 2023"}));
        QCOMPARE(strom->currentItem()->text(0), QStringLiteral("Rok 2021"));
        strom->setCurrentItem(rok(w, 2023));
        x.vypnoutInterval();
        QCOMPARE(x.cisla(), QStringList{"B"});
        QCOMPARE(d.count(), 0);
    }

    // Najdi finds the first match in the selected column; F3 goes on to the next ones and says
    // when there is none left.
    void findNextAfterNajdi()
    {
        ScriptedDialogs d;
        MainWinFixture x;
        if (!x.start(QStringLiteral("sqlite")))
            QFAIL("start-up failed");
        TFMain &w = *x.w;
        QTreeWidget *strom = ovladac<QTreeWidget>(w, "TreeView");
        strom->setCurrentItem(strom->topLevelItem(0));
        x.vypnoutInterval();
        auto *grid = ovladac<TDBGrid>(w, "DBGridFaktury");
        // The search looks in the selected column, so the supplier column is chosen first. Before
        // that, the root without an interval puts the whole book into the grid.
        grid->SetSelectedIndex(grid->FindColumn(QStringLiteral("Dodavatel")));
        QCOMPARE(w.Akce(QStringLiteral("NajdiDalsiFaktury"))->shortcut(), QKeySequence(Qt::Key_F3));
        TDataSet *f = x.m->qrDfpFaktury;
        f->First();
        f->Next();
        // The search window is modal, so the code that fills it is queued before the command and
        // runs once the window's own event loop turns. A QVERIFY that fails in here leaves the
        // lambda, not the test.
        QTimer::singleShot(0, [] {
            auto *dialog = qobject_cast<TFDialogNajdi *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            // Written in lower case while the suppliers begin with "Stavby", so the match must not
            // depend on case.
            dialog->Hodnota->setText(QStringLiteral("stavby"));
            dialog->NajitBtn->click();
        });
        w.Akce(QStringLiteral("NajdiFaktury"))->trigger();
        const auto cislo = [f] { return f->FieldByName(QStringLiteral("CisloFaktury"))->AsString(); };
        // One match from the search window and two from F3 make the three expected. They are
        // sorted before comparing because the order in which they are met depends on the sorting
        // of the grid.
        QStringList found{cislo()};
        for (int i = 0; i < 2; ++i) {
            w.Akce(QStringLiteral("NajdiDalsiFaktury"))->trigger();
            found << cislo();
        }
        found.sort();
        QCOMPARE(found, (QStringList{"A", "C", "F"}));
        QCOMPARE(d.count(), 0);
        // When nothing more is found, the message comes and the cursor has to stay on the last
        // match.
        const int last = f->RecNo();
        w.Akce(QStringLiteral("NajdiDalsiFaktury"))->trigger();
        QCOMPARE(d.texts(), QStringList{QStringLiteral("Hledaná hodnota nebyla nalezena.")});
        QCOMPARE(f->RecNo(), last);
    }

    // The interval boxes take a whole typed date like the panel's date boxes and refuse the rest.
    void intervalBoxesTakeTypedDates_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("whole date") << "1.6.2019" << QDate(2019, 6, 1) << QString();
        // Eight digits without dots are read as day, month and year: 01, 06, 2019.
        QTest::newRow("digits only") << "01062019" << QDate(2019, 6, 1) << QString();
        // A refused text falls back to the date the box had, here 8 March 2021 from the start of
        // the program. The message quotes what was typed, except for an empty box.
        QTest::newRow("no such day") << "31.2.2019" << QDate(2021, 3, 8)
                                     << "„31.2.2019“ není platné datum. Zapište datum ve tvaru den.měsíc.rok, "
                                        "například 5.3.2008.";
        QTest::newRow("empty") << "" << QDate(2021, 3, 8)
                               << "Zapište datum ve tvaru den.měsíc.rok, například 5.3.2008.";
    }
    void intervalBoxesTakeTypedDates()
    {
        QFETCH(QString, typed);
        QFETCH(QDate, date);
        QFETCH(QString, refusal);
        ScriptedDialogs d;
        MainWinFixture x;
        if (!x.start(QStringLiteral("sqlite")))
            QFAIL("start-up failed");
        TFMain &w = *x.w;
        auto *od = ovladac<IntervalDateEdit>(w, "eOdF");
        // Erasing the whole content first makes the typed text the entire input. In the "empty"
        // row nothing is typed after it, so Return confirms an empty box.
        od->selectAll();
        QTest::keyClick(od, Qt::Key_Backspace);
        QTest::keyClicks(od, typed);
        QTest::keyClick(od, Qt::Key_Return);
        QCOMPARE(od->date(), date);
        QCOMPARE(d.texts(), refusal.isEmpty() ? QStringList{} : QStringList{refusal});
        // A refused date has nothing to filter by; the rest applies to the accepted ones.
        if (!refusal.isEmpty())
            return;
        ovladac<QTreeWidget>(w, "TreeView")->setCurrentItem(ovladac<QTreeWidget>(w, "TreeView")->topLevelItem(0));
        // Set again because choosing the root has just put the last week back into the boxes. From
        // 1 June 2019 to 15 March 2021 the book shows all its invoices but F.
        od->setDate(date);
        w.Akce(QStringLiteral("aZnovuFiltrujFaktury"))->trigger();
        QCOMPARE(x.cisla(), (QStringList{"A", "B", "C", "D", "E", "H"}));
    }

    // The button that shows invoices of the same number appears while the number is typed; Tab
    // still goes on to the next box.
    void duplicateButtonTakesNoTabStop()
    {
        ScriptedDialogs d;
        MainWinFixture x;
        if (!x.start(QStringLiteral("sqlite")))
            QFAIL("start-up failed");
        TFMain &w = *x.w;
        w.show();
        w.activateWindow();
        // Keys and focus go to the active window, so without this wait the Tab below could be
        // lost.
        QVERIFY(QTest::qWaitForWindowActive(&w));
        // The number can be typed over just while the invoice is being edited.
        w.Akce(QStringLiteral("OpravitFakturu2"))->trigger();
        auto *cislo = ovladac<QLineEdit>(w, "DBCisloFaktury");
        cislo->setFocus();
        cislo->selectAll();
        // B is the number of another invoice in the data, so the button offering invoices of the
        // same number appears. It then stands between the box and the next one, where Tab would
        // find it if it took focus.
        QTest::keyClicks(cislo, QStringLiteral("B"));
        QVERIFY(ovladac<QToolButton>(w, "bCisloFaktury")->isVisible());
        QTest::keyClick(cislo, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), ovladac<QWidget>(w, "DBDatumPrijeti"));
        x.m->qrDfpFaktury->Cancel();
    }

    // Closing asks first, then saves or cancels a changed invoice; a cancel keeps the program.
    void closeQuestionThenSave_data()
    {
        QTest::addColumn<bool>("close");
        QTest::addColumn<int>("save");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("editing");
        // No to closing does not skip the second question: the change is still saved, and the
        // program goes on running.
        QTest::newRow("no, save yes") << false << int(Answer::Yes) << false << "Nový předmět" << false;
        QTest::newRow("yes, save no") << true << int(Answer::No) << true << "Materiál" << false;
        // Cancel at the second question overrides the Yes given at the first. The window stays,
        // the invoice stays open with the new text, and the table keeps "Materiál".
        QTest::newRow("yes, save cancel") << true << int(Answer::Cancel) << false << "Materiál" << true;
        QTest::newRow("yes, save yes") << true << int(Answer::Yes) << true << "Nový předmět" << false;
    }
    void closeQuestionThenSave()
    {
        QFETCH(bool, close);
        QFETCH(int, save);
        QFETCH(bool, closed);
        QFETCH(QString, stored);
        QFETCH(bool, editing);
        ScriptedDialogs d;
        MainWinFixture x;
        if (!x.start(QStringLiteral("sqlite")))
            QFAIL("start-up failed");
        TFMain &w = *x.w;
        TDataSet *f = x.m->qrDfpFaktury;
        QVERIFY(f->Locate(QStringLiteral("CisloFaktury"), QStringLiteral("A")));
        f->Edit();
        f->FieldByName(QStringLiteral("Predmet"))->SetAsString(QStringLiteral("Nový předmět"));
        // Both answers are queued in the order of the questions, and the list of texts below
        // proves that all rows ask both, in this order.
        d.answer({close ? Answer::Yes : Answer::No, Answer(save)});
        QCOMPARE(w.close(), closed);
        QCOMPARE(d.texts(), (QStringList{"Zavřít program?", "Uložit změny?"}));
        QCOMPARE(f->GetState() == TDataSet::State::Edit, editing);
        // The table is read by a separate query after the close, because the dataset would show
        // the unsaved text too.
        QSqlQuery q(x.m->Backend()->database());
        QVERIFY(q.exec(QStringLiteral("SELECT \"Predmet\" FROM \"DfpFaktury\" WHERE \"CisloFaktury\" = 'A'")));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), stored);
    }

    // The help window goes with the main window, and the program's event loop ends.
    void helpWindowClosesWithTheMainWindow()
    {
        ScriptedDialogs d;
        MainWinFixture x;
        if (!x.start(QStringLiteral("sqlite")))
            QFAIL("start-up failed");
        x.w->show();
        QVERIFY(QTest::qWaitForWindowExposed(x.w.get()));
        x.w->findChild<QAction *>(QStringLiteral("ObsahNapovedy"))->trigger();
        // A QPointer turns null when its object is deleted, so the last check can ask whether the
        // window still exists without touching freed memory.
        QPointer<TFNapoveda> napoveda = TFNapoveda::Existujici();
        QVERIFY(napoveda && napoveda->isVisible());
        d.answer({Answer::Yes});
        // Queued rather than called, so that the window closes while the event loop started below
        // is running and can end it.
        QTimer::singleShot(0, x.w.get(), [&] { x.w->close(); });
        // A guard against hanging: if the help window kept the program alive, the loop would be
        // left after 5 seconds with 7, and the comparison with 0 would fail.
        QTimer::singleShot(5000, qApp, [] { QCoreApplication::exit(7); }); // still running
        QCOMPARE(QCoreApplication::exec(), 0);
        QCOMPARE(d.texts(), QStringList{"Zavřít program?"});
        // The deletion may still wait in the event queue when exec() returns, so this check keeps
        // processing events until it has happened or the time runs out.
        QTRY_VERIFY(!napoveda);
    }

    // The delete question names the invoice on its second line; No keeps it.
    void deleteQuestionNamesTheInvoice()
    {
        ScriptedDialogs d;
        MainWinFixture x;
        if (!x.start(QStringLiteral("sqlite")))
            QFAIL("start-up failed");
        TDataSet *f = x.m->qrDfpFaktury;
        QVERIFY(f->Locate(QStringLiteral("CisloFaktury"), QStringLiteral("A")));
        // The number is taken from the data for the expected text, and a blank one is ruled out
        // first, because the question would then not show that it names the invoice.
        const QString evidencni = f->FieldByName(QStringLiteral("EvidencniCisloFaktury"))->AsString();
        QVERIFY(!evidencni.isEmpty());
        d.answer({Answer::No});
        x.w->VymazatFakturu2Execute();
        QCOMPARE(d.texts(), QStringList{QStringLiteral("Vymazat záznam?\r\nFaktura %1 (číslo faktury A), dodavatel "
                                                       "Stavby Kolín s.r.o.").arg(evidencni)});
        // Locating the invoice again shows that No left it in the book.
        QVERIFY(f->Locate(QStringLiteral("CisloFaktury"), QStringLiteral("A")));
    }

    void closeWithoutChangesAsksOnce()
    {
        ScriptedDialogs d;
        MainWinFixture x;
        if (!x.start(QStringLiteral("sqlite")))
            QFAIL("start-up failed");
        // The invoice is opened but no value is changed, so there is nothing to save and the
        // second question does not come. Even with No to closing, the empty edit is ended and the
        // dataset returns to Browse.
        x.m->qrDfpFaktury->Edit();
        d.answer({Answer::No});
        QVERIFY(!x.w->close());
        QCOMPARE(d.texts(), QStringList{"Zavřít program?"});
        QCOMPARE(x.m->qrDfpFaktury->GetState(), TDataSet::State::Browse);
    }

    // The registration-number column asks for two numbers; another column for one value.
    void simpleFilterOnRegistrationNumber()
    {
        ScriptedDialogs d;
        MainWinFixture x;
        if (!x.start(QStringLiteral("sqlite")))
            QFAIL("start-up failed");
        TFMain &w = *x.w;
        QString shown;
        // Runs inside the modal filter window: it notes the class name, which tells the two kinds
        // of window apart, and closes it so that RychlyFiltr can return. A single-shot timer fires
        // once, so the second column needs its own.
        QTimer::singleShot(0, this, [&] {
            if (QWidget *dlg = QApplication::activeModalWidget()) {
                shown = QString::fromLatin1(dlg->metaObject()->className());
                dlg->close();
            }
        });
        w.RychlyFiltr(ovladac<TDBGrid>(w, "DBGridFaktury")->FindColumn(QStringLiteral("EvidencniCisloFaktury")));
        QCOMPARE(shown, QStringLiteral("TFDialogJednoduchyFiltrDveCisla"));
        QTimer::singleShot(0, this, [&] {
            if (QWidget *dlg = QApplication::activeModalWidget()) {
                shown = QString::fromLatin1(dlg->metaObject()->className());
                dlg->close();
            }
        });
        w.RychlyFiltr(ovladac<TDBGrid>(w, "DBGridFaktury")->FindColumn(QStringLiteral("Dodavatel")));
        QCOMPARE(shown, QStringLiteral("TFDialogJednoduchyFiltr"));
        // Both windows were closed without a value, so the list stays as it was at the start.
        QCOMPARE(x.cisla(), (QStringList{"A", "H"}));
    }

    // Menus, tool bar and the commands of features still to come.
    void commandsAndMenus()
    {
        ScriptedDialogs d;
        MainWinFixture x;
        if (!x.start(QStringLiteral("sqlite")))
            QFAIL("start-up failed");
        TFMain &w = *x.w;
        QStringList menus;
        // Separators have neither a menu nor a text and are left out of the comparison.
        for (QAction *a : ovladac<QMenuBar>(w, "tbxMenuFaktury")->actions())
            if (a->menu() || !a->text().isEmpty())
                menus << a->text();
        QCOMPARE(menus, (QStringList{"&Servis", "&Nástroje", "Nápo&věda", "Nové v&lastnosti"}));
        QStringList bar;
        for (QAction *a : ovladac<QToolBar>(w, "tbxToolBarFaktury")->actions())
            bar << a->objectName();
        QCOMPARE(bar, (QStringList{"NovaFaktura2", "OpravitFakturu2", "VymazatFakturu2", "UlozitFakturu2",
                                   "StornoFaktury2", "FiltrFaktura2", "PruvodcePruvodniListFaktura2", "Konec2"}));
        // The book's preview and print have no buttons, but their keys work.
        w.show();
        // Two actions that are not among the tool bar names above, each with the key pressed
        // together with Ctrl.
        for (const auto &[name, key] : {std::pair{"NahledFaktura2", Qt::Key_H}, std::pair{"TiskFaktura2", Qt::Key_T}}) {
            QApplication::setActiveWindow(&w);
            // Waited for in each turn, because the dialog closed in the previous one had taken the
            // activation and the key would miss the window.
            QVERIFY(QTest::qWaitForWindowActive(&w));
            QAction *a = w.Akce(QLatin1String(name));
            QVERIFY2(a->isEnabled(), name);
            int triggered = 0;
            const auto c = connect(a, &QAction::triggered, this, [&triggered] { ++triggered; });
            // Arranged before the key is pressed, since the dialog the command opens would
            // otherwise block the test.
            naDialogu([](QDialog *dlg) { dlg->reject(); }, &w);
            QTest::keyClick(&w, key, Qt::ControlModifier);
            // The lambda holds a reference to the counter of this turn, so the connection must end
            // before the counter goes out of scope.
            disconnect(c);
            // Exactly once: 0 would mean a dead key, 2 a key handled twice.
            QVERIFY2(triggered == 1, name);
        }
        QVERIFY(w.Akce(QStringLiteral("Preview"))->isEnabled());
        QCOMPARE(w.Akce(QStringLiteral("Preview"))->toolTip(), QStringLiteral("Prohlížení sestav, které jste si dříve uložili na disk"));
        QCOMPARE(w.Akce(QStringLiteral("aRychlyFiltrFaktury"))->text(), QStringLiteral("&Jednoduchý filltr"));

        // Ctrl+Q: the invoice query and the user.
        w.DiagnostikaExecute();
        QVERIFY(d.last().startsWith(QStringLiteral("SQL: SELECT")));
        QVERIFY(d.last().endsWith(QStringLiteral("\r\nOsč: 1001")));

        // A failed eSpis login keeps the link to try again.
        d.clear();
        // How many questions a failed sign-on asks is not fixed here, so the same No serves for
        // them all, and the test requires at least one dialog.
        d.answerAlways(Answer::No);
        w.PrihlasKESpis();
        QVERIFY(d.count() >= 1);
        QVERIFY(ovladac<QLabel>(w, "lPrihlaseni")->text().contains(QStringLiteral(">Přihlásit</a>")));
    }

    // The data module's enabling reaches the commands and controls.
    void enablingIsApplied()
    {
        ScriptedDialogs d;
        MainWinFixture x;
        if (!x.start(QStringLiteral("sqlite")))
            QFAIL("start-up failed");
        TFMain &w = *x.w;
        // Built by hand instead of by the data module, to test the transfer alone. OpravitFakturu2
        // is not set here and is expected to come out disabled.
        FakturyEnabling s;
        s.NovaFaktura2 = true;
        s.DBCisloVerejneZakazkyVisible = true;
        s.eCisloVerejneZakazkyVisible = false;
        s.cbUlozAdresuFakturyVisible = true;
        s.cbUlozAdresuFakturyChecked = true;
        w.ApplyEnabling(s);
        QVERIFY(w.Akce(QStringLiteral("NovaFaktura2"))->isEnabled());
        QVERIFY(!w.Akce(QStringLiteral("OpravitFakturu2"))->isEnabled());
        // isVisibleTo() asks whether the box would be visible if the window were shown, which it
        // is not in this test; isVisible() would be false in either case.
        QVERIFY(!ovladac<TDBLookupComboBox>(w, "eCisloVerejneZakazky")->isVisibleTo(&w));
        QVERIFY(w.UlozAdresuChecked());
        // A sent invoice refuses new items, whatever the navigator itself would allow.
        ovladac<QTreeWidget>(w, "TreeView")->setCurrentItem(rok(w, 2019));
        QVERIFY(x.m->qrDfpFaktury->Locate(QStringLiteral("CisloFaktury"), QStringLiteral("C")));
        QVERIFY(x.m->qrDfpFakturyUcetniPolozky->Active());
        QAction *insert = ovladac<TDBNavigator>(w, "navup")->Action(TDBNavToolBtn::Button::Insert);
        QVERIFY(!insert->isEnabled());
        // A refresh makes the navigator work out its buttons anew. The insert button must stay
        // disabled after that too, not just after the move to the invoice.
        x.m->qrDfpFakturyUcetniPolozky->Refresh();
        QVERIFY(!insert->isEnabled());
        QVERIFY(x.m->qrDfpFaktury->Locate(QStringLiteral("CisloFaktury"), QStringLiteral("D")));
        // The block belongs to the current invoice: on D, in the same year, inserting is allowed
        // again.
        QVERIFY(insert->isEnabled());
    }
};

QTEST_MAIN(tst_TFMain)
#include "tst_TFMain.moc"
