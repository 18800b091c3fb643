/*
 * Checks a cost-centre picker dialog against a three-row model: which column it hides, the order,
 * widths and titles of the others, and the results of choosing with Return and of cancelling. Each
 * test builds its own model under a local owner object, so header texts the picker writes into one
 * model do not reach the other test.
 */
#include "ui/dialogs/TFNabidkaStredisek.h"

#include <QAction>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>
#include <QtTest>

class tst_Pickers : public QObject
{
    Q_OBJECT

    static QStandardItemModel *centres(QObject *parent)
    {
        // Column 0 holds filler, 1 the number and 2 the name, which is why the pickers below are
        // built with 2, 1.
        auto *m = new QStandardItemModel(0, 3, parent);
        const QList<QPair<int, QString>> rows{{512100, QStringLiteral("Krajská pobočka v Liberci")},
                                              {512201, QStringLiteral("Kontaktní pracoviště Česká Lípa")},
                                              {512202, QStringLiteral("Kontaktní pracoviště Jablonec nad Nisou")}};
        for (const auto &r : rows)
            m->appendRow({new QStandardItem(QStringLiteral("x")), new QStandardItem(QString::number(r.first)),
                          new QStandardItem(r.second)});
        return m;
    }

private slots:
    void costCentrePicker()
    {
        // Declared before the picker, so it is destroyed after it and the model outlives the
        // dialog showing it.
        QObject owner;
        QStandardItemModel *model = centres(&owner);
        TFNabidkaStredisek picker(model, 2, 1);
        QCOMPARE(picker.windowTitle(), QStringLiteral("Vyberte středisko"));
        QCOMPARE(picker.size(), QSize(605, 274));
        QTableView *grid = picker.DBGrid1();
        QVERIFY(grid->isColumnHidden(0));
        // logicalIndex takes a visual position: model column 2 must be drawn first.
        QCOMPARE(grid->horizontalHeader()->logicalIndex(0), 2);
        QCOMPARE(grid->columnWidth(2), 467);
        QCOMPARE(grid->columnWidth(1), 77);
        QCOMPARE(model->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Název střediska"));
        QCOMPARE(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Číslo střediska"));

        picker.show();
        QVERIFY(QTest::qWaitForWindowExposed(&picker));
        picker.setCurrentRow(1);
        QTest::keyClick(grid, Qt::Key_Down);
        QCOMPARE(picker.currentRow(), 2);
        QTest::keyClick(grid, Qt::Key_Return);
        QCOMPARE(picker.result(), int(QDialog::Accepted));
    }

    void cancelKeepsNoChoice()
    {
        QObject owner;
        TFNabidkaStredisek picker(centres(&owner), 2, 1);
        picker.show();
        picker.aStorno()->trigger();
        QCOMPARE(picker.result(), int(QDialog::Rejected));
    }
};

QTEST_MAIN(tst_Pickers)
#include "tst_Pickers.moc"
