#include "app/Currency.h"

#include <cmath>

Currency Currency::fromDouble(double v) { return fromScaled(qint64(std::llround(v * 10000.0))); }

Currency Currency::fromString(const QString &text, bool *ok)
{
    QString s = text.trimmed();
    s.remove(QLatin1Char(' '));
    s.remove(QChar(0x00A0));
    s.replace(QLatin1Char(','), QLatin1Char('.'));
    bool neg = false;
    if (s.startsWith(QLatin1Char('-')) || s.startsWith(QLatin1Char('+'))) {
        neg = s.startsWith(QLatin1Char('-'));
        s.remove(0, 1);
    }
    const qsizetype dot = s.indexOf(QLatin1Char('.'));
    const QString whole = dot < 0 ? s : s.left(dot);
    QString frac = dot < 0 ? QString() : s.mid(dot + 1);
    auto digits = [](const QString &t) {
        for (QChar c : t)
            if (!c.isDigit() || c.unicode() > '9')
                return false;
        return true;
    };
    bool good = !s.isEmpty() && (!whole.isEmpty() || !frac.isEmpty()) && digits(whole) && digits(frac)
        && whole.size() <= 14;
    qint64 v = 0;
    if (good) {
        v = whole.isEmpty() ? 0 : whole.toLongLong() * 10000;
        // Round half away from zero beyond the fourth place.
        QString four = (frac + QStringLiteral("0000")).left(4);
        v += four.toLongLong();
        if (frac.size() > 4 && frac.at(4) >= QLatin1Char('5'))
            v += 1;
    }
    if (ok)
        *ok = good;
    return fromScaled(neg ? -v : v);
}

Currency Currency::fromVariant(const QVariant &v, bool *ok)
{
    if (v.isNull() || !v.isValid()) {
        if (ok)
            *ok = false;
        return {};
    }
    if (v.canConvert<Currency>() && v.metaType() == QMetaType::fromType<Currency>()) {
        if (ok)
            *ok = true;
        return v.value<Currency>();
    }
    switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::LongLong: case QMetaType::UInt: case QMetaType::ULongLong:
    case QMetaType::Short: case QMetaType::UShort:
        if (ok)
            *ok = true;
        return fromScaled(v.toLongLong() * 10000);
    case QMetaType::Double: case QMetaType::Float:
        if (ok)
            *ok = true;
        return fromDouble(v.toDouble());
    default:
        return fromString(v.toString(), ok);
    }
}

QString Currency::toSqlString() const
{
    const qint64 a = m_v < 0 ? -m_v : m_v;
    return QStringLiteral("%1%2.%3")
        .arg(m_v < 0 ? QStringLiteral("-") : QString())
        .arg(a / 10000)
        .arg(a % 10000, 4, 10, QLatin1Char('0'));
}
