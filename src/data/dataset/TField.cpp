#include "data/dataset/TField.h"

#include "app/FormatSettings.h"

#include "app/Exception.h"
#include "data/dataset/TDataSet.h"

#include <QLocale>
#include <cmath>
#include <limits>

namespace {
bool isNullValue(const QVariant &v) { return !v.isValid() || v.isNull(); }

QDateTime parseDateTime(const QString &text, bool *ok)
{
    static const char *const formats[] = {"d.M.yyyy", "d.M.yyyy H:mm", "d.M.yyyy H:mm:ss", "yyyy-MM-dd HH:mm:ss.zzz",
                                          "yyyy-MM-dd HH:mm:ss", "yyyy-MM-ddTHH:mm:ss.zzz", "yyyy-MM-ddTHH:mm:ss",
                                          "yyyy-MM-dd HH:mm", "yyyy-MM-dd"};
    const QString t = text.trimmed();
    for (const char *f : formats) {
        const QString format = QString::fromLatin1(f);
        QDateTime dt = QDateTime::fromString(t, format);
        if (!dt.isValid() && !format.contains(QLatin1Char('H'))) {
            const QDate d = QDate::fromString(t, format);
            if (d.isValid())
                dt = QDateTime(d, QTime(0, 0));
        }
        if (dt.isValid()) {
            *ok = true;
            return dt;
        }
    }
    *ok = false;
    return {};
}

[[noreturn]] void badValue(const QString &field, const QVariant &value, const char *what)
{
    throw EConvertError(QStringLiteral("Hodnota „%1” není %2 (položka %3).")
                            .arg(value.toString(), QString::fromUtf8(what), field));
}

qlonglong toWhole(const TField &f, const QVariant &v)
{
    bool ok = false;
    qlonglong n = 0;
    switch (v.typeId()) {
    case QMetaType::Bool: return v.toBool() ? 1 : 0;
    case QMetaType::Double: case QMetaType::Float: {
        const double d = v.toDouble();
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9e18)
            return qlonglong(d);
        badValue(f.FieldName(), v, "celé číslo");
    }
    default:
        if (v.metaType() == QMetaType::fromType<Currency>()) {
            const qint64 s = v.value<Currency>().scaled();
            if (s % 10000 == 0)
                return s / 10000;
            badValue(f.FieldName(), v, "celé číslo");
        }
        n = v.toString().trimmed().toLongLong(&ok);
        if (!ok)
            badValue(f.FieldName(), v, "celé číslo");
        return n;
    }
}
} // namespace

TField::TField(TDataSet *dataSet, QString fieldName, TFieldType type, int size, TFieldKind kind)
    : m_dataSet(dataSet), m_name(std::move(fieldName)), m_type(type), m_size(size), m_kind(kind)
{
}

void TField::SetLookup(TDataSet *list, const QString &keyFields, const QString &lookupKeyFields,
                       const QString &resultField)
{
    m_lookupDataSet = list;
    m_keyFields = keyFields;
    m_lookupKeyFields = lookupKeyFields;
    m_lookupResultField = resultField;
}

QVariant TField::Value() const { return m_dataSet->FieldValue(*this); }
QVariant TField::OldValue() const { return m_dataSet->FieldOldValue(*this); }
void TField::SetValue(const QVariant &value) { m_dataSet->SetFieldValue(*this, value); }

