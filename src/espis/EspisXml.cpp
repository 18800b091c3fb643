#include "espis/EspisXml.h"

#include "app/Exception.h"
#include "app/XmlText.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <QTime>
#include <QXmlStreamReader>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace EspisXml {

QString escape(const QString &value)
{
    const auto zvlastni = [](QChar c) {
        const char16_t u = c.unicode();
        return u == '&' || u == '<' || u == '>' || u == '"' || u == '\r';
    };
    const QString text = XmlText::clean(value);
    if (std::none_of(text.cbegin(), text.cend(), zvlastni))
        return text;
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

// Each character that windows-1250 can carry, with its byte as the encoder writes it; -1 for the rest.
struct KodovaStranka
{
    std::vector<qint16> bajt;
    bool jednobajtova = true; // every such character encodes to one byte
    bool ascii = true;        // the characters below 0x80 are their own bytes
};

const KodovaStranka &codePage()
{
    static const KodovaStranka tabulka = [] {
        KodovaStranka t;
        QStringDecoder decoder("windows-1250");
        QStringEncoder encoder("windows-1250");
        const auto zapsat = [&](char16_t c) {
            const QByteArray b = encoder.encode(QStringView(&c, 1));
            if (b.size() != 1)
                t.jednobajtova = false;
            if (c >= t.bajt.size())
                t.bajt.resize(c + 1, -1);
            t.bajt[c] = qint16(uchar(b.isEmpty() ? 0 : b.at(0)));
            if (c < 0x80 && (b.size() != 1 || t.bajt[c] != c))
                t.ascii = false;
        };
        for (char16_t c = 0; c < 0x80; ++c)
            zapsat(c);
        for (int b = 0x80; b < 256; ++b) {
            const char byte = char(b);
            const QString s = decoder.decode(QByteArrayView(&byte, 1));
            if (s.size() == 1 && s.at(0) != QChar::ReplacementCharacter)
                zapsat(s.at(0).unicode());
        }
        return t;
    }();
    return tabulka;
}

// The general way, through the encoder; for a code page whose characters are not all one byte.
void appendPresKoder(QByteArray &out, QStringView text)
{
    const KodovaStranka &tabulka = codePage();
    QString safe;
    safe.reserve(text.size());
    for (auto it = text.cbegin(); it != text.cend(); ++it) {
        char32_t cp = it->unicode();
        if (it->isHighSurrogate() && it + 1 != text.cend() && (it + 1)->isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(*it, *(it + 1));
            ++it;
        }
        if (cp < tabulka.bajt.size() && tabulka.bajt[cp] >= 0)
            safe += QChar(char16_t(cp));
        else
            safe += QStringLiteral("&#%1;").arg(uint(cp));
    }
    QStringEncoder encoder("windows-1250");
    out += encoder.encode(safe);
}

QString numberError(QAnyStringView name, const QString &text)
{
    return QStringLiteral("Odpověď eSpisu má v elementu <%1> neplatné číslo „%2“.").arg(name.toString(), text);
}

} // namespace

void appendWindows1250(QByteArray &out, QStringView text)
{
    const KodovaStranka &tabulka = codePage();
    if (!tabulka.jednobajtova) {
        appendPresKoder(out, text);
        return;
    }
    const qsizetype zacatek = out.size();
    out.resize(zacatek + text.size());
    char *z = out.data() + zacatek;
    const qint16 *bajt = tabulka.bajt.data();
    const std::size_t velikost = tabulka.bajt.size();
    const char32_t ascii = tabulka.ascii ? 0x80 : 0;
    for (auto it = text.cbegin(); it != text.cend(); ++it) {
        char32_t cp = it->unicode();
        if (cp < ascii) {
            *z++ = char(cp);
            continue;
        }
        if (cp < velikost && bajt[cp] >= 0) {
            *z++ = char(bajt[cp]);
            continue;
        }
        if (it->isHighSurrogate() && it + 1 != text.cend() && (it + 1)->isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(*it, *(it + 1));
            ++it;
        }
        // A character reference, longer than the one character reserved for it.
        char odkaz[16];
        const int n = std::snprintf(odkaz, sizeof odkaz, "&#%u;", unsigned(cp));
        const qsizetype pozice = z - out.data();
        out.resize(out.size() + n - 1);
        z = out.data() + pozice;
        std::memcpy(z, odkaz, std::size_t(n));
        z += n;
    }
    out.resize(z - out.data());
}

