// The main window's two cover-sheet commands: both open the wizard on its first page for an
// unsent invoice; on an invoice already sent the second shows its sheet again as KOPIE.
#include "MainWinFixture.h"

#include "support/ScriptedDialogs.h"
#include "ui/print/TFNahledTisku.h"
#include "ui/print/TFPruvodcePruvodnListFaktura.h"

#include <QAction>
#include <QApplication>
#include <QTest>
#include <QTimer>

// Triggers the commands through their actions, as a user would, and reads what is needed from the
// window while it is open.
class tst_PruvodceZHlavnihoOkna : public QObject
{
    Q_OBJECT

    // Runs `inside` on the modal window the action opens, then closes it.
    template <typename W, typename F>
    static bool modal(QAction *action, F inside)
    {
        bool seen = false;
        QTimer poll; // wait windows may come first
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (auto *w = qobject_cast<W *>(QApplication::activeModalWidget())) {
                // Stopped before the callback, so that an event loop run inside it can't start the
                // callback a second time.
                poll.stop();
                seen = true;
                inside(*w);
                w->reject();
            }
        });
        poll.start();
        // After ten seconds the modal window in the way is closed, so trigger() can return; `seen`
        // stays false if a W never came. With poll as context, the timer is dropped once this
        // function has returned.
        QTimer::singleShot(10000, &poll, [&] { poll.stop(); if (QWidget *w = QApplication::activeModalWidget()) w->close(); });
        action->trigger();
        return seen;
    }

private slots:
    void openedFromBothCommands_data()
    {
        // The invoice is unsent, so both commands must lead to the same first page.
        QTest::addColumn<QString>("action");
        QTest::newRow("wizard") << "PruvodcePruvodniListFaktura";
        QTest::newRow("cover sheet of the invoice") << "PruvodcePruvodniListFaktura2";
    }
    void openedFromBothCommands()
    {
        QFETCH(QString, action);
        ScriptedDialogs d;
        d.answerAlways(Dialogs::Answer::Yes);
        MainWinFixture x;
        if (!x.start(QStringLiteral("sqlite")))
            return;
        QAction *a = x.w->Akce(action);
        QVERIFY(a->isEnabled());
        QVERIFY(x.m->qrDfpFaktury->FieldByName(QStringLiteral("DatumOdeslani"))->IsNull());
        QString page;
        // The page name is copied inside the callback, because modal() rejects the wizard right
        // after it.
        QVERIFY(modal<TFPruvodcePruvodnListFaktura>(a, [&](TFPruvodcePruvodnListFaktura &w) { page = w.Stranka(); }));
        QCOMPARE(page, QStringLiteral("Podminka"));
    }

    void sentInvoiceShowsKopie()
    {
        ScriptedDialogs d;
        MainWinFixture x;
        if (!x.start(QStringLiteral("sqlite")))
            return;
        TDataSet *f = x.m->qrDfpFaktury;
        f->Edit();
        // A date of sending is what makes the invoice count as sent; the other test checks that it
        // is null.
        f->FieldByName(QStringLiteral("DatumOdeslani"))->SetAsDateTime(QDateTime(QDate(2021, 3, 15), QTime(0, 0)));
        f->Post();
        QStringList lines;
        QVERIFY(modal<TFNahledTisku>(x.w->Akce(QStringLiteral("PruvodcePruvodniListFaktura2")), [&](TFNahledTisku &w) {
            // value(0) yields an empty page when the document has none, so the KOPIE check fails
            // instead of reading out of range.
            for (const ReportItem &it : w.Document().pages.value(0).items)
                lines << it.lines;
        }));
        QVERIFY(lines.contains(QStringLiteral("KOPIE")));
        // Once the preview is closed, the dataset behind the printed sheet must be closed too.
        QVERIFY(!x.m->qrPruvodniListFakturyTisk->Active());
    }
};

QTEST_MAIN(tst_PruvodceZHlavnihoOkna)
#include "tst_PruvodceZHlavnihoOkna.moc"
