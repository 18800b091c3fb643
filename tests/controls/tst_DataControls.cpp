#include "ControlsFixture.h"
#include "support/ScriptedDialogs.h"

#include "app/Exception.h"
#include "app/ProgramSettings.h"
#include "app/WindowsColor.h"
#include "data/dataset/DataSetModel.h"
#include "ui/controls/TDBCheckBox.h"
#include "ui/controls/TDBCheckListBox.h"
#include "ui/controls/TDBCurrencyEdit.h"
#include "ui/controls/TDBDateTimeEditEhMinMax.h"
#include "ui/controls/TDBEdit.h"
#include "ui/controls/TDBGrid.h"
#include "ui/controls/TDBGridHeader.h"
#include "ui/controls/TDBLookupComboBox.h"
#include "ui/controls/TDBNavigator.h"
#include "ui/controls/TDBNumberEdit.h"
#include "ui/forms/FormRoutines.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTest>

class tst_DataControls : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void editWritesWithAutoEdit();
    void editIsReadOnlyWhileBrowsingWithoutAutoEdit();
    void moneyEdit();
    void numberEditRefusesOutOfRange();
    void parseDate_data();
    void parseDate();
    void dateEditWritesOnlyAcceptedDates();
    void colouring_data();
    void colouring();
    void checkBoxAndBitList();
    void lookupComboEmptyFirstRow();
    void lookupComboFirstRowValue();
    void navigator();
    void gridModelAndCurrentRow();
    void gridLookupCellRefusesUnknownCode();
    void gridMultiSelect();
    void gridTitlesFootersAndSort();
    void gridFooterScrollRange_data();
    void gridFooterScrollRange();

private:
    std::unique_ptr<ScriptedDialogs> m_dialogs;
};

void tst_DataControls::init()
{
    m_dialogs.reset(); // uninstalls before the next one installs itself
    m_dialogs = std::make_unique<ScriptedDialogs>();
    DefaultSettings();
}

void tst_DataControls::editWritesWithAutoEdit()
{
    InvoiceRows rows(true);
    TDBEdit edit;
    edit.SetDataSource(rows.src.get());
    edit.SetDataField(QStringLiteral("Dodavatel"));
    edit.show();
    QCOMPARE(edit.text(), QStringLiteral("Stavby"));
    QCOMPARE(edit.maxLength(), 10);
    QVERIFY(!edit.isReadOnly());

    edit.setFocus();
    edit.selectAll();
    QTest::keyClicks(&edit, QStringLiteral("Kovar"));
    QCOMPARE(rows.ds->GetState(), TDataSet::State::Edit);
    QCOMPARE(rows.field("Dodavatel")->AsString(), QStringLiteral("Kovar"));
    QTest::keyClicks(&edit, QStringLiteral("12345"));
    QCOMPARE(edit.text(), QStringLiteral("Kovar12345")); // the field's size

    edit.selectAll();
    QTest::keyClick(&edit, Qt::Key_Delete);
    QVERIFY(rows.field("Dodavatel")->IsNull());

    // Moving to another row shows it.
    rows.ds->Cancel();
    rows.ds->Next();
    QCOMPARE(edit.text(), QStringLiteral("Kovo"));
    QVERIFY(m_dialogs->shown().isEmpty());
}

void tst_DataControls::editIsReadOnlyWhileBrowsingWithoutAutoEdit()
{
    InvoiceRows rows(false);
    TDBEdit edit;
    edit.SetDataSource(rows.src.get());
    edit.SetDataField(QStringLiteral("Dodavatel"));
    QVERIFY(edit.isReadOnly());
    QTest::keyClicks(&edit, QStringLiteral("x"));
    QCOMPARE(rows.ds->GetState(), TDataSet::State::Browse);
    QCOMPARE(rows.field("Dodavatel")->AsString(), QStringLiteral("Stavby"));

    rows.ds->Edit();
    QVERIFY(!edit.isReadOnly());
    edit.SetReadOnly(true);
    QVERIFY(edit.isReadOnly());
}

