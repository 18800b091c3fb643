#pragma once

#include <QString>
#include <QVariant>
#include <QtGlobal>

// Money: fixed point with four decimal places, held as ten-thousandths.
class Currency
{
public:
    constexpr Currency() = default;
    static constexpr Currency fromScaled(qint64 tenThousandths) { Currency c; c.m_v = tenThousandths; return c; }
    static Currency fromDouble(double v);
    // Accepts "1234.5", "1234,5", "-0.0001", "1 234,50"; ok is false for anything else.
    static Currency fromString(const QString &s, bool *ok = nullptr);
    // From a database value (integer, double, numeric text); null gives 0 with ok false.
    static Currency fromVariant(const QVariant &v, bool *ok = nullptr);

    constexpr qint64 scaled() const { return m_v; }
    double toDouble() const { return double(m_v) / 10000.0; }
    // Decimal text with a dot and all four places ("1234.5000"), for binding and storing.
    QString toSqlString() const;

    constexpr bool isZero() const { return m_v == 0; }
    friend constexpr Currency operator+(Currency a, Currency b) { return fromScaled(a.m_v + b.m_v); }
    friend constexpr Currency operator-(Currency a, Currency b) { return fromScaled(a.m_v - b.m_v); }
    friend constexpr Currency operator-(Currency a) { return fromScaled(-a.m_v); }
    Currency &operator+=(Currency b) { m_v += b.m_v; return *this; }
    Currency &operator-=(Currency b) { m_v -= b.m_v; return *this; }
    friend constexpr auto operator<=>(Currency, Currency) = default;

private:
    qint64 m_v = 0;
};
Q_DECLARE_METATYPE(Currency)
