/*
 * Checks that amounts and dates are entered and shown the Czech way whatever the default QLocale
 * is, and that text too long for its field is refused instead of cut. The tests bind real controls
 * to an ItemRow, send them key events and then read the field and the dialogs caught by
 * ScriptedDialogs. Grid cells go through openCellEditor(), typeOver() and commitCell(), in that
 * order. The default locale is shared by the whole process, so it is set before the widgets are
 * created and put back in cleanup().
 */
#include "support/ScriptedDialogs.h"

#include "app/Exception.h"
#include "app/ProgramLanguage.h"
#include "app/ProgramSettings.h"
#include "data/dataset/DataSetModel.h"
#include "data/dataset/TDataSet.h"
#include "data/dataset/TDataSource.h"
#include "espis/FakturaVESpis.h"
#include "ui/controls/TDBCurrencyEdit.h"
#include "ui/controls/TDBDateTimeEditEhMinMax.h"
#include "ui/controls/TDBEdit.h"
#include "ui/controls/TDBGrid.h"
#include "ui/controls/TDBMemo.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QClipboard>
#include <QDateEdit>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <memory>


namespace {

// One accounting item being entered: amount, a date, a subject of 300 and a note of 500 characters.
struct ItemRow
{
    std::unique_ptr<TDataSet> ds = std::make_unique<TDataSet>();
    // Has to follow ds, from which it is built, and is destroyed before it.
    std::unique_ptr<TDataSource> src = std::make_unique<TDataSource>(ds.get());

    ItemRow()
    {
        src->SetAutoEdit(true);
        ds->AddField(QStringLiteral("Castka"), TFieldType::Currency);
        ds->AddField(QStringLiteral("DatumPrijeti"), TFieldType::DateTime);
        ds->AddField(QStringLiteral("Predmet"), TFieldType::String, 300)->SetDisplayLabel(QStringLiteral("Předmět"));
        ds->AddField(QStringLiteral("Poznamka"), TFieldType::String, 500);
        ds->Open();
        ds->Append();
        // 1000000 ten-thousandths are 100.00, an amount that none of the typed texts gives, so an
        // entry that never reached the field would show.
        ds->FieldByName(QStringLiteral("Castka"))->SetAsCurrency(Currency::fromScaled(1000000));
        ds->Post();
    }
    TField *field(const QString &name) const { return ds->FieldByName(name); }
};

// The cell editor the grid opened (whatever widget its delegate made).
QWidget *openCellEditor(TDBGrid &grid, int column)
{
    // A closed editor waits for its deferred deletion and is still a child of the viewport.
    // Without this call the search below could return the old editor instead of the new one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // an editor closed before
    const QModelIndex index = grid.Model()->index(0, column);
    grid.setCurrentIndex(index);
    grid.edit(index);
    // Null means that the view reports no widget for the cell; then the last visible direct child
    // of the viewport is taken. The grid must be shown before, or no child counts as visible. The
    // result is still null if nothing was opened, so callers verify it.
    QWidget *editor = grid.indexWidget(index);
    if (!editor)
        for (QWidget *w : grid.viewport()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            if (w->isVisible())
                editor = w;
    return editor;
}

// Enter in a cell editor; the delegate commits through the event loop.
void commitCell(QWidget *editor)
{
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
}

void typeOver(QWidget *editor, const QString &text)
{
    // Selecting everything first makes the typed text replace the old value rather than extend it.
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, text);
}

// The name and the number in this text match the display label and the size that ItemRow gives to
// Predmet. Changing either there means changing it here.
const QString kPredmetTooLong = QStringLiteral("Položka „Předmět“ smí mít nejvýše 300 znaků.");

} // namespace

class tst_CzechEntry : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // The old object must be gone before the new one installs itself. A plain assignment would
        // construct the new one first and destroy the old one afterwards.
        m_dialogs.reset();
        m_dialogs = std::make_unique<ScriptedDialogs>();
        DefaultSettings();
    }
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void entryIgnoresTheSystemLocale_data();
    void entryIgnoresTheSystemLocale();
    void espisNoteIgnoresTheSystemLocale_data();
    void espisNoteIgnoresTheSystemLocale();
    void subjectIsLimitedNeverCut_data();
    void subjectIsLimitedNeverCut();
    void subjectTooLongFromCodeIsRefused();
    void startMakesQtSpeakCzech();

private:
    std::unique_ptr<ScriptedDialogs> m_dialogs;
};