void tst_DataControls::moneyEdit()
{
    InvoiceRows rows;
    TDBCurrencyEdit edit;
    edit.SetDataSource(rows.src.get());
    edit.SetDataField(QStringLiteral("Castka"));
    QCOMPARE(edit.text(), QStringLiteral("100,00"));
    rows.ds->Next();
    rows.ds->Edit();
    rows.field("Castka")->SetAsCurrency(Currency::fromScaled(12345000)); // 1234.5
    QCOMPARE(edit.text().remove(QChar(0x00A0)).remove(QLatin1Char(' ')), QStringLiteral("1234,50"));

    edit.setText(QString());
    QTest::keyClicks(&edit, QStringLiteral("99,9"));
    QVERIFY(edit.UpdateRecord());
    QCOMPARE(rows.field("Castka")->AsCurrency(), Currency::fromScaled(999000));

    QTest::keyClicks(&edit, QStringLiteral("x"));
    QVERIFY(!edit.UpdateRecord());
    QCOMPARE(m_dialogs->count(), 1);
    QVERIFY(m_dialogs->last().contains(QStringLiteral("není platná částka")));
    QCOMPARE(rows.field("Castka")->AsCurrency(), Currency::fromScaled(999000));
}

void tst_DataControls::numberEditRefusesOutOfRange()
{
    InvoiceRows rows;
    TDBNumberEdit edit;
    edit.SetDataSource(rows.src.get());
    edit.SetDataField(QStringLiteral("Prilohy"));
    edit.setText(QString());
    QTest::keyClicks(&edit, QStringLiteral("12"));
    QTest::keyClick(&edit, Qt::Key_Return);
    QCOMPARE(rows.field("Prilohy")->AsInteger(), 12);
    QTest::keyClicks(&edit, QStringLiteral("345678")); // half-typed numbers are not written
    QCOMPARE(rows.field("Prilohy")->AsInteger(), 12);
    QVERIFY(!edit.UpdateRecord());
    QCOMPARE(rows.field("Prilohy")->AsInteger(), 12);
}

void tst_DataControls::parseDate_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("expected"); // invalid: null date accepted
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("message"); // part of the refusal

    const QString invalid = QStringLiteral("není platné datum");
    const QString range = QStringLiteral("mimo povolený rozsah od 29.7.1992 do 31.12.2050");
    QTest::newRow("d.M.yyyy") << "5.3.2008" << QDate(2008, 3, 5) << true << "";
    QTest::newRow("dd.MM.yyyy") << " 05.03.2008 " << QDate(2008, 3, 5) << true << "";
    QTest::newRow("digits") << "05032008" << QDate(2008, 3, 5) << true << "";
    QTest::newRow("six digits") << "050308" << QDate(2008, 3, 5) << true << "";
    QTest::newRow("two-digit year 19xx") << "1.1.95" << QDate(1995, 1, 1) << true << "";
    QTest::newRow("this year") << "5.3." << QDate(2021, 3, 5) << true << "";
    QTest::newRow("empty clears") << "" << QDate() << true << "";
    QTest::newRow("first day") << "29.7.1992" << QDate(1992, 7, 29) << true << "";
    QTest::newRow("last day") << "31.12.2050" << QDate(2050, 12, 31) << true << "";
    QTest::newRow("day before") << "28.7.1992" << QDate() << false << range;
    QTest::newRow("day after") << "1.1.2051" << QDate() << false << range;
    QTest::newRow("31 February") << "31.2.2020" << QDate() << false << invalid;
    QTest::newRow("29 February of a common year") << "29.2.2021" << QDate() << false << invalid;
    QTest::newRow("month 13") << "1.13.2020" << QDate() << false << invalid;
    QTest::newRow("letters") << "zítra" << QDate() << false << invalid;
    QTest::newRow("three-digit year") << "1.1.202" << QDate() << false << invalid;
}

