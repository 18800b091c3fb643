#include "espis/EspisXml.h"

#include "app/Exception.h"

#include <QSet>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTime>

namespace EspisXml {

QString escape(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        switch (c.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        case '\r': out += QLatin1String("&#13;"); break;
        default: out += c;
        }
    }
    return out;
}

namespace {

// The characters that windows-1250 can carry.
const QSet<char32_t> &codePage()
{
    static const QSet<char32_t> chars = [] {
        QSet<char32_t> set;
        QStringDecoder decoder("windows-1250");
        for (int b = 0; b < 256; ++b) {
            const char byte = char(b);
            const QString s = decoder.decode(QByteArrayView(&byte, 1));
            if (s.size() == 1 && s.at(0) != QChar::ReplacementCharacter)
                set.insert(s.at(0).unicode());
        }
        return set;
    }();
    return chars;
}

QString numberError(const QString &name, const QString &text)
{
    return QStringLiteral("Odpověď eSpisu má v elementu <%1> neplatné číslo „%2“.").arg(name, text);
}

} // namespace

QByteArray toWindows1250(const QString &text)
{
    const QSet<char32_t> &allowed = codePage();
    QString safe;
    safe.reserve(text.size());
    for (auto it = text.cbegin(); it != text.cend(); ++it) {
        char32_t cp = it->unicode();
        if (it->isHighSurrogate() && it + 1 != text.cend() && (it + 1)->isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(*it, *(it + 1));
            ++it;
        }
        if (cp < 0x80 || allowed.contains(cp))
            safe += QChar(char16_t(cp));
        else
            safe += QStringLiteral("&#%1;").arg(uint(cp));
    }
    QStringEncoder encoder("windows-1250");
    return encoder.encode(safe);
}

QString formatDate(const QDate &value) { return value.toString(QStringLiteral("yyyy-MM-dd")); }
QString formatDate(const QDateTime &value) { return formatDate(value.date()); }

QDateTime parseDateTime(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    const QDate date = QDate::fromString(t.left(10), QStringLiteral("yyyy-MM-dd"));
    QTime time(0, 0);
    QString rest = t.mid(10);
    if (!rest.isEmpty() && (rest.at(0) == QLatin1Char(' ') || rest.at(0) == QLatin1Char('T')))
        rest = rest.mid(1).trimmed();
    if (!rest.isEmpty()) {
        time = QTime();
        for (const char *f : {"H:mm:ss.zzz", "H:mm:ss", "H:mm"}) {
            time = QTime::fromString(rest, QLatin1String(f));
            if (time.isValid())
                break;
        }
    }
    if (!date.isValid() || !time.isValid())
        throw EConvertError(QStringLiteral("„%1“ není platné datum.").arg(text));
    return QDateTime(date, time);
}

QDomElement child(const QDomElement &parent, const QString &name)
{
    return parent.isNull() ? QDomElement() : parent.firstChildElement(name);
}

void read(const QDomElement &parent, const QString &name, QString &target)
{
    const QString v = child(parent, name).text();
    if (!v.isEmpty())
        target = v;
}

void read(const QDomElement &parent, const QString &name, qint64 &target)
{
    const QString v = child(parent, name).text().trimmed();
    if (v.isEmpty())
        return;
    bool ok = false;
    const qint64 n = v.toLongLong(&ok);
    if (!ok)
        throw EConvertError(numberError(name, v));
    target = n;
}

void read(const QDomElement &parent, const QString &name, int &target)
{
    qint64 n = target;
    read(parent, name, n);
    if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max())
        throw EConvertError(numberError(name, QString::number(n)));
    target = int(n);
}

void read(const QDomElement &parent, const QString &name, QDateTime &target)
{
    const QString v = child(parent, name).text();
    if (!v.trimmed().isEmpty())
        target = parseDateTime(v);
}

qint64 attributeNumber(const QDomElement &element, const QString &name)
{
    const QString v = element.attribute(name).trimmed();
    if (v.isEmpty())
        return 0;
    bool ok = false;
    const qint64 n = v.toLongLong(&ok);
    if (!ok)
        throw EConvertError(QStringLiteral("Odpověď eSpisu má v atributu %1 neplatné číslo „%2“.").arg(name, v));
    return n;
}

} // namespace EspisXml
