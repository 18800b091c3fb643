/*
 * Drives the filter and search dialogs with scripted input and compares the condition text they
 * build, the rows left afterwards and the messages raised. The table-driven tests ask a dialog for
 * its condition without showing it, while the modal ones queue a callback first and then enter the
 * blocking Execute call. Filter windows run both against rows already loaded and against a
 * temporary SQLite database, where the condition has to join the command, base condition and order
 * of the data set. Message boxes go to a recorder that is replaced before each test, so message
 * counts start from zero.
 */
#include "ControlsFixture.h"
#include "support/ScriptedDialogs.h"

#include "../dataset/SqliteTestBackend.h"
#include "data/dataset/TADODatabaseNoActive.h"
#include "data/dataset/TSqlDataSet.h"
#include "ui/controls/TDBGrid.h"
#include "ui/filter/TFDialogJednoduchyFiltr.h"
#include "ui/filter/TFDialogJednoduchyFiltrDveCisla.h"
#include "ui/filter/TFDialogJednoduchyFiltrLocal.h"
#include "ui/filter/TFFormFiltrQ.h"
#include "ui/filter/TIntegerEdit.h"
#include "ui/forms/FormRoutines.h"
#include "ui/forms/TFDialogNajdi.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlError>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

// The QTest columns and QFETCH calls of this type go through Qt's meta-type system, which has to
// know the enum.
Q_DECLARE_METATYPE(TFieldType)

namespace {
// Runs `fill` on the next modal dialog of type D once it is shown.
template<typename D>
void whenShown(std::function<void(D &)> fill)
{
    // Call this before the blocking Execute: the zero timer cannot fire until an event loop runs,
    // and that loop is the dialog's own. The callback is copied into the timer, but whatever it
    // captures by reference must live until the dialog closes. A failed QVERIFY in here marks the
    // test as failed and leaves only the lambda, so the caller carries on.
    QTimer::singleShot(0, [fill] {
        auto *d = qobject_cast<D *>(QApplication::activeModalWidget());
        QVERIFY(d);
        fill(*d);
    });
}

// The editor widget depends on the field type, so both kinds are tried; an editor of another kind
// is left untouched.
void setEditor(TFDialogJednoduchyFiltr &d, const QString &text)
{
    // For a combo box the text has to match an item. Without a match findText gives -1, which
    // clears the selection.
    if (auto *e = qobject_cast<QLineEdit *>(d.Editor()))
        e->setText(text);
    else if (auto *b = qobject_cast<QComboBox *>(d.Editor()))
        b->setCurrentIndex(b->findText(text));
}
// A fresh SQLite file with table DfpFaktury holding `rows` (an INSERT's VALUES list).
struct FakturyFile
{
    // The path is taken from the temporary directory while the members are initialised, which
    // works because dir is declared before db.
    explicit FakturyFile(const char *rows)
        : db([file = dir.filePath(QStringLiteral("f.sqlite"))](const QVariantMap &) {
              // The connection settings passed in are ignored; every backend made here opens the
              // same file.
              return std::make_unique<SqliteTestBackend>(file);
          })
    {
        db.Open();
        QSqlQuery q(db.Database());
        // The INSERT is tried only if the CREATE succeeded, so the error text belongs to the first
        // statement that failed. Tests check it themselves, because a QVERIFY in here would end
        // the constructor and not the test.
        if (!q.exec(QStringLiteral("CREATE TABLE \"DfpFaktury\" (\"Cislo\" INTEGER, \"StrediskoCislo\" INTEGER, "
                                   "\"Dodavatel\" VARCHAR(50), \"DatumPrijeti\" DATETIME)"))
            || !q.exec(QStringLiteral("INSERT INTO \"DfpFaktury\" VALUES ") + QString::fromUtf8(rows)))
            error = q.lastError().text();
    }
    // Keep this ahead of db: members are destroyed in reverse order, so the database object goes
    // before the directory and its file are removed.
    QTemporaryDir dir;
    TADODatabaseNoActive db;
    // Empty when both statements succeeded.
    QString error;
};
} // namespace

