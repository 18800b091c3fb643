// The cover-sheet wizard offscreen over a real book: the forward checks of every page, the
// signatory questions, the copies, cancelling on each page, going back from "Tisk", printing on
// "Konec" (to a printer or a PDF file) and marking on its button, the main list after it, invoices
// waiting for eSpis, the help. Screenshots of the pages land in /tmp/pruvodce-<page>.png.
#include "PruvodniListFixture.h"

#include "ui/controls/TComboBoxPrinter.h"
#include "ui/controls/TDBGrid.h"
#include "ui/help/Napoveda.h"
#include "ui/help/TFNapoveda.h"
#include "ui/print/TFPruvodcePruvodnListFaktura.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>

namespace {

// In the order of the wizard. cancelOnEachPage() relies on the positions: from index 4, "Tisk", a
// print set exists.
const QStringList kStrany{"Podminka", "Datum", "Seznam", "Podepisuje", "Tisk", "Konec"};
const QString kStorno = QStringLiteral("Přejete si opustit formulář bez uložení provedených změn?");

struct Pruvodce
{
    // Declared before the wizard because members are destroyed in reverse order: the wizard refers
    // to the data module in x and must go first.
    PruvodniListFixture x;
    std::unique_ptr<TFPruvodcePruvodnListFaktura> w;
    // One entry for each printing that succeeded, so its length tells how often the wizard
    // printed.
    QList<int> copies;
    bool failPrinter = false;

    bool start()
    {
        if (!x.start(QStringLiteral("sqlite")))
            return false;
        w = std::make_unique<TFPruvodcePruvodnListFaktura>(*x.m);
        w->SetTiskarna([this](const ReportDocument &, const QString &, int n, ProgressWindow *) {
            if (failPrinter)
                throw Exception(QStringLiteral("Tiskárna Zkouška tisk nepřijala."));
            copies << n;
        });
        w->show();
        // The demonstration book's invoices are older than the default two weeks.
        c<QLineEdit>("eDatumOd")->setText(QStringLiteral("1.1.2000"));
        // The approving person has no default.
        c<QLineEdit>("eVecnouJmeno")->setText(QStringLiteral("Ing. Šárka Dvořáková"));
        // The stand-in printer, also where the machine has none (the wizard then offers PDF first).
        c<QRadioButton>("rbTiskarna")->setChecked(true);
        return true;
    }
    template <typename T = QWidget>
    T *c(const char *name) const
    {
        T *found = w->findChild<T *>(QLatin1String(name));
        if (!found)
            qFatal("no control %s", name);
        return found;
    }
    void click(const char *button) { c<QPushButton>(button)->click(); }
    void forwardTo(const QString &page)
    {
        while (w->Stranka() != page) {
            const QString before = w->Stranka();
            click("bDalsi");
            if (w->Stranka() == before)
                qFatal("stuck on %s: %s", qPrintable(before), qPrintable(x.d.last()));
        }
    }
    TSqlDataSet *tisk() const { return x.m->qrPruvodniListFakturyTisk; }
    QStringList printSet() const
    {
        QStringList g;
        if (tisk()->Active())
            for (tisk()->First(); !tisk()->Eof(); tisk()->Next())
                g << tisk()->FieldByName(QStringLiteral("FakturaGuid"))->AsString();
        return g;
    }
};

} // namespace

class tst_TFPruvodcePruvodnListFaktura : public QObject
{
    Q_OBJECT

private slots:
    void init() { QSettings(QStringLiteral("Korval"), QStringLiteral("Ledvora")).clear(); }
    void cleanup() { delete TFNapoveda::Existujici(); }

