#include "MainWinFixture.h"
#include "support/ScriptedDialogs.h"

#include "app/ProgramSettings.h"
#include "data/Tdm.h"
#include "ui/controls/TDBGrid.h"
#include "ui/controls/TDBNavigator.h"

#include <QApplication>
#include <QTabWidget>
#include <QtTest>

namespace {

QString S(const char *s) { return QString::fromUtf8(s); }

QWidget *fokus() { return QApplication::focusWidget(); }

bool maFokus(const QWidget *w)
{
    return fokus() && (fokus() == w || w->isAncestorOf(fokus()));
}

void klavesa(int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QVERIFY(fokus());
    QTest::keyClick(fokus(), Qt::Key(key), mods);
}

// The window shown and active with invoice A (1000,00, no items) current.
bool okno(MainWinFixture &x)
{
    if (!x.start(S("sqlite")))
        return false;
    x.w->show();
    QApplication::setActiveWindow(x.w.get());
    return QTest::qWaitForWindowActive(x.w.get())
        && x.m->qrDfpFaktury->Locate(S("CisloFaktury"), S("A"));
}

// The fields an item needs besides its amount.
void doplnPovinne(TDataSet *ds, bool ucetni)
{
    const auto set = [ds](const char *f, const char *v) { ds->FieldByName(S(f))->SetAsString(S(v)); };
    if (ucetni) {
        set("UcetKod", "501100");
        set("TypCinnostiKod", "01");
        set("ZdrojFinancovaniKod", "1");
    } else {
        set("ParagrafKod", "2212");
        set("RozpoctovaPolozkaKod", "6121");
        set("CisloJednaciZPRK", "ZPŘK-1/2021");
    }
}

} // namespace

// Keys of the item grids and of moving between the areas of the edit panel.
class tst_KlavesyPolozek : public QObject
{
    Q_OBJECT

private slots:
    void init() { DefaultSettings(); }