// Qt Test runs each private slot as a test, except init and the slots ending in _data, which
// supply the rows for the slot of the same name.
class tst_Filters : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before every test function and again for every data row, so a message
    // from one row is never counted in the next.
    void init()
    {
        m_dialogs.reset(); // uninstalls before the next one installs itself
        m_dialogs = std::make_unique<ScriptedDialogs>();
    }
    void serverCondition_data();
    void serverCondition();
    void localCondition_data();
    void localCondition();
    void twoNumbers_data();
    void twoNumbers();
    void executeCopiesOnlyOnOk();
    void simpleFilterRefusesLookupColumn();
    void localFilterOnGrid();
    void filterWindowOnLoadedRows();
    void filterWindowOnServer();
    void filterWindowKeepsBaseAndOrder_data();
    void filterWindowKeepsBaseAndOrder();
    void search();
    void placeAtControl();

private:
    // Records the messages raised during a test; the tests read how many there were and the text
    // of the last one.
    std::unique_ptr<ScriptedDialogs> m_dialogs;
};

// The operator is given by its position in the list, and the meaning depends on the type. For
// text, 0 is starts with, 1 anywhere, 2 ends with and 3 equals; for numbers and dates, 0 is <=, 1
// is = and 2 is >=.
void tst_Filters::serverCondition_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<TFieldType>("type");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("op"); // -1: as preselected
    QTest::addColumn<QString>("condition");
    using T = TFieldType;
    QTest::newRow("starts") << "Dodavatel" << T::String << "Stav" << 0 << "Dodavatel LIKE 'Stav%'";
    // With -1 the list stays as the dialog set it up: anywhere for text, equality for numbers.
    QTest::newRow("anywhere, preselected") << "Dodavatel" << T::String << "Stav" << -1 << "Dodavatel LIKE '%Stav%'";
    QTest::newRow("ends") << "Dodavatel" << T::String << "Stav" << 2 << "Dodavatel LIKE '%Stav'";
    QTest::newRow("equals") << "Dodavatel" << T::String << "Stav" << 3 << "Dodavatel = 'Stav'";
    // The typed word NULL asks for missing values and overrides the chosen operator, so no LIKE
    // 'NULL%' comes out.
    QTest::newRow("NULL word") << "Dodavatel" << T::String << "NULL" << 0 << "(Dodavatel is NULL)";
    // An empty text has to find both missing and zero-length values, hence two tests joined by OR.
    QTest::newRow("empty") << "Dodavatel" << T::String << "" << 0 << "(Dodavatel is null) or (Dodavatel = '')";
    QTest::newRow("quote doubled") << "Dodavatel" << T::String << "O'Brien" << 3 << "Dodavatel = 'O''Brien'";
    // A percent sign typed by the user stays a wildcard, and the operator still adds its own at
    // the end.
    QTest::newRow("wildcard kept") << "Dodavatel" << T::String << "a%b" << 0 << "Dodavatel LIKE 'a%b%'";
    QTest::newRow("integer empty") << "PocetPriloh" << T::Integer << "" << -1 << "PocetPriloh is null";
    QTest::newRow("integer >=") << "PocetPriloh" << T::Integer << "25" << 2 << "PocetPriloh >= 25";
    QTest::newRow("integer <=") << "PocetPriloh" << T::SmallInt << "-3" << 0 << "PocetPriloh <= -3";
    // The decimal comma becomes a point and two decimals are written: 1234,5 gives 1234.50. The
    // next row adds a grouping space, which must not reach the condition.
    QTest::newRow("money comma") << "Castka" << T::Currency << "1234,5" << -1 << "Castka = 1234.50";
    QTest::newRow("money grouped") << "Castka" << T::Currency << "1 234,5" << 0 << "Castka <= 1234.50";
    QTest::newRow("float empty") << "Kurz" << T::Float << "" << -1 << "Kurz is null";
    // No choice is a third state beside Ne and Ano, and it looks for null rather than 0.
    QTest::newRow("yes/no nothing") << "FakturaObsahujePozastavku" << T::Boolean << "" << -1
                                    << "FakturaObsahujePozastavku is null";
    QTest::newRow("yes/no Ne") << "FakturaObsahujePozastavku" << T::Boolean << "Ne" << -1
                               << "FakturaObsahujePozastavku = 0";
    QTest::newRow("yes/no Ano") << "FakturaObsahujePozastavku" << T::Boolean << "Ano" << -1
                                << "FakturaObsahujePozastavku = 1";
    // DATEDIFF counts whole days, so a value late on 5 March still gives 0 and passes <=. Style
    // 104 makes the server read the text as day.month.year.
    QTest::newRow("date <=") << "DatumPrijeti" << T::DateTime << "5.3.2008" << 0
                             << "(DATEDIFF([day], CONVERT(DATETIME, '5.3.2008', 104), DatumPrijeti) <= 0)";
    QTest::newRow("date empty") << "DatumPrijeti" << T::DateTime << "" << -1 << "DatumPrijeti is null";
}

