#include "app/FormatSettings.h"

#include <QtTest>

namespace {
// Amount text with '_' standing for the no-break space of the Czech thousand groups.
QString groups(const char *text) { return QString::fromLatin1(text).replace(QLatin1Char('_'), QChar(0x00A0)); }
}

class tst_FormatSettings : public QObject
{
    Q_OBJECT

private slots:
    void czechFromQtLocale()
    {
        const FormatSettings f = FormatSettings::fromLocale(QLocale(QLocale::Czech, QLocale::CzechRepublic));
        QCOMPARE(f.LocaleId, 0x0405u);
        QCOMPARE(f.CurrencyString, QStringLiteral("Kč"));
        QCOMPARE(f.DateSeparator, QLatin1Char('.'));
        QCOMPARE(f.DecimalSeparator, QLatin1Char(','));
        QVERIFY(f.ThousandSeparator == QChar(0x00A0) || f.ThousandSeparator == QLatin1Char(' '));
        QVERIFY(FormatSettings::fromLocale(QLocale::c()).LocaleId != 0x0405u);
        QVERIFY(FormatSettings::fromLocale(QLocale(QLocale::German, QLocale::Germany)).LocaleId != 0x0405u);
    }

    void formatDate_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("text");
        QTest::newRow("one-digit day and month") << QDate(2008, 3, 5) << QStringLiteral("5.3.2008");
        QTest::newRow("two-digit day and month") << QDate(2021, 12, 31) << QStringLiteral("31.12.2021");
        QTest::newRow("invalid") << QDate() << QString();
    }
    void formatDate()
    {
        QFETCH(QDate, date);
        QFETCH(QString, text);
        QCOMPARE(FormatSettings().formatDate(date), text);
    }

    void parseDate_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("date");
        QTest::newRow("plain") << QStringLiteral("5.3.2008") << QDate(2008, 3, 5);
        QTest::newRow("leading zeros") << QStringLiteral("05.03.2008") << QDate(2008, 3, 5);
        QTest::newRow("blanks around") << QStringLiteral(" 31.12.2021 ") << QDate(2021, 12, 31);
        QTest::newRow("leap day") << QStringLiteral("29.2.2024") << QDate(2024, 2, 29);
        QTest::newRow("no leap day") << QStringLiteral("29.2.2023") << QDate();
        QTest::newRow("31 April") << QStringLiteral("31.4.2021") << QDate();
        QTest::newRow("day 32") << QStringLiteral("32.1.2021") << QDate();
        QTest::newRow("day 0") << QStringLiteral("0.1.2021") << QDate();
        QTest::newRow("month 13") << QStringLiteral("1.13.2021") << QDate();
        QTest::newRow("year 0") << QStringLiteral("1.1.0000") << QDate();
        QTest::newRow("two-digit year") << QStringLiteral("1.1.21") << QDate();
        QTest::newRow("three-digit day") << QStringLiteral("001.1.2021") << QDate();
        QTest::newRow("no year") << QStringLiteral("1.1") << QDate();
        QTest::newRow("trailing separator") << QStringLiteral("1.1.2021.") << QDate();
        QTest::newRow("other separator") << QStringLiteral("1/1/2021") << QDate();
        QTest::newRow("sign") << QStringLiteral("+1.1.2021") << QDate();
        QTest::newRow("letters") << QStringLiteral("a.b.cccc") << QDate();
        QTest::newRow("blank inside") << QStringLiteral("1. 1.2021") << QDate();
        QTest::newRow("empty") << QString() << QDate();
    }
    void parseDate()
    {
        QFETCH(QString, text);
        QFETCH(QDate, date);
        const FormatSettings f;
        QCOMPARE(f.parseDate(text), date);
        if (date.isValid())
            QCOMPARE(f.parseDate(f.formatDate(date)), date);
    }

    void parseDateFollowsTheFormat()
    {
        FormatSettings f;
        f.ShortDateFormat = QStringLiteral("yyyy-MM-dd");
        f.DateSeparator = QLatin1Char('-');
        QCOMPARE(f.formatDate(QDate(2008, 3, 5)), QStringLiteral("2008-03-05"));
        QCOMPARE(f.parseDate(QStringLiteral("2008-3-5")), QDate(2008, 3, 5));
        QCOMPARE(f.parseDate(QStringLiteral("5.3.2008")), QDate());
    }

    void formatDateTime()
    {
        const FormatSettings f;
        QCOMPARE(f.formatDateTime(QDateTime(QDate(2008, 3, 5), QTime(14, 5, 9))), QStringLiteral("5.3.2008 14:05:09"));
        QCOMPARE(f.formatDateTime(QDateTime(QDate(2008, 3, 5), QTime(9, 0))), QStringLiteral("5.3.2008 9:00:00"));
        QCOMPARE(f.formatDateTime(QDateTime()), QString());
    }

    void formatMoney_data()
    {
        QTest::addColumn<qint64>("scaled");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << QStringLiteral("0,00");
        QTest::newRow("hundreds") << qint64(1000000) << QStringLiteral("100,00");
        QTest::newRow("thousands") << qint64(12345000) << groups("1_234,50");
        QTest::newRow("millions") << qint64(12345678910) << groups("1_234_567,89");
        QTest::newRow("negative") << qint64(-12345000) << groups("-1_234,50");
        QTest::newRow("half rounds up") << qint64(50) << QStringLiteral("0,01");
        QTest::newRow("below half") << qint64(49) << QStringLiteral("0,00");
        QTest::newRow("negative half") << qint64(-50) << QStringLiteral("-0,01");
        QTest::newRow("negative rounds to zero") << qint64(-40) << QStringLiteral("0,00");
        QTest::newRow("carry into thousands") << qint64(9999950) << groups("1_000,00");
        QTest::newRow("largest") << std::numeric_limits<qint64>::min()
                                 << groups("-922_337_203_685_477,58");
    }
    void formatMoney()
    {
        QFETCH(qint64, scaled);
        QFETCH(QString, text);
        QCOMPARE(FormatSettings().formatMoney(Currency::fromScaled(scaled)), text);
    }

    void parseMoney_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<qint64>("scaled");
        QTest::newRow("space groups") << QStringLiteral("1 234,50") << true << qint64(12345000);
        QTest::newRow("no-break space groups") << groups("1_234,50") << true << qint64(12345000);
        QTest::newRow("dot") << QStringLiteral("1234.5") << true << qint64(12345000);
        QTest::newRow("comma") << QStringLiteral("1234,5") << true << qint64(12345000);
        QTest::newRow("whole") << QStringLiteral("1 234 567") << true << qint64(12345670000);
        QTest::newRow("negative") << QStringLiteral("-12,30") << true << qint64(-123000);
        QTest::newRow("currency") << QStringLiteral(" 1 234,50 Kč ") << true << qint64(12345000);
        QTest::newRow("four places") << QStringLiteral("0,0001") << true << qint64(1);
        QTest::newRow("own format") << FormatSettings().formatMoney(Currency::fromScaled(-98765432100)) << true
                                    << qint64(-98765432100);
        QTest::newRow("short group") << QStringLiteral("12 34,5") << false << qint64(0);
        QTest::newRow("long group") << QStringLiteral("1 2345") << false << qint64(0);
        QTest::newRow("long first group") << QStringLiteral("1234 567") << false << qint64(0);
        QTest::newRow("dot groups") << QStringLiteral("1.234,50") << false << qint64(0);
        QTest::newRow("two commas") << QStringLiteral("1,2,3") << false << qint64(0);
        QTest::newRow("letters") << QStringLiteral("12a") << false << qint64(0);
        QTest::newRow("currency only") << QStringLiteral("Kč") << false << qint64(0);
        QTest::newRow("empty") << QString() << false << qint64(0);
    }
    void parseMoney()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(qint64, scaled);
        bool parsed = !ok;
        QCOMPARE(FormatSettings().parseMoney(text, &parsed).scaled(), scaled);
        QCOMPARE(parsed, ok);
    }
};

QTEST_GUILESS_MAIN(tst_FormatSettings)
#include "tst_FormatSettings.moc"
