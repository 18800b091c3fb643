#include "app/Exception.h"
#include "data/dataset/TDataSet.h"
#include "data/dataset/TDataSource.h"

#include <QSignalSpy>
#include <QtTest>

namespace {
struct Row
{
    int id, stredisko, cislo;
    QString name;
};

// Ids 1..5 in this stored order.
const QList<Row> rows = {
    {1, 512100, 3, QStringLiteral("Hrad")}, {2, 511100, 2, QStringLiteral("chata")},
    {3, 512100, 1, QStringLiteral("Čáp")},   {4, 511100, 9, QStringLiteral("cesta")},
    {5, 512100, 2, QStringLiteral("Dům")},
};

void declare(TDataSet &ds)
{
    ds.AddField(QStringLiteral("Id"), TFieldType::Integer);
    ds.AddField(QStringLiteral("StrediskoCislo"), TFieldType::Integer);
    ds.AddField(QStringLiteral("Cislo"), TFieldType::Integer);
    ds.AddField(QStringLiteral("Name"), TFieldType::String, 10);
    ds.AddField(QStringLiteral("Castka"), TFieldType::Currency);
}

void fill(TDataSet &ds)
{
    ds.Open();
    for (const Row &r : rows) {
        ds.Append();
        ds.FieldByName(QStringLiteral("Id"))->SetAsInteger(r.id);
        ds.FieldByName(QStringLiteral("StrediskoCislo"))->SetAsInteger(r.stredisko);
        ds.FieldByName(QStringLiteral("Cislo"))->SetAsInteger(r.cislo);
        ds.FieldByName(QStringLiteral("Name"))->SetAsString(r.name);
        ds.FieldByName(QStringLiteral("Castka"))->SetAsCurrency(Currency::fromScaled(r.id * 10000));
        ds.Post();
    }
    ds.First();
}

QList<int> ids(TDataSet &ds)
{
    QList<int> out;
    for (int p = 0; p < ds.RecordCount(); ++p)
        out << ds.ValueAt(p, 0).toInt();
    return out;
}

int currentId(TDataSet &ds) { return ds.FieldByName(QStringLiteral("Id"))->AsInteger(); }

// Records the dataset's events by name.
QStringList *trace(TDataSet &ds)
{
    auto *log = new QStringList;
    auto on = [log](const char *name) { return [log, name](TDataSet &) { *log << QString::fromLatin1(name); }; };
    ds.BeforeInsert = on("BeforeInsert");
    ds.AfterInsert = on("AfterInsert");
    ds.OnNewRecord = on("OnNewRecord");
    ds.BeforeEdit = on("BeforeEdit");
    ds.AfterEdit = on("AfterEdit");
    ds.BeforePost = on("BeforePost");
    ds.AfterPost = on("AfterPost");
    ds.BeforeCancel = on("BeforeCancel");
    ds.AfterCancel = on("AfterCancel");
    ds.BeforeDelete = on("BeforeDelete");
    ds.AfterDelete = on("AfterDelete");
    ds.BeforeScroll = on("BeforeScroll");
    ds.AfterScroll = on("AfterScroll");
    return log;
}
} // namespace

class tst_TDataSet : public QObject
{
    Q_OBJECT
private slots:
    void navigation();
    void textRefusesControlCharacters_data();
    void textRefusesControlCharacters();
    void sort_data();
    void sort();
    void sortAgainAfterChange_data();
    void sortAgainAfterChange();
    void locate_data();
    void locate();
    void filterPredicate();
    void bookmarks();
    void eventOrder();
    void throwingHandlerKeepsState_data();
    void throwingHandlerKeepsState();
    void requiredAndReadOnly();
    void conversions_data();
    void conversions();
    void oldValueAndOnChange();
    void lookupAndCalculated();
    void disableControlsNests();
};

