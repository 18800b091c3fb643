/*
 * Tests the dialog that asks why an invoice is being deleted, both directly and through its
 * Provider. The direct tests pin the layout and show which texts the OK button accepts: a refused
 * text brings one message and leaves the dialog open. The provider test runs the dialog modally
 * and checks that the typed text reaches the caller on OK and is dropped on Storno.
 * ScriptedDialogs captures the messages, so each test can also assert that none appeared.
 */
#include "ui/dialogs/TFDialogDuvodSmazani.h"

#include "support/ScriptedDialogs.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

class tst_DialogDuvodSmazani : public QObject
{
    Q_OBJECT

private slots:
    void layout()
    {
        TFDialogDuvodSmazani d;
        // Sizes and positions are compared to the pixel. The buttons span 93 to 248 of the 342
        // pixel width, leaving 93 on the left and 94 on the right, so they sit centred with a gap
        // of 5 between them.
        QCOMPARE(d.size(), QSize(342, 214));
        QCOMPARE(d.windowTitle(), QStringLiteral("Dialog důvod smazání záznamu"));
        QCOMPARE(d.Bevel1->geometry(), QRect(8, 8, 324, 161));
        QCOMPARE(d.Label1->text(), QStringLiteral("Zapište důvod, proč chcete smazat fakturu."));
        QCOMPARE(d.Label1->pos(), QPoint(54, 25));
        QCOMPARE(d.eDuvodSmazani->geometry(), QRect(24, 52, 292, 101));
        QCOMPARE(d.OKBtn->geometry(), QRect(93, 180, 75, 25));
        QCOMPARE(d.CancelBtn->geometry(), QRect(173, 180, 75, 25));
        QCOMPARE(d.OKBtn->text(), QStringLiteral("&OK"));
        QCOMPARE(d.CancelBtn->text(), QStringLiteral("&Storno"));
        QVERIFY(d.OKBtn->isDefault());
        QCOMPARE(d.OKBtn->nextInFocusChain(), static_cast<QWidget *>(d.CancelBtn));
        d.show();
        // Focus is only settled once the window is really shown, so the check of the focused
        // widget has to wait for it.
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(d.eDuvodSmazani));
    }

    void reason_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("spaces and line breaks") << QStringLiteral("   \r\n \r\n") << false;
        // QChar::isSpace() is false for \x01 and \x1f, and for U+02D9 in the next row, so a check
        // by trimmed() alone would let these texts through.
        QTest::newRow("tabs and control characters") << QStringLiteral("\t\x01\x1f") << false;
        QTest::newRow("code 255 of windows-1250") << QString(QChar(0x02D9)) << false;
        QTest::newRow("one visible character") << QStringLiteral("x") << true;
        // Blanks around a real text do not make it invalid.
        QTest::newRow("kept as typed") << QStringLiteral("  Chybně zadaná\r\nfaktura \t") << true;
    }
    void reason()
    {
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        ScriptedDialogs dialogs;
        TFDialogDuvodSmazani d;
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        d.SetDuvodSmazani(text);
        // Moves the focus off the text field, so that finding it there after a refusal proves that
        // the dialog put it back.
        d.OKBtn->setFocus();
        QTest::mouseClick(d.OKBtn, Qt::LeftButton);
        if (accepted) {
            QCOMPARE(dialogs.count(), 0);
            QCOMPARE(d.result(), int(QDialog::Accepted));
            QVERIFY(!d.isVisible());
            // a text edit keeps "\r\n" as a paragraph break; what the user sees is returned
            QCOMPARE(d.DuvodSmazani(), d.eDuvodSmazani->toPlainText());
            // simplified() turns each run of white space into one blank, so "\r\n" and the
            // paragraph break compare equal: both sides become "Chybně zadaná faktura".
            QCOMPARE(d.DuvodSmazani().simplified(), text.simplified());
        } else {
            QCOMPARE(dialogs.texts(), QStringList{QStringLiteral("Důvod smazání faktury není zadán.")});
            QVERIFY(d.isVisible());
            QCOMPARE(d.result(), int(QDialog::Rejected)); // no result yet
            // The refused text stays in the field for the user to correct.
            QCOMPARE(d.DuvodSmazani(), d.eDuvodSmazani->toPlainText());
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(d.eDuvodSmazani));
        }
    }

    void providerReturnsTheReasonOnlyOnOk_data()
    {
        QTest::addColumn<bool>("ok");
        QTest::newRow("OK") << true;
        QTest::newRow("Storno") << false;
    }
    void providerReturnsTheReasonOnlyOnOk()
    {
        QFETCH(bool, ok);
        ScriptedDialogs dialogs;
        TFDialogDuvodSmazani::Provider provider;
        // ask() blocks until the dialog is closed, so the click is queued beforehand and runs
        // inside the dialog's own event loop.
        QTimer::singleShot(0, [ok] {
            auto *d = qobject_cast<TFDialogDuvodSmazani *>(QApplication::activeModalWidget());
            QVERIFY(d);
            QVERIFY(d->DuvodSmazani().isEmpty());
            d->eDuvodSmazani->setPlainText(QStringLiteral(" chyba "));
            QTest::mouseClick(ok ? d->OKBtn : d->CancelBtn, Qt::LeftButton);
        });
        QString reason;
        QCOMPARE(provider.ask(reason), ok);
        // The same text is typed in both rows; after Storno the caller's string must still be
        // empty. The blanks around "chyba" survive OK.
        QCOMPARE(reason, ok ? QStringLiteral(" chyba ") : QString());
        QCOMPARE(dialogs.count(), 0);
    }
};

QTEST_MAIN(tst_DialogDuvodSmazani)
#include "tst_DialogDuvodSmazani.moc"
