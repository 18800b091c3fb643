// A required field left empty: its box is focused and the error box stands beside it (real message
// boxes); a required item column left empty: the grid's cursor on that column after the error.
#include "MainWinFixture.h"

#include "data/dataset/TDataSet.h"
#include "data/dataset/TField.h"
#include "support/ScriptedDialogs.h"
#include "ui/controls/TDBGrid.h"
#include "ui/dialogs/GuiDialogs.h"
#include "ui/forms/FormRoutines.h"

#include <QAbstractButton>
#include <QAction>
#include <QMessageBox>
#include <QScreen>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

namespace {

QString S(const char *s) { return QString::fromUtf8(s); }

// Whether the focus is on the control (or inside it, the edit of a combo box).
bool vOvladaci(const QWidget *focus, const QWidget *control)
{
    return focus && (focus == control || control->isAncestorOf(focus));
}

} // namespace

class tst_ChybejiciPolozky : public QObject
{
    Q_OBJECT

private slots:
    void boxBesideItsControl_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("control");
        QTest::newRow("invoice number") << S("CisloFaktury") << S("DBCisloFaktury");
        QTest::newRow("due date") << S("DatumSplatnostiFaktury") << S("DBDatumSplatnostiFaktury");
        QTest::newRow("supplier") << S("Dodavatel") << S("DBDodavatel");
        QTest::newRow("amount") << S("Castka") << S("DBCastka");
        QTest::newRow("attachments (bottom of the panel)") << S("Prilohy") << S("DBPredano");
    }
    void boxBesideItsControl()
    {
        QFETCH(QString, field);
        QFETCH(QString, control);
        MainWinFixture x;
        if (!x.start(S("sqlite")))
            QFAIL("start-up failed");
        GuiDialogs gui;
        setDialogs(&gui);
        TFMain &w = *x.w;
        const QRect area = w.screen()->availableGeometry();
        w.setGeometry(area);
        w.show();
        // The window logs in to eSpis 50 ms after it shows: not over the real box of this test.
        if (auto *login = w.findChild<QTimer *>(S("TimerInitESpis")))
            login->stop();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        auto *ovladac = w.findChild<QWidget *>(control);
        QVERIFY(ovladac);
        TDataSet *f = x.m->qrDfpFaktury;
        QVERIFY(f->Locate(S("CisloFaktury"), S("A")));
        f->Edit();
        if (field == S("Prilohy"))
            f->FieldByName(field)->SetValue(0);
        else
            f->FieldByName(field)->Clear();
        w.findChild<QTabWidget *>(S("pc"))->setCurrentIndex(1); // the box brings its tab back

        QRect box, c;
        QWidget *focus = nullptr;
        QString text;
        QTimer::singleShot(0, &w, [&] {
            QTRY_VERIFY(qobject_cast<QMessageBox *>(QApplication::activeModalWidget()));
            auto *m = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            box = m->frameGeometry();
            c = QRect(ovladac->mapToGlobal(QPoint(0, 0)), ovladac->size());
            focus = w.focusWidget();
            text = m->text();
            m->button(QMessageBox::Ok)->click();
        });
        w.Akce(S("UlozitFakturu2"))->trigger();
        setDialogs(nullptr);
        QVERIFY2(text.startsWith(S("Položka název „")), qPrintable(text));
        QVERIFY2(vOvladaci(focus, ovladac), focus ? focus->metaObject()->className() : "no focus");
        // The window's focus (it comes back to the window once it is active again).
        QVERIFY2(vOvladaci(w.focusWidget(), ovladac), "the focus left the control after the box");
        // Beside the control: just under or just above it, at its left edge unless the screen's edge
        // holds it, and never over it.
        QVERIFY(area.contains(box));
        QVERIFY(!box.intersects(c));
        const int gap = box.top() > c.bottom() ? box.top() - c.bottom() : c.top() - box.bottom();
        QVERIFY2(gap >= 0 && gap <= 40, qPrintable(QStringLiteral("gap %1").arg(gap)));
        QVERIFY2(qAbs(box.left() - c.left()) <= 40 || box.right() >= area.right() - 1,
                 qPrintable(QStringLiteral("box at %1, control at %2").arg(box.left()).arg(c.left())));
    }

    // The first missing column of an item: the grid's cursor on it, the grid focused, after the box.
    void cursorOnMissingItemColumn_data()
    {
        QTest::addColumn<bool>("ucetni");
        QTest::addColumn<QString>("missing");
        QTest::addColumn<QString>("column");
        QTest::newRow("accounting: cost centre") << true << S("StrediskoKod") << S("StediskoKodLookup");
        QTest::newRow("accounting: account") << true << S("UcetKod") << S("UcetKodLookup");
        QTest::newRow("accounting: source") << true << S("ZdrojFinancovaniKod") << S("ZdrojFinancovaniKodLookup");
        QTest::newRow("budget: paragraph") << false << S("ParagrafKod") << S("ParagrafKodLookup");
        QTest::newRow("budget: reference number") << false << S("CisloJednaciZPRK") << S("CisloJednaciZPRK");
    }
    void cursorOnMissingItemColumn()
    {
        QFETCH(bool, ucetni);
        QFETCH(QString, missing);
        QFETCH(QString, column);
        ScriptedDialogs d;
        MainWinFixture x;
        if (!x.start(S("sqlite")))
            QFAIL("start-up failed");
        TFMain &w = *x.w;
        w.show();
        // The window logs in to eSpis 50 ms after it shows: not over the real box of this test.
        if (auto *login = w.findChild<QTimer *>(S("TimerInitESpis")))
            login->stop();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QVERIFY(x.m->qrDfpFaktury->Locate(S("CisloFaktury"), S("A")));
        TDataSet *p = ucetni ? x.m->qrDfpFakturyUcetniPolozky : x.m->qrDfpFakturyRozpoctovePolozky;
        auto *grid = w.findChild<TDBGrid *>(ucetni ? S("dbGridUcetniPolozky") : S("dbGridRozpoctovePolozky"));
        QVERIFY(grid);
        // A complete item (the cost centre and the budget unit come as defaults), then the one
        // field emptied.
        const QList<std::pair<const char *, QVariant>> hodnoty = ucetni
            ? QList<std::pair<const char *, QVariant>>{{"Castka", 100.0}, {"UcetKod", S("501100")},
                                                       {"TypCinnostiKod", S("01")}, {"ZdrojFinancovaniKod", S("1")}}
            : QList<std::pair<const char *, QVariant>>{{"Castka", 100.0}, {"ParagrafKod", S("6172")},
                                                       {"RozpoctovaPolozkaKod", S("5139")},
                                                       {"CisloJednaciZPRK", S("ZPŘK-1/2021")}};
        p->Append();
        for (const auto &[n, v] : hodnoty)
            p->FieldByName(QLatin1String(n))->SetValue(v);
        p->FieldByName(missing)->Clear();
        w.findChild<QTabWidget *>(S("pc"))->setCurrentIndex(0);
        try {
            p->Post();
            QFAIL("the post went through");
        } catch (const std::exception &) {
        }
        QCOMPARE(d.count(), 1);
        QCOMPARE(grid->ColumnFieldName(grid->currentIndex().column()), column);
        QVERIFY(grid->hasFocus());
        QVERIFY(grid->isVisible());
        p->Cancel();
    }

    // Dialog pickers and the missing-field box are placed inside a small screen's work area, frame
    // included, under their control or above it, smaller where they would not fit.
    void placementInsideSmallScreen_data()
    {
        QTest::addColumn<QRect>("control");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<Qt::Alignment>("alignment");
        QTest::addColumn<QRect>("expected");
        const Qt::Alignment left = Qt::AlignLeft, right = Qt::AlignRight;
        QTest::newRow("under") << QRect(100, 100, 200, 24) << QSize(400, 300) << left << QRect(100, 124, 400, 300);
        QTest::newRow("right-aligned") << QRect(500, 100, 200, 24) << QSize(400, 300) << right
                                       << QRect(300, 124, 400, 300);
        QTest::newRow("no room below: above") << QRect(100, 500, 200, 24) << QSize(400, 300) << left
                                              << QRect(100, 200, 400, 300);
        QTest::newRow("right edge") << QRect(700, 100, 200, 24) << QSize(400, 300) << left
                                    << QRect(400, 124, 400, 300);
        QTest::newRow("no room either way: bottom edge") << QRect(100, 250, 200, 24) << QSize(400, 400) << left
                                                         << QRect(100, 170, 400, 400);
        QTest::newRow("larger than the screen") << QRect(100, 100, 200, 24) << QSize(908, 700) << left
                                                << QRect(0, 0, 800, 570);
    }
    void placementInsideSmallScreen()
    {
        QFETCH(QRect, control);
        QFETCH(QSize, size);
        QFETCH(Qt::Alignment, alignment);
        QFETCH(QRect, expected);
        const QRect area(0, 0, 800, 570); // 800 × 600 less a task bar
        const QRect r = PolohaUOvladace(control, size, area, alignment);
        QCOMPARE(r, expected);
        QVERIFY(area.contains(r));
    }
};

QTEST_MAIN(tst_ChybejiciPolozky)
#include "tst_ChybejiciPolozky.moc"