void tst_TDataSet::navigation()
{
    TDataSet ds;
    declare(ds);
    ds.Open();
    QVERIFY(ds.IsEmpty() && ds.Bof() && ds.Eof());
    QCOMPARE(ds.RecNo(), 0);
    ds.Close();
    fill(ds);
    QVERIFY(ds.Bof() && !ds.Eof());
    QCOMPARE(ds.RecordCount(), 5);
    int seen = 0;
    for (ds.First(); !ds.Eof(); ds.Next())
        ++seen;
    QCOMPARE(seen, 5);
    QCOMPARE(ds.RecNo(), 5);
    ds.Prior();
    QCOMPARE(currentId(ds), 4);
    QCOMPARE(ds.MoveBy(-10), -3);
    QVERIFY(ds.Bof());
    QCOMPARE(ds.MoveBy(2), 2);
    QCOMPARE(ds.RecNo(), 3);
    ds.Last();
    QVERIFY(ds.Eof());
    QCOMPARE(currentId(ds), 5);
    ds.SetRecNo(2);
    QCOMPARE(currentId(ds), 2);
    ds.Close();
    QVERIFY(!ds.Active());
    QCOMPARE(ds.RecordCount(), 0);
    QVERIFY_THROWS_EXCEPTION(Exception, ds.Edit());
}

void tst_TDataSet::sort_data()
{
    QTest::addColumn<QString>("sort");
    QTest::addColumn<QList<int>>("order");
    QTest::newRow("two keys") << "StrediskoCislo,Cislo" << QList<int>{2, 4, 3, 5, 1};
    QTest::newRow("desc") << "Cislo DESC" << QList<int>{4, 1, 2, 5, 3};
    // Czech collation: "ch" after "h", "č" after "c", letter case ignored.
    QTest::newRow("czech text") << "Name" << QList<int>{4, 3, 5, 1, 2};
    QTest::newRow("stored order") << "" << QList<int>{1, 2, 3, 4, 5};
}

void tst_TDataSet::sort()
{
    QFETCH(QString, sort);
    QFETCH(QList<int>, order);
    TDataSet ds;
    declare(ds);
    fill(ds);
    ds.SetRecNo(3); // Id 3
    ds.SetSort(sort);
    QCOMPARE(ids(ds), order);
    QCOMPARE(currentId(ds), 3);
}

// The same order asked again re-sorts only what changed since: a posted row out of order moves.
void tst_TDataSet::sortAgainAfterChange_data()
{
    QTest::addColumn<bool>("append");
    QTest::addColumn<QList<int>>("order");
    QTest::newRow("appended") << true << QList<int>{6, 3, 2, 5, 1, 4};
    QTest::newRow("edited") << false << QList<int>{2, 5, 1, 4, 3};
}

void tst_TDataSet::sortAgainAfterChange()
{
    QFETCH(bool, append);
    QFETCH(QList<int>, order);
    TDataSet ds;
    declare(ds);
    fill(ds);
    ds.SetSort(QStringLiteral("Cislo"));
    QCOMPARE(ids(ds), (QList<int>{3, 2, 5, 1, 4}));
    ds.SetSort(QStringLiteral("Cislo"));
    QCOMPARE(ids(ds), (QList<int>{3, 2, 5, 1, 4}));
    if (append) {
        ds.Append();
        ds.FieldByName(QStringLiteral("Id"))->SetAsInteger(6);
    } else {
        ds.First(); // Id 3 goes last
        ds.Edit();
    }
    ds.FieldByName(QStringLiteral("Cislo"))->SetAsInteger(append ? 0 : 100);
    ds.Post();
    ds.SetSort(QStringLiteral("Cislo"));
    QCOMPARE(ids(ds), order);
}

void tst_TDataSet::locate_data()
{
    QTest::addColumn<QString>("fields");
    QTest::addColumn<QVariantList>("values");
    QTest::addColumn<int>("options");
    QTest::addColumn<int>("found"); // 0: not found
    QTest::newRow("exact") << "Name" << QVariantList{"Dům"} << 0 << 5;
    QTest::newRow("exact is case-sensitive") << "Name" << QVariantList{"dům"} << 0 << 0;
    QTest::newRow("case-insensitive") << "Name" << QVariantList{"CHATA"} << int(TDataSet::CaseInsensitive) << 2;
    QTest::newRow("partial") << "Name" << QVariantList{"ces"} << int(TDataSet::PartialKey) << 4;
    QTest::newRow("partial both") << "Name" << QVariantList{"ČÁ"} << int(TDataSet::PartialKey | TDataSet::CaseInsensitive) << 3;
    QTest::newRow("two fields") << "StrediskoCislo;Cislo" << QVariantList{512100, 2} << 0 << 5;
    QTest::newRow("number as text") << "Cislo" << QVariantList{"9"} << 0 << 4;
    QTest::newRow("missing") << "Cislo" << QVariantList{77} << 0 << 0;
}

