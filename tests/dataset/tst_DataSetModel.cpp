#include "support/ScriptedDialogs.h"
#include "app/Exception.h"
#include "data/dataset/DataSetModel.h"
#include "data/dataset/TDataSet.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

namespace {
void fill(TDataSet &ds, int n)
{
    ds.AddField(QStringLiteral("Cislo"), TFieldType::Integer);
    ds.AddField(QStringLiteral("Castka"), TFieldType::Currency);
    ds.AddField(QStringLiteral("Text"), TFieldType::String, 20);
    ds.Open();
    for (int i = 1; i <= n; ++i) {
        ds.Append();
        ds.FieldByName(QStringLiteral("Cislo"))->SetAsInteger(i);
        ds.FieldByName(QStringLiteral("Castka"))->SetAsCurrency(Currency::fromScaled(i * 12500));
        ds.Post();
    }
    ds.First();
}
} // namespace

class tst_DataSetModel : public QObject
{
    Q_OBJECT
private slots:
    void modelTesterThroughChanges();
    void columnsTitlesAndFooters();
    void editingWritesTheField();
    void currentRowFollows();
};

void tst_DataSetModel::modelTesterThroughChanges()
{
    TDataSet ds;
    fill(ds, 5);
    DataSetModel model(&ds);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.SetColumns({QStringLiteral("Cislo"), QStringLiteral("Castka"), QStringLiteral("Nic")});
    QCOMPARE(model.rowCount(), 5);
    ds.Insert();
    QCOMPARE(model.rowCount(), 6);
    ds.Cancel();
    ds.Last();
    ds.Delete();
    QCOMPARE(model.rowCount(), 4);
    ds.SetSort(QStringLiteral("Cislo DESC"));
    QCOMPARE(model.index(0, 0).data().toString(), QStringLiteral("4"));
    ds.Close();
    QCOMPARE(model.rowCount(), 0);
    ds.Open();
    model.UseAllFields();
    QCOMPARE(model.columnCount(), 3);
}

void tst_DataSetModel::columnsTitlesAndFooters()
{
    TDataSet ds;
    fill(ds, 3);
    DataSetModel model(&ds);
    const int c = model.AddColumn(QStringLiteral("Castka"), QStringLiteral("Částky|Celkem"));
    model.AddColumn(QStringLiteral("Cislo"));
    QCOMPARE(model.headerData(c, Qt::Horizontal).toString(), QStringLiteral("Celkem"));
    QCOMPARE(model.headerData(c, Qt::Horizontal, DataSetModel::HeaderGroupRole).toString(), QStringLiteral("Částky"));
    QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Cislo"));
    QCOMPARE(model.FindColumnIndex(QStringLiteral("cislo")), 1);
    QCOMPARE(model.FindColumnIndex(QStringLiteral("Text")), -1);
    QCOMPARE(model.index(0, c).data().toString().replace(QChar(0xa0), QLatin1Char(' ')), QStringLiteral("1,25"));
    QCOMPARE(model.index(0, c).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
    model.SetFooterSum(c, true);
    QCOMPARE(model.FooterValue(c).value<Currency>(), Currency::fromScaled(75000));
    QSignalSpy footers(&model, &DataSetModel::footersChanged);
    ds.Edit();
    ds.FieldByName(QStringLiteral("Castka"))->SetAsInteger(10);
    QVERIFY(footers.count() > 0);
    QCOMPARE(model.FooterValue(c).value<Currency>(), Currency::fromScaled(162500));
}

void tst_DataSetModel::editingWritesTheField()
{
    ScriptedDialogs dialogs;
    TDataSet ds;
    fill(ds, 3);
    DataSetModel model(&ds);
    model.SetColumns({QStringLiteral("Cislo"), QStringLiteral("Text")});
    QVERIFY(!(model.flags(model.index(1, 1)) & Qt::ItemIsEditable));
    QVERIFY(!model.setData(model.index(1, 1), QStringLiteral("x")));
    model.SetReadOnly(false);
    QVERIFY(model.setData(model.index(1, 1), QStringLiteral("nový")));
    QCOMPARE(ds.RecNo(), 2);
    QCOMPARE(ds.GetState(), TDataSet::State::Edit);
    QCOMPARE(model.index(1, 1).data().toString(), QStringLiteral("nový"));
    // A refused value shows its message and changes nothing.
    QVERIFY(!model.setData(model.index(1, 0), QStringLiteral("abc")));
    QCOMPARE(ds.FieldByName(QStringLiteral("Cislo"))->AsInteger(), 2);
    QVERIFY(!dialogs.shown().isEmpty());
    ds.Post();
    // Moving to another row's cell posts the pending edit.
    QVERIFY(model.setData(model.index(0, 1), QStringLiteral("první")));
    QCOMPARE(ds.RowValue(ds.RowAt(1), QStringLiteral("Text")).toString(), QStringLiteral("nový"));
    ds.SetReadOnly(true);
    QVERIFY(!(model.flags(model.index(0, 1)) & Qt::ItemIsEditable));
}

void tst_DataSetModel::currentRowFollows()
{
    TDataSet ds;
    fill(ds, 4);
    DataSetModel model(&ds);
    QSignalSpy current(&model, &DataSetModel::currentRowChanged);
    ds.Next();
    QCOMPARE(current.count(), 1);
    QCOMPARE(current.last().at(0).toInt(), 1);
    model.SetCurrentRow(3);
    QCOMPARE(ds.RecNo(), 4);
    ds.BeforeScroll = [](TDataSet &) { throw EAbort(); };
    model.SetCurrentRow(0);
    QCOMPARE(ds.RecNo(), 4);
    QCOMPARE(current.last().at(0).toInt(), 3); // the view is told to stay
}

QTEST_MAIN(tst_DataSetModel)
#include "tst_DataSetModel.moc"