// The dialog is never shown: BuildCondition works straight from the editor and the operator list.
void tst_Filters::serverCondition()
{
    QFETCH(QString, field);
    QFETCH(TFieldType, type);
    QFETCH(QString, text);
    QFETCH(int, op);
    QFETCH(QString, condition);
    TFDialogJednoduchyFiltr d;
    d.SetFieldName(field);
    // The editor exists only after this call, so the type has to be set before a text can be
    // entered.
    d.CreateEditors(type);
    d.SetValue(QVariant());
    setEditor(d, text);
    // A negative index skips the change, which is how the preselected operator gets tested.
    if (op >= 0)
        d.Operator()->setCurrentIndex(op);
    QCOMPARE(d.BuildCondition(), condition);
}

// Local conditions are evaluated on loaded rows, so dates are written as month/day/year literals
// between # signs instead of server functions. A day becomes a half-open range: equality with
// 5.3.2008 means from midnight on the 5th up to, but not including, midnight on the 6th.
void tst_Filters::localCondition_data()
{
    QTest::addColumn<TFieldType>("type");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("op");
    QTest::addColumn<QString>("condition");
    using T = TFieldType;
    QTest::newRow("starts") << T::String << "Brno" << 0 << "Obec LIKE 'Brno%'";
    QTest::newRow("anywhere") << T::String << "Brno" << 1 << "Obec LIKE '%Brno%'";
    // The local list has no ends-with entry, so equals sits at 2 here and at 3 in the server
    // dialog.
    QTest::newRow("third item equals") << T::String << "Brno" << 2 << "Obec = 'Brno'";
    QTest::newRow("date equals") << T::DateTime << "5.3.2008" << 1
                                 << "(Obec >= #03/05/2008 00:00:00#) and (Obec < #03/06/2008 00:00:00#)";
    QTest::newRow("date <=") << T::DateTime << "5.3.2008" << 0 << "Obec < #03/06/2008 00:00:00#";
    // The upper bound is the following day, so the last day of a year has to roll over both month
    // and year.
    QTest::newRow("date <= year end") << T::DateTime << "31.12.2008" << 0 << "Obec < #01/01/2009 00:00:00#";
    QTest::newRow("date >=") << T::DateTime << "5.3.2008" << 2 << "Obec >= #03/05/2008 00:00:00#";
    QTest::newRow("integer as server") << T::Integer << "7" << 1 << "Obec = 7";
}