void tst_TDataSet::locate()
{
    QFETCH(QString, fields);
    QFETCH(QVariantList, values);
    QFETCH(int, options);
    QFETCH(int, found);
    TDataSet ds;
    declare(ds);
    fill(ds);
    ds.SetRecNo(2);
    QCOMPARE(ds.Locate(fields, values, options), found != 0);
    QCOMPARE(currentId(ds), found ? found : 2);
}

void tst_TDataSet::filterPredicate()
{
    TDataSet ds;
    declare(ds);
    fill(ds);
    const int strediskoField = ds.FieldByName(QStringLiteral("StrediskoCislo"))->Index();
    ds.SetFilterPredicate([strediskoField](const TDataSet &d, int row) {
        return d.RowValue(row, strediskoField).toInt() == 511100;
    });
    QCOMPARE(ds.RecordCount(), 5); // not yet on
    ds.SetFiltered(true);
    QCOMPARE(ids(ds), (QList<int>{2, 4}));
    // A row posted while filtered stays visible until the filter is applied again.
    ds.Append();
    ds.FieldByName(QStringLiteral("Id"))->SetAsInteger(6);
    ds.FieldByName(QStringLiteral("StrediskoCislo"))->SetAsInteger(1);
    ds.Post();
    QCOMPARE(ds.RecordCount(), 3);
    ds.SetFiltered(false);
    QCOMPARE(ds.RecordCount(), 6);
}

void tst_TDataSet::bookmarks()
{
    TDataSet ds;
    declare(ds);
    fill(ds);
    ds.SetRecNo(4);
    const TDataSet::Bookmark b = ds.GetBookmark();
    ds.SetSort(QStringLiteral("Name"));
    ds.First();
    ds.GotoBookmark(b);
    QCOMPARE(currentId(ds), 4);
    ds.Delete();
    QVERIFY(!ds.BookmarkValid(b));
    QVERIFY_THROWS_EXCEPTION(Exception, ds.GotoBookmark(b));
    ds.Close();
    ds.Open();
    QVERIFY(!ds.BookmarkValid(b));
}

void tst_TDataSet::eventOrder()
{
    TDataSet ds;
    declare(ds);
    fill(ds);
    std::unique_ptr<QStringList> log(trace(ds));
    ds.Append();
    ds.FieldByName(QStringLiteral("Id"))->SetAsInteger(9);
    ds.Post();
    QCOMPARE(*log, (QStringList{"BeforeInsert", "BeforeScroll", "OnNewRecord", "AfterInsert", "AfterScroll",
                                "BeforePost", "AfterPost"}));
    log->clear();
    ds.Edit();
    ds.Cancel();
    ds.Delete();
    QCOMPARE(*log, (QStringList{"BeforeEdit", "AfterEdit", "BeforeCancel", "AfterCancel", "BeforeDelete",
                                "BeforeScroll", "AfterDelete", "AfterScroll"}));
    // Moving with a pending change posts it first; an unchanged insert is dropped.
    log->clear();
    ds.First();
    ds.Edit();
    ds.FieldByName(QStringLiteral("Cislo"))->SetAsInteger(42);
    ds.Next();
    QCOMPARE(log->mid(4), (QStringList{"BeforePost", "AfterPost", "BeforeScroll", "AfterScroll"}));
    QCOMPARE(ds.Lookup(QStringLiteral("Id"), {1}, QStringLiteral("Cislo")).toInt(), 42);
    const int count = ds.RecordCount();
    ds.Append();
    ds.First();
    QCOMPARE(ds.RecordCount(), count);
}

void tst_TDataSet::throwingHandlerKeepsState_data()
{
    QTest::addColumn<QString>("event");
    QTest::addColumn<bool>("abort"); // EAbort, or an ordinary error
    for (const char *e : {"BeforeEdit", "BeforePost", "BeforeDelete", "OnNewRecord", "BeforeInsert", "BeforeScroll"}) {
        QTest::newRow(QByteArray(e) + " abort") << QString::fromLatin1(e) << true;
        QTest::newRow(QByteArray(e) + " error") << QString::fromLatin1(e) << false;
    }
}

