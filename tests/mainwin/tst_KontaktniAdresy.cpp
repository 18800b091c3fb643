#include "MainWinFixture.h"
#include "support/ScriptedDialogs.h"

#include "app/ProgramSettings.h"
#include "data/Tdm.h"
#include "data/dataset/TDataSet.h"
#include "ui/controls/TDBEdit.h"
#include "ui/controls/TDBGrid.h"
#include "ui/controls/TDBNavToolBtn.h"
#include "ui/dialogs/TFKontaktniAdresy.h"
#include "ui/filter/TFDialogJednoduchyFiltrLocal.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTimer>
#include <QtTest>
#include <functional>

using Answer = Dialogs::Answer;

namespace {

int pocetVDatabazi(Tdm &m)
{
    QSqlQuery q(m.Backend()->database());
    q.exec(QStringLiteral("SELECT COUNT(*) FROM \"DfpKontaktniAdresy\" WHERE \"Osc\" = %1").arg(m.InterniInfo->Osc));
    return q.next() ? q.value(0).toInt() : -1;
}

} // namespace

// The address book window: choosing from the supplier box, filters, deleting selected rows and rows
// deleted meanwhile.
class tst_KontaktniAdresy : public QObject
{
    Q_OBJECT

    static bool start(MainWinFixture &x)
    {
        if (!x.start(QStringLiteral("sqlite")))
            return false;
        x.ulozAdresy();
        x.w->show();
        return QTest::qWaitForWindowExposed(x.w.get());
    }
    static QString pole(MainWinFixture &x, const char *n)
    {
        return x.m->qrDfpFaktury->FieldByName(QLatin1String(n))->AsString();
    }
    static QString nazev(TDataSet *a) { return a->FieldByName(QStringLiteral("Nazev"))->AsString(); }

private slots:
    void init() { DefaultSettings(); }

    // The supplier box's button opens the book filtered to the typed prefix, on the invoice's own
    // address; Enter takes the chosen address into the invoice and the book is whole again.
    void choosingFromTheSupplierBox()
    {
        ScriptedDialogs d;
        MainWinFixture x;
        QVERIFY(start(x));
        x.m->qrDfpFaktury->Locate(QStringLiteral("CisloFaktury"), QStringLiteral("A"));
        x.m->qrDfpFaktury->Edit();
        TDataSet *f = x.m->qrDfpFaktury;
        f->FieldByName(QStringLiteral("Dodavatel"))->SetAsString(QStringLiteral("Kolo a.s."));
        f->FieldByName(QStringLiteral("MestoDodavatele"))->SetAsString(QStringLiteral("Praha"));
        f->FieldByName(QStringLiteral("UliceDodavatele"))->SetAsString(QStringLiteral("Dlouhá 2"));
        f->FieldByName(QStringLiteral("PscDodavatele"))->SetAsString(QStringLiteral("11000"));
        f->Post();
        TDBEdit *box = ovladac<TDBEdit>(*x.w, "DBDodavatel");
        box->setFocus();
        box->setCursorPosition(2); // "Ko|lo a.s."

        QStringList videno;
        naDialogu([&](QDialog *dlg) {
            auto *okno = qobject_cast<TFKontaktniAdresy *>(dlg);
            QVERIFY(okno && okno == TFKontaktniAdresy::Instance());
            TDataSet *a = okno->DataSet();
            for (a->First(); !a->Eof(); a->Next())
                videno << nazev(a) + QLatin1Char('/') + a->FieldByName(QStringLiteral("Obec"))->AsString();
            a->Locate(QStringLiteral("Nazev;Obec"), {QStringLiteral("Kolo a.s."), QStringLiteral("Praha")});
            QVERIFY(!okno->aFiltr()->isVisible());
            okno->grab().save(QStringLiteral("/tmp/ledvora-kontaktni-adresy.png"));
            QTest::keyClick(okno->DBGrid1(), Qt::Key_Up);
            QTest::keyClick(okno->DBGrid1(), Qt::Key_Return);
        });
        x.w->findChild<QAction *>(QStringLiteral("bDodavatelAdresy"))->trigger();

        QCOMPARE(videno, QStringList({QStringLiteral("Kolo a.s./Brno"), QStringLiteral("Kolo a.s./Praha"),
                                      QStringLiteral("Kovo Beroun/Beroun")}));
        QVERIFY(!TFKontaktniAdresy::Instance());
        QCOMPARE(f->GetState(), TDataSet::State::Edit);
        QCOMPARE(pole(x, "MestoDodavatele"), QStringLiteral("Brno"));
        QCOMPARE(pole(x, "UliceDodavatele"), QStringLiteral("Česká 5"));
        QCOMPARE(pole(x, "PscDodavatele"), QStringLiteral("60200"));
        TDataSet *a = x.m->qrDfpKontaktniAdresy;
        QVERIFY(!a->Filtered());
        QCOMPARE(a->RecordCount(), 5);
        QCOMPARE(a->Sort(), QStringLiteral("Nazev,Obec,Ulice,Psc"));
        f->Cancel();

        // Esc chooses nothing.
        naDialogu([](QDialog *dlg) { QTest::keyClick(qobject_cast<TFKontaktniAdresy *>(dlg)->DBGrid1(), Qt::Key_Escape); });
        x.w->findChild<QAction *>(QStringLiteral("bDodavatelAdresy"))->trigger();
        QCOMPARE(f->GetState(), TDataSet::State::Browse);
        QCOMPARE(pole(x, "MestoDodavatele"), QStringLiteral("Praha"));
    }