// Every row uses the one field name Obec, even for dates and numbers; only the type passed to
// CreateEditors decides the form of the condition.
void tst_Filters::localCondition()
{
    QFETCH(TFieldType, type);
    QFETCH(QString, text);
    QFETCH(int, op);
    QFETCH(QString, condition);
    TFDialogJednoduchyFiltrLocal d;
    d.SetFieldName(QStringLiteral("Obec"));
    d.CreateEditors(type);
    // Checked before the row picks its own operator, since afterwards the preselection could no
    // longer be seen.
    if (type == TFieldType::String) {
        QCOMPARE(d.Operator()->count(), 3);
        QCOMPARE(d.Operator()->currentIndex(), 1);
    }
    setEditor(d, text);
    d.Operator()->setCurrentIndex(op);
    QCOMPARE(d.BuildCondition(), condition);
}

// The operator applies to the first number only; the second is compared for equality. A cleared
// box gives a null test whatever the operator, as in the third row, where >= remains on Cislo
// while StrediskoCislo turns into is null.
void tst_Filters::twoNumbers_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<int>("op");
    QTest::addColumn<QString>("condition");
    QTest::newRow("as given") << "57" << "2100" << 1 << "(Cislo = 57) and (StrediskoCislo = 2100)";
    QTest::newRow("first cleared") << "" << "2100" << 1 << "(Cislo is null) and (StrediskoCislo = 2100)";
    QTest::newRow(">=, second cleared") << "100" << "" << 2 << "(Cislo >= 100) and (StrediskoCislo is null)";
    QTest::newRow("both cleared") << "" << "" << 0 << "(Cislo is null) and (StrediskoCislo is null)";
    QTest::newRow("<=") << "5" << "1" << 0 << "(Cislo <= 5) and (StrediskoCislo = 1)";
}

void tst_Filters::twoNumbers()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(int, op);
    QFETCH(QString, condition);
    // These prefill the two boxes, and the callback checks the first one before overwriting it.
    int v1 = 57, v2 = 2100;
    QString result;
    // Capturing by reference works because Execute does not return until the dialog is closed, so
    // the locals are still alive when the callback runs.
    whenShown<TFDialogJednoduchyFiltrDveCisla>([&](TFDialogJednoduchyFiltrDveCisla &d) {
        QCOMPARE(d.Edit1->text(), QStringLiteral("57"));
        QCOMPARE(d.ComboBox->currentIndex(), 1);
        QCOMPARE(d.focusWidget(), d.Edit1);
        d.Edit1->setText(first);
        d.Edit2->setText(second);
        d.ComboBox->setCurrentIndex(op);
        d.OKBtn->click();
    });
    QVERIFY(TFDialogJednoduchyFiltrDveCisla::Execute(nullptr, QStringLiteral("Jednoduchý filtr"),
                                                     QStringLiteral("Evid. č. faktury"), QStringLiteral("Cislo"),
                                                     QStringLiteral("StrediskoCislo"), v1, v2, result));
    QCOMPARE(result, condition);
}

// Cancel must leave both output arguments as they were. The marker text and the invalid variant
// would reveal a write.
void tst_Filters::executeCopiesOnlyOnOk()
{
    QVariant value;
    QString condition = QStringLiteral("before");
    whenShown<TFDialogJednoduchyFiltr>([](TFDialogJednoduchyFiltr &d) { d.CancelBtn->click(); });
    QVERIFY(!TFDialogJednoduchyFiltr::Execute(nullptr, QStringLiteral("Jednoduchý filtr"), QStringLiteral("Počet"),
                                              QStringLiteral("PocetPriloh"), TFieldType::Integer, value, condition));
    QCOMPARE(condition, QStringLiteral("before"));
    QVERIFY(!value.isValid());

    // A number the editor cannot hold keeps the dialog open with a message.
    whenShown<TFDialogJednoduchyFiltr>([this](TFDialogJednoduchyFiltr &d) {
        QCOMPARE(d.windowTitle(), QStringLiteral("Jednoduchý filtr"));
        QCOMPARE(d.focusWidget(), d.Editor());
        // A lone minus sign can be typed on the way to a negative number but is not a number
        // itself, so OK has to refuse it.
        setEditor(d, QStringLiteral("-"));
        d.OKBtn->click();
        QVERIFY(d.isVisible());
        // A count of exactly one also shows that the cancelled run above raised no message.
        QCOMPARE(m_dialogs->count(), 1);
        // The same dialog is then corrected and accepted, which lets Execute return; without this
        // second OK the test would stay inside it.
        setEditor(d, QStringLiteral("25"));
        d.OKBtn->click();
    });
    QVERIFY(TFDialogJednoduchyFiltr::Execute(nullptr, QStringLiteral("Jednoduchý filtr"), QStringLiteral("Počet"),
                                             QStringLiteral("PocetPriloh"), TFieldType::Integer, value, condition));
    QCOMPARE(condition, QStringLiteral("PocetPriloh = 25"));
    QCOMPARE(value.toInt(), 25);
}

