#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QDomDocument>
#include <QDomElement>
#include <QString>
#include <QAnyStringView>
#include <QStringView>

class QXmlStreamReader;

// Value encoding of the eSpis wire: escaping, windows-1250 bytes, dates, reading reply elements.
namespace EspisXml {

inline constexpr char Deklarace[] = "<?xml version=\"1.0\" encoding=\"windows-1250\"?>";

// Text for an element or attribute value: & < > " as entities, a carriage return as &#13;.
QString escape(const QString &text);

// The request text as windows-1250 bytes; a character that the code page lacks goes as a
// character reference, so nothing is lost.
QByteArray toWindows1250(const QString &text);
// The same, appended to `out`.
void appendWindows1250(QByteArray &out, QStringView text);

// "yyyy-mm-dd".
QString formatDate(const QDateTime &value);
QString formatDate(const QDate &value);

// A reply date, "yyyy-mm-dd" optionally followed by a time; invalid QDateTime for an empty text.
// Throws EConvertError with a Czech message for anything else.
QDateTime parseDateTime(const QString &text);

// Deepest element nesting a reply may have; eSpis and server-list replies need a few levels.
inline constexpr int MaxHloubka = 64;

// Takes a reply's content as the reader meets it. Text of white space alone is left out (as
// QDomDocument::setContent does), declarations, comments and the like too.
class Handler
{
public:
    virtual ~Handler() = default;
    // The reader is on the start tag (name, attributes); depth 1 is the root element.
    virtual void startElement(const QXmlStreamReader &reader, int depth) = 0;
    virtual void endElement() = 0;
    // The reader is on text (or CDATA) inside the root element.
    virtual void text(const QXmlStreamReader &reader) = 0;
    virtual void entityReference(const QXmlStreamReader &) {}
};

// Reads a reply through to its end, refusing one nested deeper than MaxHloubka as soon as the
// reader reaches that depth. False with the reader's message and position otherwise.
bool read(const QByteArray &bytes, Handler &handler, QString *chyba = nullptr, int *radek = nullptr,
          int *sloupec = nullptr);

// Parses a reply into a document of its own (read() building the tree); a null document on failure.
bool parse(const QByteArray &bytes, QDomDocument &doc, QString *chyba = nullptr, int *radek = nullptr,
           int *sloupec = nullptr);

// The named child of an element (null element when absent).
QDomElement child(const QDomElement &parent, const QString &name);

// Reading rules: an absent or empty element leaves the target unchanged.
// Numbers that are not numbers throw EConvertError with a Czech message.
// assign() applies them to the text of the element `name`.
void assign(QAnyStringView name, const QString &text, QString &target);
void assign(QAnyStringView name, const QString &text, qint64 &target);
void assign(QAnyStringView name, const QString &text, int &target);
void assign(QAnyStringView name, const QString &text, QDateTime &target);
void read(const QDomElement &parent, const QString &name, QString &target);
void read(const QDomElement &parent, const QString &name, qint64 &target);
void read(const QDomElement &parent, const QString &name, int &target);
void read(const QDomElement &parent, const QString &name, QDateTime &target);

// A whole number in an attribute; 0 when absent or empty.
qint64 attributeNumber(const QDomElement &element, const QString &name);
qint64 attributeNumber(QAnyStringView name, const QString &value);

} // namespace EspisXml