void tst_DataControls::parseDate()
{
    QFETCH(QString, text);
    QFETCH(QDate, expected);
    QFETCH(bool, accepted);
    QFETCH(QString, message);
    const QDate today(2021, 3, 15);
    const QString refusal = TDBDateTimeEditEhMinMax::CheckDate(text, TDBDateTimeEditEhMinMax::DefaultDateMin(),
                                                               TDBDateTimeEditEhMinMax::DefaultDateMax(), today);
    QCOMPARE(refusal.isEmpty(), accepted);
    if (!accepted) {
        QVERIFY2(refusal.contains(message), qPrintable(refusal));
        return;
    }
    QDate d;
    QVERIFY(TDBDateTimeEditEhMinMax::ParseDate(text, d, today));
    QCOMPARE(d, expected);
}

void tst_DataControls::dateEditWritesOnlyAcceptedDates()
{
    InvoiceRows rows;
    TDBDateTimeEditEhMinMax edit;
    edit.SetDataSource(rows.src.get());
    edit.SetDataField(QStringLiteral("DatumPrijeti"));
    QCOMPARE(edit.text(), QStringLiteral("8.3.2021"));

    edit.selectAll();
    QTest::keyClicks(&edit, QStringLiteral("31.2.2021"));
    QCOMPARE(rows.ds->GetState(), TDataSet::State::Edit); // typing started the edit
    QVERIFY(!edit.UpdateRecord());
    QCOMPARE(rows.field("DatumPrijeti")->AsDateTime().date(), QDate(2021, 3, 8));
    QCOMPARE(m_dialogs->count(), 1);

    edit.selectAll();
    QTest::keyClicks(&edit, QStringLiteral("1032021"));
    QTest::keyClick(&edit, Qt::Key_Backspace);
    edit.selectAll();
    QTest::keyClicks(&edit, QStringLiteral("01032021"));
    QVERIFY(edit.UpdateRecord());
    QCOMPARE(rows.field("DatumPrijeti")->AsDateTime().date(), QDate(2021, 3, 1));
    QTest::keyClick(&edit, Qt::Key_Plus);
    QVERIFY(edit.UpdateRecord());
    QCOMPARE(rows.field("DatumPrijeti")->AsDateTime().date(), QDate(2021, 3, 2));
    QCOMPARE(edit.text(), QStringLiteral("2.3.2021"));
}

void tst_DataControls::colouring_data()
{
    QTest::addColumn<int>("tag");
    QTest::addColumn<bool>("editing");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<bool>("lookup"); // the grid-control family: lookup combo
    QTest::addColumn<quint32>("colour");

    QTest::newRow("ordinary, browsing") << 0 << false << false << false << 0x000002u;
    QTest::newRow("ordinary, editing") << 0 << true << false << false << 0x000001u;
    QTest::newRow("ordinary, editing, read-only") << 0 << true << true << false << 0x000002u;
    QTest::newRow("highlighted, editing") << 1 << true << false << false << 0x000003u;
    QTest::newRow("highlighted, browsing") << 1 << false << false << false << 0x000004u;
    QTest::newRow("highlighted, read-only") << 1 << true << true << false << 0x000004u;
    // Edit boxes are of the grid-control family: tag 11 is highlighted whenever the dataset is edited.
    QTest::newRow("tag 11 edit, editing") << 11 << true << false << false << 0x000003u;
    QTest::newRow("tag 11 edit, editing, read-only") << 11 << true << true << false << 0x000003u;
    QTest::newRow("tag 11 edit, browsing") << 11 << false << true << false << 0x000004u;
}

