/*
 * Drives the invoice panel with key presses, clicks and menu actions over a SQLite book, then
 * compares the boxes, the fields of qrDfpFaktury and the messages gathered by ScriptedDialogs.
 * Each test creates its ScriptedDialogs before the MainWinFixture, so the window is destroyed
 * while dialogs are still being answered by the script. The static helpers show the window, move
 * to an invoice and open it for editing. The address tests first store a known set of addresses,
 * because proposals, arrow keys and use counts are all checked against it.
 */
#include "MainWinFixture.h"
#include "support/ScriptedDialogs.h"

#include "app/ProgramSettings.h"
#include "data/KontaktniAdresy.h"
#include "data/PravidlaFaktur.h"
#include "data/Tdm.h"
#include "espis/TESpis.h"
#include "ui/controls/TDBEdit.h"
#include "ui/controls/TDBKorvalHistoryComboBox.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QSqlError>
#include <QSettings>
#include <QSqlQuery>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

using Answer = Dialogs::Answer;

// The invoice panel's supplier box, address saving, handler picker, eSpis search and send date.
class tst_PanelFaktura : public QObject
{
    Q_OBJECT

    static QString pole(MainWinFixture &x, const char *n) { return x.m->qrDfpFaktury->FieldByName(QLatin1String(n))->AsString(); }
    // False means that the book did not start or the window did not appear in time. True promises
    // a visible window, not an active one; a test that waits for hasFocus() needs activation as
    // well.
    static bool start(MainWinFixture &x)
    {
        if (!x.start(QStringLiteral("sqlite")))
            return false;
        x.w->show();
        return QTest::qWaitForWindowExposed(x.w.get());
    }
    // The result of Locate is not passed on, so a test in doubt whether the invoice is listed has
    // to read CisloFaktury afterwards.
    static void naFakturu(MainWinFixture &x, const char *cislo)
    {
        x.m->qrDfpFaktury->Locate(QStringLiteral("CisloFaktury"), QString::fromLatin1(cislo));
    }
    // The window started and active, invoice A being edited, for typing into its boxes.
    static bool upravitFakturuA(MainWinFixture &x)
    {
        if (!start(x))
            return false;
        // A widget reports hasFocus() only inside the active window, so activation is awaited
        // here, before a test focuses a box.
        QApplication::setActiveWindow(x.w.get());
        if (!QTest::qWaitForWindowActive(x.w.get()))
            return false;
        naFakturu(x, "A");
        x.m->qrDfpFaktury->Edit();
        return true;
    }

    // Invoice A edited with its supplier box focused and emptied, for typing a name.
    static TDBEdit *vymazanyDodavatel(MainWinFixture &x)
    {
        // The box is emptied by selecting everything and pressing Backspace, so the erasure passes
        // through its key handling as a clerk's would. The invoice is left in the Edit state for
        // the caller to cancel.
        naFakturu(x, "A");
        x.m->qrDfpFaktury->Edit();
        TDBEdit *box = ovladac<TDBEdit>(*x.w, "DBDodavatel");
        box->setFocus();
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Backspace);
        return box;
    }

