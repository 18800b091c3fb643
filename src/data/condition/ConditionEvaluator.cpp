/*
 * Decides in memory whether a row meets a condition tree. truth() walks the predicate nodes
 * recursively; for their operands it calls value(), which reads a row column through normalized()
 * or returns a literal, and compare() then orders two such values under the type that
 * compareType() finds. Null travels along this path as the sign of the unknown: a missing or
 * inconvertible value becomes a null QVariant, then an empty result of compare(), then
 * Truth::Unknown.
 */
#include "data/condition/ConditionEvaluator.h"

#include "app/Currency.h"

#include <QDateTime>

using Truth = ConditionEvaluator::Truth;

namespace {

Truth fromBool(bool b) { return b ? Truth::True : Truth::False; }

Truth negate(Truth t)
{
    return t == Truth::Unknown ? t : fromBool(t == Truth::False);
}

// A blank between date and time is replaced by "T" first, so "2024-03-05 14:30:00" is parsed as
// ISO text. A date alone becomes its midnight, and text in none of the forms tried gives an
// invalid QDateTime.
QDateTime dateFromText(const QString &text)
{
    QString s = text.trimmed();
    if (s.size() > 10 && s.at(10) == QLatin1Char(' '))
        s[10] = QLatin1Char('T');
    QDateTime d = QDateTime::fromString(s, Qt::ISODateWithMs);
    if (!d.isValid())
        d = QDateTime::fromString(s, Qt::ISODate);
    if (!d.isValid()) {
        const QDate day = QDate::fromString(s, Qt::ISODate);
        if (day.isValid())
            d = QDateTime(day, QTime(0, 0));
    }
    return d;
}

// Seconds on a naive clock: the date and time as written, whatever their time zone.
qint64 clockSeconds(const QDateTime &d)
{
    // Integer division drops the milliseconds, so 10:00:00 and 10:00:00.900 compare as equal.
    return d.date().toJulianDay() * 86400 + d.time().msecsSinceStartOfDay() / 1000;
}

} // namespace

QVariant ConditionEvaluator::normalized(const QVariant &v, ValueType type)
{
    if (!v.isValid() || v.isNull())
        return {};
    bool ok = true;
    switch (type) {
    case ValueType::String:
        return v.toString();
    case ValueType::Integer: {
        const qlonglong i = v.toLongLong(&ok);
        // A value that cannot be converted turns into null, so IS NULL holds for it and
        // comparisons with it are unknown.
        return ok ? QVariant(i) : QVariant();
    }
    case ValueType::Money: {
        const Currency c = Currency::fromVariant(v, &ok);
        return ok ? QVariant::fromValue(c) : QVariant();
    }
    case ValueType::DateTime: {
        QDateTime d;
        if (v.typeId() == QMetaType::QDateTime)
            d = v.toDateTime();
        else if (v.typeId() == QMetaType::QDate)
            d = QDateTime(v.toDate(), QTime(0, 0));
        else
            d = dateFromText(v.toString());
        return d.isValid() ? QVariant(d) : QVariant();
    }
    case ValueType::Boolean:
        if (v.typeId() == QMetaType::QString) {
            const QString s = v.toString().trimmed().toLower();
            if (s == QLatin1String("1") || s == QLatin1String("true"))
                return true;
            if (s == QLatin1String("0") || s == QLatin1String("false"))
                return false;
            return {};
        }
        return v.toBool();
    case ValueType::Null:
        break;
    }
    return {};
}

QVariant ConditionEvaluator::value(const ConditionNode &n) const
{
    switch (n.kind) {
    case ConditionNode::Kind::Column:
        return normalized(m_row.value(n.column), n.type);
    case ConditionNode::Kind::Literal:
        return n.value;
    case ConditionNode::Kind::DateDiff: {
        const QVariant from = value(*n.children[0]);
        const QVariant to = value(*n.children[1]);
        if (from.isNull() || to.isNull())
            return {};
        // Whole calendar days with the time of day ignored: 5 March 23:59 to 6 March 00:01 gives
        // 1, and a second date before the first gives a negative number.
        return qlonglong(from.toDateTime().date().daysTo(to.toDateTime().date()));
    }
    default:
        return {};
    }
}