void tst_DataControls::colouring()
{
    QFETCH(int, tag);
    QFETCH(bool, editing);
    QFETCH(bool, readOnly);
    QFETCH(quint32, colour);
    Konfigurace.COLOR_POLOZKA_ENABLED = 0x000001;
    Konfigurace.COLOR_POLOZKA_DISABLED = 0x000002;
    Konfigurace.COLOR_ZVYRAZ_POLOZKA_ENABLED = 0x000003;
    Konfigurace.COLOR_ZVYRAZ_POLOZKA_DISABLED = 0x000004;
    InvoiceRows rows;
    QWidget panel;
    auto *edit = new TDBEdit(&panel);
    QPalette p = edit->palette();
    p.setColor(QPalette::Base, QColor(0xFE, 0xFF, 0xFF));
    edit->setPalette(p);
    edit->SetTag(tag);
    edit->SetReadOnly(readOnly);
    edit->SetDataSource(rows.src.get());
    edit->SetDataField(QStringLiteral("Dodavatel"));
    if (editing)
        rows.ds->Edit(); // the control recolours itself on the state change
    QCOMPARE(QColorToWinColor(edit->palette().color(QPalette::Base)), colour);

    // The container routine gives the same colour after the preferences change.
    Konfigurace.COLOR_POLOZKA_DISABLED = 0x0000AA;
    NastavBarvuPolozek(&panel, rows.ds.get());
    if (tag == 0 && (readOnly || !editing))
        QCOMPARE(QColorToWinColor(edit->palette().color(QPalette::Base)), 0x0000AAu);
}

void tst_DataControls::checkBoxAndBitList()
{
    InvoiceRows rows(false);
    TDBCheckBox box(QStringLiteral("Faktura obsahuje pozastávku"));
    box.SetDataSource(rows.src.get());
    box.SetDataField(QStringLiteral("Pozastavka"));
    QVERIFY(!box.isChecked());
    box.click(); // browsing without AutoEdit: nothing changes
    QVERIFY(!box.isChecked());
    QVERIFY(rows.field("Pozastavka")->IsNull());
    rows.ds->Edit();
    box.click();
    QVERIFY(box.isChecked());
    QCOMPARE(rows.field("Pozastavka")->AsBoolean(), true);
    rows.ds->Cancel();

    TDBCheckListBox list;
    list.SetItems({QStringLiteral("Faktura"), QStringLiteral("Faktura zálohová"), QStringLiteral("Dodací list")});
    list.SetDataSource(rows.src.get());
    list.SetDataField(QStringLiteral("Prilohy"));
    rows.ds->Edit();
    rows.field("Prilohy")->SetAsInteger(0x80 | 0b101); // bit 7 has no item
    QCOMPARE(list.item(0)->checkState(), Qt::Checked);
    QCOMPARE(list.item(1)->checkState(), Qt::Unchecked);
    QCOMPARE(list.item(2)->checkState(), Qt::Checked);

    list.setCurrentRow(1);
    QTest::keyClick(&list, Qt::Key_Space);
    QCOMPARE(rows.field("Prilohy")->AsInteger(), 0x80 | 0b111);
    list.setCurrentRow(0);
    QTest::keyClick(&list, Qt::Key_Space);
    QCOMPARE(rows.field("Prilohy")->AsInteger(), 0x80 | 0b110);
    QVERIFY(!list.GetReadOnly());
    rows.ds->Post();

    rows.ds->SetReadOnly(true);
    QVERIFY(list.GetReadOnly());
    QTest::keyClick(&list, Qt::Key_Space);
    QCOMPARE(rows.field("Prilohy")->AsInteger(), 0x80 | 0b110);
}

