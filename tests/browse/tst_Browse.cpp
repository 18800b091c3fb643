#include "support/ScriptedDialogs.h"

#include "app/Exception.h"

#include "data/dataset/TDataSet.h"
#include "data/dataset/TDataSource.h"
#include "ui/controls/TDBEdit.h"
#include "ui/controls/TDBGrid.h"
#include "ui/controls/TDBNavigator.h"
#include "ui/forms/TFBrowseEdit.h"

#include <QFormLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>

namespace {
using B = TDBNavToolBtn::Button;

// Three addresses held in memory.
struct Addresses
{
    TDataSet ds;
    TDataSource src{&ds};

    Addresses()
    {
        ds.AddField(QStringLiteral("Id"), TFieldType::Integer);
        ds.AddField(QStringLiteral("Nazev"), TFieldType::String, 50);
        ds.AddField(QStringLiteral("Obec"), TFieldType::String, 30);
        ds.Open();
        add(1, QStringLiteral("Stavby"), QStringLiteral("Brno"));
        add(2, QStringLiteral("Kovo"), QStringLiteral("Praha"));
        add(3, QStringLiteral("Stavitel"), QStringLiteral("Ostrava"));
        ds.First();
    }
    void add(int id, const QString &nazev, const QString &obec)
    {
        ds.Append();
        ds.FieldByName(QStringLiteral("Id"))->SetAsInteger(id);
        ds.FieldByName(QStringLiteral("Nazev"))->SetAsString(nazev);
        ds.FieldByName(QStringLiteral("Obec"))->SetAsString(obec);
        ds.Post();
    }
    QString nazev() const { return ds.FieldByName(QStringLiteral("Nazev"))->AsString(); }
};

// A window whose delete and refresh hooks count their calls and suppress on request.
class HookedBrowse : public TFBrowse
{
public:
    bool suppress = false;
    int deleteHooks = 0, refreshHooks = 0;

protected:
    void tbDeleteBeforeAction(TDBNavToolBtn &, bool &s) override { ++deleteHooks; s = suppress; }
    void tbRefreshBeforeAction(TDBNavToolBtn &, bool &s) override { ++refreshHooks; s = suppress; }
};
} // namespace

class tst_Browse : public QObject
{
    Q_OBJECT

private slots:
    void init() { m_dialogs.reset(); m_dialogs = std::make_unique<ScriptedDialogs>(); }
    void finishing_data();
    void finishing();
    void pendingChangeOnFinish();
    void styles_data();
    void styles();
    void beforeActions_data();
    void beforeActions();
    void filterWindow();
    void filterOfTheDataSet();
    void editPage();

private:
    std::unique_ptr<ScriptedDialogs> m_dialogs;
};

void tst_Browse::finishing_data()
{
    QTest::addColumn<int>("formStyle");
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("chosen");
    QTest::newRow("konec s vyberem") << int(TFBrowse::fsVyber) << "konec" << true;
    QTest::newRow("enter in grid") << int(TFBrowse::fsVyber) << "enter" << true;
    QTest::newRow("double click") << int(TFBrowse::fsVyber) << "dblclick" << true;
    QTest::newRow("storno") << int(TFBrowse::fsVyber) << "storno" << false;
    QTest::newRow("esc") << int(TFBrowse::fsVyber) << "esc" << false;
    QTest::newRow("enter browsing keeps open") << int(TFBrowse::fsPrehled) << "enter" << false;
}

