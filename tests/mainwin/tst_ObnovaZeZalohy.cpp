// "Obnovit ze zálohy…" of the main window's Servis menu: lists the backups of the SQLite book,
// restores the one chosen after a question with the current book kept aside, and goes on working
// over the restored book.
#include "MainWinFixture.h"

#include "app/FormatSettings.h"
#include "app/SiteSettings.h"
#include "data/backend/BookBackups.h"
#include "data/dataset/TField.h"
#include "support/ScriptedDialogs.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QMenu>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTest>

// Each test builds its own MainWinFixture and skips itself when the SQLite book cannot be started,
// so neither counts on what the other left behind.
class tst_ObnovaZeZalohy : public QObject
{
    Q_OBJECT

    static QString poznamka(TDataSet *f, const QString &cislo)
    {
        // A missing invoice gives a text that no test writes, so in a failed comparison it can be
        // told from an invoice with an empty note.
        if (!f->Locate(QStringLiteral("CisloFaktury"), cislo))
            return QStringLiteral("(chybí)");
        return f->FieldByName(QStringLiteral("Poznamka"))->AsString();
    }
    static void zapsat(TDataSet *f, const QString &cislo, const QString &text)
    {
        // QVERIFY leaves by a bare return, which is why this helper is void. A failed Locate marks
        // the test as failed and skips the write, but the caller runs on.
        QVERIFY(f->Locate(QStringLiteral("CisloFaktury"), cislo));
        f->Edit();
        f->FieldByName(QStringLiteral("Poznamka"))->SetAsString(text);
        f->Post();
    }

private slots:
    void restoresChosenBackupAndKeepsCurrentAside()
    {
        MainWinFixture mw;
        if (!mw.start(QStringLiteral("sqlite")))
            QSKIP("no book");
        mw.vypnoutInterval();
        const QString book = mw.m->dbFaktury->Database().databaseName();
        SiteSettings site = siteSettings();
        // The folder lies beside the book. The same settings value goes to setSiteSettings and to
        // BookBackups::ofSite, so the window and the test work with one backup folder.
        site.BackupFolder = QFileInfo(book).absoluteDir().filePath(QStringLiteral("zalohy-testu"));
        setSiteSettings(site);
        const BookBackups backups = BookBackups::ofSite(book, site);

        TDataSet *f = mw.m->qrDfpFaktury;
        zapsat(f, QStringLiteral("A"), QStringLiteral("v záloze"));
        // The note is written once before the backup and once after it, so its text later tells
        // which of the two books is open.
        const BookBackups::Backup zaloha = backups.take(false);
        zapsat(f, QStringLiteral("A"), QStringLiteral("po záloze"));

        QAction *a = mw.w->Akce(QStringLiteral("aObnovitZeZalohy"));
        QVERIFY(a && a->isVisible() && a->isEnabled());
        auto *servis = mw.w->findChild<QMenu *>(QStringLiteral("mServis"));
        QVERIFY(servis && servis->actions().contains(a));
        QCOMPARE(a->text().remove(QLatin1Char('&')), QStringLiteral("Obnovit ze zálohy…"));

        ScriptedDialogs dialogs;
        // The answer is queued before the action is triggered, because the question is asked while
        // trigger() is still running.
        dialogs.answer({Dialogs::Answer::Yes});
        QStringList radek;
        // The row is copied while the dialog is open, and only if it is the single one; otherwise
        // radek stays empty and the comparisons below fail. Without its button the dialog is
        // rejected, so it cannot hold up the test.
        naDialogu(
            [&radek](QDialog *d) {
                auto *seznam = d->findChild<QTableWidget *>(QStringLiteral("twZalohy"));
                if (seznam && seznam->rowCount() == 1)
                    for (int c = 0; c < seznam->columnCount(); ++c)
                        radek.append(seznam->item(0, c)->text());
                if (auto *b = d->findChild<QPushButton *>(QStringLiteral("btnObnovit")))
                    b->click();
                else
                    d->reject();
            },
            mw.w.get());
        a->trigger();

        QCOMPARE(radek.value(0), formatSettings().formatDateTime(zaloha.taken));
        QVERIFY2(radek.value(1).endsWith(QStringLiteral(" MB")), qPrintable(radek.value(1)));
        QCOMPARE(radek.value(2), QStringLiteral("ano"));
        QCOMPARE(dialogs.pendingAnswers(), 0);
        QVERIFY2(dialogs.texts().value(0).startsWith(QStringLiteral("Obnovit knihu faktur ze zálohy z ")),
                 qPrintable(dialogs.texts().value(0)));
        QVERIFY2(dialogs.last().contains(QStringLiteral("obnovena")), qPrintable(dialogs.last()));

        // The list is the restored book's; the current one is kept aside, not deleted.
        QVERIFY(f->Active());
        QCOMPARE(poznamka(f, QStringLiteral("A")), QStringLiteral("v záloze"));
        // completeBaseName() drops just the last suffix: for a book named kniha.db the pattern
        // would be "kniha-pred-obnovou-*".
        const QStringList stranou = QFileInfo(book).absoluteDir().entryList(
            {QFileInfo(book).completeBaseName() + QStringLiteral("-pred-obnovou-*")});
        QCOMPARE(stranou.size(), 2);

        // The reopened connection writes, with the clerk's history.
        zapsat(f, QStringLiteral("A"), QStringLiteral("po obnově"));
        // The connection is asked for again after the restore, so the query reads the history in
        // the book now open. The row must carry an Osc above zero.
        QSqlQuery q(mw.m->dbFaktury->Database());
        QVERIFY(q.exec(QStringLiteral("SELECT \"Osc\" FROM \"DfpHistorieZmen\" WHERE \"NovaHodnota\" = 'po obnově'")));
        QVERIFY(q.next());
        QVERIFY(q.value(0).toInt() > 0);
    }

    void refusedWhileAnInvoiceIsEdited()
    {
        MainWinFixture mw;
        if (!mw.start(QStringLiteral("sqlite")))
            QSKIP("no book");
        ScriptedDialogs dialogs;
        mw.m->qrDfpFaktury->Edit();
        mw.w->Akce(QStringLiteral("aObnovitZeZalohy"))->trigger();
        // No answer was queued: the refusal has to be a single message, and the edit under way
        // must survive it.
        QCOMPARE(dialogs.count(), 1);
        QVERIFY2(dialogs.last().contains(QStringLiteral("rozpracovanou fakturu")), qPrintable(dialogs.last()));
        QCOMPARE(mw.m->qrDfpFaktury->GetState(), TDataSet::State::Edit);
    }
};

QTEST_MAIN(tst_ObnovaZeZalohy)
#include "tst_ObnovaZeZalohy.moc"
