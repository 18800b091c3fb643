#include "MainWinFixture.h"
#include "support/ScriptedDialogs.h"

#include "app/ProgramSettings.h"
#include "data/Tdm.h"
#include "data/dataset/TDataSet.h"
#include "ui/controls/TDBEdit.h"
#include "ui/dialogs/TFNabidkaPsc.h"

#include <QAction>
#include <QApplication>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <functional>

namespace {

// Makes the picker's row of the city and postal code current.
void naRadek(QDialog *dlg, const QString &obec, const QString &psc)
{
    QTableView *g = dlg->findChild<QTableView *>(QStringLiteral("DBGrid1"));
    for (int r = 0; r < g->model()->rowCount(); ++r)
        if (g->model()->index(r, 0).data().toString() == obec && g->model()->index(r, 2).data().toString() == psc) {
            g->setCurrentIndex(g->model()->index(r, 0));
            return;
        }
    QFAIL("no such row in the picker");
}

// Types text, Czech letters included (QTest::keyClicks knows ASCII only).
void pis(QWidget *w, const QString &text)
{
    for (QChar c : text) {
        if (c.unicode() < 0x80) {
            QTest::keyClick(w, c.toLatin1());
            continue;
        }
        QTest::sendKeyEvent(QTest::Press, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

} // namespace

// The city and postal-code check of the invoice panel against the postal-code table.
class tst_KontrolaObcePsc : public QObject
{
    Q_OBJECT

    MainWinFixture *x = nullptr;
    ScriptedDialogs *d = nullptr;

    QString pole(const char *n) const { return x->m->qrDfpFaktury->FieldByName(QLatin1String(n))->AsString(); }
    TDBEdit *box(const char *name) const { return ovladac<TDBEdit>(*x->w, name); }

    // Types the text into the box (replacing it) and leaves it for the IČ box.
    void napisAOdejdi(const char *name, const QString &text)
    {
        TDBEdit *b = box(name);
        b->setFocus();
        QTRY_VERIFY(b->hasFocus());
        b->selectAll();
        QTest::keyClick(b, Qt::Key_Backspace);
        pis(b, text);
        box("DBCisloObjednavky")->setFocus();
        QTest::qWait(60);
    }

private slots:
    void init()
    {
        DefaultSettings();
        d = new ScriptedDialogs;
        x = new MainWinFixture;
        QVERIFY(x->start(QStringLiteral("sqlite")));
        x->w->show();
        QApplication::setActiveWindow(x->w.get());
        QVERIFY(QTest::qWaitForWindowActive(x->w.get()));
        QTest::qWait(100); // the eSpis login at start asks its own question
        d->clear();
        if (!x->m->qrCPsc->Active() || x->m->qrCPsc->IsEmpty())
            QSKIP("the postal-code table is empty");
        QVERIFY(x->m->qrDfpFaktury->Locate(QStringLiteral("CisloFaktury"), QStringLiteral("A")));
        x->m->qrDfpFaktury->Edit();
        x->m->qrDfpFaktury->FieldByName(QStringLiteral("MestoDodavatele"))->Clear();
        x->m->qrDfpFaktury->FieldByName(QStringLiteral("PscDodavatele"))->Clear();
    }
    void cleanup()
    {
        delete x;
        delete d;
        x = nullptr;
        d = nullptr;
    }

    // Leaving the city or the postal code with the check on. picker: what the user does in the
    // picker when it opens ("" it must not open, "-" cancel, else "city/code" chosen).
    void leavingTheBoxes_data()
    {
        QTest::addColumn<QString>("mesto");
        QTest::addColumn<QString>("psc");
        QTest::addColumn<QString>("opustit"); // the box typed into and left; "=box": left untouched
        QTest::addColumn<QString>("nabidka");
        QTest::addColumn<QString>("zprava");
        QTest::addColumn<QString>("mestoPak");
        QTest::addColumn<QString>("pscPak");
        QTest::newRow("pair of the table") << "Klatovy" << "33901" << "psc" << "" << "" << "Klatovy" << "33901";
        QTest::newRow("letter case and space") << "klatovy" << "339 01" << "psc" << "" << "" << "Klatovy" << "33901";
        QTest::newRow("code of four digits") << "Klatovy" << "3390" << "psc" << ""
                                             << "PSČ „3390“ není platné: poštovní směrovací číslo má pět číslic, "
                                                "například 26601."
                                             << "Klatovy" << "3390";
        // Typing the code completes the city as far as the code matches.
        QTest::newRow("code with a letter") << "" << "3390A" << "psc" << "" << "PSČ „3390A“ není platné" << "Klatovy"
                                            << "3390A";
        QTest::newRow("unknown city, cancelled")
            << "Xyzov" << "" << "mesto" << "-"
            << "Obec „Xyzov“ není v tabulce PSČ.\r\n\r\nVyberte správnou dvojici z nabídky, nebo vypněte kontrolu "
               "Obce a PSČ tlačítkem vedle pole Obec."
            << "Xyzov" << "";
        QTest::newRow("unknown city, chosen") << "Xyzov" << "" << "mesto" << "Sušice/34201" << "" << "Sušice" << "34201";
        QTest::newRow("unknown code, cancelled") << "" << "99999" << "psc" << "-" << "PSČ 99999 není v tabulce PSČ."
                                                 << "" << "99999";
        QTest::newRow("city of one code fills it") << "Sušice" << "" << "mesto" << "" << "" << "Sušice" << "34201";
        QTest::newRow("city completed with its first code") << "Praha" << "" << "mesto" << "" << "" << "Praha" << "11000";
        // Not typed: the pair as it stands when the box is left.
        QTest::newRow("city of several codes waits for the code") << "Praha" << "" << "=mesto" << "" << "" << "Praha" << "";
        QTest::newRow("not a pair, cancelled") << "Klatovy" << "34201" << "=psc" << "-"
                                               << "Obec „Klatovy“ a PSČ 34201 nejsou dvojicí z tabulky PSČ." << "Klatovy"
                                               << "34201";
    }
    void leavingTheBoxes()
    {
        QFETCH(QString, mesto);
        QFETCH(QString, psc);
        QFETCH(QString, opustit);
        QFETCH(QString, nabidka);
        QFETCH(QString, zprava);
        QFETCH(QString, mestoPak);
        QFETCH(QString, pscPak);
        TDataSet *f = x->m->qrDfpFaktury;
        const bool napsat = !opustit.startsWith(QLatin1Char('='));
        opustit.remove(QLatin1Char('='));
        const bool naPsc = opustit == QLatin1String("psc");
        if ((naPsc || !napsat) && !mesto.isEmpty())
            f->FieldByName(QStringLiteral("MestoDodavatele"))->SetAsString(mesto);
        if ((!naPsc || !napsat) && !psc.isEmpty())
            f->FieldByName(QStringLiteral("PscDodavatele"))->SetAsString(psc);
        bool otevrena = false;
        QObject hlidka;
        naDialogu(
            [&](QDialog *dlg) {
                otevrena = true;
                QCOMPARE(dlg->objectName(), QStringLiteral("FNabidkaPsc"));
                if (nabidka.isEmpty() || nabidka == QLatin1String("-")) {
                    dlg->reject();
                    return;
                }
                naRadek(dlg, nabidka.section(QLatin1Char('/'), 0, 0), nabidka.section(QLatin1Char('/'), 1));
                dlg->accept();
            },
            &hlidka);
        if (napsat) {
            napisAOdejdi(naPsc ? "DBVyberPSC" : "DBMestoDodavatele", naPsc ? psc : mesto);
        } else {
            box(naPsc ? "DBVyberPSC" : "DBMestoDodavatele")->setFocus();
            box("DBCisloObjednavky")->setFocus();
            QTest::qWait(60);
        }
        QCOMPARE(otevrena, !nabidka.isEmpty());
        if (zprava.isEmpty())
            QCOMPARE(d->texts(), QStringList());
        else
            QVERIFY2(d->count() == 1 && d->last().startsWith(zprava), qPrintable(d->texts().join(QLatin1Char('|'))));
        QCOMPARE(pole("MestoDodavatele"), mestoPak);
        QCOMPARE(pole("PscDodavatele"), pscPak);
        // A refusal keeps the focus in the box.
        if (!zprava.isEmpty())
            QTRY_COMPARE(x->w->focusWidget(), box(naPsc ? "DBVyberPSC" : "DBMestoDodavatele"));
    }

    // A postal code written with or without its space is one code: leaving either box stores the
    // five digits and shows "337 01"; what is no code is refused on leaving the code.
    void postalCodeForms_data()
    {
        QTest::addColumn<QString>("psc");
        QTest::addColumn<QString>("opustit");
        QTest::addColumn<QString>("ulozeno"); // empty: refused
        for (const char *psc : {"33701", "337 01", " 337 01 ", "337  01"}) {
            QTest::newRow(qPrintable(QStringLiteral("code „%1“").arg(QLatin1String(psc)))) << psc << "psc" << "33701";
            QTest::newRow(qPrintable(QStringLiteral("city with „%1“").arg(QLatin1String(psc)))) << psc << "mesto" << "33701";
        }
        QTest::newRow("four digits") << "3370" << "psc" << "";
        QTest::newRow("letters") << "abcde" << "psc" << "";
    }
    void postalCodeForms()
    {
        QFETCH(QString, psc);
        QFETCH(QString, opustit);
        QFETCH(QString, ulozeno);
        TDataSet *f = x->m->qrDfpFaktury;
        f->FieldByName(QStringLiteral("MestoDodavatele"))->SetAsString(QStringLiteral("Rokycany"));
        // The city box is left with the code the address book put in; the code box is typed into.
        bool otevrena = false;
        QObject hlidka;
        naDialogu(
            [&](QDialog *dlg) {
                otevrena = true;
                dlg->reject();
            },
            &hlidka);
        if (opustit == QLatin1String("mesto")) {
            f->FieldByName(QStringLiteral("PscDodavatele"))->SetAsString(psc);
            box("DBMestoDodavatele")->setFocus();
            box("DBCisloObjednavky")->setFocus();
            QTest::qWait(60);
        } else {
            napisAOdejdi("DBVyberPSC", psc);
        }
        QVERIFY(!otevrena);
        if (ulozeno.isEmpty()) {
            QCOMPARE(d->texts(), QStringList{QStringLiteral("PSČ „%1“ není platné: poštovní směrovací číslo má pět "
                                                            "číslic, například 26601.").arg(psc.trimmed())});
            QCOMPARE(pole("PscDodavatele"), psc);
            return;
        }
        QCOMPARE(d->texts(), QStringList());
        QCOMPARE(pole("MestoDodavatele"), QStringLiteral("Rokycany"));
        QCOMPARE(pole("PscDodavatele"), ulozeno);
        QCOMPARE(box("DBVyberPSC")->text(), QStringLiteral("337 01"));
        // Saved and read again, the code keeps its form.
        f->Post();
        QCOMPARE(pole("PscDodavatele"), ulozeno);
        QCOMPARE(box("DBVyberPSC")->text(), QStringLiteral("337 01"));
    }

    // Typing a city proposes the first one of the table beginning with it and its code.
    void completionFromTheTable()
    {
        TDBEdit *b = box("DBMestoDodavatele");
        b->setFocus();
        pis(b, QStringLiteral("suš"));
        QCOMPARE(b->text(), QStringLiteral("Sušice"));
        QCOMPARE(b->selectedText(), QStringLiteral("ice"));
        QCOMPARE(pole("PscDodavatele"), QStringLiteral("34201"));
    }

    // The picker button opens the picker on the invoice's pair and writes the chosen one.
    void pickerButton()
    {
        TDataSet *f = x->m->qrDfpFaktury;
        f->FieldByName(QStringLiteral("MestoDodavatele"))->SetAsString(QStringLiteral("Klatovy"));
        f->FieldByName(QStringLiteral("PscDodavatele"))->SetAsString(QStringLiteral("33901"));
        f->Post();
        QString naZacatku;
        naDialogu([&](QDialog *dlg) {
            auto *g = dlg->findChild<QTableView *>(QStringLiteral("DBGrid1"));
            naZacatku = g->currentIndex().siblingAtColumn(0).data().toString() + QLatin1Char('/')
                + g->currentIndex().siblingAtColumn(2).data().toString();
            dlg->grab().save(QStringLiteral("/tmp/ledvora-nabidka-psc.png"));
            naRadek(dlg, QStringLiteral("Nýrsko"), QStringLiteral("34022"));
            QTest::keyClick(g, Qt::Key_Return);
        });
        box("DBVyberPSC")->findChild<QAction *>(QStringLiteral("bVyberPSC"))->trigger();
        QCOMPARE(naZacatku, QStringLiteral("Klatovy/33901"));
        QCOMPARE(f->GetState(), TDataSet::State::Edit);
        QCOMPARE(pole("MestoDodavatele"), QStringLiteral("Nýrsko"));
        QCOMPARE(pole("PscDodavatele"), QStringLiteral("34022"));
    }

    // With the check off a city and a code that are not in the table stay as typed; moving to
    // another invoice switches the check on again.
    void checkOffKeepsTheCity()
    {
        QToolButton *tb = ovladac<QToolButton>(*x->w, "tbKontrolaF");
        tb->click();
        QCOMPARE(tb->toolTip(), QStringLiteral("Zapni kontrolu Obce a PSČ"));
        QVERIFY(!tb->isChecked());
        napisAOdejdi("DBMestoDodavatele", QStringLiteral("Xyzov"));
        napisAOdejdi("DBVyberPSC", QStringLiteral("123"));
        QCOMPARE(d->texts(), QStringList());
        QCOMPARE(pole("MestoDodavatele"), QStringLiteral("Xyzov"));
        QCOMPARE(pole("PscDodavatele"), QStringLiteral("123"));
        TDataSet *f = x->m->qrDfpFaktury;
        f->Cancel();
        f->Next();
        QCOMPARE(tb->toolTip(), QStringLiteral("Vypni kontrolu Obce a PSČ"));
        QVERIFY(tb->isChecked());
    }
};

QTEST_MAIN(tst_KontrolaObcePsc)
#include "tst_KontrolaObcePsc.moc"