    // An empty or impossible date stays on its page with the page's error.
    void dates_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        const QString od = QStringLiteral("Není výplněno datum odeslání od kterého chcete vytisknout průvodní listy.");
        const QString odeslani = QStringLiteral("Není výplněno datum skutečného odeslání průvodních listů.");
        QTest::newRow("from empty") << "Podminka" << "" << od;
        // February has no 31st. Such a date gets the same message as an empty field.
        QTest::newRow("from impossible") << "Podminka" << "31.2.2024" << od;
        // A real date, but below the earliest one accepted.
        QTest::newRow("from before 1992") << "Podminka" << "1.1.1990" << od;
        // A single space must count as empty.
        QTest::newRow("sent empty") << "Datum" << " " << odeslani;
    }
    void dates()
    {
        QFETCH(QString, page);
        QFETCH(QString, text);
        QFETCH(QString, message);
        Pruvodce p;
        if (!p.start())
            return;
        // The page is reached with the valid dates from start(), and the bad text is typed
        // afterwards. The other way round, forwardTo() could not get past an earlier page.
        p.forwardTo(page);
        p.c<QLineEdit>(page == QLatin1String("Podminka") ? "eDatumOd" : "eDatumOdeslani")->setText(text);
        p.click("bDalsi");
        // Both are needed: the message shows which check refused, and the page shows that the
        // wizard did not move on regardless.
        QCOMPARE(p.w->Stranka(), page);
        QCOMPARE(p.x.d.last(), message);
    }

    // Nothing to print: no candidates at all, or every row deselected.
    void nothingSelected_data()
    {
        QTest::addColumn<bool>("candidates");
        QTest::newRow("no candidates") << false;
        QTest::newRow("all deselected") << true;
    }
    void nothingSelected()
    {
        QFETCH(bool, candidates);
        Pruvodce p;
        if (!p.start())
            return;
        // No invoice is sent that late, so the list comes up empty.
        if (!candidates)
            p.c<QLineEdit>("eDatumOd")->setText(QStringLiteral("31.12.2050"));
        p.forwardTo(QStringLiteral("Seznam"));
        TDBGrid *grid = p.c<TDBGrid>("DBGrid1");
        // The list opens with all candidates selected, so the selection is empty only when there
        // are none.
        QCOMPARE(grid->SelectedRows().isEmpty(), !candidates);
        if (candidates) {
            QCOMPARE(grid->SelectedRows().size(), p.x.m->qrPruvodniListFaktury->RecordCount());
            p.c<QAction>("aZrusVyber")->trigger();
        }
        p.click("bDalsi");
        QCOMPARE(p.w->Stranka(), QStringLiteral("Seznam"));
        QCOMPARE(p.x.d.last(), QStringLiteral("Není vybrána žádná faktura pro tisk. \r\n\r\nVyberte alespoň jednu "
                                             "fakturu a akci opakujte"));
        // The refused step must not have opened the print set.
        QVERIFY(!p.tisk()->Active());
    }

    // The keys of the list keep the selection: an arrow moves, Space leaves the row out, Enter
    // confirms the selection as it is and goes on; the print set is the rows still selected.
    void keysOfTheListKeepTheSelection_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter);
    }
    void keysOfTheListKeepTheSelection()
    {
        QFETCH(int, key);
        Pruvodce p;
        if (!p.start())
            return;
        p.forwardTo(QStringLiteral("Seznam"));
        TDBGrid *grid = p.c<TDBGrid>("DBGrid1");
        const int all = p.x.m->qrPruvodniListFaktury->RecordCount();
        QVERIFY(all >= 2);
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_Down);
        QCOMPARE(p.x.m->qrPruvodniListFaktury->RecNo(), 2);
        QCOMPARE(grid->SelectedRows().size(), all);
        const QString vynechana = p.x.m->qrPruvodniListFaktury->FieldByName(QStringLiteral("FakturaGuid"))->AsString();
        QTest::keyClick(grid, Qt::Key_Space);
        QCOMPARE(grid->SelectedRows().size(), all - 1);
        QTest::keyClick(grid, Qt::Key(key), key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        QCOMPARE(p.w->Stranka(), QStringLiteral("Podepisuje"));
        QCOMPARE(grid->SelectedRows().size(), all - 1);
        QCOMPARE(p.x.d.count(), 0);
        p.forwardTo(QStringLiteral("Tisk"));
        QCOMPARE(p.printSet().size(), all - 1);
        QVERIFY(!p.printSet().contains(vynechana));
    }

    // With every signatory text empty the six questions come in order; No stays on the page with
    // the focus in that control, Yes to all goes on to "Tisk".
    void signatoryQuestions_data()
    {
        QTest::addColumn<int>("no"); // the question answered No; 0: none
        QTest::addColumn<QString>("control");
        QTest::newRow("approval date") << 1 << "eVecnouDatum";
        QTest::newRow("approving name") << 2 << "eVecnouJmeno";
        QTest::newRow("consent date") << 3 << "ePrikazceDatum";
        QTest::newRow("authorising name") << 4 << "ePrikazceJmeno";
        QTest::newRow("authorising function") << 5 << "ePrikazceFunkce";
        QTest::newRow("cost-centre name") << 6 << "ePrikazceStredisko";
        QTest::newRow("all yes") << 0 << "";
    }
    void signatoryQuestions()
    {
        QFETCH(int, no);
        QFETCH(QString, control);
        Pruvodce p;
        if (!p.start())
            return;
        p.forwardTo(QStringLiteral("Podepisuje"));
        // Seven texts are cleared but six questions follow: an empty eVecnouFunkce is accepted
        // without asking.
        for (const char *n : {"eVecnouDatum", "eVecnouJmeno", "eVecnouFunkce", "ePrikazceDatum", "ePrikazceJmeno",
                              "ePrikazceFunkce", "ePrikazceStredisko"})
            p.c<QLineEdit>(n)->clear();
        // Drops what was recorded on the way here, so that texts() below holds the questions of
        // this one click.
        p.x.d.clear();
        // Queues one answer per expected question. For no = 3 that is Yes, Yes, No; for no = 0 it
        // is six times Yes.
        for (int i = 1; i <= (no ? no : 6); ++i)
            p.x.d.answer({i == no ? Dialogs::Answer::No : Dialogs::Answer::Yes});
        // focusWidget() reports a control only in the active window, so the wizard is made active
        // before the click.
        QApplication::setActiveWindow(p.w.get());
        p.click("bDalsi");
        const QString v = QStringLiteral("Pro Věcnou a obsahovou správnost... "), s = QStringLiteral("Pro Souhlas s provedením úhrady... ");
        const QString q = QStringLiteral("\r\n\r\nPřesto si přejete pokračovat?");
        const QStringList all{v + "není vyplněno Datum." + q, v + "není vyplněno Jméno a přijmení." + q,
                              s + "není vyplněno Datum." + q, s + "není vyplněno Jméno a přijmení." + q,
                              s + "není vyplněna Funkce." + q, s + "není vyplněn Název střediska." + q};
        // A No ends the questioning: for no = 3 exactly the first three texts may appear, in this
        // order.
        QCOMPARE(p.x.d.texts(), all.mid(0, no ? no : 6));
        if (no) {
            QCOMPARE(p.w->Stranka(), QStringLiteral("Podepisuje"));
            // The user must land in the field the refused question was about, ready to fill it in.
            QCOMPARE(QApplication::focusWidget(), p.c<QLineEdit>(qPrintable(control)));
        } else {
            QCOMPARE(p.w->Stranka(), QStringLiteral("Tisk"));
        }
    }

    // The copies stay within 1..9999; the count reaches the printer unchanged.
    void copies_data()
    {
        QTest::addColumn<int>("typed");
        QTest::addColumn<int>("printed");
        // -1 means that the spin box is left alone, so this row tests its initial value.
        QTest::newRow("default") << -1 << 1;
        QTest::newRow("3") << 3 << 3;
        QTest::newRow("0 is 1") << 0 << 1;
        QTest::newRow("9999") << 9999 << 9999;
        QTest::newRow("10000 is 9999") << 10000 << 9999;
    }
    void copies()
    {
        QFETCH(int, typed);
        QFETCH(int, printed);
        Pruvodce p;
        if (!p.start())
            return;
        p.forwardTo(QStringLiteral("Tisk"));
        // setValue() brings a number outside the range to the nearest limit, so 0 becomes 1 and
        // 10000 becomes 9999.
        if (typed >= 0)
            p.c<QSpinBox>("ePocetKopii")->setValue(typed);
        // Entering "Konec" does the printing, so the copies must be set before this step.
        p.forwardTo(QStringLiteral("Konec"));
        // Compared as a whole list, which also proves that the wizard printed exactly once.
        QCOMPARE(p.copies, QList<int>{printed});
    }

    // Storno asks once there is something to lose (a print set, a typed value); No keeps the
    // wizard and its print set as they were, Yes closes it without writing anything. With
    // nothing changed it closes at once.
    void cancelOnEachPage_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<bool>("typed");
        QTest::addColumn<bool>("yes");
        for (const QString &page : kStrany)
            for (bool yes : {false, true})
                QTest::addRow("%s %s", qPrintable(page), yes ? "yes" : "no") << page << false << yes;
        for (bool yes : {false, true})
            QTest::addRow("typed on Podepisuje %s", yes ? "yes" : "no") << "Podepisuje" << true << yes;
    }
    void cancelOnEachPage()
    {
        QFETCH(QString, page);
        QFETCH(bool, typed);
        QFETCH(bool, yes);
        Pruvodce p;
        if (!p.start())
            return;
        p.forwardTo(page);
        if (typed)
            QTest::keyClicks(p.c<QLineEdit>("eVecnouFunkce"), QStringLiteral("vedouci"));
        const QStringList set = p.printSet();
        QCOMPARE(set.isEmpty(), kStrany.indexOf(page) < 4);
        const bool asks = typed || !set.isEmpty();
        p.x.d.clear();
        if (asks)
            p.x.d.answer({yes ? Dialogs::Answer::Yes : Dialogs::Answer::No});
        p.click("bStorno");
        QCOMPARE(p.x.d.texts(), asks ? QStringList{kStorno} : QStringList());
        if (!asks) {
            QVERIFY(!p.w->isVisible());
            QCOMPARE(p.w->result(), int(QDialog::Rejected));
            return;
        }
        QCOMPARE(p.w->isVisible(), !yes);
        if (yes) {
            QCOMPARE(p.w->result(), int(QDialog::Rejected));
            QVERIFY(!p.tisk()->Active());
            QCOMPARE(p.tisk()->PendingUpdates(), 0);
        } else {
            QCOMPARE(p.w->Stranka(), page);
            QCOMPARE(p.printSet(), set);
            QCOMPARE(p.tisk()->PendingUpdates(), set.size());
        }
        QCOMPARE(p.x.scalar(QStringLiteral("SELECT COUNT(*) FROM \"DfpFaktury\" WHERE \"StrediskoCislo\" = 512201 "
                                           "AND \"DatumOdeslani\" IS NOT NULL")).toInt(), 0);
        // Storno answered No on "Konec": the button still writes the dates.
        if (!yes && page == QLatin1String("Konec")) {
            p.click("bKonec");
            QCOMPARE(p.w->result(), int(QDialog::Accepted));
            QCOMPARE(p.x.odeslane(set), set.size());
        }
    }

    // The whole road: back from "Tisk" drops the print set, forward again builds it anew; "Konec"
    // prints, its button dates exactly the printed invoices. Each page is photographed.
    void wholeRoad()
    {
        Pruvodce p;
        if (!p.start())
            return;
        p.w->resize(640, 480);
        // Pending events are handled first, so that the picture shows the page after its layout
        // and painting. The file is named after the current page, and a second picture of that
        // page would replace the first.
        auto snap = [&p] {
            QApplication::processEvents();
            p.w->grab().save(QStringLiteral("/tmp/pruvodce-%1.png").arg(p.w->Stranka()));
        };
        snap();
        QVERIFY(p.c<QPushButton>("bDalsi")->isVisible() && !p.c<QPushButton>("bKonec")->isVisible());
        p.forwardTo(QStringLiteral("Datum"));
        snap();
        p.forwardTo(QStringLiteral("Seznam"));
        snap();
        TDBGrid *grid = p.c<TDBGrid>("DBGrid1");
        // Two rows are kept below. At least one more must exist, or the test could not show that
        // unselected invoices are left out.
        QVERIFY(grid->SelectedRows().size() >= 3);
        // Keep the first two rows only.
        p.c<QAction>("aZrusVyber")->trigger();
        TDataSet *k = p.x.m->qrPruvodniListFaktury;
        QStringList chosen;
        // Record numbers start at 1. The selection was just cleared, so toggling the current row
        // selects it. The keys are collected in list order because the print set is compared in
        // that order.
        for (int recNo : {1, 2}) {
            k->SetRecNo(recNo);
            grid->ToggleCurrentRow();
            chosen << k->FieldByName(QStringLiteral("FakturaGuid"))->AsString();
        }
        p.forwardTo(QStringLiteral("Podepisuje"));
        p.c<QLineEdit>("eVecnouJmeno")->setText(QStringLiteral("Ing. Šárka Dvořáková"));
        p.c<QLineEdit>("eVecnouFunkce")->setText(QStringLiteral("referentka"));
        snap();
        p.forwardTo(QStringLiteral("Tisk"));
        snap();
        QCOMPARE(p.printSet(), chosen);
        QCOMPARE(p.tisk()->PendingUpdates(), 2);
        // Going back closes the print set and drops its two pending dates. Without that, the next
        // pass forward could add to old changes.
        p.click("bZpet");
        QVERIFY(!p.tisk()->Active());
        QCOMPARE(p.tisk()->PendingUpdates(), 0);
        p.forwardTo(QStringLiteral("Konec"));
        snap();
        QVERIFY(!p.c<QPushButton>("bDalsi")->isVisible() && p.c<QPushButton>("bKonec")->isVisible());
        // With bDalsi hidden, Enter has to work the final button.
        QVERIFY(p.c<QPushButton>("bKonec")->isDefault());
        // The first pass ended on "Tisk", before printing, so the whole road prints once.
        QCOMPARE(p.copies.size(), 1);
        QCOMPARE(p.x.odeslane(chosen), 0); // printed, nothing written yet
        p.click("bKonec");
        QCOMPARE(p.w->result(), int(QDialog::Accepted));
        QCOMPARE(p.x.odeslane(chosen), 2);
        // Counted over the whole cost centre, so an invoice dated outside the chosen two would
        // show up here.
        QCOMPARE(p.x.scalar(QStringLiteral("SELECT COUNT(*) FROM \"DfpFaktury\" WHERE \"StrediskoCislo\" = 512201 "
                                           "AND \"DatumOdeslani\" IS NOT NULL")).toInt(), 2);
    }

    // A printout that failed marks nothing: "Konec" refuses and the wizard stays.
    void failedPrintMarksNothing()
    {
        Pruvodce p;
        if (!p.start())
            return;
        p.failPrinter = true;
        // The failure does not keep the wizard from reaching "Konec"; it is reported in a dialog
        // there. forwardTo() would otherwise stop the program as stuck.
        p.forwardTo(QStringLiteral("Konec"));
        QCOMPARE(p.x.d.last(), QStringLiteral("Tiskárna Zkouška tisk nepřijala."));
        p.click("bKonec");
        QVERIFY(p.x.d.last().startsWith(QStringLiteral("Průvodní listy nebyly vytištěny")));
        // The refusal must leave the wizard open on this page, with nothing dated.
        QCOMPARE(p.w->Stranka(), QStringLiteral("Konec"));
        QVERIFY(p.w->isVisible());
        QCOMPARE(p.x.odeslane(p.printSet()), 0);
    }

    // After the marking the main list's rows of the marked invoices are read again: their send date
    // shows and editing meets the sent lock, not a conflict with another user.
    void mainListSeesTheMarking()
    {
        Pruvodce p;
        if (!p.start())
            return;
        TDataSet *f = p.x.m->qrDfpFaktury;
        f->Open();
        p.forwardTo(QStringLiteral("Seznam"));
        p.c<QAction>("aZrusVyber")->trigger();
        TDataSet *k = p.x.m->qrPruvodniListFaktury;
        QStringList chosen;
        for (int recNo : {1, 2}) {
            k->SetRecNo(recNo);
            p.c<TDBGrid>("DBGrid1")->ToggleCurrentRow();
            chosen << k->FieldByName(QStringLiteral("FakturaGuid"))->AsString();
        }
        // The main list stands on an invoice the wizard does not mark.
        for (f->First(); chosen.contains(f->FieldByName(QStringLiteral("FakturaGuid"))->AsString()); f->Next()) { }
        const QString current = f->FieldByName(QStringLiteral("FakturaGuid"))->AsString();
        p.forwardTo(QStringLiteral("Konec"));
        p.click("bKonec");
        QCOMPARE(p.x.odeslane(chosen), 2);
        QCOMPARE(f->FieldByName(QStringLiteral("FakturaGuid"))->AsString(), current);
        const QString zamek =
            QStringLiteral("Fakturu nelze upravovat, protože už byla odeslána (má vyplněno Datum odeslání).");
        for (const QString &g : chosen) {
            QVERIFY(f->Locate(QStringLiteral("FakturaGuid"), g));
            QVERIFY(!f->FieldByName(QStringLiteral("DatumOdeslani"))->IsNull());
            p.x.d.clear();
            try {
                f->Edit();
                f->FieldByName(QStringLiteral("Predmet"))->SetAsString(QStringLiteral("Oprava"));
                f->Post();
                QFAIL("a sent invoice was edited");
            } catch (const EAbort &) { }
            if (f->GetState() != TDataSet::State::Browse)
                f->Cancel();
            QCOMPARE(p.x.d.texts(), QStringList{zamek});
        }
    }

    // A PDF file as the destination: written whole, it counts as printed and Konec marks every
    // invoice; a file that cannot be written marks none, and the clerk is told why.
    void pdfDestination_data()
    {
        QTest::addColumn<QString>("kase");
        QTest::newRow("written") << "written";
        QTest::newRow("existing file replaced") << "existing file replaced";
        QTest::newRow("existing file kept") << "existing file kept";
        QTest::newRow("folder missing") << "folder missing";
        QTest::newRow("folder not writable") << "folder not writable";
    }
    void pdfDestination()
    {
        QFETCH(QString, kase);
        Pruvodce p;
        if (!p.start())
            return;
        QTemporaryDir dir;
        QString soubor = dir.filePath(QStringLiteral("pruvodni-listy.pdf"));
        if (kase.startsWith(QLatin1String("existing"))) {
            QFile stary(soubor);
            QVERIFY(stary.open(QIODevice::WriteOnly));
            stary.write("stary obsah");
        } else if (kase == QLatin1String("folder missing")) {
            soubor = dir.filePath(QStringLiteral("chybi/pruvodni-listy.pdf"));
        } else if (kase == QLatin1String("folder not writable")) {
            if (!QFileInfo(QStringLiteral("/proc/self")).exists())
                QSKIP("no /proc here to stand for a folder nobody may write");
            soubor = QStringLiteral("/proc/pruvodni-listy.pdf");
        }
        p.forwardTo(QStringLiteral("Tisk"));
        const QStringList set = p.printSet();
        QVERIFY(set.size() >= 3);
        p.c<QRadioButton>("rbPdf")->setChecked(true);
        QVERIFY(!p.c<QSpinBox>("ePocetKopii")->isEnabled());
        p.c<QLineEdit>("ePdfSoubor")->setText(soubor);
        p.x.d.clear();
        if (kase.startsWith(QLatin1String("existing")))
            p.x.d.answer({kase.endsWith(QLatin1String("replaced")) ? Dialogs::Answer::Yes : Dialogs::Answer::No});
        p.click("bDalsi");
        if (kase == QLatin1String("existing file kept")) {
            QCOMPARE(p.w->Stranka(), QStringLiteral("Tisk"));
            QVERIFY(p.x.d.last().startsWith(
                QStringLiteral("Soubor %1 už existuje.").arg(QDir::toNativeSeparators(soubor))));
            QFile stary(soubor);
            QVERIFY(stary.open(QIODevice::ReadOnly));
            QCOMPARE(stary.readAll(), QByteArray("stary obsah"));
            return;
        }
        QCOMPARE(p.w->Stranka(), QStringLiteral("Konec"));
        QVERIFY(p.copies.isEmpty()); // no printer took part
        const bool written = kase == QLatin1String("written") || kase == QLatin1String("existing file replaced");
        if (written) {
            QFile pdf(soubor);
            QVERIFY(pdf.open(QIODevice::ReadOnly));
            QVERIFY(pdf.read(5) == "%PDF-");
            QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("pruvodni-listy.pdf")});
            p.click("bKonec");
            QCOMPARE(p.w->result(), int(QDialog::Accepted));
            QCOMPARE(p.x.odeslane(set), set.size());
            return;
        }
        QVERIFY2(p.x.d.last().startsWith(
                     QStringLiteral("Soubor %1 se nepodařilo uložit: ").arg(QDir::toNativeSeparators(soubor))),
                 qPrintable(p.x.d.last()));
        QVERIFY(!QFileInfo::exists(soubor));
        p.click("bKonec");
        QVERIFY(p.x.d.last().startsWith(QStringLiteral("Průvodní listy nebyly uloženy do souboru PDF, faktury proto "
                                                       "nelze označit jako odeslané.")));
        QCOMPARE(p.w->Stranka(), QStringLiteral("Konec"));
        QCOMPARE(p.x.odeslane(set), 0);
    }

    // An invoice waiting for eSpis is not offered, and the list page says which and why.
    void pendingInvoiceNamedOnTheList()
    {
        Pruvodce p;
        if (!p.start())
            return;
        PruvodniList pl(*p.x.m);
        const QString g = p.x.kandidati(pl).first();
        const QString ev =
            p.x.scalar(QStringLiteral("SELECT \"EvidencniCisloFaktury\" FROM \"DfpFaktury\" WHERE \"FakturaGuid\" = ?"),
                       {g})
                .toString();
        p.x.run(QStringLiteral("UPDATE \"DfpFaktury\" SET \"ESpisOperace\" = 'Z' WHERE \"FakturaGuid\" = ?"), {g});
        p.forwardTo(QStringLiteral("Seznam"));
        QVERIFY(!p.x.m->qrPruvodniListFaktury->Locate(QStringLiteral("FakturaGuid"), g));
        QLabel *note = p.c<QLabel>("lCekajici");
        QVERIFY(note->isVisible());
        QVERIFY(note->text().contains(QStringLiteral("čekají na dokončení práce s eSpisem")));
        QVERIFY(note->text().contains(ev));
        // Settled: offered again, no note.
        p.x.run(QStringLiteral("UPDATE \"DfpFaktury\" SET \"ESpisOperace\" = NULL WHERE \"FakturaGuid\" = ?"), {g});
        p.click("bZpet");
        p.forwardTo(QStringLiteral("Seznam"));
        QVERIFY(p.x.m->qrPruvodniListFaktury->Locate(QStringLiteral("FakturaGuid"), g));
        QVERIFY(!note->isVisible());
    }

    // "Nápověda" and F1 open the wizard's own page of the help at the place of the page shown, in a
    // help window that the modal wizard does not block (also when it was open before the wizard).
    void helpShowsTheWizardsPage_data()
    {
        QTest::addColumn<bool>("f1");
        QTest::addColumn<bool>("openBefore");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("anchor");
        QTest::newRow("button") << false << false << "Datum" << "eDatumOdeslani" << "datumy";
        QTest::newRow("F1") << true << false << "Datum" << "eDatumOdeslani" << "datumy";
        QTest::newRow("button, help open before") << false << true << "Datum" << "eDatumOdeslani" << "datumy";
        QTest::newRow("F1 on the signatories") << true << false << "Podepisuje" << "ePrikazceJmeno" << "podpisy";
    }
    void helpShowsTheWizardsPage()
    {
        QFETCH(bool, f1);
        QFETCH(bool, openBefore);
        QFETCH(QString, page);
        QFETCH(QString, edit);
        QFETCH(QString, anchor);
        InstalujNapovedu(*qApp);
        // Whether the help window is blocked by a modal window, as Qt last told it.
        struct Blokovani : QObject
        {
            bool blocked = false;
            bool eventFilter(QObject *o, QEvent *e) override
            {
                if (o->isWidgetType() && o->objectName() == QLatin1String("FNapoveda")
                    && (e->type() == QEvent::WindowBlocked || e->type() == QEvent::WindowUnblocked))
                    blocked = e->type() == QEvent::WindowBlocked;
                return false;
            }
        } blokovani;
        qApp->installEventFilter(&blokovani);
        if (openBefore)
            ObsahNapovedy();
        Pruvodce p;
        if (!p.start())
            return;
        QVERIFY(p.w->isModal());
        QCOMPARE(blokovani.blocked, openBefore);
        p.forwardTo(page);
        p.x.d.clear();
        if (f1) {
            QLineEdit *e = p.c<QLineEdit>(qPrintable(edit));
            e->setFocus();
            QTest::keyClick(e, Qt::Key_F1);
        } else {
            p.click("bNapoveda");
        }
        TFNapoveda *help = TFNapoveda::Existujici();
        QVERIFY2(help, qPrintable(p.x.d.last()));
        QCOMPARE(help->Stranka().toString(), QStringLiteral("qrc:/napoveda/pruvodni-list.html#") + anchor);
        QVERIFY(help->isVisible());
        QVERIFY(!blokovani.blocked);
        QVERIFY(help->findChild<QTextBrowser *>()->toPlainText().contains(QStringLiteral("Průvodní list")));
        QCOMPARE(p.x.d.count(), 0);
    }

    // The names printed come back in the next wizard without "U"; a default left alone stays a
    // default (not stored). The one-letter buttons say what they do.
    void printedSignatoriesRemembered()
    {
        Pruvodce p;
        if (!p.start())
            return;
        for (const char *b : {"eVecnouJmenoUloz", "ePrikazceStrediskoObnov", "ePrikazceJmenoVyber"}) {
            auto *button = p.c<QAbstractButton>(b);
            QVERIFY2(!button->accessibleName().isEmpty() && !button->toolTip().isEmpty(), b);
        }
        p.c<QLineEdit>("ePrikazceFunkce")->setText(QStringLiteral("ředitel pobočky"));
        p.forwardTo(QStringLiteral("Konec"));
        QCOMPARE(p.copies.size(), 1);
        TFPruvodcePruvodnListFaktura dalsi(*p.x.m);
        QCOMPARE(dalsi.findChild<QLineEdit *>(QStringLiteral("eVecnouJmeno"))->text(),
                 QStringLiteral("Ing. Šárka Dvořáková"));
        QCOMPARE(dalsi.findChild<QLineEdit *>(QStringLiteral("ePrikazceFunkce"))->text(),
                 QStringLiteral("ředitel pobočky"));
        QSettings nastaveni(QStringLiteral("Korval"), QStringLiteral("Ledvora"));
        QVERIFY(nastaveni.contains(QStringLiteral("Konfigurace\\512201/PRIKAZCE_FUNKCE")));
        QVERIFY(!nastaveni.contains(QStringLiteral("Konfigurace\\512201/PRIKAZCE_JMENO")));
    }

    // Saved texts: "Uloží" keeps a text for the next wizard of the cost centre, "Obnoví" puts the
    // default back.
    void savedSignatoryTexts()
    {
        Pruvodce p;
        if (!p.start())
            return;
        QLineEdit *stredisko = p.c<QLineEdit>("ePrikazceStredisko");
        const QString vychozi = stredisko->text();
        // With an empty default, putting it back could not be told from merely clearing the field.
        QVERIFY(!vychozi.isEmpty());
        stredisko->setText(QStringLiteral("Kontaktní pracoviště Klatovy"));
        p.c<QAbstractButton>("ePrikazceStrediskoUloz")->click();
        // A second wizard over the same data module, never shown. It must have the saved text
        // right after construction, while the first one is still open.
        TFPruvodcePruvodnListFaktura dalsi(*p.x.m);
        QCOMPARE(dalsi.findChild<QLineEdit *>(QStringLiteral("ePrikazceStredisko"))->text(),
                 QStringLiteral("Kontaktní pracoviště Klatovy"));
        p.c<QAbstractButton>("ePrikazceStrediskoObnov")->click();
        // Restoring acts on the open wizard at once and must give back the very text it started
        // with.
        QCOMPARE(stredisko->text(), vychozi);
    }
};

QTEST_MAIN(tst_TFPruvodcePruvodnListFaktura)
#include "tst_TFPruvodcePruvodnListFaktura.moc"