// A lookup column takes its value from another data set, so its name cannot be used in a
// condition. The refusal has to come as a message, a false result and an untouched filter window.
void tst_Filters::simpleFilterRefusesLookupColumn()
{
    InvoiceRows rows;
    TDataSet staff;
    staff.AddField(QStringLiteral("Osc"), TFieldType::SmallInt);
    staff.AddField(QStringLiteral("PlneJmeno"), TFieldType::String, 50);
    // The lookup field is added while the data set is closed, and staff is opened before the rows
    // that look names up in it.
    rows.ds->Close();
    rows.ds->AddLookupField(QStringLiteral("Vyrizoval"), TFieldType::String, 50, &staff, QStringLiteral("VyrizovalOSC"),
                            QStringLiteral("Osc"), QStringLiteral("PlneJmeno"));
    staff.Open();
    rows.ds->Open();
    TDBGrid grid;
    grid.AddColumn(QStringLiteral("Vyrizoval"));
    grid.SetDataSource(rows.src.get());
    TFFormFiltr form;
    form.SetDataSet(rows.ds.get());
    // A marker: if the refused call wrote to the window, this text would change.
    form.SetConditionText(QStringLiteral("Cislo = 1"));
    QVERIFY(!AJednoduchyFiltr(nullptr, &grid, 0, &form)); // no dialog opens: nothing would answer it
    QCOMPARE(m_dialogs->last(), QStringLiteral("Nelze filtrovat podle vypočítané nebo dotažené položky."));
    QCOMPARE(form.ConditionText(), QStringLiteral("Cislo = 1"));
}

// The last argument picks the grid column, and with it the field and the editor type: 0 is the
// supplier text, 1 the date.
void tst_Filters::localFilterOnGrid()
{
    InvoiceRows rows;
    TDBGrid grid;
    grid.AddColumn(QStringLiteral("Dodavatel"));
    grid.AddColumn(QStringLiteral("DatumPrijeti"));
    grid.SetDataSource(rows.src.get());
    whenShown<TFDialogJednoduchyFiltrLocal>([](TFDialogJednoduchyFiltrLocal &d) {
        setEditor(d, QStringLiteral("stav"));
        d.Operator()->setCurrentIndex(0);
        d.OKBtn->click();
    });
    QVERIFY(AJednoduchyFiltrLocal(nullptr, &grid, 0));
    QCOMPARE(rows.ds->RecordCount(), 2); // letter case ignored: Stavby, stavitel

    // A second filter replaces the first.
    whenShown<TFDialogJednoduchyFiltrLocal>([](TFDialogJednoduchyFiltrLocal &d) {
        setEditor(d, QStringLiteral("9.3.2021"));
        // Position 0 means <= for a date, whereas in the first dialog it meant starts with.
        d.Operator()->setCurrentIndex(0);
        d.OKBtn->click();
    });
    QVERIFY(AJednoduchyFiltrLocal(nullptr, &grid, 1));
    QCOMPARE(rows.ds->RecordCount(), 2);
    // The grid also moves its selection to the column that was filtered.
    QCOMPARE(grid.SelectedIndex(), 1);
}