// The machine's locale is simulated by the default QLocale, which every widget created afterwards takes.
void tst_CzechEntry::entryIgnoresTheSystemLocale_data()
{
    QTest::addColumn<QString>("systemLocale");
    QTest::addColumn<QString>("fieldName");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QVariant>("stored");
    const QVariant date(QDateTime(QDate(2021, 3, 8), QTime(0, 0)));
    for (const char *locale : {"C", "en_US", "cs_CZ"}) {
        const QString l = QString::fromLatin1(locale);
        // Stored amounts are given in ten-thousandths: 845,50 is 8455000. In en_US the comma
        // separates thousands, so a control that followed the system locale could read the same
        // text as 84550.
        const auto money = [](qint64 scaled) { return QVariant::fromValue(Currency::fromScaled(scaled)); };
        QTest::addRow("%s 845,50", locale) << l << "Castka" << "845,50" << money(8455000);
        QTest::addRow("%s 1 234,5", locale) << l << "Castka" << "1 234,5" << money(12345000);
        QTest::addRow("%s 12345", locale) << l << "Castka" << "12345" << money(123450000);
        // Day first: the stored date is 8 March, not 3 August.
        QTest::addRow("%s 8.3.2021", locale) << l << "DatumPrijeti" << "8.3.2021" << date;
    }
}

void tst_CzechEntry::entryIgnoresTheSystemLocale()
{
    QFETCH(QString, systemLocale);
    QFETCH(QString, fieldName);
    QFETCH(QString, typed);
    QFETCH(QVariant, stored);
    // Must come before the grid and the box are created, since a widget takes its locale at
    // creation.
    QLocale::setDefault(QLocale(systemLocale));
    const bool amount = fieldName == QLatin1String("Castka");

    // The item grid's cell editor.
    ItemRow item;
    TDBGrid grid;
    grid.AddColumn(fieldName);
    grid.SetGridReadOnly(false);
    grid.SetDataSource(item.src.get());
    grid.resize(400, 200);
    grid.show();
    QWidget *editor = openCellEditor(grid, 0);
    QVERIFY(editor);
    typeOver(editor, typed);
    commitCell(editor);
    QCOMPARE(item.field(fieldName)->Value(), stored);
    QCOMPARE(m_dialogs->count(), 0);

    // The edit panel's box.
    ItemRow invoice;
    std::unique_ptr<TDBCustomEdit> box;
    if (amount)
        box = std::make_unique<TDBCurrencyEdit>();
    else
        box = std::make_unique<TDBDateTimeEditEhMinMax>();
    box->SetDataSource(invoice.src.get());
    box->SetDataField(fieldName);
    typeOver(box.get(), typed);
    // Nobody presses Enter in the box, so the typed text is written by this call. It returns false
    // when the text is refused.
    QVERIFY(box->UpdateRecord());
    QCOMPARE(invoice.field(fieldName)->Value(), stored);
    QCOMPARE(m_dialogs->count(), 0);
}

void tst_CzechEntry::espisNoteIgnoresTheSystemLocale_data()
{
    QTest::addColumn<QString>("systemLocale");
    for (const char *locale : {"C", "en_US", "cs_CZ"})
        QTest::newRow(locale) << QString::fromLatin1(locale);
}

void tst_CzechEntry::espisNoteIgnoresTheSystemLocale()
{
    QFETCH(QString, systemLocale);
    QLocale::setDefault(QLocale(systemLocale));
    // The callback answers for Castka alone and gives an invalid QVariant for other names, so the
    // note consists of just the amount: 123456000 ten-thousandths are 12345,60.
    const TNovaPisemnost p = ArgumentyFakturyProESpis(
        [](const QString &name) {
            return name == QLatin1String("Castka") ? QVariant::fromValue(Currency::fromScaled(123456000)) : QVariant();
        },
        1);
    QCOMPARE(p.poznamka, QStringLiteral("částka 12\u00a0345,60\u00a0Kč"));
}

void tst_CzechEntry::subjectIsLimitedNeverCut_data()
{
    QTest::addColumn<QString>("control");
    QTest::newRow("edit box") << "edit";
    QTest::newRow("memo") << "memo";
    QTest::newRow("grid cell") << "grid";
}