    // Filtering on without a filter of its own shows the addresses created after 23.12.2006; a
    // column filter then replaces it and the on/off button switches exactly that one.
    void storedAndColumnFilter()
    {
        ScriptedDialogs d;
        MainWinFixture x;
        QVERIFY(start(x));
        QSqlQuery q(x.m->Backend()->database());
        QVERIFY(q.exec(QStringLiteral("UPDATE \"DfpKontaktniAdresy\" SET \"DatumVytvoreni\" = '2006-12-23T00:00:00.000' "
                                      "WHERE \"Nazev\" = 'Tiskárna Nová'")));
        TDataSet *a = x.m->qrDfpKontaktniAdresy;
        a->Open();
        TFKontaktniAdresy okno(x.m->dsDfpKontaktniAdresy, x.w.get());
        okno.show();
        QCOMPARE(a->RecordCount(), 5);
        okno.aFiltrZapVyp()->trigger();
        QVERIFY(okno.aFiltrZapVyp()->isChecked());
        QCOMPARE(a->RecordCount(), 4);
        QVERIFY(!a->Locate(QStringLiteral("Nazev"), QStringLiteral("Tiskárna Nová")));
        okno.aFiltrZapVyp()->trigger();
        QCOMPARE(a->RecordCount(), 5);

        // Column Obec, "Kdekoliv" "r": Brno, Praha, Beroun, Nymburk.
        const int obec = okno.DBGrid1()->FindColumn(QStringLiteral("Obec"));
        okno.DBGrid1()->SetSelectedIndex(obec);
        naDialogu([](QDialog *dlg) {
            dlg->findChild<QLineEdit *>()->setText(QStringLiteral("r"));
            QCOMPARE(dlg->findChild<QComboBox *>()->currentIndex(), 1);
            dlg->accept();
        });
        okno.aJednoduchyFiltr()->trigger();
        QCOMPARE(a->FilterText(), QStringLiteral("Obec LIKE '%r%'"));
        QCOMPARE(a->RecordCount(), 4);
        QVERIFY(okno.aFiltrZapVyp()->isChecked());
        QCOMPARE(okno.DBGrid1()->SelectedIndex(), obec);
        okno.aFiltrZapVyp()->trigger();
        QCOMPARE(a->RecordCount(), 5);
        okno.aFiltrZapVyp()->trigger();
        QCOMPARE(a->RecordCount(), 4);

        // Starting to edit on the overview page switches to the edit page.
        okno.ShowPrehled();
        a->Edit();
        QCOMPARE(okno.PageControl1()->currentWidget(), okno.TSEdit());
        a->Cancel();
    }

