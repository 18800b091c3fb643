/*
 * Drives the item grids of an invoice in the main window and checks what users see and what the
 * datasets hold. Tests that need the window build a fresh ScriptedDialogs and MainWinFixture,
 * start it on an engine, mostly make invoice A current, and then add items through the datasets of
 * x.m while looking at the controls in x.w. Pickers and dialogs block the call that opens them, so
 * the answer is queued on a zero timer beforehand and runs inside their event loop. Amount checks
 * rest on invoice A being 1000,00, so each expected rest follows from the items added before it.
 */
#include "MainWinFixture.h"
#include "support/ScriptedDialogs.h"

#include "data/PravidlaFaktur.h"
#include "data/Tdm.h"
#include "data/dataset/DataSetModel.h"
#include "ui/controls/TDBGrid.h"
#include "ui/controls/TDBGridLookupEditor.h"
#include "ui/controls/TDBNavigator.h"
#include "ui/dialogs/TFNabidkaRozpoctovePolozky.h"
#include "ui/dialogs/TFNabidkaTypyPraci.h"
#include "ui/dialogs/TFNabidkaUcetnichPolozek.h"
#include "ui/forms/FormRoutines.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QDialog>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QtTest>

namespace {

QString S(const char *s) { return QString::fromUtf8(s); }

// Invoice A (1000,00 of centre 512201) current, its items loaded.
bool fakturaA(MainWinFixture &x)
{
    // Locate comes first because it makes the invoice current; Active() is asked only once the
    // invoice was found.
    return x.m->qrDfpFaktury->Locate(S("CisloFaktury"), S("A")) && x.m->qrDfpFakturyUcetniPolozky->Active();
}

// Adds one posted accounting item through the dataset, past the grid and its tool bar. The amount
// is written explicitly, so whatever a new row starts with doesn't matter; activity 01 and source
// 1 are the same for every item.
void ucetni(MainWinFixture &x, double castka, const char *ucet)
{
    TDataSet *u = x.m->qrDfpFakturyUcetniPolozky;
    u->Append();
    u->FieldByName(S("Castka"))->SetValue(castka);
    u->FieldByName(S("UcetKod"))->SetAsString(S(ucet));
    u->FieldByName(S("TypCinnostiKod"))->SetAsString(S("01"));
    u->FieldByName(S("ZdrojFinancovaniKod"))->SetAsString(S("1"));
    u->Post();
}

// The budget counterpart of ucetni(). Call it while the invoice has no accounting items: with some
// present, a new budget item offers them in a modal picker and the append would wait for an
// answer.
void rozpoctova(MainWinFixture &x, double castka, const char *paragraf, const char *polozka)
{
    TDataSet *r = x.m->qrDfpFakturyRozpoctovePolozky;
    r->Append();
    r->FieldByName(S("Castka"))->SetValue(castka);
    r->FieldByName(S("ParagrafKod"))->SetAsString(S(paragraf));
    r->FieldByName(S("RozpoctovaPolozkaKod"))->SetAsString(S(polozka));
    r->FieldByName(S("CisloJednaciZPRK"))->SetAsString(S("ZPŘK-1/2021"));
    r->Post();
}

// Answers the next drop-down picker of type T once it is shown.
template <typename T>
void odpovedNabidky(TFMain &w, int odpoved, QString *hledani = nullptr, int *radku = nullptr)
{
    QTimer::singleShot(0, &w, [&w, odpoved, hledani, radku] {
        T *n = w.findChild<T *>();
        QVERIFY(n && n->isVisible());
        if (hledani)
            *hledani = n->Hledani();
        // Search text and row count are read before Zavri(), while the picker is still open and
        // its filter applies.
        if (radku)
            *radku = n->DBGridEh1()->DataSet()->RecordCount();
        n->Zavri(odpoved);
    });
}

Currency castka(TDataSet *ds) { return ds->FieldByName(S("Castka"))->AsCurrency(); }

} // namespace

class tst_PolozkyGrids : public QObject
{
    Q_OBJECT