void tst_CzechEntry::subjectIsLimitedNeverCut()
{
    QFETCH(QString, control);
    ItemRow item;
    TField *predmet = item.field(QStringLiteral("Predmet"));
    // Declared after item, so the control is destroyed before the data source it is bound to.
    std::unique_ptr<QWidget> owner;
    QWidget *input = nullptr;
    std::function<QString()> shown;
    if (control == QLatin1String("edit")) {
        auto *e = new TDBEdit;
        e->SetDataSource(item.src.get());
        e->SetDataField(QStringLiteral("Predmet"));
        owner.reset(e);
        input = e;
        shown = [e] { return e->text(); };
    } else if (control == QLatin1String("memo")) {
        auto *m = new TDBMemo;
        m->SetDataSource(item.src.get());
        m->SetDataField(QStringLiteral("Predmet"));
        owner.reset(m);
        input = m;
        shown = [m] { return m->toPlainText(); };
    } else {
        auto *grid = new TDBGrid;
        grid->AddColumn(QStringLiteral("Predmet"));
        grid->SetGridReadOnly(false);
        grid->SetDataSource(item.src.get());
        grid->resize(400, 200);
        owner.reset(grid);
        grid->show();
        input = openCellEditor(*grid, 0);
        QVERIFY(qobject_cast<QLineEdit *>(input));
        // Captures the variable and not the pointer in it: the cell editor is opened a second time
        // below, and shown() must then read the new one.
        shown = [&input] { return static_cast<QLineEdit *>(input)->text(); };
    }
    owner->show();

    // Typing stops at 300 characters.
    QTest::keyClicks(input, QString(500, QLatin1Char('a')));
    // 500 letters were typed and 300 stay. Reaching the limit by typing opens no dialog, unlike
    // the paste further down.
    QCOMPARE(shown().size(), 300);
    // The boxes write to the field while typing, whereas a grid cell writes when its editor is
    // committed.
    if (control == QLatin1String("grid"))
        commitCell(input);
    QCOMPARE(predmet->AsString(), QString(300, QLatin1Char('a')));
    QCOMPARE(m_dialogs->count(), 0);

    // A paste that would not fit is refused whole, with the field's name.
    if (control == QLatin1String("grid"))
        input = openCellEditor(*static_cast<TDBGrid *>(owner.get()), 0);
    QTest::keyClick(input, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(input, Qt::Key_Delete);
    QTest::keyClicks(input, QStringLiteral("Toner"));
    // 5 characters are in the control and 500 would be added. Cutting the paste to the 295 that
    // fit would lose text silently, so Toner must remain exactly as it was.
    QGuiApplication::clipboard()->setText(QString(500, QLatin1Char('b')));
    QTest::keyClick(input, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(m_dialogs->texts(), QStringList{kPredmetTooLong});
    QCOMPARE(shown(), QStringLiteral("Toner"));
    if (control == QLatin1String("grid"))
        commitCell(input);
    QCOMPARE(predmet->AsString(), QStringLiteral("Toner"));

    // A paste that fits goes in.
    QGuiApplication::clipboard()->setText(QStringLiteral(" a papír"));
    // Moves the caret behind Toner, so the paste is appended: 5 and 8 characters make 13, well
    // below 300.
    QTest::keyClick(input, Qt::Key_End);
    QTest::keyClick(input, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(shown(), QStringLiteral("Toner a papír"));
    // Still the one dialog from the refused paste.
    QCOMPARE(m_dialogs->count(), 1);
}

void tst_CzechEntry::subjectTooLongFromCodeIsRefused()
{
    ItemRow item;
    TField *predmet = item.field(QStringLiteral("Predmet"));
    // The field is written while the dataset is in edit state. The refused assignment must leave
    // both that state and the earlier value alone, so that Post() below stores Toner.
    item.ds->Edit();
    predmet->SetAsString(QStringLiteral("Toner"));
    try {
        predmet->SetAsString(QString(500, QLatin1Char('c')));
        QFAIL("a text longer than the field must be refused");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), kPredmetTooLong);
    }
    item.ds->Post();
    QCOMPARE(predmet->AsString(), QStringLiteral("Toner"));
}

void tst_CzechEntry::startMakesQtSpeakCzech()
{
    // Starts from a foreign locale, so that the Czech one found afterwards can only come from
    // installProgramLanguage().
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
    QVERIFY2(installProgramLanguage(*qApp), "Qt's Czech texts (qt6-translations-l10n) are not installed");
    QCOMPARE(QLocale().name(), QStringLiteral("cs_CZ"));

    QLineEdit edit;
    std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    QStringList items;
    for (const QAction *a : menu->actions())
        items << a->text().section(QLatin1Char('\t'), 0, 0);
    QVERIFY2(items.contains(QStringLiteral("&Vložit")) && items.contains(QStringLiteral("Vybrat vše")),
             qPrintable(items.join(QLatin1String(", "))));

    QDateEdit date;
    // Without the popup calendarWidget() returns null. The editor is created after the language
    // was installed, so its calendar takes the Czech locale, whose week starts on Monday; in en_US
    // it starts on Sunday.
    date.setCalendarPopup(true);
    QCOMPARE(date.calendarWidget()->locale().language(), QLocale::Czech);
    QCOMPARE(date.calendarWidget()->firstDayOfWeek(), Qt::Monday);
}

QTEST_MAIN(tst_CzechEntry)
#include "tst_CzechEntry.moc"