QVariant TField::Coerce(const QVariant &v) const
{
    if (isNullValue(v))
        return {};
    const bool text = v.typeId() == QMetaType::QString;
    if (text && m_type != TFieldType::String && v.toString().trimmed().isEmpty())
        return {};
    switch (m_type) {
    case TFieldType::String: {
        QString s = v.typeId() == QMetaType::QDateTime ? v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
            : v.metaType() == QMetaType::fromType<Currency>() ? v.value<Currency>().toSqlString()
                                                              : v.toString();
        if (m_size > 0 && s.size() > m_size)
            throw EConvertError(TooLongMessage());
        return s;
    }
    case TFieldType::SmallInt: {
        const qlonglong n = toWhole(*this, v);
        if (n < std::numeric_limits<qint16>::min() || n > std::numeric_limits<qint16>::max())
            badValue(m_name, v, "celé číslo v rozsahu -32768 až 32767");
        return int(n);
    }
    case TFieldType::Integer: {
        const qlonglong n = toWhole(*this, v);
        if (n < std::numeric_limits<qint32>::min() || n > std::numeric_limits<qint32>::max())
            badValue(m_name, v, "celé číslo v rozsahu typu Integer");
        return int(n);
    }
    case TFieldType::LargeInt: return toWhole(*this, v);
    case TFieldType::Currency: {
        bool ok = false;
        const Currency c = Currency::fromVariant(v, &ok);
        if (!ok)
            badValue(m_name, v, "částka");
        return QVariant::fromValue(c);
    }
    case TFieldType::DateTime: {
        if (v.typeId() == QMetaType::QDateTime)
            return v.toDateTime();
        if (v.typeId() == QMetaType::QDate)
            return QDateTime(v.toDate(), QTime(0, 0));
        bool ok = false;
        const QDateTime dt = parseDateTime(v.toString(), &ok);
        if (!ok)
            badValue(m_name, v, "datum");
        return dt;
    }
    case TFieldType::Boolean: {
        if (v.typeId() == QMetaType::Bool)
            return v.toBool();
        const QString s = v.toString().trimmed().toLower();
        if (s == QLatin1String("1") || s == QLatin1String("true") || s == QLatin1String("ano") || s == QLatin1String("t"))
            return true;
        if (s == QLatin1String("0") || s == QLatin1String("false") || s == QLatin1String("ne") || s == QLatin1String("f"))
            return false;
        badValue(m_name, v, "logická hodnota");
    }
    case TFieldType::Float: {
        if (v.metaType() == QMetaType::fromType<Currency>())
            return v.value<Currency>().toDouble();
        bool ok = false;
        const double d = text ? QString(v.toString()).replace(QLatin1Char(','), QLatin1Char('.')).trimmed().toDouble(&ok)
                              : v.toDouble(&ok);
        if (!ok)
            badValue(m_name, v, "číslo");
        return d;
    }
    }
    return v;
}

QString TField::TooLongMessage() const
{
    const QString znaku = m_size == 1 ? QStringLiteral("znak") : m_size <= 4 ? QStringLiteral("znaky") : QStringLiteral("znaků");
    return QStringLiteral("Položka „%1“ smí mít nejvýše %2 %3.").arg(DisplayLabel()).arg(m_size).arg(znaku);
}

QString TField::FormatValue(TFieldType type, const QVariant &v)
{
    if (isNullValue(v))
        return {};
    switch (type) {
    case TFieldType::Currency: return formatSettings().formatMoney(v.value<Currency>());
    case TFieldType::DateTime: {
        const QDateTime dt = v.toDateTime();
        if (dt.time() == QTime(0, 0))
            return formatSettings().formatDate(dt.date());
        return formatSettings().formatDateTime(dt);
    }
    case TFieldType::Boolean: return v.toBool() ? QStringLiteral("Ano") : QStringLiteral("Ne");
    case TFieldType::Float: return QLocale(QLocale::Czech, QLocale::CzechRepublic).toString(v.toDouble(), 'g', 15);
    default: return v.toString();
    }
}

QString TField::DisplayText() const { return FormatValue(m_type, Value()); }

QString TField::AsString() const
{
    const QVariant v = Value();
    if (m_type == TFieldType::Currency && !isNullValue(v)) {
        QString s = v.value<Currency>().toSqlString();
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(QLatin1Char('.')))
            s.chop(1);
        return s.replace(QLatin1Char('.'), QLatin1Char(','));
    }
    if (m_type == TFieldType::String)
        return v.toString();
    return FormatValue(m_type, v);
}

void TField::SetAsString(const QString &text)
{
    if (m_type != TFieldType::String && text.trimmed().isEmpty())
        SetValue(QVariant());
    else
        SetValue(text);
}

int TField::AsInteger() const
{
    const QVariant v = Value();
    return isNullValue(v) ? 0 : int(toWhole(*this, v));
}

qlonglong TField::AsLargeInt() const
{
    const QVariant v = Value();
    return isNullValue(v) ? 0 : toWhole(*this, v);
}

Currency TField::AsCurrency() const
{
    const QVariant v = Value();
    return isNullValue(v) ? Currency() : Currency::fromVariant(v);
}

QDateTime TField::AsDateTime() const
{
    const QVariant v = Value();
    if (isNullValue(v))
        return {};
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    bool ok = false;
    const QDateTime dt = parseDateTime(v.toString(), &ok);
    return ok ? dt : QDateTime();
}

bool TField::AsBoolean() const
{
    const QVariant v = Value();
    return !isNullValue(v) && v.toBool();
}

double TField::AsFloat() const
{
    const QVariant v = Value();
    if (isNullValue(v))
        return 0;
    if (v.metaType() == QMetaType::fromType<Currency>())
        return v.value<Currency>().toDouble();
    return v.toDouble();
}