void tst_TDataSet::throwingHandlerKeepsState()
{
    QFETCH(QString, event);
    QFETCH(bool, abort);
    TDataSet ds;
    declare(ds);
    fill(ds);
    ds.SetRecNo(2);
    TDataSet::Event thrower = [abort](TDataSet &) {
        if (abort)
            throw EAbort();
        throw Exception(QStringLiteral("Nelze."));
    };
    TField *name = ds.FieldByName(QStringLiteral("Name"));
    auto expectThrow = [&](auto &&op) {
        bool thrown = false;
        try {
            op();
        } catch (const Exception &) {
            thrown = true;
        }
        QVERIFY(thrown);
    };
    if (event == QLatin1String("BeforePost")) {
        ds.BeforePost = thrower;
        ds.Edit();
        name->SetAsString(QStringLiteral("nové"));
        expectThrow([&] { ds.Post(); });
        QCOMPARE(ds.GetState(), TDataSet::State::Edit);
        QCOMPARE(name->AsString(), QStringLiteral("nové"));
        QCOMPARE(name->OldValue().toString(), QStringLiteral("chata"));
        ds.BeforePost = nullptr;
        ds.Post();
        QCOMPARE(ds.RowValue(ds.CurrentRow(), QStringLiteral("Name")).toString(), QStringLiteral("nové"));
    } else if (event == QLatin1String("BeforeEdit")) {
        ds.BeforeEdit = thrower;
        expectThrow([&] { ds.Edit(); });
        QCOMPARE(ds.GetState(), TDataSet::State::Browse);
    } else if (event == QLatin1String("BeforeDelete")) {
        ds.BeforeDelete = thrower;
        expectThrow([&] { ds.Delete(); });
        QCOMPARE(ds.RecordCount(), 5);
        QCOMPARE(currentId(ds), 2);
    } else if (event == QLatin1String("OnNewRecord") || event == QLatin1String("BeforeInsert")) {
        (event == QLatin1String("OnNewRecord") ? ds.OnNewRecord : ds.BeforeInsert) = thrower;
        expectThrow([&] { ds.Append(); });
        QCOMPARE(ds.GetState(), TDataSet::State::Browse);
        QCOMPARE(ds.RecordCount(), 5);
        QCOMPARE(currentId(ds), event == QLatin1String("BeforeInsert") ? 2 : 5);
    } else {
        ds.BeforeScroll = thrower;
        expectThrow([&] { ds.Next(); });
        QCOMPARE(currentId(ds), 2);
    }
}

void tst_TDataSet::requiredAndReadOnly()
{
    TDataSet ds;
    declare(ds);
    ds.FieldByName(QStringLiteral("Name"))->SetRequired(true);
    ds.FieldByName(QStringLiteral("Castka"))->SetReadOnly(true);
    ds.Open();
    ds.Append();
    ds.FieldByName(QStringLiteral("Id"))->SetAsInteger(1);
    QVERIFY_THROWS_EXCEPTION(Exception, ds.FieldByName(QStringLiteral("Castka"))->SetAsInteger(5));
    try {
        ds.Post();
        QFAIL("posted without a required value");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), QStringLiteral("Položka „Name” musí mít hodnotu."));
    }
    QCOMPARE(ds.GetState(), TDataSet::State::Insert);
    QCOMPARE(ds.FieldByName(QStringLiteral("Id"))->AsInteger(), 1);
    // Longer text than the field holds is refused, not cut.
    QVERIFY_THROWS_EXCEPTION(EConvertError, ds.FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("příliš dlouhé")));
    QVERIFY(ds.FieldByName(QStringLiteral("Name"))->IsNull());
    ds.FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("desetznaků"));
    ds.Post();
    ds.SetReadOnly(true);
    QVERIFY_THROWS_EXCEPTION(Exception, ds.Edit());
    QVERIFY_THROWS_EXCEPTION(Exception, ds.Delete());
}