void tst_Browse::finishing()
{
    QFETCH(int, formStyle);
    QFETCH(QString, how);
    QFETCH(bool, chosen);
    Addresses a;
    TFBrowse w;
    w.SetFormDataSource(&a.src);
    w.SetFormStyle(formStyle);
    w.SetNavigatorStyle(TFBrowse::nsNabidka);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    a.ds.SetRecNo(2);

    TDBGrid *grid = w.DBGrid1();
    if (how == QLatin1String("konec"))
        w.btnKonecsVyberem()->click();
    else if (how == QLatin1String("enter"))
        QTest::keyClick(grid, Qt::Key_Return);
    else if (how == QLatin1String("dblclick")) {
        const QPoint at = grid->visualRect(grid->model()->index(1, 0)).center();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
    }
    else if (how == QLatin1String("storno"))
        w.btnStorno()->click();
    else
        QTest::keyClick(grid, Qt::Key_Escape);

    const bool closed = how != QLatin1String("enter") || formStyle == TFBrowse::fsVyber;
    QCOMPARE(w.isVisible(), !closed);
    if (closed)
        QCOMPARE(w.result(), chosen ? int(QDialog::Accepted) : int(QDialog::Rejected));
    QCOMPARE(a.nazev(), QStringLiteral("Kovo"));
}

void tst_Browse::pendingChangeOnFinish()
{
    Addresses a;
    TFBrowse w;
    w.SetFormDataSource(&a.src);
    w.SetFormStyle(TFBrowse::fsVyber);
    w.show();

    // Storno of a changed record asks; No keeps the window and the typing.
    a.ds.Edit();
    a.ds.FieldByName(QStringLiteral("Nazev"))->SetAsString(QStringLiteral("Stavby s.r.o."));
    m_dialogs->answer({Dialogs::Answer::No});
    w.StornoExecute();
    QVERIFY(w.isVisible());
    QCOMPARE(a.ds.GetState(), TDataSet::State::Edit);
    QCOMPARE(a.nazev(), QStringLiteral("Stavby s.r.o."));
    QCOMPARE(m_dialogs->last(), QStringLiteral("Záznam byl změněn.\r\nZrušit provedené změny?"));

    // Konec s výběrem posts it and chooses that record.
    w.KonecsVyberemExecute();
    QVERIFY(!w.isVisible());
    QCOMPARE(w.result(), int(QDialog::Accepted));
    QCOMPARE(a.ds.GetState(), TDataSet::State::Browse);
    QCOMPARE(a.nazev(), QStringLiteral("Stavby s.r.o."));

    // A post the dataset refuses keeps the window open with the error shown.
    a.ds.BeforePost = [](TDataSet &) { throw Exception(QStringLiteral("Název je povinný.")); };
    w.show();
    a.ds.Edit();
    a.ds.FieldByName(QStringLiteral("Nazev"))->SetAsString(QStringLiteral("X"));
    w.KonecsVyberemExecute();
    QVERIFY(w.isVisible());
    QCOMPARE(m_dialogs->last(), QStringLiteral("Název je povinný."));

    // Yes cancels the change and closes.
    m_dialogs->answer({Dialogs::Answer::Yes});
    QTest::keyClick(&w, Qt::Key_Escape);
    QVERIFY(!w.isVisible());
    QCOMPARE(w.result(), int(QDialog::Rejected));
    QCOMPARE(a.nazev(), QStringLiteral("Stavby s.r.o."));

    // Nothing to choose in an empty dataset: the window stays.
    TDataSet empty;
    empty.AddField(QStringLiteral("Id"), TFieldType::Integer);
    empty.Open();
    TDataSource emptySrc(&empty);
    w.SetFormDataSource(&emptySrc);
    w.show();
    w.KonecsVyberemExecute();
    QVERIFY(w.isVisible());
}

void tst_Browse::styles_data()
{
    QTest::addColumn<int>("navigatorStyle");
    QTest::addColumn<bool>("editing");
    QTest::newRow("full") << int(TFBrowse::nsPlny) << true;
    QTest::newRow("browse") << int(TFBrowse::nsProhlizeni) << false;
    QTest::newRow("picker") << int(TFBrowse::nsNabidka) << false;
}

