#include "ControlsFixture.h"
#include "support/ScriptedDialogs.h"

#include "packages/TKorvalJvFormPlacement.h"
#include "ui/controls/TDBKorvalHistoryComboBox.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QSettings>
#include <QtTest>

// The data-aware history combo box: the history's order and limits, its store in the placement
// section, and the binding to a text field.
class tst_HistoryComboBox : public QObject
{
    Q_OBJECT

    // A box of `size` values over the placement store, in its own window.
    struct Okno
    {
        QWidget window;
        TKorvalJvFormPlacement placement{nullptr, QStringLiteral("Main")};
        TDBKorvalHistoryComboBox *box = new TDBKorvalHistoryComboBox(&window);
        explicit Okno(int size, bool readOnly = false)
        {
            box->setObjectName(QStringLiteral("DBPredmet"));
            box->SetHistoryID(QStringLiteral("PředmětDodavatele"));
            box->SetHistorySize(size);
            box->SetHistoryReadOnly(readOnly);
            box->SetPlacement(&placement);
            placement.RestoreFormPlacement();
        }
        ~Okno() { placement.SaveFormPlacement(); }
    };

private slots:
    void init() { QSettings(QStringLiteral("Korval"), QStringLiteral("Ledvora")).remove(QStringLiteral("PředmětDodavatele")); }

    // Values go to the top; another letter case replaces the older one; the first entry again and
    // spaces only change nothing; the 21st value pushes the oldest out.
    void addHistory_data()
    {
        QTest::addColumn<QStringList>("zadano");
        QTest::addColumn<QStringList>("historie");
        QTest::newRow("letter case") << QStringList{"ABC", "xyz", "abc"} << QStringList{"abc", "xyz"};
        QTest::newRow("first again") << QStringList{"ABC", "xyz", "xyz"} << QStringList{"xyz", "ABC"};
        QTest::newRow("spaces only") << QStringList{"ABC", "   ", ""} << QStringList{"ABC"};
        QTest::newRow("Czech letters") << QStringList{"Čistírna", "xyz", "ČISTÍRNA"} << QStringList{"ČISTÍRNA", "xyz"};
        QStringList mnoho, posledni;
        for (int i = 1; i <= 21; ++i)
            mnoho << QStringLiteral("v%1").arg(i);
        for (int i = 21; i >= 2; --i)
            posledni << QStringLiteral("v%1").arg(i);
        QTest::newRow("21st value") << mnoho << posledni;
    }
    void addHistory()
    {
        QFETCH(QStringList, zadano);
        QFETCH(QStringList, historie);
        Okno o(20);
        o.box->setEditText(QStringLiteral("rozepsáno"));
        for (const QString &v : zadano)
            o.box->AddHistory(v);
        QCOMPARE(o.box->History(), historie);
        QCOMPARE(o.box->currentText(), QStringLiteral("rozepsáno"));
    }

    // The history comes back in the same order over the same store ("Item0" the most recent);
    // a read-only history shows new values during the run only.
    void storedBetweenRuns_data()
    {
        QTest::addColumn<bool>("jenCteni");
        QTest::newRow("saved") << false;
        QTest::newRow("read-only") << true;
    }
    void storedBetweenRuns()
    {
        QFETCH(bool, jenCteni);
        {
            Okno o(20);
            for (const char *v : {"první", "druhý", "třetí"})
                o.box->AddHistory(QString::fromUtf8(v));
        }
        QSettings s(QStringLiteral("Korval"), QStringLiteral("Ledvora"));
        QCOMPARE(s.value(QStringLiteral("PředmětDodavatele/Item0")).toString(), QStringLiteral("třetí"));
        {
            Okno o(20, jenCteni);
            QCOMPARE(o.box->History(), QStringList({"třetí", "druhý", "první"}));
            o.box->AddHistory(QStringLiteral("čtvrtý"));
            QCOMPARE(o.box->History().first(), QStringLiteral("čtvrtý"));
        }
        Okno o(20);
        QCOMPARE(o.box->History().first(), jenCteni ? QStringLiteral("třetí") : QStringLiteral("čtvrtý"));
    }

    // A new value is in the file on disk as soon as it is added, before the window stores its
    // placement (a crash later keeps it); a read-only history writes nothing.
    void writtenToDiskAtOnce()
    {
        const QString soubor = QSettings(QStringLiteral("Korval"), QStringLiteral("Ledvora")).fileName();
        auto naDisku = [&] {
            QFile f(soubor);
            return f.open(QIODevice::ReadOnly) && f.readAll().contains("Item0=Oprava strechy");
        };
        {
            Okno o(20, true);
            o.box->AddHistory(QStringLiteral("Oprava strechy"));
            QVERIFY(!naDisku());
        }
        Okno o(20);
        o.box->AddHistory(QStringLiteral("Oprava strechy"));
        QVERIFY(naDisku());
    }

    // Typing writes the field (the first key starts editing), leaving the box adds the value to
    // the history, and a paste longer than the field is refused, not cut.
    void boundToTheField()
    {
        ScriptedDialogs d;
        InvoiceRows rows;
        Okno o(20);
        auto *other = new QLineEdit(&o.window);
        o.box->SetDataSource(rows.src.get());
        o.box->SetDataField(QStringLiteral("Dodavatel"));
        o.window.show();
        QApplication::setActiveWindow(&o.window);
        QVERIFY(QTest::qWaitForWindowActive(&o.window));
        QCOMPARE(o.box->currentText(), QStringLiteral("Stavby"));
        o.box->setFocus();
        o.box->lineEdit()->selectAll();
        QTest::keyClicks(o.box->lineEdit(), QStringLiteral("Elektro"));
        QCOMPARE(rows.ds->GetState(), TDataSet::State::Edit);
        QCOMPARE(rows.field("Dodavatel")->AsString(), QStringLiteral("Elektro"));
        other->setFocus();
        QTRY_COMPARE(o.box->History(), QStringList({"Elektro"}));
        QCOMPARE(rows.field("Dodavatel")->AsString(), QStringLiteral("Elektro"));

        // The field holds 10 characters.
        o.box->setFocus();
        o.box->lineEdit()->selectAll();
        QApplication::clipboard()->setText(QStringLiteral("Dlouhý název firmy"));
        QTest::keyClick(o.box->lineEdit(), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(d.count(), 1);
        QCOMPARE(rows.field("Dodavatel")->AsString(), QStringLiteral("Elektro"));

        // Esc shows the field again; Up in a dataset that cannot be edited changes nothing.
        QTest::keyClicks(o.box->lineEdit(), QStringLiteral("X"));
        rows.ds->Cancel();
        QCOMPARE(o.box->currentText(), QStringLiteral("Stavby"));
        rows.ds->SetReadOnly(true);
        QTest::keyClick(o.box, Qt::Key_Down);
        QCOMPARE(o.box->currentText(), QStringLiteral("Stavby"));
        QCOMPARE(rows.ds->GetState(), TDataSet::State::Browse);
    }
};

QTEST_MAIN(tst_HistoryComboBox)
#include "tst_HistoryComboBox.moc"