private slots:
    // Qt Test calls init() before each test function and again before each data row, so settings
    // changed by one row do not reach the next.
    void init() { DefaultSettings(); }

    // Text pasted into the subject box by a key the clerk uses is refused whole with the field's
    // name when it does not fit; nothing is cut.
    void pastedSubjectTooLongRefused_data()
    {
        QTest::addColumn<int>("key"); // 0: "Vložit" of the menu opened by the menu key
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Ctrl+V") << int(Qt::Key_V) << int(Qt::ControlModifier);
        QTest::newRow("Shift+Insert") << int(Qt::Key_Insert) << int(Qt::ShiftModifier);
        QTest::newRow("menu") << 0 << 0;
    }
    void pastedSubjectTooLongRefused()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        ScriptedDialogs d;
        MainWinFixture x;
        QVERIFY(upravitFakturuA(x));
        const QString predtim = pole(x, "Predmet");
        auto *box = ovladac<TDBKorvalHistoryComboBox>(*x.w, "DBPredmet");
        box->setFocus();
        QTRY_VERIFY(box->hasFocus());
        // With the whole text selected, an accepted paste would replace it all, so even a
        // shortened one would differ from predtim.
        box->lineEdit()->selectAll();
        // Messages from starting the window are dropped, so the list compared below holds just
        // what the paste caused.
        d.clear();
        // 350 characters are 50 over the limit of 300 named in the expected message.
        QApplication::clipboard()->setText(QString(350, QLatin1Char('p')));
        if (key) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        } else {
            // An event with the Keyboard reason stands for the menu key. It goes to the focused
            // widget, and the popup is then awaited, as it need not be up when sendEvent returns.
            QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(5, 5), box->mapToGlobal(QPoint(5, 5)));
            QApplication::sendEvent(QApplication::focusWidget(), &menuKey);
            QMenu *menu = nullptr;
            QTRY_VERIFY((menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())));
            QAction *vlozit = nullptr;
            // The paste action is found by the shortcut at the end of its caption, so the test
            // does not depend on the language of the menu.
            for (QAction *a : menu->actions())
                if (a->text().endsWith(QKeySequence(QKeySequence::Paste).toString(QKeySequence::NativeText)))
                    vlozit = a;
            QVERIFY(vlozit);
            vlozit->trigger();
            // Triggering an action from code does not close the popup, so it is closed here.
            menu->close();
        }
        QCOMPARE(d.texts(), QStringList{QStringLiteral("Položka „Předmět“ smí mít nejvýše 300 znaků.")});
        // Both the field and the box are compared: a refused text must neither reach the invoice
        // nor stay on the screen.
        QCOMPARE(pole(x, "Predmet"), predtim);
        QCOMPARE(box->currentText(), predtim);
    }

    // "Počet listů" takes digits only; a number it cannot hold is refused naming the box.
    void pocetListuTakesNumbersOnly_data()
    {
        QTest::addColumn<QString>("napsano");
        QTest::addColumn<QString>("vBoxu");
        QTest::addColumn<QString>("zprava");
        QTest::newRow("digits") << "12" << "12" << "";
        // Each letter is dropped alone and the digits around it stay: 1, then a ignored, then 2,
        // then b ignored, gives "12".
        QTest::newRow("letters") << "1a2b" << "12" << "";
        QTest::newRow("only letters") << "abc" << "" << "";
        // Eleven digits pass the digit filter, so the box shows them all; the value is above
        // 2147483647, the largest 32-bit integer, and is refused only on saving.
        QTest::newRow("too big") << "99999999999" << "99999999999"
                                 << "Položka „Počet listů“: „99999999999“ není platné číslo.";
    }
    void pocetListuTakesNumbersOnly()
    {
        QFETCH(QString, napsano);
        QFETCH(QString, vBoxu);
        QFETCH(QString, zprava);
        ScriptedDialogs d;
        MainWinFixture x;
        QVERIFY(upravitFakturuA(x));
        auto *box = ovladac<QLineEdit>(*x.w, "DBPocetPriloh");
        box->setFocus();
        QTRY_VERIFY(box->hasFocus());
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Backspace);
        // Cleared after the box was emptied and before typing, so a message raised by the typing
        // itself would also be caught below.
        d.clear();
        QTest::keyClicks(box, napsano);
        QCOMPARE(box->text(), vBoxu);
        // Saving writes the box first.
        x.w->findChild<QAction *>(QStringLiteral("UlozitFakturu2"))->trigger();
        // An empty zprava means that the save must succeed: the dataset returns to Browse and the
        // field reads like the box, which is empty for "abc". With a message the invoice stays in
        // Edit, so the clerk can correct the number.
        if (zprava.isEmpty()) {
            QCOMPARE(d.texts(), QStringList());
            QCOMPARE(x.m->qrDfpFaktury->GetState(), TDataSet::State::Browse);
            QCOMPARE(pole(x, "PocetPriloh"), vBoxu);
        } else {
            QCOMPARE(d.texts(), QStringList{zprava});
            QCOMPARE(x.m->qrDfpFaktury->GetState(), TDataSet::State::Edit);
        }
    }


    // Street, IČ and subject are history boxes of 20 values: a value is remembered when its box is
    // left, and a new main window over the same preferences shows the same lists.
    void historiesRestoredInANewWindow()
    {
        ScriptedDialogs d;
        // Values typed by the tests before are stored already.
        for (const char *h : {"PředmětDodavatele", "IČDodavatele", "UliceDodavatele"})
            QSettings(QStringLiteral("Korval"), QStringLiteral("Ledvora")).remove(QString::fromUtf8(h));
        MainWinFixture x;
        QVERIFY(x.start(QStringLiteral("sqlite")));
        x.w->show();
        QApplication::setActiveWindow(x.w.get());
        QVERIFY(QTest::qWaitForWindowActive(x.w.get()));
        naFakturu(x, "A");
        x.m->qrDfpFaktury->Edit();
        // The same table serves twice, for typing into the first window and for checking the
        // second one.
        const struct
        {
            const char *box, *text;
        } zadani[] = {{"DBPredmet", "Oprava strechy"}, {"DBIdent", "12345678"}, {"DBUliceDodavatele", "Husova 12"}};
        for (const auto &z : zadani) {
            auto *b = ovladac<TDBKorvalHistoryComboBox>(*x.w, z.box);
            QCOMPARE(b->HistorySize(), 20);
            b->setFocus();
            QTRY_VERIFY(b->hasFocus());
            b->lineEdit()->selectAll();
            QTest::keyClicks(b->lineEdit(), QString::fromLatin1(z.text));
            // Focus moves to another box because leaving is what stores the value. The stored
            // lists were removed at the start, so the history must hold exactly this one text.
            ovladac<QWidget>(*x.w, "DBCastka")->setFocus();
            QTRY_COMPARE(b->History(), QStringList({QString::fromLatin1(z.text)}));
        }
        QCOMPARE(pole(x, "Predmet"), QStringLiteral("Oprava strechy"));
        // The box must not accept more characters than the Ident field can hold.
        QCOMPARE(ovladac<TDBKorvalHistoryComboBox>(*x.w, "DBIdent")->lineEdit()->maxLength(),
                 x.m->qrDfpFaktury->FieldByName(QStringLiteral("Ident"))->Size());
        // The edit is dropped before closing, so the one queued answer is left for the question
        // about closing the program.
        x.m->qrDfpFaktury->Cancel();
        d.answer({Answer::Yes}); // "Zavřít program?"
        QVERIFY(x.w->close());

        // The new window is built over the same data module while the closed one still exists; the
        // assignment then destroys the old one. Its histories must therefore be stored by the time
        // it is closed, not in its destructor.
        x.w = std::make_unique<TFMain>(*x.m);
        for (const auto &z : zadani)
            QCOMPARE(ovladac<TDBKorvalHistoryComboBox>(*x.w, z.box)->History(), QStringList({QString::fromLatin1(z.text)}));
    }

    // Each key typed into the supplier box proposes the first saved name (by name, city, street,
    // postal code) that begins with the typed text, the rest selected, and fills its address; a
    // key typed over the proposed rest proposes again. Erasing the proposal ("\b": Backspace)
    // takes its address away; a name that matches nothing clears the address.
    void completionProposesWhileTyping_data()
    {
        QTest::addColumn<QString>("klavesy");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("vybrano");
        QTest::addColumn<QString>("obec");
        QTest::newRow("one letter") << "K" << "Kolo a.s." << "olo a.s." << "Brno";
        // After "K" the box holds "Kolo a.s." with "olo a.s." selected. The typed "o" replaces the
        // selection, leaving "Ko", and the same name is proposed again with "lo a.s." selected.
        QTest::newRow("over the proposal") << "Ko" << "Kolo a.s." << "lo a.s." << "Brno";
        QTest::newRow("three letters") << "Kol" << "Kolo a.s." << "o a.s." << "Brno";
        QTest::newRow("another name") << "Kov" << "Kovo Beroun" << "o Beroun" << "Beroun";
        QTest::newRow("whole name") << "Kovo Beroun" << "Kovo Beroun" << "" << "Beroun";
        // "Ko" has already filled in Brno, so the "x" must clear a city that was there, not just
        // leave an empty one alone.
        QTest::newRow("no match") << "Kox" << "Kox" << "" << "";
        // Backspace deletes the selected "lo a.s." and leaves "Ko". Proposing again at once would
        // make the proposal impossible to erase.
        QTest::newRow("proposal erased") << "Ko\b" << "Ko" << "" << "";
        // The erasure holds back the proposal only for that key: "v" makes "Kov", which finds
        // "Kovo Beroun".
        QTest::newRow("typed on after erasing") << "Ko\bv" << "Kovo Beroun" << "o Beroun" << "Beroun";
    }
    void completionProposesWhileTyping()
    {
        QFETCH(QString, klavesy);
        ScriptedDialogs d;
        MainWinFixture x;
        QVERIFY(start(x));
        x.ulozAdresy();
        TDBEdit *box = vymazanyDodavatel(x);
        // Keys are sent one at a time so that "\b" can become a real Backspace and each letter
        // meets the proposal made by the one before it.
        for (QChar c : klavesy) {
            if (c == u'\b')
                QTest::keyClick(box, Qt::Key_Backspace);
            else
                QTest::keyClicks(box, QString(c));
        }
        QTEST(box->text(), "text");
        QTEST(box->selectedText(), "vybrano");
        QTEST(pole(x, "MestoDodavatele"), "obec");
        x.m->qrDfpFaktury->Cancel();
    }

    // The proposal at the window's size on a clerk's screen; another user's addresses are never offered.
    void completionPicture()
    {
        ScriptedDialogs d;
        MainWinFixture x;
        QVERIFY(start(x));
        x.ulozAdresy();
        TDBEdit *box = vymazanyDodavatel(x);
        QTest::keyClicks(box, QStringLiteral("Kol"));
        // The proposal fills the street and postal code too, not just the city compared in the
        // typing test.
        QCOMPARE(pole(x, "UliceDodavatele"), QStringLiteral("Česká 5"));
        QCOMPARE(pole(x, "PscDodavatele"), QStringLiteral("60200"));
        box->grab().save(QStringLiteral("/tmp/ledvora-dodavatel-box.png"));
        x.w->resize(1280, 1000);
        // Pending events are processed so that the layout follows the new size before the picture
        // is taken.
        QCoreApplication::processEvents();
        x.w->grab().save(QStringLiteral("/tmp/ledvora-panel-doplnovani.png"));
        x.m->qrDfpFaktury->Cancel();
        // The address store is asked directly, without the box: for "Koa" it must return no
        // address at all.
        QCOMPARE(x.m->Adresy().PrvniPodlePrefixu(QStringLiteral("Koa")).has_value(), false);
    }

    // Down on a browsed invoice edits it with the saved address after its own.
    void downOnBrowsedInvoiceTakesTheNextAddress()
    {
        ScriptedDialogs d;
        MainWinFixture x;
        QVERIFY(start(x));
        x.ulozAdresy();
        naFakturu(x, "A");
        TDBEdit *box = ovladac<TDBEdit>(*x.w, "DBDodavatel");
        box->setFocus();
        // Any selection made on focusing is removed, so the arrow key starts from the plain name
        // of the invoice.
        box->deselect();
        QTest::keyClick(box, Qt::Key_Down);
        QCOMPARE(x.m->qrDfpFaktury->GetState(), TDataSet::State::Edit);
        QCOMPARE(pole(x, "Dodavatel"), QStringLiteral("Tiskárna Nová"));
        QCOMPARE(pole(x, "MestoDodavatele"), QStringLiteral("Nymburk"));
        // Up goes back from "Tiskárna Nová" to "Stavby Kolín s.r.o.". That address has no street,
        // and the field must end as NULL, not keep a street or hold an empty text.
        QTest::keyClick(box, Qt::Key_Up);
        QCOMPARE(pole(x, "Dodavatel"), QStringLiteral("Stavby Kolín s.r.o."));
        QVERIFY(x.m->qrDfpFaktury->FieldByName(QStringLiteral("UliceDodavatele"))->IsNull());
        x.m->qrDfpFaktury->Cancel();
    }

    // An existing address counts one use more (the street compared only when given, the postal
    // code in either written form); no city, no save and no message.
    void savingCountsUsesOfExistingAddresses_data()
    {
        QTest::addColumn<QString>("nazev");
        QTest::addColumn<QString>("obec");
        QTest::addColumn<QString>("ulice");
        QTest::addColumn<QString>("psc");
        // pribylo is the number of rows the save adds. pouziti is the use count expected on the
        // saved row, with -1 meaning that nothing was saved and there is no row to look up.
        QTest::addColumn<int>("pribylo");
        QTest::addColumn<int>("pouziti");
        // The stored address has one use already, so saving it again gives 1 + 1 = 2 and adds no
        // row.
        QTest::newRow("same street") << "Kovo Beroun" << "Beroun" << "Husova 1" << "26601" << 0 << 2;
        QTest::newRow("postal code with a space") << "Kovo Beroun" << "Beroun" << "Husova 1" << "266 01" << 0 << 2;
        QTest::newRow("no street") << "Kovo Beroun" << "Beroun" << "" << "266 01" << 0 << 2;
        // A different street makes a separate address: one more row, with its own count starting
        // at 1.
        QTest::newRow("other street") << "Kovo Beroun" << "Beroun" << "Jiná 9" << "26601" << 1 << 1;
        QTest::newRow("new name") << "Nový s.r.o." << "Beroun" << "" << "26601" << 1 << 1;
        QTest::newRow("no city") << "Kovo Beroun" << "" << "Husova 1" << "26601" << 0 << -1;
    }
    void savingCountsUsesOfExistingAddresses()
    {
        QFETCH(QString, nazev);
        QFETCH(QString, obec);
        QFETCH(QString, ulice);
        QFETCH(QString, psc);
        QFETCH(int, pribylo);
        QFETCH(int, pouziti);
        ScriptedDialogs d;
        MainWinFixture x;
        QVERIFY(x.start(QStringLiteral("sqlite")));
        x.ulozAdresy();
        TDataSet *a = x.m->qrDfpKontaktniAdresy;
        a->Open();
        const int pred = a->RecordCount();
        // The order is name, street, city and postal code; the three empty values are the IČ, DIČ
        // and account.
        x.m->Adresy().UlozAdresu({nazev, ulice, obec, psc, {}, {}, {}});
        // The dataset is closed and opened again so that the count and the fields come from the
        // book after the save, not from the rows loaded before it.
        a->Close();
        a->Open();
        QCOMPARE(a->RecordCount(), pred + pribylo);
        QCOMPARE(d.count(), 0);
        if (pouziti < 0)
            return;
        // Saved without a street, "Kovo Beroun" is matched to the row that has "Husova 1", so a
        // search for an empty street would miss it. Name and city are enough here.
        if (ulice.isEmpty())
            QVERIFY(a->Locate(QStringLiteral("Nazev;Obec"), {nazev, obec}));
        else
            QVERIFY(a->Locate(QStringLiteral("Nazev;Obec;Ulice"), {nazev, obec, ulice}));
        QCOMPARE(a->FieldByName(QStringLiteral("PocetPouziti"))->AsInteger(), pouziti);
        QCOMPARE(a->FieldByName(QStringLiteral("Osc"))->AsInteger(), x.m->InterniInfo->Osc);
        // "266 01" and "26601" must both end up stored without the space, which lets the two forms
        // match one address.
        QCOMPARE(a->FieldByName(QStringLiteral("Psc"))->AsString(), QStringLiteral("26601"));
        QVERIFY(!a->FieldByName(QStringLiteral("DatumPoslednihoPouziti"))->IsNull());
    }

    // A saved address keeps the supplier's IČ, DIČ and account (a later save without them keeps
    // them) and brings the IČ with the name into an invoice; a following address without an IČ
    // takes away that IČ, not one the clerk typed.
    void savedAddressKeepsSupplierNumbers()
    {
        ScriptedDialogs d;
        MainWinFixture x;
        QVERIFY(start(x));
        x.ulozAdresy();
        KontaktniAdresy &adresy = x.m->Adresy();
        adresy.UlozAdresu({QStringLiteral("Nový s.r.o."), QStringLiteral("Hlavní 1"), QStringLiteral("Beroun"),
                           QStringLiteral("266 01"), QStringLiteral("25596641"), QStringLiteral("CZ25596641"),
                           QStringLiteral("123-4567/0100")});
        // The second save writes the postal code without the space and leaves out the DIČ and
        // account. It must hit the same row, raising its count to 2, and the empty values must not
        // erase the stored ones.
        adresy.UlozAdresu({QStringLiteral("Nový s.r.o."), QStringLiteral("Hlavní 1"), QStringLiteral("Beroun"),
                           QStringLiteral("26601"), QStringLiteral("25596641"), {}, {}});
        TDataSet *a = x.m->qrDfpKontaktniAdresy;
        a->Close();
        a->Open();
        QVERIFY(a->Locate(QStringLiteral("Nazev"), QStringLiteral("Nový s.r.o.")));
        // AktualniAdresa reads the row the dataset stands on, so the Locate above has to succeed
        // first.
        const KontaktniAdresy::Adresa ulozena = KontaktniAdresy::AktualniAdresa(*a);
        QCOMPARE(ulozena.psc, QStringLiteral("26601"));
        QCOMPARE(ulozena.ico, QStringLiteral("25596641"));
        QCOMPARE(ulozena.dic, QStringLiteral("CZ25596641"));
        QCOMPARE(ulozena.ucet, QStringLiteral("123-4567/0100"));
        QCOMPARE(a->FieldByName(QStringLiteral("PocetPouziti"))->AsInteger(), 2);

        TDBEdit *box = vymazanyDodavatel(x);
        QTest::keyClicks(box, QStringLiteral("No"));
        QCOMPARE(box->text(), QStringLiteral("Nový s.r.o."));
        QCOMPARE(pole(x, "Ident"), QStringLiteral("25596641"));
        QCOMPARE(pole(x, "PscDodavatele"), QStringLiteral("26601"));
        // Selecting everything makes the typed letters replace the previous name. The IČ 25596641
        // came with that name, and "Kovo Beroun" has none, so the field must become empty.
        box->selectAll();
        QTest::keyClicks(box, QStringLiteral("Kov"));
        QCOMPARE(box->text(), QStringLiteral("Kovo Beroun"));
        QCOMPARE(pole(x, "Ident"), QString());
        // This number is set in the field directly and comes from no address, so choosing "Kolo
        // a.s." next must leave it alone.
        x.m->qrDfpFaktury->FieldByName(QStringLiteral("Ident"))->SetAsString(QStringLiteral("12345678"));
        box->selectAll();
        QTest::keyClicks(box, QStringLiteral("Kol"));
        QCOMPARE(pole(x, "Ident"), QStringLiteral("12345678"));
        x.m->qrDfpFaktury->Cancel();
    }

    // A letter opens the employee picker starting with it; a digit does nothing.
    void handlerPickerOnLettersOnly()
    {
        ScriptedDialogs d;
        MainWinFixture x;
        QVERIFY(start(x));
        TDBEdit *box = ovladac<TDBEdit>(*x.w, "DBVyrizovalOSC");
        box->setFocus();
        QStringList otevrene;
        // Arms a timer that notes the name of the modal dialog open after 50 ms and rejects it;
        // with none open it does nothing. It has to be called before the key is sent, because a
        // modal dialog holds up the sending call until it is closed.
        auto zavri = [&] {
            QTimer::singleShot(50, [&] {
                if (auto *dlg = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
                    otevrene << dlg->objectName();
                    dlg->reject();
                }
            });
        };
        zavri();
        QTest::keyClick(box, Qt::Key_5);
        // Waiting 100 ms lets the 50 ms timer run out, so the empty list proves that no dialog
        // came up and no old timer is left for the second half.
        QTest::qWait(100);
        QCOMPARE(otevrene, QStringList());
        zavri();
        // The event carries key code 0 and only the text "ž", so the picker must decide by the
        // text typed, not by the key code.
        QKeyEvent pismeno(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("ž"));
        QApplication::sendEvent(box, &pismeno);
        QCOMPARE(otevrene, QStringList{"FNabidkaZamestnancuKraje"});
        // Closing the picker without a choice must not switch the invoice to editing.
        QCOMPARE(x.m->qrDfpFaktury->GetState(), TDataSet::State::Browse);
    }

    // The search needs the reference number even when the UID is given.
    void searchWithOnlyUidAsksForReferenceNumber()
    {
        ScriptedDialogs d;
        MainWinFixture x;
        QVERIFY(start(x));
        // A bare TESpis is put in place with its login flag set by hand, so no login is run by the
        // test.
        x.m->Espis.ESpis = std::make_unique<TESpis>();
        x.m->Espis.ESpis->PrihlasenAplikace = true;
        // An EAbort from the command is tolerated; the state checked next decides whether the new
        // invoice was really opened.
        try {
            x.w->NovaFaktura2Execute();
        } catch (const EAbort &) {
        }
        QCOMPARE(x.m->qrDfpFaktury->GetState(), TDataSet::State::Insert);
        auto *cb = ovladac<QCheckBox>(*x.w, "cbESpis");
        // click() does nothing on a disabled button, so the check box is enabled by hand first.
        // Checking it must make the UID box writable.
        cb->setEnabled(true);
        cb->click();
        QVERIFY(!ovladac<TDBEdit>(*x.w, "eDokumentUID")->isReadOnly());
        ovladac<TDBEdit>(*x.w, "eDokumentUID")->setFocus();
        QTest::keyClicks(ovladac<TDBEdit>(*x.w, "eDokumentUID"), QStringLiteral("KORV00040001"));
        ovladac<QToolButton>(*x.w, "bDokumentUID")->click();
        QCOMPARE(d.last(), QStringLiteral("Není zapsáno číslo jednací pošty nebo vyhledávací řetězec."));
        // The failed search must not cost the clerk the UID already typed.
        QCOMPARE(pole(x, "DokumentUID"), QStringLiteral("KORV00040001"));
        x.m->qrDfpFaktury->Cancel();
    }

    // "No" to the send-date question leaves the sent invoice unchanged and locked.
    void noToSendDateQuestionKeepsTheLock()
    {
        ScriptedDialogs d;
        MainWinFixture x;
        QVERIFY(start(x));
        auto *strom = ovladac<QTreeWidget>(*x.w, "TreeView");
        // The search goes through all levels of the tree. If the year were not found, value(0)
        // would give a null item.
        strom->setCurrentItem(strom->findItems(QStringLiteral("Rok 2019"), Qt::MatchExactly | Qt::MatchRecursive).value(0));
        x.vypnoutInterval();
        naFakturu(x, "C");
        // Confirms that invoice C is really the current one, since naFakturu does not report a
        // failed search.
        QCOMPARE(pole(x, "CisloFaktury"), QStringLiteral("C"));
        auto *b = ovladac<QToolButton>(*x.w, "bDatumOdeslani");
        QVERIFY(b->isEnabled());
        d.answer({Answer::No});
        b->click();
        QCOMPARE(x.m->qrDfpFaktury->GetState(), TDataSet::State::Browse);
        QVERIFY(!x.m->qrDfpFaktury->FieldByName(QStringLiteral("DatumOdeslani"))->IsNull());
        // "No" must neither clear the date nor leave the permission to edit a sent invoice
        // switched on.
        QVERIFY(!x.m->Faktury().UpravaOdeslanePovolena());
        // The same button answered "Yes" clears the send date and saves at once: the dataset is
        // back in Browse with the field NULL. This also shows that the earlier "No" was what kept
        // the date.
        d.answer({Answer::Yes});
        b->click();
        QCOMPARE(x.m->qrDfpFaktury->GetState(), TDataSet::State::Browse);
        QVERIFY(x.m->qrDfpFaktury->FieldByName(QStringLiteral("DatumOdeslani"))->IsNull());
    }
};

QTEST_MAIN(tst_PanelFaktura)
#include "tst_PanelFaktura.moc"