void tst_Browse::styles()
{
    QFETCH(int, navigatorStyle);
    QFETCH(bool, editing);
    Addresses a;
    TFBrowse w;
    w.SetFormDataSource(&a.src);
    w.SetNavigatorStyle(navigatorStyle);
    w.show();
    QCOMPARE(w.GetNavigatorStyle(), navigatorStyle);
    TDBNavigator *nav = w.tbarNavigator();
    for (B b : {B::Insert, B::Delete, B::Edit, B::Post, B::Cancel})
        QCOMPARE(nav->Action(b)->isVisible(), editing);
    for (B b : {B::First, B::Prior, B::Next, B::Last, B::Refresh})
        QVERIFY(nav->Action(b)->isVisible());
    QCOMPARE(w.tbDelete(), nav->Action(B::Delete));
    QCOMPARE(w.tbRefresh(), nav->Action(B::Refresh));

    QVERIFY(!w.btnKonecsVyberem()->isVisible());
    QCOMPARE(w.btnStorno()->text(), QStringLiteral("&Zavřít"));
    w.SetFormStyle(TFBrowse::fsVyber);
    QCOMPARE(w.GetFormStyle(), int(TFBrowse::fsVyber));
    QVERIFY(w.btnKonecsVyberem()->isVisible());
    QCOMPARE(w.btnKonecsVyberem()->text(), QStringLiteral("&Konec s výběrem"));
    QCOMPARE(w.btnStorno()->text(), QStringLiteral("&Storno"));
    QVERIFY(!w.btnKonecsVyberem()->autoDefault());
}

void tst_Browse::beforeActions_data()
{
    QTest::addColumn<bool>("suppress");
    QTest::newRow("own action runs") << false;
    QTest::newRow("suppressed") << true;
}

void tst_Browse::beforeActions()
{
    QFETCH(bool, suppress);
    Addresses a;
    HookedBrowse w;
    w.SetFormDataSource(&a.src);
    w.suppress = suppress;
    QSignalSpy resets(&a.ds, &TDataSet::reset);

    w.tbRefresh()->trigger();
    QCOMPARE(w.refreshHooks, 1);
    QCOMPARE(resets.isEmpty(), suppress);

    if (!suppress)
        m_dialogs->answer({Dialogs::Answer::Yes});
    w.tbDelete()->trigger();
    QCOMPARE(w.deleteHooks, 1);
    QCOMPARE(a.ds.RecordCount(), suppress ? 3 : 2);
    QCOMPARE(m_dialogs->count(), suppress ? 0 : 1);
    QCOMPARE(w.lPocet()->text(), suppress ? QStringLiteral("Záznamů: 3") : QStringLiteral("Záznamů: 2"));
}

void tst_Browse::filterWindow()
{
    Addresses a;
    TFBrowse w;
    w.SetFormDataSource(&a.src);
    QVERIFY(!w.FiltrExists());
    TFFormFiltr *f = w.CreateFiltr();
    QCOMPARE(w.CreateFiltr(), f);
    QCOMPARE(w.GetFiltr(), f);
    QCOMPARE(f->DataSet(), &a.ds);
    QCOMPARE(f->Grid(), w.DBGrid1());
    QVERIFY(!w.aFiltrZapVyp()->isChecked());

    a.ds.SetRecNo(3);
    f->SetConditionText(QStringLiteral("Nazev LIKE 'Stav%'"));
    QVERIFY(f->SetFiltr(true));
    QCOMPARE(a.ds.RecordCount(), 2);
    QVERIFY(w.aFiltrZapVyp()->isChecked());
    QCOMPARE(w.lFiltr()->text(), QStringLiteral("Filtr: Nazev LIKE 'Stav%'"));
    QCOMPARE(w.lPocet()->text(), QStringLiteral("Záznamů: 2"));
    QCOMPARE(a.nazev(), QStringLiteral("Stavitel"));

    // The on/off button switches that condition off and on again, keeping the record.
    w.aFiltrZapVyp()->trigger();
    QCOMPARE(a.ds.RecordCount(), 3);
    QVERIFY(!w.aFiltrZapVyp()->isChecked());
    QVERIFY(w.lFiltr()->text().isEmpty());
    QCOMPARE(a.nazev(), QStringLiteral("Stavitel"));
    w.aFiltrZapVyp()->trigger();
    QCOMPARE(a.ds.RecordCount(), 2);
    QVERIFY(w.aFiltrZapVyp()->isChecked());
    QCOMPARE(a.nazev(), QStringLiteral("Stavitel"));

    // A condition the parser refuses is shown; the rows and the buttons stay.
    f->SetConditionText(QStringLiteral("Nazev LIKE"));
    f->SetFiltr(true);
    QCOMPARE(m_dialogs->count(), 1);
    QCOMPARE(a.ds.RecordCount(), 2);
    QVERIFY(w.aFiltrZapVyp()->isChecked());

    w.DestroyFiltr();
    QVERIFY(!w.FiltrExists());
}