void tst_DataControls::lookupComboEmptyFirstRow()
{
    InvoiceRows rows;
    TDataSet staff;
    staff.AddField(QStringLiteral("Osc"), TFieldType::SmallInt);
    staff.AddField(QStringLiteral("PlneJmeno"), TFieldType::String, 50);
    staff.Open();
    for (auto [osc, name] : {std::pair{7, "Nováková Jana"}, std::pair{9, "Dvořák Petr"}}) {
        staff.Append();
        staff.FieldByName(QStringLiteral("Osc"))->SetAsInteger(osc);
        staff.FieldByName(QStringLiteral("PlneJmeno"))->SetAsString(QString::fromUtf8(name));
        staff.Post();
    }
    TDBLookupComboBox box;
    box.SetDataSource(rows.src.get());
    box.SetDataField(QStringLiteral("VyrizovalOSC"));
    box.SetListSource(&staff, QStringLiteral("Osc"), QStringLiteral("PlneJmeno;Osc"));
    box.SetEmptyText(QStringLiteral("Nepodléhá VZ"));
    QCOMPARE(box.count(), 3);
    QCOMPARE(box.model()->columnCount(), 2);
    QCOMPARE(box.currentText(), QStringLiteral("Nepodléhá VZ")); // null key

    box.setCurrentIndex(2);
    emit box.activated(2);
    QCOMPARE(rows.field("VyrizovalOSC")->AsInteger(), 9);
    QCOMPARE(box.currentText(), QStringLiteral("Dvořák Petr"));
    emit box.activated(0);
    QVERIFY(rows.field("VyrizovalOSC")->IsNull());

    // A key the list does not hold shows nothing; a new list row is offered at once.
    rows.field("VyrizovalOSC")->SetAsInteger(11);
    QCOMPARE(box.currentIndex(), -1);
    staff.Append();
    staff.FieldByName(QStringLiteral("Osc"))->SetAsInteger(11);
    staff.FieldByName(QStringLiteral("PlneJmeno"))->SetAsString(QStringLiteral("Malá Eva"));
    staff.Post();
    QCOMPARE(box.currentText(), QStringLiteral("Malá Eva"));
}

// A first row with a value of its own: "Nepodléhá VZ" is stored as the contract's system number.
void tst_DataControls::lookupComboFirstRowValue()
{
    TDataSet contracts;
    contracts.AddField(QStringLiteral("SystemoveCisloVZ"), TFieldType::String, 20);
    contracts.Open();
    contracts.Append();
    contracts.FieldByName(QStringLiteral("SystemoveCisloVZ"))->SetAsString(QStringLiteral("P15V00001200"));
    contracts.Post();
    TDataSet invoice;
    invoice.AddField(QStringLiteral("SystemoveCisloVZ"), TFieldType::String, 20);
    invoice.Open();
    invoice.Append();
    invoice.Post();
    TDataSource src(&invoice);
    TDBLookupComboBox box;
    box.SetDataSource(&src);
    box.SetDataField(QStringLiteral("SystemoveCisloVZ"));
    box.SetListSource(&contracts, QStringLiteral("SystemoveCisloVZ"), QStringLiteral("SystemoveCisloVZ"));
    box.SetEmptyText(QStringLiteral("Nepodléhá VZ"));
    box.SetEmptyValue(QStringLiteral("Nepodléhá VZ"));
    TField *f = invoice.FieldByName(QStringLiteral("SystemoveCisloVZ"));
    // A null field does not hold the first row's value, so it does not show it.
    QCOMPARE(box.currentIndex(), -1);
    QCOMPARE(box.currentText(), QString());

    emit box.activated(0);
    QCOMPARE(f->AsString(), QStringLiteral("Nepodléhá VZ"));
    QCOMPARE(box.currentIndex(), 0);
    emit box.activated(1);
    QCOMPARE(f->AsString(), QStringLiteral("P15V00001200"));
    f->SetAsString(QStringLiteral("Nepodléhá VZ"));
    QCOMPARE(box.currentIndex(), 0);
    QCOMPARE(box.KeyValue().toString(), QStringLiteral("Nepodléhá VZ"));
    box.setFocus();
    QTest::keyClick(&box, Qt::Key_Delete);
    QVERIFY(f->IsNull());
}