std::optional<int> ConditionEvaluator::compare(const QVariant &a, const QVariant &b, ValueType as, bool exact)
{
    if (a.isNull() || b.isNull())
        return std::nullopt;
    auto sign = [](auto x, auto y) { return x < y ? -1 : (y < x ? 1 : 0); };
    switch (as) {
    case ValueType::String:
        if (exact)
            return sign(QString::compare(a.toString(), b.toString()), 0);
        // Both sides are folded, so "ABC" equals "abc"; exact comparisons have returned above.
        return sign(QString::compare(a.toString().toCaseFolded(), b.toString().toCaseFolded()), 0);
    case ValueType::Integer:
    case ValueType::Money:
        // Two integers are compared as such, without passing through Currency; a mixed pair, such
        // as an integer column against 2.5, is converted on both sides.
        if (a.typeId() == QMetaType::LongLong && b.typeId() == QMetaType::LongLong)
            return sign(a.toLongLong(), b.toLongLong());
        return sign(Currency::fromVariant(a), Currency::fromVariant(b));
    case ValueType::DateTime:
        return sign(clockSeconds(a.toDateTime()), clockSeconds(b.toDateTime()));
    case ValueType::Boolean:
        return sign(int(a.toBool()), int(b.toBool()));
    case ValueType::Null:
        break;
    }
    return std::nullopt;
}

Truth ConditionEvaluator::truth(const ConditionNode &n) const
{
    using K = ConditionNode::Kind;
    switch (n.kind) {
    case K::And: {
        Truth t = Truth::True;
        for (const auto &c : n.children) {
            const Truth x = truth(*c);
            // False settles an And at once, even after an unknown child, while an unknown child
            // has to wait for the rest; Or does the same with True.
            if (x == Truth::False)
                return Truth::False;
            if (x == Truth::Unknown)
                t = Truth::Unknown;
        }
        return t;
    }
    case K::Or: {
        Truth t = Truth::False;
        for (const auto &c : n.children) {
            const Truth x = truth(*c);
            if (x == Truth::True)
                return Truth::True;
            if (x == Truth::Unknown)
                t = Truth::Unknown;
        }
        return t;
    }
    case K::Not:
        return negate(truth(*n.children[0]));
    case K::IsNull:
        // Gives True or False, never Unknown: for a null value the inequality is true under IS
        // NULL and false under IS NOT NULL.
        return fromBool(value(*n.children[0]).isNull() != n.negated);
    case K::Compare: {
        const auto c = compare(value(*n.children[0]), value(*n.children[1]), n.compareType(), n.exact);
        if (!c)
            return Truth::Unknown;
        switch (n.op) {
        case ConditionNode::Op::Eq: return fromBool(*c == 0);
        case ConditionNode::Op::Ne: return fromBool(*c != 0);
        case ConditionNode::Op::Lt: return fromBool(*c < 0);
        case ConditionNode::Op::Le: return fromBool(*c <= 0);
        case ConditionNode::Op::Gt: return fromBool(*c > 0);
        case ConditionNode::Op::Ge: return fromBool(*c >= 0);
        }
        return Truth::Unknown;
    }
    case K::Like: {
        const QVariant v = value(*n.children[0]);
        if (v.isNull())
            return Truth::Unknown;
        return fromBool(n.pattern.matches(v.toString()) != n.negated);
    }
    case K::Between: {
        const ValueType as = n.compareType();
        const QVariant v = value(*n.children[0]);
        const auto lo = compare(v, value(*n.children[1]), as);
        const auto hi = compare(v, value(*n.children[2]), as);
        // v >= lo AND v <= hi, with unknowns.
        const Truth a = lo ? fromBool(*lo >= 0) : Truth::Unknown;
        const Truth b = hi ? fromBool(*hi <= 0) : Truth::Unknown;
        // One false bound decides even if the other is null: 5 NOT BETWEEN 10 AND NULL is True,
        // because 5 >= 10 is false.
        Truth t = (a == Truth::False || b == Truth::False) ? Truth::False
            : (a == Truth::Unknown || b == Truth::Unknown) ? Truth::Unknown : Truth::True;
        return n.negated ? negate(t) : t;
    }
    case K::In: {
        const ValueType as = n.compareType();
        const QVariant v = value(*n.children[0]);
        Truth t = Truth::False;
        // Starts at 1 because child 0 is the tested value. A null item leaves the result unknown
        // unless a later item matches, so 5 NOT IN (1, NULL) is Unknown and does not let the row
        // through.
        for (size_t i = 1; i < n.children.size() && t != Truth::True; ++i) {
            const auto c = compare(v, value(*n.children[i]), as, n.exact);
            if (!c)
                t = Truth::Unknown;
            else if (*c == 0)
                t = Truth::True;
        }
        return n.negated ? negate(t) : t;
    }
    default:
        return Truth::Unknown;
    }
}