QByteArray toWindows1250(const QString &text)
{
    QByteArray out;
    appendWindows1250(out, text);
    return out;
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

bool read(const QByteArray &bytes, Handler &handler, QString *chyba, int *radek, int *sloupec)
{
    // One reader for every reply (its set-up is a good part of reading a short reply); left empty.
    static QXmlStreamReader reader;
    reader.setNamespaceProcessing(false);
    reader.addData(bytes);
    int hloubka = 0;
    while (!reader.atEnd() && !reader.hasError()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            if (++hloubka > MaxHloubka) {
                reader.raiseError(QStringLiteral("elementy vnořené hlouběji než %1 úrovní").arg(MaxHloubka));
                break;
            }
            handler.startElement(reader, hloubka);
            break;
        case QXmlStreamReader::EndElement:
            --hloubka;
            handler.endElement();
            break;
        case QXmlStreamReader::Characters:
            if (hloubka > 0 && (reader.isCDATA() || (!reader.isWhitespace() && !reader.text().trimmed().isEmpty())))
                handler.text(reader);
            break;
        case QXmlStreamReader::EntityReference:
            if (hloubka > 0)
                handler.entityReference(reader);
            break;
        default: // declaration, comments, processing instructions, DTD: nothing a reply is read for
            break;
        }
    }
    const bool precteno = !reader.hasError();
    if (!precteno) {
        if (chyba)
            *chyba = reader.errorString();
        if (radek)
            *radek = int(reader.lineNumber());
        if (sloupec)
            *sloupec = int(reader.columnNumber());
    }
    reader.clear();
    return precteno;
}

namespace {

// Builds the document while reading, so that the depth is checked on the way: QDom takes time
// quadratic in the depth.
class StavbaDokumentu final : public Handler
{
public:
    explicit StavbaDokumentu(QDomDocument &doc) : m_doc(doc) {}

    void startElement(const QXmlStreamReader &reader, int) override
    {
        QDomElement e = m_doc.createElement(reader.qualifiedName().toString());
        for (const QXmlStreamAttribute &a : reader.attributes())
            e.setAttribute(a.qualifiedName().toString(), a.value().toString());
        if (m_uzel.isNull())
            m_doc.appendChild(e);
        else
            m_uzel.appendChild(e);
        m_uzel = e;
    }
    void endElement() override { m_uzel = m_uzel.parentNode().toElement(); }
    void text(const QXmlStreamReader &reader) override
    {
        if (reader.isCDATA())
            m_uzel.appendChild(m_doc.createCDATASection(reader.text().toString()));
        else
            m_uzel.appendChild(m_doc.createTextNode(reader.text().toString()));
    }
    void entityReference(const QXmlStreamReader &reader) override
    {
        m_uzel.appendChild(m_doc.createEntityReference(reader.name().toString()));
    }

private:
    QDomDocument &m_doc;
    QDomElement m_uzel; // null outside the root element
};

} // namespace

bool parse(const QByteArray &bytes, QDomDocument &doc, QString *chyba, int *radek, int *sloupec)
{
    doc = QDomDocument();
    StavbaDokumentu stavba(doc);
    if (read(bytes, stavba, chyba, radek, sloupec))
        return true;
    doc = QDomDocument();
    return false;
}

QDomElement child(const QDomElement &parent, const QString &name)
{
    return parent.isNull() ? QDomElement() : parent.firstChildElement(name);
}

void assign(QAnyStringView, const QString &text, QString &target)
{
    if (!text.isEmpty())
        target = text;
}

void assign(QAnyStringView name, const QString &text, qint64 &target)
{
    const QString v = text.trimmed();
    if (v.isEmpty())
        return;
    bool ok = false;
    const qint64 n = v.toLongLong(&ok);
    if (!ok)
        throw EConvertError(numberError(name, v));
    target = n;
}

void assign(QAnyStringView name, const QString &text, int &target)
{
    qint64 n = target;
    assign(name, text, n);
    if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max())
        throw EConvertError(numberError(name, QString::number(n)));
    target = int(n);
}

void assign(QAnyStringView, const QString &text, QDateTime &target)
{
    if (!text.trimmed().isEmpty())
        target = parseDateTime(text);
}

void read(const QDomElement &parent, const QString &name, QString &target)
{
    assign(name, child(parent, name).text(), target);
}

void read(const QDomElement &parent, const QString &name, qint64 &target)
{
    assign(name, child(parent, name).text(), target);
}

void read(const QDomElement &parent, const QString &name, int &target)
{
    assign(name, child(parent, name).text(), target);
}

void read(const QDomElement &parent, const QString &name, QDateTime &target)
{
    assign(name, child(parent, name).text(), target);
}

qint64 attributeNumber(QAnyStringView name, const QString &value)
{
    const QString v = value.trimmed();
    if (v.isEmpty())
        return 0;
    bool ok = false;
    const qint64 n = v.toLongLong(&ok);
    if (!ok)
        throw EConvertError(QStringLiteral("Odpověď eSpisu má v atributu %1 neplatné číslo „%2“.").arg(name.toString(), v));
    return n;
}

qint64 attributeNumber(const QDomElement &element, const QString &name)
{
    return attributeNumber(name, element.attribute(name));
}

} // namespace EspisXml