void tst_DataControls::navigator()
{
    InvoiceRows rows;
    TDBNavigator nav(rows.src.get());
    using B = TDBNavToolBtn::Button;
    QVERIFY(!nav.Action(B::First)->isEnabled());
    QVERIFY(nav.Action(B::Next)->isEnabled());
    QVERIFY(!nav.Action(B::Post)->isEnabled());
    QCOMPARE(nav.Action(B::Refresh)->toolTip(), QStringLiteral("Obnovit data"));

    nav.Action(B::Last)->trigger();
    QCOMPARE(rows.ds->RecNo(), 3);
    QVERIFY(!nav.Action(B::Next)->isEnabled());

    nav.Action(B::Edit)->trigger();
    QVERIFY(nav.Action(B::Post)->isEnabled());
    nav.Action(B::Cancel)->trigger();

    int hooked = 0;
    nav.Action(B::Refresh)->BeforeAction = [&](TDBNavToolBtn &, bool &suppress) {
        ++hooked;
        suppress = true;
    };
    nav.Action(B::Prior)->BeforeAction = [&](TDBNavToolBtn &, bool &) { ++hooked; };
    nav.Action(B::Refresh)->trigger();
    nav.Action(B::Prior)->trigger();
    QCOMPARE(hooked, 2);
    QCOMPARE(rows.ds->RecNo(), 2);

    m_dialogs->answer({Dialogs::Answer::No});
    nav.Action(B::Delete)->trigger();
    QCOMPARE(m_dialogs->last(), QStringLiteral("Vymazat záznam?"));
    QCOMPARE(rows.ds->RecordCount(), 3);
    m_dialogs->answer({Dialogs::Answer::Yes});
    nav.Action(B::Delete)->trigger();
    QCOMPARE(rows.ds->RecordCount(), 2);

    // A refusal of the dataset is shown, not thrown.
    rows.ds->BeforeInsert = [](TDataSet &) { throw Exception(QStringLiteral("Nelze vložit.")); };
    nav.Action(B::Insert)->trigger();
    QCOMPARE(m_dialogs->last(), QStringLiteral("Nelze vložit."));
}