void tst_TDataSet::conversions_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QVariant>("input");
    QTest::addColumn<QVariant>("stored"); // invalid: refused
    QTest::addColumn<QString>("display");
    QTest::newRow("int text") << int(TFieldType::Integer) << QVariant(" 12 ") << QVariant(12) << "12";
    QTest::newRow("int bad") << int(TFieldType::Integer) << QVariant("12a") << QVariant() << "";
    QTest::newRow("int fraction") << int(TFieldType::Integer) << QVariant(1.5) << QVariant() << "";
    QTest::newRow("smallint range") << int(TFieldType::SmallInt) << QVariant(40000) << QVariant() << "";
    QTest::newRow("largeint") << int(TFieldType::LargeInt) << QVariant("9007199254740993") << QVariant(9007199254740993LL) << "9007199254740993";
    QTest::newRow("money czech") << int(TFieldType::Currency) << QVariant("1 234,5") << QVariant::fromValue(Currency::fromScaled(12345000)) << "1 234,50";
    QTest::newRow("money bad") << int(TFieldType::Currency) << QVariant("12 Kč") << QVariant() << "";
    QTest::newRow("date czech") << int(TFieldType::DateTime) << QVariant("8.3.2021") << QVariant(QDateTime(QDate(2021, 3, 8), QTime(0, 0))) << "8.3.2021";
    QTest::newRow("date iso") << int(TFieldType::DateTime) << QVariant("2021-03-08 14:05:00") << QVariant(QDateTime(QDate(2021, 3, 8), QTime(14, 5))) << "8.3.2021 14:05:00";
    QTest::newRow("date bad") << int(TFieldType::DateTime) << QVariant("31.2.2021") << QVariant() << "";
    QTest::newRow("bool ano") << int(TFieldType::Boolean) << QVariant("ano") << QVariant(true) << "Ano";
    QTest::newRow("bool int") << int(TFieldType::Boolean) << QVariant(0) << QVariant(false) << "Ne";
    QTest::newRow("empty text is null") << int(TFieldType::Integer) << QVariant("") << QVariant() << "";
}

void tst_TDataSet::conversions()
{
    QFETCH(int, type);
    QFETCH(QVariant, input);
    QFETCH(QVariant, stored);
    QFETCH(QString, display);
    TDataSet ds;
    TField *f = ds.AddField(QStringLiteral("F"), TFieldType(type));
    ds.Open();
    ds.Append();
    const bool refusedExpected = !stored.isValid() && !input.toString().isEmpty();
    bool refused = false;
    try {
        f->SetValue(input);
    } catch (const EConvertError &) {
        refused = true;
    }
    QCOMPARE(refused, refusedExpected);
    if (stored.isValid())
        QCOMPARE(f->Value(), stored);
    else
        QVERIFY(f->IsNull());
    QCOMPARE(f->DisplayText().replace(QChar(0xa0), QLatin1Char(' ')), display);
}

void tst_TDataSet::oldValueAndOnChange()
{
    TDataSet ds;
    declare(ds);
    fill(ds);
    QStringList changes;
    TField *cislo = ds.FieldByName(QStringLiteral("Cislo"));
    cislo->OnChange = [&](TField &f) { changes << f.AsString(); };
    ds.Edit();
    cislo->SetAsInteger(7);
    cislo->SetAsInteger(8);
    QCOMPARE(cislo->OldValue().toInt(), 3);
    QCOMPARE(changes, (QStringList{"7", "8"}));
    ds.Cancel();
    QCOMPARE(cislo->AsInteger(), 3);
    ds.Append();
    QVERIFY(!cislo->OldValue().isValid());
    ds.Cancel();
    // Writing outside edit mode is refused.
    QVERIFY_THROWS_EXCEPTION(Exception, cislo->SetAsInteger(1));
}

