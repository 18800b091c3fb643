#include "app/FormatSettings.h"

#include <QStringList>

namespace {

bool allDigits(QStringView s)
{
    if (s.isEmpty())
        return false;
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

bool isBlank(QChar c) { return c == QLatin1Char(' ') || c == QChar(0x00A0) || c == QChar(0x202F); }

// Order of day, month and year in a date format, e.g. "dMy".
QString fieldOrder(const QString &format)
{
    QString order;
    for (QChar c : format) {
        const QChar k = c == QLatin1Char('m') ? QLatin1Char('M') : c == QLatin1Char('Y') ? QLatin1Char('y') : c;
        if ((k == QLatin1Char('d') || k == QLatin1Char('M') || k == QLatin1Char('y')) && !order.contains(k))
            order.append(k);
    }
    return order.size() == 3 ? order : QStringLiteral("dMy");
}

} // namespace

FormatSettings FormatSettings::fromLocale(const QLocale &locale)
{
    FormatSettings f;
    const bool czech = locale.language() == QLocale::Czech && locale.territory() == QLocale::CzechRepublic;
    f.LocaleId = czech ? kCzechLocaleId : locale.language() == QLocale::C ? 0x007F : 0x1000;
    f.CurrencyString = locale.currencySymbol();
    f.ShortDateFormat = locale.dateFormat(QLocale::ShortFormat);
    for (QChar c : f.ShortDateFormat)
        if (!c.isLetter() && c != QLatin1Char('\'')) {
            f.DateSeparator = c;
            break;
        }
    f.DecimalSeparator = locale.decimalPoint().isEmpty() ? QLatin1Char(',') : locale.decimalPoint().at(0);
    f.ThousandSeparator = locale.groupSeparator().isEmpty() ? QChar() : locale.groupSeparator().at(0);
    return f;
}

QString FormatSettings::formatDate(QDate date) const
{
    if (!date.isValid())
        return {};
    return programLocale().toString(date, ShortDateFormat);
}

QDate FormatSettings::parseDate(const QString &text) const
{
    const QStringList parts = text.trimmed().split(DateSeparator);
    if (parts.size() != 3)
        return {};
    const QString order = fieldOrder(ShortDateFormat);
    int day = 0, month = 0, year = 0;
    for (int i = 0; i < 3; ++i) {
        const QString &p = parts.at(i);
        const bool isYear = order.at(i) == QLatin1Char('y');
        if (!allDigits(p) || (isYear ? p.size() != 4 : p.size() > 2))
            return {};
        (order.at(i) == QLatin1Char('d') ? day : order.at(i) == QLatin1Char('M') ? month : year) = p.toInt();
    }
    if (year < 1)
        return {};
    const QDate d(year, month, day);
    return d.isValid() ? d : QDate();
}

QString FormatSettings::formatDateTime(const QDateTime &value) const
{
    if (!value.isValid())
        return {};
    return formatDate(value.date()) + QLatin1Char(' ') + QLocale::c().toString(value.time(), LongTimeFormat);
}

QString FormatSettings::formatMoney(Currency amount, bool groupThousands) const
{
    const qint64 v = amount.scaled();
    const quint64 magnitude = v < 0 ? 0 - quint64(v) : quint64(v);
    const quint64 cents = (magnitude + 50) / 100;
    const QString whole = QString::number(cents / 100);
    QString grouped;
    for (qsizetype i = 0; i < whole.size(); ++i) {
        if (groupThousands && i > 0 && (whole.size() - i) % 3 == 0 && !ThousandSeparator.isNull())
            grouped.append(ThousandSeparator);
        grouped.append(whole.at(i));
    }
    return QStringLiteral("%1%2%3%4")
        .arg(v < 0 && cents != 0 ? QStringLiteral("-") : QString(), grouped, QString(DecimalSeparator))
        .arg(cents % 100, 2, 10, QLatin1Char('0'));
}

QString FormatSettings::formatCurrency(Currency amount) const
{
    return CurrencyString.isEmpty() ? formatMoney(amount) : formatMoney(amount) + QChar(0x00A0) + CurrencyString;
}

QString FormatSettings::formatFloat(double value) const
{
    QString s = QString::number(value, 'g', 15);
    s.replace(QLatin1Char('.'), DecimalSeparator);
    return s;
}

double FormatSettings::parseFloat(const QString &text, bool *ok) const
{
    QString s = text.trimmed();
    s.remove(QLatin1Char(' ')).remove(QChar(0x00A0)).remove(QChar(0x202F));
    if (DecimalSeparator != QLatin1Char('.'))
        s.replace(DecimalSeparator, QLatin1Char('.'));
    s.replace(QLatin1Char(','), QLatin1Char('.'));
    bool good = false;
    const double d = s.toDouble(&good);
    if (ok)
        *ok = good;
    return good ? d : 0;
}

Currency FormatSettings::parseMoney(const QString &text, bool *ok) const
{
    auto fail = [ok] {
        if (ok)
            *ok = false;
        return Currency();
    };
    QString s = text.trimmed();
    if (!CurrencyString.isEmpty() && s.endsWith(CurrencyString))
        s = s.chopped(CurrencyString.size()).trimmed();
    if (DecimalSeparator != QLatin1Char(',') && DecimalSeparator != QLatin1Char('.'))
        s.replace(DecimalSeparator, QLatin1Char('.'));
    QString sign;
    if (s.startsWith(QLatin1Char('-')) || s.startsWith(QLatin1Char('+'))) {
        sign = s.left(1);
        s = s.mid(1);
    }
    qsizetype decimal = s.indexOf(QLatin1Char(','));
    if (decimal < 0)
        decimal = s.indexOf(QLatin1Char('.'));
    const QString whole = decimal < 0 ? s : s.left(decimal);
    // Thousand groups: the first of one to three digits, every later one of exactly three.
    QStringList groups;
    QString current;
    for (QChar c : whole) {
        if (isBlank(c) || c == ThousandSeparator) {
            groups.append(current);
            current.clear();
        } else {
            current.append(c);
        }
    }
    groups.append(current);
    if (groups.size() > 1) {
        if (!allDigits(groups.first()) || groups.first().size() > 3)
            return fail();
        for (qsizetype i = 1; i < groups.size(); ++i)
            if (!allDigits(groups.at(i)) || groups.at(i).size() != 3)
                return fail();
    }
    bool good = false;
    const Currency c = Currency::fromString(sign + groups.join(QString()) + (decimal < 0 ? QString() : s.mid(decimal)), &good);
    if (!good)
        return fail();
    if (ok)
        *ok = true;
    return c;
}

FormatSettings &formatSettings()
{
    static FormatSettings settings;
    return settings;
}

QLocale programLocale() { return QLocale(QLocale::Czech, QLocale::CzechRepublic); }
