/*
 * Turns the date texts of a condition into QDateTime and writes texts as quoted literals.
 * parseDate() picks a form by regular expression and passes year, month and day to build(), which
 * adds the time by way of parseTime(). A failure at any step ends in an invalid QDateTime, which
 * callers must test for.
 */
#include "data/condition/ConditionLiteral.h"

#include <QRegularExpression>

namespace {

QTime parseTime(const QString &text, bool *ok)
{
    static const QRegularExpression re(QStringLiteral("^(\\d{1,2}):(\\d{2})(?::(\\d{2}))?$"));
    const auto m = re.match(text);
    *ok = false;
    if (!m.hasMatch())
        return {};
    // Missing seconds count as 0. The pattern lets 25:00 through, and QTime's own range check
    // refuses it.
    const QTime t(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).isEmpty() ? 0 : m.captured(3).toInt());
    *ok = t.isValid();
    return t;
}

QDateTime build(int y, int mo, int d, const QString &timeText)
{
    const QDate date(y, mo, d);
    if (!date.isValid() || y < 1)
        return {};
    QTime time(0, 0);
    if (!timeText.isEmpty()) {
        bool ok = false;
        time = parseTime(timeText, &ok);
        if (!ok)
            return {};
    }
    return QDateTime(date, time);
}

} // namespace

QDateTime ConditionLiteral::parseDate(const QString &text, ConditionDialect dialect)
{
    // The last group takes any word, so "5.3.2024 abc" matches here and is refused in build()
    // rather than tried in another form.
    static const QRegularExpression dotted(QStringLiteral("^(\\d{1,2})\\.\\s?(\\d{1,2})\\.\\s?(\\d{4})(?:\\s+(\\S+))?$"));
    static const QRegularExpression iso(QStringLiteral("^(\\d{4})-(\\d{1,2})-(\\d{1,2})(?:[T\\s]\\s*(\\S+))?$"));
    static const QRegularExpression slashed(QStringLiteral("^(\\d{1,2})/(\\d{1,2})/(\\d{4})(?:\\s+(\\S+))?$"));
    const QString t = text.trimmed();
    if (auto m = dotted.match(t); m.hasMatch())
        return build(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt(), m.captured(4));
    if (auto m = iso.match(t); m.hasMatch())
        return build(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4));
    // Here the month comes first: "03/05/2024" is 5 March.
    if (dialect == ConditionDialect::Local)
        if (auto m = slashed.match(t); m.hasMatch())
            return build(m.captured(3).toInt(), m.captured(1).toInt(), m.captured(2).toInt(), m.captured(4));
    return {};
}

QDateTime ConditionLiteral::parseStyle104(const QString &text)
{
    // Without this check parseDate() would also take "2024-03-05", which has no dots and is not
    // style 104.
    if (!text.contains(QLatin1Char('.')))
        return {};
    return parseDate(text, ConditionDialect::Server);
}

QString ConditionLiteral::dateForms(ConditionDialect dialect)
{
    return dialect == ConditionDialect::Local
        ? QStringLiteral("#mm/dd/rrrr hh:mm:ss#, #d.M.rrrr# nebo #rrrr-mm-dd#")
        : QStringLiteral("#d.M.rrrr#, #d.M.rrrr h:mm:ss# nebo #rrrr-mm-dd#");
}

QString ConditionLiteral::quote(const QString &text)
{
    QString out = text;
    out.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + out + QLatin1Char('\'');
}