void tst_DataControls::gridModelAndCurrentRow()
{
    InvoiceRows rows;
    TDBGrid grid;
    grid.AddColumn(QStringLiteral("Cislo"), QStringLiteral("Evid. č. faktury"));
    grid.AddColumn(QStringLiteral("Dodavatel"));
    grid.SetDataSource(rows.src.get());
    QAbstractItemModelTester tester(grid.Model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    grid.resize(400, 200);
    grid.show();
    QCOMPARE(grid.Model()->rowCount(), 3);
    QCOMPARE(grid.ColumnTitle(0), QStringLiteral("Evid. č. faktury"));

    grid.setCurrentIndex(grid.Model()->index(2, 1));
    QCOMPARE(rows.ds->RecNo(), 3);
    rows.ds->First();
    QCOMPARE(grid.currentIndex().row(), 0);
    QCOMPARE(grid.SelectedIndex(), 1); // the column stays

    rows.add(4, QStringLiteral("Nový"), 10, QDate(2021, 3, 16));
    QCOMPARE(grid.Model()->rowCount(), 4);
    QCOMPARE(grid.currentIndex().row(), 3);
    rows.ds->Delete();
    QCOMPARE(grid.currentIndex().row(), 2);
    rows.ds->Close();
    QCOMPARE(grid.Model()->rowCount(), 0);
}

// A code typed into a lookup cell that its list does not hold is refused by name; the key and the
// cell keep the old code, and a known code is taken.
void tst_DataControls::gridLookupCellRefusesUnknownCode()
{
    TDataSet accounts;
    accounts.AddField(QStringLiteral("UcetKod"), TFieldType::String, 6);
    accounts.Open();
    for (const char *kod : {"518100", "501100"}) {
        accounts.Append();
        accounts.FieldByName(QStringLiteral("UcetKod"))->SetAsString(QLatin1String(kod));
        accounts.Post();
    }
    TDataSet items;
    items.AddField(QStringLiteral("UcetKod"), TFieldType::String, 6);
    items.AddLookupField(QStringLiteral("UcetKodLookup"), TFieldType::String, 6, &accounts, QStringLiteral("UcetKod"),
                         QStringLiteral("UcetKod"), QStringLiteral("UcetKod"));
    items.Open();
    items.Append();
    items.FieldByName(QStringLiteral("UcetKod"))->SetAsString(QStringLiteral("518100"));
    items.Post();
    TDataSource src(&items);
    src.SetAutoEdit(true);
    TDBGrid grid;
    grid.AddColumn(QStringLiteral("UcetKodLookup"), QStringLiteral("Účet|Kód"));
    grid.SetDataSource(&src);
    grid.SetGridReadOnly(false);
    grid.resize(300, 120);
    grid.show();
    const QModelIndex cell = grid.Model()->index(0, 0);
    auto type = [&](const QString &text) {
        grid.setCurrentIndex(cell);
        grid.edit(cell);
        auto *editor = grid.viewport()->findChild<QLineEdit *>();
        QVERIFY(editor);
        editor->selectAll();
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents(); // the delegate commits queued
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    type(QStringLiteral("999999"));
    QCOMPARE(m_dialogs->texts(),
             QStringList{QStringLiteral("Kód „999999“ v číselníku Účet není.\r\n\r\nZapište hodnotu, která v číselníku je.")});
    QCOMPARE(items.FieldByName(QStringLiteral("UcetKod"))->AsString(), QStringLiteral("518100"));
    QCOMPARE(grid.Model()->data(cell).toString(), QStringLiteral("518100"));

    type(QStringLiteral("501100"));
    QCOMPARE(m_dialogs->count(), 1);
    QCOMPARE(items.FieldByName(QStringLiteral("UcetKod"))->AsString(), QStringLiteral("501100"));
}

void tst_DataControls::gridMultiSelect()
{
    InvoiceRows rows;
    TDBGrid grid;
    grid.SetDataSource(rows.src.get());
    grid.resize(400, 200);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    auto rowPoint = [&](int r) { return grid.visualRect(grid.Model()->index(r, 0)).center(); };

    QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::ControlModifier, rowPoint(2));
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::ControlModifier, rowPoint(0));
    QVERIFY(grid.MultiSelect());
    QCOMPARE(grid.SelectedRows(), (QList<int>{rows.ds->RowAt(2), rows.ds->RowAt(0)}));
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::ControlModifier, rowPoint(2)); // toggles off
    QCOMPARE(grid.SelectedRows(), (QList<int>{rows.ds->RowAt(0)}));

    // Shift with a key marks the rows passed.
    rows.ds->SetRecNo(2);
    QTest::keyClick(&grid, Qt::Key_Shift, Qt::ShiftModifier);
    QTest::keyClick(&grid, Qt::Key_Down, Qt::ShiftModifier);
    QCOMPARE(grid.SelectedRows(), (QList<int>{rows.ds->RowAt(0), rows.ds->RowAt(1), rows.ds->RowAt(2)}));

    // Sorting keeps the selection (rows, not positions); a plain click clears it.
    rows.ds->SetSort(QStringLiteral("Cislo DESC"));
    QCOMPARE(grid.SelectedRows().size(), 3);
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier, rowPoint(1));
    QVERIFY(!grid.MultiSelect());
    QVERIFY(grid.SelectedRows().isEmpty());

    QTest::keyClick(&grid, Qt::Key_Control, Qt::ControlModifier);
    QVERIFY(grid.MultiSelect());
    QTest::keyClick(&grid, Qt::Key_Down);
    QVERIFY(!grid.MultiSelect());
}