void tst_Browse::filterOfTheDataSet()
{
    // A filter set on the dataset by its user (no filter window) shows and switches off too.
    Addresses a;
    a.ds.SetFilterPredicate([](const TDataSet &d, int row) { return d.RowValue(row, QStringLiteral("Id")).toInt() > 1; });
    a.ds.SetFiltered(true);
    TFBrowse w;
    w.SetFormDataSource(&a.src);
    QVERIFY(w.aFiltrZapVyp()->isChecked());
    QCOMPARE(w.lFiltr()->text(), QStringLiteral("Filtr zapnut"));
    w.OnFiltrExecute();
    QVERIFY(!a.ds.Filtered());
    QVERIFY(!w.aFiltrZapVyp()->isChecked());
    QCOMPARE(a.ds.RecordCount(), 3);
}

void tst_Browse::editPage()
{
    Addresses a;
    TFBrowse browse;
    QVERIFY(!browse.PageControl1()->isTabVisible(browse.PageControl1()->indexOf(browse.TSEdit())));

    TFBrowseEdit w;
    auto *eObec = new TDBEdit(w.TSEdit()); // made before the data source is set
    eObec->SetDataField(QStringLiteral("Obec"));
    w.EditLayout()->addRow(QStringLiteral("&Obec"), eObec);
    w.SetFormDataSource(&a.src);
    TDBEdit *eNazev = w.AddDBEdit(QStringLiteral("eNazev"), QStringLiteral("&Název"), QStringLiteral("Nazev"), 1);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.PageControl1()->currentWidget(), w.TSPrehled());
    QCOMPARE(eNazev->text(), QStringLiteral("Stavby"));
    QCOMPARE(eObec->text(), QStringLiteral("Brno"));
    a.ds.Next();
    QCOMPARE(eNazev->text(), QStringLiteral("Kovo"));
    QCOMPARE(eObec->text(), QStringLiteral("Praha"));

    // Enter in the grid opens the edit page; starting to edit from the overview does too.
    w.DBGrid1()->setFocus();
    QTest::keyClick(w.DBGrid1(), Qt::Key_Return);
    QCOMPARE(w.PageControl1()->currentWidget(), w.TSEdit());
    w.ShowPrehled();
    a.ds.Edit();
    QCOMPARE(w.PageControl1()->currentWidget(), w.TSEdit());
    QCOMPARE(w.lStav()->text(), QStringLiteral("Editace"));

    // Typing writes the current row.
    eNazev->setFocus();
    eNazev->selectAll();
    QTest::keyClicks(eNazev, QStringLiteral("Kovomat"));
    a.ds.Post();
    QCOMPARE(a.nazev(), QStringLiteral("Kovomat"));
    QCOMPARE(a.ds.RecNo(), 2);
    QCOMPARE(w.lStav()->text(), QStringLiteral("Prohlížení"));
}

QTEST_MAIN(tst_Browse)
#include "tst_Browse.moc"
