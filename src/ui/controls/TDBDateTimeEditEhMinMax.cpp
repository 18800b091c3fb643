#include "ui/controls/TDBDateTimeEditEhMinMax.h"

#include <QDateTime>
#include <QKeyEvent>
#include <QRegularExpression>

#include "app/FormatSettings.h"
#include "data/dataset/TField.h"

namespace {
QString dmy(const QDate &d) { return formatSettings().formatDate(d); }

int fullYear(int year, int digits)
{
    if (digits == 2)
        return year < 50 ? 2000 + year : 1900 + year;
    return year;
}
} // namespace

TDBDateTimeEditEhMinMax::TDBDateTimeEditEhMinMax(QWidget *parent) : TDBCustomEdit(parent)
{
    setPlaceholderText(QStringLiteral("d.m.rrrr"));
}

bool TDBDateTimeEditEhMinMax::ParseDate(const QString &raw, QDate &date, const QDate &today)
{
    QString text = raw.trimmed();
    text.remove(QLatin1Char(' '));
    date = QDate();
    if (text.isEmpty())
        return true;
    static const QRegularExpression dotted(QStringLiteral("^(\\d{1,2})\\.(\\d{1,2})\\.(\\d{2}|\\d{4})?$"));
    static const QRegularExpression digits(QStringLiteral("^(\\d{2})(\\d{2})(\\d{2}|\\d{4})$"));
    QRegularExpressionMatch m = dotted.match(text);
    if (!m.hasMatch())
        m = digits.match(text);
    if (!m.hasMatch())
        return false;
    const int day = m.captured(1).toInt();
    const int month = m.captured(2).toInt();
    const QString y = m.captured(3);
    const int year = y.isEmpty() ? today.year() : fullYear(y.toInt(), int(y.size()));
    if (!QDate::isValid(year, month, day))
        return false;
    date = QDate(year, month, day);
    return true;
}

QString TDBDateTimeEditEhMinMax::CheckDate(const QString &text, const QDate &min, const QDate &max, const QDate &today)
{
    QDate d;
    if (!ParseDate(text, d, today))
        return QStringLiteral("„%1“ není platné datum. Zapište datum ve tvaru den.měsíc.rok, například 5.3.2008.")
            .arg(text.trimmed());
    if (d.isValid() && (d < min || d > max))
        return QStringLiteral("Datum %1 je mimo povolený rozsah od %2 do %3.").arg(dmy(d), dmy(min), dmy(max));
    return {};
}

QString TDBDateTimeEditEhMinMax::FormatValue(const QVariant &value, bool) const
{
    if (!value.isValid() || value.isNull())
        return {};
    return dmy(value.toDateTime().date());
}

bool TDBDateTimeEditEhMinMax::ParseText(const QString &text, QVariant &value, QString &message) const
{
    message = CheckDate(text, m_min, m_max);
    if (!message.isEmpty())
        return false;
    QDate d;
    ParseDate(text, d);
    if (!d.isValid()) {
        value = QVariant();
        return true;
    }
    // The time of day the field held stays.
    const TField *f = Field();
    const QDateTime old = f && !f->IsNull() ? f->AsDateTime() : QDateTime();
    value = QDateTime(d, old.isValid() ? old.time() : QTime(0, 0));
    return true;
}

void TDBDateTimeEditEhMinMax::keyPressEvent(QKeyEvent *event)
{
    const bool today = event->key() == Qt::Key_T || (event->key() == Qt::Key_Semicolon && (event->modifiers() & Qt::ControlModifier));
    const bool step = event->key() == Qt::Key_Plus || event->key() == Qt::Key_Minus;
    if ((today || step) && !isReadOnly()) {
        QDate d;
        if (!ParseDate(text(), d) || (!d.isValid() && step))
            d = QDate::currentDate();
        else if (step)
            d = d.addDays(event->key() == Qt::Key_Plus ? 1 : -1);
        if (today)
            d = QDate::currentDate();
        if (d >= m_min && d <= m_max) {
            const QString s = dmy(d);
            selectAll();
            insert(s); // as typed: textEdited follows
        }
        return;
    }
    TDBCustomEdit::keyPressEvent(event);
}