// SetFiltr returns whether a filter is in force afterwards, not whether the new text was accepted.
// That is why the refused text still gives true.
void tst_Filters::filterWindowOnLoadedRows()
{
    InvoiceRows rows;
    TFFormFiltr form;
    form.SetDataSet(rows.ds.get());
    // Stands for the interval switch outside the window; turning the filter off has to uncheck it
    // too.
    QCheckBox interval;
    interval.setChecked(true);
    form.SetCheckBox(&interval);
    form.SetZIntervalu(true);
    // Text typed into the window writes dates as day.month.year between the # signs.
    form.SetConditionText(QStringLiteral("(DatumPrijeti >= #8.3.2021#) AND (DatumPrijeti <= #9.3.2021#)"));
    QVERIFY(form.SetFiltr(true));
    QCOMPARE(rows.ds->RecordCount(), 2);
    // The comparison has no right-hand side, so the text cannot be parsed.
    form.SetConditionText(QStringLiteral("Dodavatel = "));
    QVERIFY(form.SetFiltr(true)); // refused: the previous filter stays
    QCOMPARE(m_dialogs->count(), 1);
    QCOMPARE(rows.ds->RecordCount(), 2);
    QVERIFY(!form.SetFiltr(false));
    QCOMPARE(rows.ds->RecordCount(), 3);
    QVERIFY(!interval.isChecked());
}

void tst_Filters::filterWindowOnServer()
{
    FakturyFile book("(1, 2100, 'Stavby', '2021-03-08T00:00:00.000'), (2, 2100, 'Kovo', '2021-03-09T00:00:00.000'), "
                     "(3, 2200, 'Stavitel', '2021-03-15T00:00:00.000')");
    QVERIFY2(book.error.isEmpty(), qPrintable(book.error));
    // A separate query on the same connection, used later to look at the table without going
    // through the data set.
    QSqlQuery q(book.db.Database());

    TSqlDataSet faktury;
    faktury.SetConnection(&book.db);
    // The parameter limits the rows to 2100, which leaves invoices 1 and 2. Every filter below has
    // to work within that limit.
    faktury.SetCommandText(QStringLiteral("SELECT * FROM \"DfpFaktury\" WHERE \"StrediskoCislo\" = :StrediskoCislo"));
    faktury.SetParameter(QStringLiteral("StrediskoCislo"), 2100);
    faktury.AddField(QStringLiteral("Cislo"), TFieldType::Integer);
    faktury.AddField(QStringLiteral("StrediskoCislo"), TFieldType::Integer);
    faktury.AddField(QStringLiteral("Dodavatel"), TFieldType::String, 50);
    faktury.AddField(QStringLiteral("DatumPrijeti"), TFieldType::DateTime);
    faktury.Open();
    QCOMPARE(faktury.RecordCount(), 2);

    TFFormFiltrQ form;
    form.SetDataSet(&faktury);
    faktury.SetOrder({{QStringLiteral("Cislo"), Qt::DescendingOrder}});
    // Invoice 1 matches by name and invoice 2 by date. Invoice 3 also matches by name but belongs
    // to 2200, so a count of 3 would mean the command's own WHERE was lost.
    form.SetConditionText(QStringLiteral("Dodavatel LIKE 'stav%' OR DatumPrijeti = #9.3.2021#"));
    QVERIFY(form.SetFiltr(true));
    QCOMPARE(faktury.RecordCount(), 2);
    QCOMPARE(faktury.FieldByName(QStringLiteral("Cislo"))->AsInteger(), 2); // the base ORDER BY still applies

    form.SetConditionText(QStringLiteral("Dodavatel = 'Kovo'"));
    QVERIFY(form.SetFiltr(true));
    QCOMPARE(faktury.RecordCount(), 1);

    // A text with a statement of its own is refused; nothing reaches the server, the rows stay.
    form.SetConditionText(QStringLiteral("1=1; DROP TABLE DfpFaktury"));
    // True because the Kovo filter is still in force, as the single remaining row confirms.
    QVERIFY(form.SetFiltr(true));
    QCOMPARE(m_dialogs->count(), 1);
    QCOMPARE(faktury.RecordCount(), 1);
    // Counts the table directly: all three invoices must still be there.
    QVERIFY(q.exec(QStringLiteral("SELECT count(*) FROM \"DfpFaktury\"")) && q.next());
    QCOMPARE(q.value(0).toInt(), 3);

    // This text is well formed but names a column the table lacks. It adds a second message, and
    // the row from the last good filter stays.
    form.SetConditionText(QStringLiteral("Dodavatel = 'x' OR Neexistuje = 1"));
    form.SetFiltr(true);
    QCOMPARE(m_dialogs->count(), 2);
    QCOMPARE(faktury.RecordCount(), 1);

    // Without the filter the parameter still applies, so two rows return and not three.
    QVERIFY(!form.SetFiltr(false));
    QCOMPARE(faktury.RecordCount(), 2);
    QVERIFY(faktury.Active());
}

