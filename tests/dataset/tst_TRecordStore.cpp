/*
 * Feeds values into a TRecordStore and checks that the same values and nulls come back. The
 * data-driven test stores one typed list per data row in a single column and compares only after
 * the whole list is in, so a repacking caused by a late value is checked against the rows before
 * it. The other test fills two text columns with 20000 rows, then edits single cells. Each test
 * builds its own store and calls Reset with the column types before it appends a row.
 */
#include "data/dataset/TRecordStore.h"

#include <QTest>

// The store packs values by column; what comes out must be exactly what went in, whatever the
// packing chose on the way (widths, values kept once or per row, GUIDs as bytes).
class tst_TRecordStore : public QObject
{
    Q_OBJECT
private slots:
    void roundTrip_data();
    void roundTrip();
    void textsEditedAfterLoad();
};

void tst_TRecordStore::roundTrip_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QVariantList>("values");
    const QDateTime noon(QDate(2021, 3, 8), QTime(12, 30, 15, 250));
    // The range grows step by step: 5 and -120 fit a signed byte, 40000 is past the signed 16-bit
    // limit of 32767, and INT_MIN needs all 32 bits. The rows stored before each step must survive
    // it.
    QTest::newRow("integers widen") << int(TFieldType::Integer)
                                    << QVariantList{5, QVariant(), 5, 6, -120, 40000, INT_MIN, INT_MAX, 0};
    QTest::newRow("large integers") << int(TFieldType::LargeInt)
                                    << QVariantList{qlonglong(7), qlonglong(LLONG_MIN), qlonglong(LLONG_MAX), qlonglong(-1)};
    QTest::newRow("booleans") << int(TFieldType::Boolean) << QVariantList{true, false, QVariant(), true};
    // Scaled values count ten-thousandths: 248635900 is 24863.59 and -1 is -0.0001, the smallest
    // step below zero.
    QTest::newRow("money") << int(TFieldType::Currency)
                           << QVariantList{QVariant::fromValue(Currency::fromScaled(248635900)), QVariant(),
                                           QVariant::fromValue(Currency::fromScaled(-1)),
                                           QVariant::fromValue(Currency::fromScaled(Q_INT64_C(90000000000000)))};
    QTest::newRow("dates and times") << int(TFieldType::DateTime)
                                     << QVariantList{QDateTime(QDate(2015, 1, 2), QTime(0, 0)), noon, QVariant(),
                                                     QDateTime(QDate(1899, 12, 30), QTime(23, 59, 59, 999)),
                                                     QDateTime(QDate(2015, 1, 2), QTime(0, 0))};
    QTest::newRow("reals") << int(TFieldType::Float) << QVariantList{1.5, QVariant(), -0.25};
    // An empty string is not null and must stay distinct from the QVariant() beside it. The 70000
    // characters exceed a 16-bit length, and the literal with \0 is three characters long, so
    // nothing may stop at the zero.
    QTest::newRow("texts") << int(TFieldType::String)
                           << QVariantList{QStringLiteral("Plzeň"), QString(""), QVariant(), QStringLiteral("Plzeň"),
                                           QStringLiteral("Žluťoučký kůň"), QString(70000, QLatin1Char('x')),
                                           QStringLiteral("a\0b"), QStringLiteral("Plzeň")};
    // Only the exact spelling may come back: lower case stays lower case, and a final G, absent
    // braces or a plus for a hyphen must remain ordinary text.
    QTest::newRow("GUIDs and lookalikes")
        << int(TFieldType::String)
        << QVariantList{QStringLiteral("{4975D526-7855-48ED-8E93-0A7592BEFF01}"),
                        QStringLiteral("{4975d526-7855-48ed-8e93-0a7592beff01}"),
                        QStringLiteral("{4975D526-7855-48ED-8E93-0A7592BEFF0G}"),
                        QStringLiteral("4975D526-7855-48ED-8E93-0A7592BEFF01"),
                        QStringLiteral("{4975D526+7855-48ED-8E93-0A7592BEFF01}"),
                        QStringLiteral("{4975D526-7855-48ED-8E93-0A7592BEFF01}")};
}

void tst_TRecordStore::roundTrip()
{
    QFETCH(int, type);
    QFETCH(QVariantList, values);
    TRecordStore store;
    store.Reset({TFieldType(type)});
    for (const QVariant &v : values)
        store.Set(store.AppendRow(), 0, v);
    for (int r = 0; r < values.size(); ++r) {
        QCOMPARE(store.IsNull(r, 0), values[r].isNull());
        QCOMPARE(store.Get(r, 0), values[r]);
    }
}

// Thousands of distinct texts make the column keep a place per row instead of each value once;
// texts set before and after that, and rewritten later, all read back.
void tst_TRecordStore::textsEditedAfterLoad()
{
    TRecordStore store;
    store.Reset({TFieldType::String, TFieldType::String});
    const int rows = 20000;
    auto unique = [](int r) { return QStringLiteral("FV-%1/2015").arg(r); };
    // Only seven distinct texts occur, so rows 4, 11 and 18 all hold "Dodavatel 4".
    auto repeated = [](int r) { return QStringLiteral("Dodavatel %1").arg(r % 7); };
    for (int r = 0; r < rows; ++r) {
        const int row = store.AppendRow();
        const QByteArray a = unique(r).toUtf8();
        store.SetTextUtf8(row, 0, a.constData(), a.size());
        store.SetText(row, 1, repeated(r));
    }
    store.SetText(3, 0, QStringLiteral("opraveno"));
    // Row 4 shares its old text with row 11, which must keep it after this edit.
    store.SetText(4, 1, QStringLiteral("Nový dodavatel"));
    store.SetNull(5, 1);
    for (int r = 0; r < rows; ++r) {
        QCOMPARE(store.TextAt(r, 0), r == 3 ? QStringLiteral("opraveno") : unique(r));
        if (r == 5)
            QVERIFY(store.IsNull(r, 1));
        else
            QCOMPARE(store.TextAt(r, 1), r == 4 ? QStringLiteral("Nový dodavatel") : repeated(r));
    }
}

QTEST_GUILESS_MAIN(tst_TRecordStore)
#include "tst_TRecordStore.moc"