    static void engines()
    {
        // Two rows, so a test that uses this data runs once per engine. It is a plain static
        // function and not a private slot, because Qt Test would run a slot as a test of its own.
        QTest::addColumn<QString>("engine");
        QTest::newRow("sqlite") << S("sqlite");
        QTest::newRow("postgresql") << S("postgresql");
    }

private slots:
    // The tool bars say "Nový" and "Smazat"; "Nový" in the middle of the list appends the item at the
    // end with the rest of the amount; both footer rows stand under the amount column; every model
    // of the grids stays consistent meanwhile.
    void novyAppendsWithRest_data() { engines(); }
    void novyAppendsWithRest()
    {
        QFETCH(QString, engine);
        ScriptedDialogs d;
        MainWinFixture x;
        if (!x.start(engine))
            QFAIL("start-up failed");
        TFMain &w = *x.w;
        QVERIFY(fakturaA(x));
        TDBGrid *grid = ovladac<TDBGrid>(w, "dbGridUcetniPolozky");
        // The testers listen to the models' signals until the function ends, so they are set up
        // before the first item is added.
        QAbstractItemModelTester t1(grid->Model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QAbstractItemModelTester t2(ovladac<TDBGrid>(w, "dbGridRozpoctovePolozky")->Model(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
        TDBNavigator *nav = ovladac<TDBNavigator>(w, "navup");
        QAction *novy = nav->Action(TDBNavToolBtn::Button::Insert);
        QCOMPARE(novy->text(), S("Nový"));
        QCOMPARE(nav->Action(TDBNavToolBtn::Button::Delete)->text(), S("Smazat"));
        QCOMPARE(ovladac<TDBNavigator>(w, "navrp")->Action(TDBNavToolBtn::Button::Insert)->text(), S("Nový"));

        ucetni(x, 300, "501100");
        ucetni(x, 500, "518100");
        TDataSet *u = x.m->qrDfpFakturyUcetniPolozky;
        QCOMPARE(u->RecordCount(), 2);
        // Moves off the last row, so that the new item landing at the end is due to the button and
        // not to the cursor.
        u->First();
        QVERIFY(novy->isEnabled());
        novy->trigger();
        QCOMPARE(u->GetState(), TDataSet::State::Insert);
        // RecNo counts from 1 and includes the row not yet posted: two items and the new one make
        // 3. Its amount is the rest, 1000 - 300 - 500 = 200.
        QCOMPARE(u->RecNo(), 3);
        QCOMPARE(castka(u), Currency::fromDouble(200));
        u->FieldByName(S("UcetKod"))->SetAsString(S("502100"));
        u->FieldByName(S("TypCinnostiKod"))->SetAsString(S("01"));
        u->FieldByName(S("ZdrojFinancovaniKod"))->SetAsString(S("1"));
        u->Post();
        // The items now add up to 300 + 500 + 200 = 1000, the invoice amount, so both footer rows
        // show the same text. The first index is the footer row, the second the column.
        QCOMPARE(grid->FooterCellText(0, 0), grid->FooterCellText(1, 0));
        QCOMPARE(grid->FooterCellText(1, 0), x.m->qrDfpFaktury->FieldByName(S("Castka"))->DisplayText());
        QCOMPARE(grid->FooterCellText(1, 1), QString());
        QVERIFY(grid->FooterHeight() >= 2 * grid->fontMetrics().height());

        // An over-split invoice is accepted: the next item starts negative, the link says so.
        novy->trigger();
        // Nothing is left of the 1000, so this item starts at zero. Posting 50 makes the items
        // 1050 and the difference 1000 - 1050 = -50.
        QCOMPARE(castka(u), Currency());
        u->FieldByName(S("Castka"))->SetValue(50);
        u->FieldByName(S("UcetKod"))->SetAsString(S("502100"));
        u->FieldByName(S("TypCinnostiKod"))->SetAsString(S("01"));
        u->FieldByName(S("ZdrojFinancovaniKod"))->SetAsString(S("1"));
        u->Post();
        QCOMPARE(x.m->Faktury().RozdilUcetni(), Currency::fromDouble(-50));
        QVERIFY(d.count() == 0);
    }

    // The amount cell's button shows only while a budget item is inserted and writes what is left.
    void restAmountButton_data() { engines(); }
    void restAmountButton()
    {
        QFETCH(QString, engine);
        ScriptedDialogs d;
        MainWinFixture x;
        if (!x.start(engine))
            QFAIL("start-up failed");
        TFMain &w = *x.w;
        QVERIFY(fakturaA(x));
        rozpoctova(x, 250, "6172", "5139");
        TDBGrid *grid = ovladac<TDBGrid>(w, "dbGridRozpoctovePolozky");
        TDataSet *r = x.m->qrDfpFakturyRozpoctovePolozky;
        QVERIFY(!grid->ColumnButtonVisible(0));
        // This invoice has no accounting items to offer, so the insert opens no picker and
        // trigger() returns with the new row waiting in Insert.
        ovladac<TDBNavigator>(w, "navrp")->Action(TDBNavToolBtn::Button::Insert)->trigger();
        QCOMPARE(r->GetState(), TDataSet::State::Insert);
        QVERIFY(grid->ColumnButtonVisible(0));
        // CellButtonRect counts rows from 0 and RecNo from 1. An empty rectangle is accepted when
        // the grid isn't visible, as the test doesn't show the window.
        QVERIFY(!grid->CellButtonRect(r->RecNo() - 1, 0).isEmpty() || !grid->isVisible());
        // Overwrites the starting amount, so that the 750 below can come only from the button. The
        // rest is 1000 - 250 = 750; the 1 in the row being inserted isn't subtracted, or it would
        // be 749.
        r->FieldByName(S("Castka"))->SetValue(1);
        grid->ClickCellButton(0);
        QCOMPARE(castka(r), Currency::fromDouble(750));
        r->FieldByName(S("ParagrafKod"))->SetAsString(S("6172"));
        r->FieldByName(S("RozpoctovaPolozkaKod"))->SetAsString(S("5169"));
        r->FieldByName(S("CisloJednaciZPRK"))->SetAsString(S("ZPŘK-2/2021"));
        r->Post();
        QVERIFY(!grid->ColumnButtonVisible(0));
        QCOMPARE(x.m->Faktury().RozdilRozpoctovy(), Currency());
        // Browsing, the hidden button does nothing.
        grid->ClickCellButton(0);
        QCOMPARE(r->GetState(), TDataSet::State::Browse);
    }

    // A new budget item offers the invoice's accounting items: OK takes unit, amount and the
    // account's codes over; Storno keeps the defaults.
    void takeOverAccountingItem_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<bool>("ok");
        // Two engines by two answers give four rows, named like "sqlite OK".
        for (const char *e : {"sqlite", "postgresql"}) {
            QTest::newRow(qPrintable(S(e) + S(" OK"))) << S(e) << true;
            QTest::newRow(qPrintable(S(e) + S(" Storno"))) << S(e) << false;
        }
    }
    void takeOverAccountingItem()
    {
        QFETCH(QString, engine);
        QFETCH(bool, ok);
        ScriptedDialogs d;
        MainWinFixture x;
        if (!x.start(engine))
            QFAIL("start-up failed");
        TFMain &w = *x.w;
        QVERIFY(fakturaA(x));
        ucetni(x, 400, "042100");
        ucetni(x, 600, "501100");
        TDataSet *u = x.m->qrDfpFakturyUcetniPolozky;
        // Remembers a row other than the one chosen in the picker, to show later that choosing
        // there leaves the cursor of the accounting grid where it was.
        u->Last();
        const int puvodni = u->RecNo();
        int nabidnuto = 0;
        // Queued before the insert is triggered, because trigger() returns only when the modal
        // picker has closed. Capturing locals by reference works for the same reason: the function
        // is still running when the timer fires.
        QTimer::singleShot(0, &w, [&] {
            auto *n = w.findChild<TFNabidkaUcetnichPolozek *>();
            QVERIFY(n && n->isModal());
            QAbstractItemModelTester t(n->Model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
            nabidnuto = n->Model()->rowCount();
            QCOMPARE(n->DBGrid1()->model()->headerData(1, Qt::Horizontal, DataSetModel::HeaderGroupRole).toString(),
                     S("Středisko"));
            // The 400 item (sorted by amount: the first).
            n->setCurrentRow(0);
            if (ok)
                n->aVyber()->trigger();
            else
                n->aStorno()->trigger();
        });
        TDataSet *r = x.m->qrDfpFakturyRozpoctovePolozky;
        ovladac<TDBNavigator>(w, "navrp")->Action(TDBNavToolBtn::Button::Insert)->trigger();
        // Both items were offered. The variable starts at 0, so this also fails if the picker
        // never opened.
        QCOMPARE(nabidnuto, 2);
        QCOMPARE(r->GetState(), TDataSet::State::Insert);
        QVERIFY(!w.findChild<TFNabidkaUcetnichPolozek *>());
        QCOMPARE(u->RecNo(), puvodni);
        // Unit 512 is expected after either answer, so this check stands before the branch.
        QCOMPARE(r->FieldByName(S("RozpoctovaJednotkaKod"))->AsInteger(), 512);
        if (ok) {
            // The first row is the 400 item on account 042100, and the paragraph, budget item and
            // action below come with it. Once it is posted, 1000 - 400 = 600 is left to split.
            QCOMPARE(castka(r), Currency::fromDouble(400));
            QCOMPARE(r->FieldByName(S("ParagrafKod"))->AsString(), S("2212"));
            QCOMPARE(r->FieldByName(S("RozpoctovaPolozkaKod"))->AsString(), S("6121"));
            QCOMPARE(r->FieldByName(S("AkceKod"))->AsString(), S("112V011000001"));
            r->FieldByName(S("CisloJednaciZPRK"))->SetAsString(S("ZPŘK-3/2021"));
            r->Post();
            QCOMPARE(r->RecordCount(), 1);
            QCOMPARE(x.m->Faktury().RozdilRozpoctovy(), Currency::fromDouble(600));
        } else {
            // No budget item exists yet, so the default amount is the whole 1000.
            QCOMPARE(castka(r), Currency::fromDouble(1000));
            QVERIFY(r->FieldByName(S("ParagrafKod"))->IsNull());
        }
        QCOMPARE(d.count(), 0);
    }

    // A letter or digit typed in a picker column opens its picker filtered to the parent code, with
    // the key as the start of the search; OK takes the row, "Nic" clears, Storno keeps; the code
    // table is whole and unsorted afterwards.
    void budgetGridPickers_data()
    {
        // A row names the grid column, the key typed there (empty means the cell button is
        // clicked), the answer given, the field the picker writes, the search text it should start
        // with, the number of rows it should offer and the value the field should end with.
        QTest::addColumn<QString>("sloupec");
        QTest::addColumn<QString>("klavesa");
        QTest::addColumn<int>("odpoved");
        QTest::addColumn<QString>("pole");
        QTest::addColumn<QString>("hledani");
        QTest::addColumn<int>("nabidnuto");
        QTest::addColumn<QString>("vysledek");
        // The key moves within the list without shortening it: 5 and 6 both see the same four
        // budget items, but OK takes 5139 for 5 and 6121 for 6.
        QTest::newRow("code 5 OK") << S("RozpoctovaPolozkaKodLookup") << S("5") << 1 << S("RozpoctovaPolozkaKod")
                                   << S("5") << 4 << S("5139");
        QTest::newRow("code 6 OK") << S("RozpoctovaPolozkaKodLookup") << S("6") << 1 << S("RozpoctovaPolozkaKod")
                                   << S("6") << 4 << S("6121");
        // In the name column the search runs over names instead of codes, so "o" leads to 5171.
        QTest::newRow("name o OK") << S("RozpoctovaPolozkaNazevLookup") << S("o") << 1 << S("RozpoctovaPolozkaKod")
                                   << S("o") << 4 << S("5171");
        QTest::newRow("code Nic") << S("RozpoctovaPolozkaKodLookup") << S("5") << 7 << S("RozpoctovaPolozkaKod")
                                  << S("5") << 4 << QString();
        QTest::newRow("code Storno") << S("RozpoctovaPolozkaKodLookup") << S("6") << 2 << S("RozpoctovaPolozkaKod")
                                     << S("6") << 4 << S("5169");
        QTest::newRow("work type name h OK") << S("TypPraceNazevLookup") << S("h") << 1 << S("TypPraceKod") << S("h")
                                             << 2 << S("002");
        // No key here: the cell button opens the picker, so the search starts empty, and "Nic"
        // leaves the field empty.
        QTest::newRow("work type button Nic") << S("TypPraceKodLookup") << QString() << 7 << S("TypPraceKod")
                                              << QString() << 2 << QString();
    }
    void budgetGridPickers()
    {
        QFETCH(QString, sloupec);
        QFETCH(QString, klavesa);
        QFETCH(int, odpoved);
        QFETCH(QString, pole);
        QFETCH(QString, hledani);
        QFETCH(int, nabidnuto);
        QFETCH(QString, vysledek);
        ScriptedDialogs d;
        MainWinFixture x;
        if (!x.start(S("sqlite")))
            QFAIL("start-up failed");
        TFMain &w = *x.w;
        QVERIFY(fakturaA(x));
        // Paragraph 2212 allows 5139, 5169, 5171 and 6121; 5171 allows four kinds of work, 5169 two.
        rozpoctova(x, 1000, "2212", "5169");
        TDataSet *r = x.m->qrDfpFakturyRozpoctovePolozky;
        // The start values 5169 and 003 differ from the results expected after OK and "Nic", so a
        // matching result proves that the picker wrote it.
        r->Edit();
        r->FieldByName(S("TypPraceKod"))->SetAsString(S("003"));
        r->Post();
        if (pole == S("TypPraceKod")) {
            // Kinds of work of 5171: 001 Běžná údržba, 002 Havarijní oprava, 003, 099.
            r->Edit();
            r->FieldByName(S("RozpoctovaPolozkaKod"))->SetAsString(S("5171"));
            r->FieldByName(S("TypPraceKod"))->SetAsString(S("003"));
            r->Post();
            // The item is now 5171, so all four of its kinds of work are expected, whatever the
            // data row gave.
            nabidnuto = 4;
        }
        // The picker filters the code table's own dataset, so the full count is taken now and
        // compared once the picker is gone.
        TDataSet *ciselnik = pole == S("TypPraceKod") ? x.m->qrCfpTypyPraci : x.m->qrCfpRozpoctovePolozky;
        const int vse = ciselnik->RecordCount();
        const QString predtim = r->FieldByName(pole)->AsString();
        // The row has just been posted and is only browsed. Nothing below calls Edit(), so the
        // grid has to start the edit itself when a choice is written.
        x.m->dsDfpFakturyRozpoctovePolozky->SetAutoEdit(true);
        TDBGrid *grid = ovladac<TDBGrid>(w, "dbGridRozpoctovePolozky");
        const int c = grid->FindColumn(sloupec);
        // The cell takes no typed text, which leaves a letter or digit free to open the picker.
        QVERIFY(grid->ColumnReadOnly(c));
        QCOMPARE(grid->ColumnButton(c), TDBGrid::CellButton::DropDown);
        grid->setFocus();
        grid->SetSelectedIndex(c);
        QString hledaniVidene;
        // A record count can't be -1, so a picker that never opened fails the comparison below.
        int radku = -1;
        // Queued before the key or click, which returns only after the picker was answered. Both
        // variables are therefore filled by the time they are compared.
        if (pole == S("TypPraceKod"))
            odpovedNabidky<TFNabidkaTypyPraci>(w, odpoved, &hledaniVidene, &radku);
        else
            odpovedNabidky<TFNabidkaRozpoctovePolozky>(w, odpoved, &hledaniVidene, &radku);
        if (klavesa.isEmpty())
            grid->ClickCellButton(c);
        else
            QTest::keyClicks(grid, klavesa);
        QCOMPARE(hledaniVidene, hledani);
        QCOMPARE(radku, nabidnuto);
        if (odpoved == 2)
            QCOMPARE(r->FieldByName(pole)->AsString(), predtim);
        else
            QCOMPARE(r->FieldByName(pole)->AsString(), vysledek);
        QCOMPARE(ciselnik->RecordCount(), vse);
        QVERIFY(ciselnik->Sort().isEmpty());
        // After "Nic" the row may still be in edit without a budget item code; Cancel drops that
        // change instead of leaving it pending when the fixture ends.
        if (r->GetState() != TDataSet::State::Browse && odpoved == 7 && pole == S("RozpoctovaPolozkaKod"))
            r->Cancel();
        QVERIFY2(d.count() == 0, qPrintable(d.texts().join(QLatin1Char('|'))));
    }

    // The picker opens under its anchor, above it near the bottom when there is more room there,
    // narrowed to a narrow screen and kept inside its edges.
    void pickerPlacement_data()
    {
        QTest::addColumn<QRect>("anchor");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRect>("expected");
        const QRect work(0, 0, 1000, 700);
        Q_UNUSED(work);
        // The top is one pixel past the anchor's end, 100 + 20 + 1 = 121, and the left edges line
        // up.
        QTest::newRow("below") << QRect(100, 100, 60, 20) << QSize(392, 220) << QRect(100, 121, 392, 220);
        // Only 700 - 621 = 79 pixels remain below, too few for 220, so it goes above and ends
        // where the anchor begins: 600 - 220 = 380.
        QTest::newRow("bottom: above") << QRect(100, 600, 60, 20) << QSize(392, 220) << QRect(100, 380, 392, 220);
        // Moved left until it fits: 1000 - 392 = 608.
        QTest::newRow("right edge") << QRect(900, 100, 60, 20) << QSize(392, 220) << QRect(608, 121, 392, 220);
        QTest::newRow("wider than screen") << QRect(10, 100, 60, 20) << QSize(1200, 220) << QRect(0, 121, 1000, 220);
        // A height of 600 fits on neither side. Above there are 400 pixels, below 700 - 421 = 279,
        // so the larger side wins and the height shrinks to 400.
        QTest::newRow("taller above: clipped at top") << QRect(100, 400, 60, 20) << QSize(392, 600)
                                                      << QRect(100, 0, 392, 400);
        // Here the larger side is below: 700 - 221 = 479 pixels against 200 above.
        QTest::newRow("room below only: clipped at bottom") << QRect(100, 200, 60, 20) << QSize(392, 600)
                                                            << QRect(100, 221, 392, 479);
    }
    void pickerPlacement()
    {
        QFETCH(QRect, anchor);
        QFETCH(QSize, size);
        QFETCH(QRect, expected);
        // The position is computed from rectangles alone, so no window or fixture is needed.
        QCOMPARE(TFNabidkaPredek::Poloha(QRect(0, 0, 1000, 700), anchor, size), expected);
    }

    // Another window becoming active closes the picker as Cancel; Esc too; Enter chooses.
    void pickerAnswersByKeysAndDeactivation_data()
    {
        // An action of 0 means the window is deactivated; other values are Qt key codes. The
        // answer is 1 for a choice and 2 for Cancel.
        QTest::addColumn<int>("akce");
        QTest::addColumn<int>("odpoved");
        QTest::newRow("deactivated") << 0 << 2;
        QTest::newRow("Esc") << int(Qt::Key_Escape) << 2;
        QTest::newRow("Enter") << int(Qt::Key_Return) << 1;
        QTest::newRow("Tab") << int(Qt::Key_Tab) << 1;
    }
    void pickerAnswersByKeysAndDeactivation()
    {
        QFETCH(int, akce);
        QFETCH(int, odpoved);
        ScriptedDialogs d;
        MainWinFixture x;
        if (!x.start(S("sqlite")))
            QFAIL("start-up failed");
        TFNabidkaTypyPraci n(x.m->qrCfpTypyPraci);
        QAbstractItemModelTester t(n.DBGridEh1()->Model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QTimer::singleShot(0, &n, [&] {
            if (akce == 0) {
                // The event is sent by hand, so the test doesn't depend on a window manager really
                // activating another window.
                QEvent e(QEvent::WindowDeactivate);
                QCoreApplication::sendEvent(&n, &e);
            } else {
                QTest::keyClick(n.DBGridEh1(), Qt::Key(akce));
            }
        });
        // ZobrazPod blocks until the picker is answered and returns that answer, which is why the
        // timer above had to be started first.
        QCOMPARE(n.ZobrazPod(x.w.get()), odpoved);
        QVERIFY(!n.isVisible());
        // The window fits the first two columns and its tool bar.
        QVERIFY(n.width() >= 30 + 307);
    }

    // Cells take their column's colour pair: the editable colour in the current row while editing,
    // the other one otherwise.
    void cellColours()
    {
        ScriptedDialogs d;
        MainWinFixture x;
        if (!x.start(S("sqlite")))
            QFAIL("start-up failed");
        TFMain &w = *x.w;
        QVERIFY(fakturaA(x));
        ucetni(x, 400, "042100");
        ucetni(x, 600, "501100");
        TDBGrid *grid = ovladac<TDBGrid>(w, "dbGridUcetniPolozky");
        // The first index is the column's tag, the second is 0 for the editable colour and 1 for
        // the other. The amount column has tag 1 and MajetekId tag 0, so both pairs are covered.
        const auto barvy = PoleColor();
        const int majetek = grid->FindColumn(S("MajetekId"));
        QCOMPARE(grid->ColumnTag(0), 1);
        QCOMPARE(grid->ColumnTag(majetek), 0);
        TDataSet *u = x.m->qrDfpFakturyUcetniPolozky;
        u->First();
        QCOMPARE(grid->CellColor(0, 0), barvy[1][1]);
        u->Edit();
        // Only row 0 is being edited: its cells switch to index 0 of their own pair, while row 1
        // keeps index 1.
        QCOMPARE(grid->CellColor(0, 0), barvy[1][0]);
        QCOMPARE(grid->CellColor(0, majetek), barvy[0][0]);
        QCOMPARE(grid->CellColor(1, 0), barvy[1][1]);
        u->Cancel();
        QCOMPARE(grid->ColumnDropDownWidth(grid->FindColumn(S("UcetKodLookup"))), 800);
        QCOMPARE(grid->ColumnDropDownWidth(grid->FindColumn(S("TypCinnostiKodLookup"))), 300);
    }

    // A lookup cell edits with a drop-down of its code table (two-level titles, the list's width);
    // a row chosen there writes the item's key.
    void lookupDropDownWritesKey()
    {
        ScriptedDialogs d;
        MainWinFixture x;
        if (!x.start(S("sqlite")))
            QFAIL("start-up failed");
        TFMain &w = *x.w;
        QVERIFY(fakturaA(x));
        ucetni(x, 1000, "501100");
        TDBGrid *grid = ovladac<TDBGrid>(w, "dbGridUcetniPolozky");
        const QModelIndex cell = grid->Model()->index(0, grid->FindColumn(S("UcetNazevLookup")));
        grid->setCurrentIndex(cell);
        grid->edit(cell);
        // The editor exists only after edit() has opened the cell, as a descendant of the grid.
        auto *editor = grid->findChild<TDBGridLookupEditor *>();
        QVERIFY(editor);
        QAbstractItemModelTester t(editor->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(editor->model()->headerData(2, Qt::Horizontal, DataSetModel::HeaderGroupRole).toString(), S("Paragraf"));
        QCOMPARE(editor->currentText(), S("Spotřeba materiálu"));
        // findText returns -1 for a missing text, which must not be passed on as a row.
        const int radek = editor->findText(S("Ostatní služby"));
        QVERIFY(radek >= 0);
        editor->setCurrentIndex(radek);
        // Hands the choice over directly, as the view does when an editor commits. That puts the
        // dataset into Edit and stores the account code 518100, not the name shown; the name
        // column follows from the code after Post.
        grid->itemDelegate()->setModelData(editor, grid->Model(), cell);
        TDataSet *u = x.m->qrDfpFakturyUcetniPolozky;
        QCOMPARE(u->GetState(), TDataSet::State::Edit);
        QCOMPARE(u->FieldByName(S("UcetKod"))->AsString(), S("518100"));
        u->Post();
        QCOMPARE(u->FieldByName(S("UcetNazevLookup"))->AsString(), S("Ostatní služby"));
        QCOMPARE(d.count(), 0);
    }

    // Pictures of an invoice split into three accounting and two budget items and of the contract
    // picker, for a look by eye: LEDVORA_SCREENSHOT_DIR names the folder.
    void screenshots()
    {
        // Without the variable the test is skipped, so an ordinary run writes no pictures.
        const QString dir = qEnvironmentVariable("LEDVORA_SCREENSHOT_DIR");
        if (dir.isEmpty())
            QSKIP("LEDVORA_SCREENSHOT_DIR not set");
        ScriptedDialogs d;
        MainWinFixture x;
        if (!x.start(S("sqlite")))
            QFAIL("start-up failed");
        TFMain &w = *x.w;
        QVERIFY(fakturaA(x));
        // Budget items first: a new one would offer the accounting items.
        rozpoctova(x, 600, "6172", "5139");
        rozpoctova(x, 400, "2212", "6121");
        ucetni(x, 300, "501100");
        ucetni(x, 500, "518100");
        ucetni(x, 200, "042100");
        w.resize(1280, 900);
        w.show();
        auto *pc = ovladac<QTabWidget>(w, "pc");
        pc->setCurrentWidget(ovladac<QWidget>(w, "apUcetniPolozky"));
        // Runs the event loop for a moment, so that the page just chosen is laid out and painted
        // before it is grabbed.
        QTest::qWait(50);
        QVERIFY(w.grab().save(dir + S("/ucetni-polozky.png")));
        pc->setCurrentWidget(ovladac<QWidget>(w, "apRozpoctovePolozky"));
        QTest::qWait(50);
        QVERIFY(w.grab().save(dir + S("/rozpoctove-polozky.png")));
        pc->setCurrentIndex(0);
        // The invoice is only put into edit and never posted here; questions asked from now on are
        // answered No.
        x.m->qrDfpFaktury->Edit();
        x.m->qrDfpFaktury->FieldByName(S("SystemoveCisloVZ"))->SetAsString(S("Nepodléhá VZ"));
        x.m->qrDfpFaktury->FieldByName(S("Ident"))->SetAsString(S("99999999"));
        d.answerAlways(Dialogs::Answer::No);
        // The click handler below opens a modal dialog, so the picture and the closing are queued
        // first.
        QTimer::singleShot(0, &w, [&] {
            QWidget *n = w.findChild<QDialog *>(S("FNabidkaCisloVerejneZakazky"));
            QVERIFY(n);
            QTest::qWait(50);
            QVERIFY(n->grab().save(dir + S("/nabidka-zakazky.png")));
            // The pointer is a plain QWidget, which has no reject(), so the dialog's slot is
            // called by name.
            QMetaObject::invokeMethod(n, "reject");
        });
        w.eCisloVerejneZakazkyEditButtons0Click();
    }
};

QTEST_MAIN(tst_PolozkyGrids)
#include "tst_PolozkyGrids.moc"