// Each row combines a command, an optional base condition, an optional order and a filter. The
// filter has to fit in whether or not the command already carries a WHERE or an ORDER BY.
void tst_Filters::filterWindowKeepsBaseAndOrder_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("year"); // base condition: received in that year; 0 for none
    QTest::addColumn<bool>("descending");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QList<int>>("expected"); // Cislo in the order read
    const QString all = QStringLiteral("SELECT * FROM \"DfpFaktury\"");
    const QString own = all + QStringLiteral(" WHERE \"StrediskoCislo\" = 2100");
    const QString stav = QStringLiteral("Dodavatel LIKE 'stav%'");
    QTest::newRow("filter only") << all << 0 << false << stav << QList<int>{1, 3, 4};
    QTest::newRow("command has WHERE") << own << 0 << false << stav << QList<int>{1, 4};
    QTest::newRow("command has ORDER BY") << all + QStringLiteral(" ORDER BY \"Cislo\" DESC") << 0 << false << stav
                                          << QList<int>{4, 3, 1};
    // Of the 2100 invoices, 1 and 4 match the name, but 4 is dated 2020, so the base condition
    // leaves only 1.
    QTest::newRow("base kept, filter AND-ed") << own << 2021 << false << stav << QList<int>{1};
    QTest::newRow("order kept") << own << 0 << true << stav << QList<int>{4, 1};
    QTest::newRow("base, filter and order") << all << 2021 << true << QStringLiteral("Cislo <= 3") << QList<int>{3, 2, 1};
}

