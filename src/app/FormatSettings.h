#pragma once

#include "app/Currency.h"

#include <QChar>
#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QtGlobal>

// How the program shows and reads dates and amounts. The program-wide instance (formatSettings())
// starts Czech and is refreshed from the regional settings by CheckCulture. Every editor, grid and
// text the program writes goes through it, never through the machine's locale.
struct FormatSettings
{
    static constexpr quint32 kCzechLocaleId = 0x0405;

    quint32 LocaleId = kCzechLocaleId;
    QString CurrencyString = QStringLiteral("Kč");
    QString ShortDateFormat = QStringLiteral("d.M.yyyy");
    QString LongTimeFormat = QStringLiteral("H:mm:ss");
    QChar DateSeparator = QLatin1Char('.');
    QChar DecimalSeparator = QLatin1Char(',');
    QChar ThousandSeparator = QChar(0x00A0);

    // The formats of a Qt locale; the locale id is 0x0405 only for Czech (Czech Republic).
    static FormatSettings fromLocale(const QLocale &locale);

    // Date by ShortDateFormat ("5.3.2008"); empty for an invalid date.
    QString formatDate(QDate date) const;
    // Date typed by the user in the order of ShortDateFormat with DateSeparator: day and month of one or
    // two digits, a four-digit year, blanks around allowed. Null QDate for anything else or an impossible date.
    QDate parseDate(const QString &text) const;
    // Date and time ("5.3.2008 14:05:09"); empty for an invalid value.
    QString formatDateTime(const QDateTime &value) const;
    // Amount with two decimals (rounded half away from zero) and grouped thousands ("-1 234,50");
    // ungrouped ("-1234,50") for typing.
    QString formatMoney(Currency amount, bool grouped = true) const;
    // Amount with the currency string ("1 234,50 Kč").
    QString formatCurrency(Currency amount) const;
    // Number with the decimal separator and up to 15 significant digits, ungrouped ("0,25").
    QString formatFloat(double value) const;
    // Number typed by the user with either decimal separator ("0,25", "0.25"); ok false otherwise.
    double parseFloat(const QString &text, bool *ok = nullptr) const;
    // Amount typed by the user: "1 234,50", "1234.5", "1234,5 Kč"; groups after a separator must have
    // three digits. ok is false (and 0 returned) for anything else.
    Currency parseMoney(const QString &text, bool *ok = nullptr) const;
};

// The program-wide format settings.
FormatSettings &formatSettings();

// The Qt locale of the program's language (Czech), whatever the machine's locale: for widgets that
// format by a QLocale (calendars, spin boxes).
QLocale programLocale();