void tst_TDataSet::lookupAndCalculated()
{
    TDataSet list;
    list.AddField(QStringLiteral("Osc"), TFieldType::SmallInt);
    list.AddField(QStringLiteral("PlneJmeno"), TFieldType::String, 50);
    list.Open();
    for (auto [osc, name] : {std::pair{7, "Novák Jan"}, {8, "Malá Eva"}, {7, "duplicita"}}) {
        list.Append();
        list.FieldByName(QStringLiteral("Osc"))->SetAsInteger(osc);
        list.FieldByName(QStringLiteral("PlneJmeno"))->SetAsString(QString::fromUtf8(name));
        list.Post();
    }
    TDataSet ds;
    ds.AddField(QStringLiteral("VyrizovalOSC"), TFieldType::SmallInt);
    ds.AddField(QStringLiteral("Castka"), TFieldType::Currency);
    ds.AddLookupField(QStringLiteral("Vyrizoval"), TFieldType::String, 50, &list, QStringLiteral("VyrizovalOSC"),
                      QStringLiteral("Osc"), QStringLiteral("PlneJmeno"));
    ds.AddField(QStringLiteral("Dvojnasobek"), TFieldType::Currency, 0, TFieldKind::Calculated);
    ds.OnCalcFields = [](TDataSet &d) {
        const Currency c = d.FieldByName(QStringLiteral("Castka"))->AsCurrency();
        d.FieldByName(QStringLiteral("Dvojnasobek"))->SetAsCurrency(c + c);
    };
    ds.Open();
    ds.Append();
    ds.FieldByName(QStringLiteral("VyrizovalOSC"))->SetAsInteger(7);
    ds.FieldByName(QStringLiteral("Castka"))->SetAsString(QStringLiteral("10,25"));
    QCOMPARE(ds.FieldByName(QStringLiteral("Vyrizoval"))->AsString(), QStringLiteral("Novák Jan")); // first match
    QCOMPARE(ds.FieldByName(QStringLiteral("Dvojnasobek"))->AsCurrency(), Currency::fromScaled(205000));
    ds.Post();
    // Writing the lookup picks the key.
    ds.Edit();
    ds.FieldByName(QStringLiteral("Vyrizoval"))->SetAsString(QStringLiteral("Malá Eva"));
    QCOMPARE(ds.FieldByName(QStringLiteral("VyrizovalOSC"))->AsInteger(), 8);
    ds.FieldByName(QStringLiteral("VyrizovalOSC"))->SetAsInteger(99);
    QVERIFY(ds.FieldByName(QStringLiteral("Vyrizoval"))->IsNull());
    ds.Post();
    // A change of the list shows at once.
    list.Append();
    list.FieldByName(QStringLiteral("Osc"))->SetAsInteger(99);
    list.FieldByName(QStringLiteral("PlneJmeno"))->SetAsString(QStringLiteral("Nový"));
    list.Post();
    QCOMPARE(ds.FieldByName(QStringLiteral("Vyrizoval"))->AsString(), QStringLiteral("Nový"));
    list.Close();
    QVERIFY(ds.FieldByName(QStringLiteral("Vyrizoval"))->IsNull());
}

void tst_TDataSet::disableControlsNests()
{
    TDataSet ds;
    declare(ds);
    fill(ds);
    TDataSource src(&ds);
    QSignalSpy data(&src, &TDataSource::dataChanged);
    ds.DisableControls();
    ds.DisableControls();
    ds.Next();
    ds.Edit();
    ds.FieldByName(QStringLiteral("Cislo"))->SetAsInteger(1);
    ds.Post();
    ds.EnableControls();
    QCOMPARE(data.count(), 0);
    ds.EnableControls();
    QCOMPARE(data.count(), 1);
    ds.Next();
    QCOMPARE(data.count(), 2);
    QVERIFY(src.Edit()); // AutoEdit
    QCOMPARE(ds.GetState(), TDataSet::State::Edit);
    ds.Cancel();
    src.SetAutoEdit(false);
    QVERIFY(!src.Edit());
    QCOMPARE(ds.GetState(), TDataSet::State::Browse);
}

void tst_TDataSet::textRefusesControlCharacters_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("stored");
    QTest::newRow("tab, line breaks") << QStringLiteral("řádek 1\r\nřádek 2\tdál") << true;
    QTest::newRow("vertical tab") << QStringLiteral("Kovo\u000BBeroun") << false;
    QTest::newRow("nul") << QString(QStringLiteral("a") + QChar(0) + QStringLiteral("b")) << false;
    QTest::newRow("escape") << QStringLiteral("\u001B[31m") << false;
}

// A control character (pasted from a PDF) is refused with a Czech message and never stored:
// no XML or HTML the program writes could carry it.
void tst_TDataSet::textRefusesControlCharacters()
{
    QFETCH(QString, text);
    QFETCH(bool, stored);
    TDataSet ds;
    ds.AddField(QStringLiteral("Predmet"), TFieldType::String, 0)->SetDisplayLabel(QStringLiteral("Předmět"));
    ds.Open();
    ds.Append();
    if (stored) {
        ds.FieldByName(QStringLiteral("Predmet"))->SetAsString(text);
        QCOMPARE(ds.FieldByName(QStringLiteral("Predmet"))->AsString(), text);
        return;
    }
    try {
        ds.FieldByName(QStringLiteral("Predmet"))->SetAsString(text);
        QFAIL("stored");
    } catch (const EConvertError &e) {
        QVERIFY2(e.Message().startsWith(QStringLiteral("Položka „Předmět“ obsahuje řídicí znak (U+")), qPrintable(e.Message()));
    }
    QVERIFY(ds.FieldByName(QStringLiteral("Predmet"))->IsNull());
}

QTEST_GUILESS_MAIN(tst_TDataSet)
#include "tst_TDataSet.moc"