    // Insert or Ctrl+N in a grid adds a line at the end (not a new invoice); Tab moves between the
    // cells; Esc in a cell being
    // typed takes back the cell, a second Esc cancels the line; F2 edits the cell and Ctrl+Enter
    // saves the line with what the cell holds.
    void lineByKeys_data()
    {
        QTest::addColumn<QString>("grid");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("mods");
        for (const char *g : {"dbGridUcetniPolozky", "dbGridRozpoctovePolozky"}) {
            QTest::newRow(qPrintable(S(g) + S(" Insert"))) << S(g) << int(Qt::Key_Insert) << int(Qt::NoModifier);
            QTest::newRow(qPrintable(S(g) + S(" Ctrl+N"))) << S(g) << int(Qt::Key_N) << int(Qt::ControlModifier);
        }
    }
    void lineByKeys()
    {
        QFETCH(QString, grid);
        QFETCH(int, key);
        QFETCH(int, mods);
        ScriptedDialogs d;
        MainWinFixture x;
        QVERIFY(okno(x));
        auto *g = x.w->findChild<TDBGrid *>(grid);
        QVERIFY(g);
        const bool ucetni = grid == S("dbGridUcetniPolozky");
        TDataSet *ds = g->DataSet();
        ds->Append();
        ds->FieldByName(S("Castka"))->SetValue(100);
        doplnPovinne(ds, ucetni);
        ds->Post();
        ds->First();
        x.w->findChild<QTabWidget *>(S("pc"))->setCurrentWidget(g->parentWidget());
        g->setFocus();
        QTRY_VERIFY(g->hasFocus());

        klavesa(key, Qt::KeyboardModifiers(mods));
        QCOMPARE(ds->GetState(), TDataSet::State::Insert);
        QCOMPARE(ds->RecNo(), 2);
        QCOMPARE(x.m->qrDfpFaktury->GetState(), TDataSet::State::Browse);
        // Tab and Shift+Tab go from cell to cell without leaving the grid.
        klavesa(Qt::Key_Tab);
        QCOMPARE(g->SelectedIndex(), 1);
        QVERIFY(maFokus(g));
        klavesa(Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(g->SelectedIndex(), 0);
        QTest::keyClicks(fokus(), S("25"));
        QVERIFY(g->OpenEditor());
        klavesa(Qt::Key_Escape);
        QVERIFY(!g->OpenEditor());
        QCOMPARE(ds->GetState(), TDataSet::State::Insert);
        QCOMPARE(ds->FieldByName(S("Castka"))->AsCurrency(), Currency::fromDouble(900));
        klavesa(Qt::Key_Escape);
        QCOMPARE(ds->GetState(), TDataSet::State::Browse);
        QCOMPARE(ds->RecordCount(), 1);

        klavesa(key, Qt::KeyboardModifiers(mods));
        QCOMPARE(ds->GetState(), TDataSet::State::Insert);
        doplnPovinne(ds, ucetni);
        QCOMPARE(g->SelectedIndex(), 0);
        klavesa(Qt::Key_F2);
        QVERIFY(g->OpenEditor());
        QTest::keyClicks(fokus(), S("250"));
        klavesa(Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(ds->GetState(), TDataSet::State::Browse);
        QCOMPARE(ds->RecordCount(), 2);
        QCOMPARE(ds->FieldByName(S("Castka"))->AsCurrency(), Currency::fromDouble(250));
        QVERIFY(maFokus(g));
        QCOMPARE(d.texts(), QStringList());
    }

    // Ctrl+Tab / Ctrl+Shift+Tab go round the header and the two grids from whatever box has the
    // cursor, and come back to the box left; Ctrl+PgDn / Ctrl+PgUp change the tab, taking the
    // cursor along only from inside the panel.
    void movingBetweenAreas_data()
    {
        QTest::addColumn<QString>("box");
        QTest::newRow("subject") << S("DBPredmet");
        QTest::newRow("amount") << S("DBCastka");
        QTest::newRow("note") << S("ePoznamkaFa");
    }
    void movingBetweenAreas()
    {
        QFETCH(QString, box);
        ScriptedDialogs d;
        MainWinFixture x;
        QVERIFY(okno(x));
        x.m->qrDfpFaktury->Edit();
        auto *pc = x.w->findChild<QTabWidget *>(S("pc"));
        auto *ucetni = ovladac<TDBGrid>(*x.w, "dbGridUcetniPolozky");
        auto *rozpoctove = ovladac<TDBGrid>(*x.w, "dbGridRozpoctovePolozky");
        QWidget *b = x.w->findChild<QWidget *>(box);
        QVERIFY(b);
        b->setFocus();
        QTRY_VERIFY(maFokus(b));

        klavesa(Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(pc->currentIndex(), 1);
        QVERIFY(maFokus(ucetni));
        klavesa(Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(pc->currentIndex(), 2);
        QVERIFY(maFokus(rozpoctove));
        klavesa(Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(pc->currentIndex(), 0);
        QVERIFY(maFokus(b));
        klavesa(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(maFokus(rozpoctove));
        klavesa(Qt::Key_PageUp, Qt::ControlModifier);
        QCOMPARE(pc->currentIndex(), 1);
        QVERIFY(maFokus(ucetni));
        klavesa(Qt::Key_PageDown, Qt::ControlModifier);
        klavesa(Qt::Key_PageDown, Qt::ControlModifier);
        QCOMPARE(pc->currentIndex(), 0);
        QVERIFY(maFokus(b));

        auto *kniha = ovladac<TDBGrid>(*x.w, "DBGridFaktury");
        kniha->setFocus();
        QTRY_VERIFY(kniha->hasFocus());
        klavesa(Qt::Key_PageDown, Qt::ControlModifier);
        QCOMPARE(pc->currentIndex(), 1);
        QVERIFY(kniha->hasFocus());
        klavesa(Qt::Key_Tab, Qt::ControlModifier);
        QVERIFY(maFokus(ucetni));
        QCOMPARE(x.m->qrDfpFaktury->GetState(), TDataSet::State::Edit);
        QCOMPARE(d.texts(), QStringList());
    }
};

QTEST_MAIN(tst_KlavesyPolozek)
#include "tst_KlavesyPolozek.moc"