void tst_Filters::filterWindowKeepsBaseAndOrder()
{
    QFETCH(QString, command);
    QFETCH(int, year);
    QFETCH(bool, descending);
    QFETCH(QString, filter);
    QFETCH(QList<int>, expected);
    // The dates sit at the edges of 2021: invoice 3 at its first midnight, invoice 2 an hour
    // before its end and invoice 4 a second before its start. Some use a space and some a T
    // between date and time, so the range has to hold for both spellings.
    FakturyFile book("(1, 2100, 'Stavby', '2021-03-08 00:00:00'), (2, 2100, 'Kovo', '2021-12-31T23:00:00'), "
                     "(3, 2200, 'Stavitel', '2021-01-01 00:00:00'), (4, 2100, 'Stav', '2020-12-31T23:59:59')");
    QVERIFY2(book.error.isEmpty(), qPrintable(book.error));
    TSqlDataSet faktury;
    faktury.SetConnection(&book.db);
    faktury.SetCommandText(command);
    faktury.AddField(QStringLiteral("Cislo"), TFieldType::Integer);
    faktury.AddField(QStringLiteral("Dodavatel"), TFieldType::String, 50);
    faktury.AddField(QStringLiteral("DatumPrijeti"), TFieldType::DateTime);
    // For 2021 the range runs from 1 January 2021 to 1 January 2022, which keeps invoice 2 from
    // the last evening of the year. A year of 0 sets no base condition.
    if (year)
        faktury.SetBaseCondition(Condition::dayRange(QStringLiteral("DatumPrijeti"), QDate(year, 1, 1), QDate(year + 1, 1, 1)));
    if (descending)
        faktury.SetOrder({{QStringLiteral("Cislo"), Qt::DescendingOrder}});
    // Walks the data set from the first record to the end, so each call leaves the cursor there
    // and returns the numbers in reading order.
    const auto read = [&faktury] {
        QList<int> out;
        for (faktury.First(); !faktury.Eof(); faktury.Next())
            out << faktury.FieldByName(QStringLiteral("Cislo"))->AsInteger();
        return out;
    };

    TFFormFiltrQ form;
    form.SetDataSet(&faktury);
    form.SetConditionText(filter);
    QVERIFY(form.SetFiltr(true));
    QCOMPARE(read(), expected);
    QVERIFY(!faktury.FilterCondition().isEmpty());

    // Off: the base condition and the order stay.
    QVERIFY(!form.SetFiltr(false));
    QVERIFY(faktury.FilterCondition().isEmpty());
    // The base condition must be present exactly when the row asked for one.
    QVERIFY(faktury.BaseCondition().isEmpty() == (year == 0));
    // Removing the filter can only add rows, so every invoice seen before must still be found.
    const QList<int> unfiltered = read();
    QVERIFY(unfiltered.size() >= expected.size());
    for (int cislo : expected)
        QVERIFY(unfiltered.contains(cislo));
}

// The steps build on each other: options stay checked and the cursor stays where the last search
// left it.
void tst_Filters::search()
{
    InvoiceRows rows;
    TFDialogNajdi d(rows.ds.get(), QStringLiteral("Dodavatel"), QStringLiteral("Dodavatel"));
    d.Hodnota->setText(QStringLiteral("stav"));
    QVERIFY(d.Najdi()); // start of the value, any letter case
    QCOMPARE(rows.ds->RecNo(), 1);
    // Matching case rules out record 1, whose supplier starts with a capital, and the search lands
    // on record 3.
    d.RozlisovatVelikost->setChecked(true);
    QVERIFY(d.Najdi());
    QCOMPARE(rows.ds->RecNo(), 3);
    // No supplier is exactly stav, so the search fails with a message and must not move the cursor
    // from record 3.
    d.CelaHodnota->setChecked(true);
    QVERIFY(!d.Najdi());
    QCOMPARE(m_dialogs->last(), QString::fromUtf8(TFDialogNajdi::kNenalezeno));
    QCOMPARE(rows.ds->RecNo(), 3);
    // The match lies before the current record, so the search cannot be limited to the records
    // that follow.
    d.Hodnota->setText(QStringLiteral("Kovo"));
    QVERIFY(d.Najdi());
    QCOMPARE(rows.ds->RecNo(), 2);
}

void tst_Filters::placeAtControl()
{
    QWidget window;
    window.setGeometry(100, 100, 400, 300);
    auto *box = new QLineEdit(&window);
    box->setGeometry(50, 40, 120, 22);
    window.show();
    // Screen coordinates are settled only once the window is really on screen, and the expected
    // position is computed from them.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Without a parent, the position of this widget is in screen coordinates and can be compared
    // with mapToGlobal.
    QWidget popup(nullptr, Qt::Tool);
    popup.resize(200, 100);
    SetFormXY(box, &popup);
    // The popup's top left corner belongs at the bottom left corner of the box. With the window at
    // 100, 100 that is x 100 + 50 = 150 and y 100 + 40 + 22 = 162.
    QCOMPARE(popup.pos(), box->mapToGlobal(QPoint(0, box->height())));
}

// Supplies main and the QApplication that widgets need. The moc include after it is required
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(tst_Filters)
#include "tst_Filters.moc"