    // Three selected rows: one question, all three gone; No deletes none. A row that another window
    // or user deleted meanwhile ("Kovo Beroun", row 3) is reported once, the others are deleted and
    // the list is read again. Without a selection the current row (3) is deleted after its question.
    void deleting_data()
    {
        QTest::addColumn<QList<int>>("vybrane");
        QTest::addColumn<bool>("ano");
        QTest::addColumn<bool>("smazanJinde");
        QTest::addColumn<int>("zbyva");
        QTest::newRow("three selected") << QList<int>{1, 3, 4} << true << false << 2;
        QTest::newRow("three selected, no") << QList<int>{1, 3, 4} << false << false << 5;
        QTest::newRow("one of three deleted meanwhile") << QList<int>{1, 3, 4} << true << true << 2;
        QTest::newRow("current row deleted meanwhile") << QList<int>{} << true << true << 4;
    }
    void deleting()
    {
        QFETCH(QList<int>, vybrane);
        QFETCH(bool, ano);
        QFETCH(bool, smazanJinde);
        QFETCH(int, zbyva);
        ScriptedDialogs d;
        MainWinFixture x;
        QVERIFY(start(x));
        TDataSet *a = x.m->qrDfpKontaktniAdresy;
        a->Open();
        TFKontaktniAdresy okno(x.m->dsDfpKontaktniAdresy, x.w.get());
        okno.show();
        TDBGrid *g = okno.DBGrid1();
        for (int recNo : vybrane) {
            a->SetRecNo(recNo);
            g->SetMultiSelect(true);
            g->SelectCurrentRow();
        }
        a->SetRecNo(3);
        QCOMPARE(nazev(a), QStringLiteral("Kovo Beroun"));
        if (smazanJinde) {
            QSqlQuery q(x.m->Backend()->database());
            QVERIFY(q.exec(QStringLiteral("DELETE FROM \"DfpKontaktniAdresy\" WHERE \"Nazev\" = 'Kovo Beroun'")));
        }
        d.answer({ano ? Answer::Yes : Answer::No});
        okno.tbDelete()->trigger();
        QCOMPARE(d.pendingAnswers(), 0);
        QCOMPARE(d.shown().first().text, vybrane.isEmpty() ? QStringLiteral("Vymazat záznam?")
                                                           : QStringLiteral("Smazat všechny vybrané záznamy?"));
        QCOMPARE(pocetVDatabazi(*x.m), zbyva);
        QCOMPARE(a->RecordCount(), zbyva);
        QCOMPARE(d.count(), smazanJinde ? 2 : 1);
        if (vybrane.isEmpty())
            QCOMPARE(d.last(), QStringLiteral("Adresu mezitím smazal jiný uživatel nebo jiné okno programu.\r\n"
                                              "Seznam adres je načten znovu."));
        else if (smazanJinde)
            QVERIFY2(d.last().startsWith(QStringLiteral("Některé vybrané adresy (1) mezitím smazal")), qPrintable(d.last()));
        if (ano && !vybrane.isEmpty()) {
            QVERIFY(g->SelectedRows().isEmpty());
            QVERIFY(a->Locate(QStringLiteral("Nazev"), QStringLiteral("Kolo a.s.")));
            QCOMPARE(a->FieldByName(QStringLiteral("Obec"))->AsString(), QStringLiteral("Praha"));
        }
    }
};

QTEST_MAIN(tst_KontaktniAdresy)
#include "tst_KontaktniAdresy.moc"