void tst_DataControls::gridTitlesFootersAndSort()
{
    InvoiceRows rows;
    TDBGrid grid;
    grid.AddColumn(QStringLiteral("Dodavatel"), QStringLiteral("Dodavatel|Název"));
    grid.AddColumn(QStringLiteral("Castka"), QStringLiteral("Částka"));
    grid.SetDataSource(rows.src.get());
    grid.SetFooterVisible(true);
    grid.SetFooterSum(1);
    grid.SetColumnColor(0, Qt::red);
    grid.resize(400, 200);
    grid.show();
    auto *header = static_cast<TDBGridHeader *>(grid.horizontalHeader());
    QVERIFY(header->HasGroups());
    QCOMPARE(grid.Model()->headerData(0, Qt::Horizontal, DataSetModel::HeaderGroupRole).toString(),
             QStringLiteral("Dodavatel"));
    QCOMPARE(grid.FooterText(1), QStringLiteral("425,00"));
    rows.ds->Edit();
    rows.field("Castka")->SetAsCurrency(Currency::fromScaled(0));
    rows.ds->Post();
    QCOMPARE(grid.FooterText(1), QStringLiteral("325,00"));
    QVERIFY(!grid.grab().isNull()); // paints the two-level titles and the footer

    grid.SetSelectedIndex(0);
    ASetridit(&grid, true);
    QCOMPARE(rows.ds->Sort(), QStringLiteral("Dodavatel DESC"));
    QCOMPARE(grid.SortMarkerColumn(), 0);
    QCOMPARE(grid.SortMarkerOrder(), Qt::DescendingOrder);
    QCOMPARE(grid.Model()->data(grid.Model()->index(0, 0)).toString(), QStringLiteral("stavitel"));

    SetSortMarked(&grid, {QStringLiteral("select * from dbo.FIDfpGetFaktury(:StrediskoCislo)"),
                          QStringLiteral("order by [Castka] desc")});
    QCOMPARE(grid.SortMarkerColumn(), 1);
    SetSortMarked(&grid, {QStringLiteral("select 1")});
    QCOMPARE(grid.SortMarkerColumn(), 0); // the dataset's own sort
    rows.ds->SetSort(QString());
    SetSortMarked(&grid, {QStringLiteral("select 1")});
    QCOMPARE(grid.SortMarkerColumn(), -1);
}

void tst_DataControls::gridFooterScrollRange_data()
{
    QTest::addColumn<int>("rows");
    for (int n : {1, 2, 3, 5, 20})
        QTest::addRow("%d rows", n) << n;
}

// With footer rows under the grid the scroll range fits the rows' own viewport: no bar while they
// all fit (a bar that shows and hides itself loops the layout), and the last row reachable.
void tst_DataControls::gridFooterScrollRange()
{
    QFETCH(int, rows);
    InvoiceRows data;
    while (data.ds->RecordCount() > rows) {
        data.ds->Last();
        data.ds->Delete();
    }
    for (int i = data.ds->RecordCount(); i < rows; ++i)
        data.add(10 + i, QStringLiteral("Dodavatel"), i, QDate(2021, 4, 1));
    data.ds->First();
    TDBGrid grid;
    grid.AddColumn(QStringLiteral("Dodavatel"), QStringLiteral("Dodavatel|Název"));
    grid.AddColumn(QStringLiteral("Castka"), QStringLiteral("Částka"));
    grid.SetDataSource(data.src.get());
    grid.SetFooterVisible(true);
    grid.SetFooterRowCount(2);
    grid.SetFooterSum(1);
    grid.resize(400, 230);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    QTest::qWait(50);

    QScrollBar *bar = grid.verticalScrollBar();
    const int rowHeight = grid.verticalHeader()->defaultSectionSize();
    const bool fit = rows * rowHeight <= grid.viewport()->height();
    QCOMPARE(grid.viewport()->geometry().bottom() + grid.FooterHeight() < grid.height(), true);
    if (fit) {
        QCOMPARE(bar->maximum(), 0);
        QVERIFY(!bar->isVisible());
    } else {
        QVERIFY(bar->maximum() > 0);
    }
    const int range = bar->maximum();
    QTest::qWait(50);
    QCOMPARE(bar->maximum(), range);

    grid.scrollToBottom();
    const QRect last = grid.visualRect(grid.Model()->index(rows - 1, 0));
    QVERIFY2(grid.viewport()->rect().contains(last), "the last row cannot be scrolled into view");
}

QTEST_MAIN(tst_DataControls)
#include "tst_DataControls.moc"
