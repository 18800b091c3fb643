#pragma once

#include "espis/EspisXml.h"

#include <QByteArray>
#include <QLatin1StringView>
#include <QString>
#include <QVarLengthArray>

#include <initializer_list>

// Reads one eSpis reply as it streams into the few values a command uses, with no tree: the root,
// its <ret> with the ok and error attributes and the error details, and the values the command
// names by their paths below <ret>. The whole reply is read, so what the document reader refuses
// (no well-formed XML, nesting deeper than EspisXml::MaxHloubka) is refused here the same way.
// A value is what the tree would give: the first element of that name on each step, its text
// as QDomElement::text() (the text of its descendants too, white space alone left out).
class EspisReplyReader final : private EspisXml::Handler
{
public:
    // "a/b" the text of the first <b> in the first <a> below <ret>; "a/@c" the attribute c of the
    // first <a>. A value is reached by its place in the list.
    EspisReplyReader(std::initializer_list<const char *> paths);
    // The root and <ret> alone.
    EspisReplyReader() : EspisReplyReader(std::initializer_list<const char *>{}) {}

    // Empty, or the Czech text why the reply is no usable eSpis reply.
    QString read(const QByteArray &bytes);

    bool ok() const { return m_uzly[Ok].hodnota == QLatin1String("yes"); }
    // The first element in the root says ok="yes", whatever its name.
    bool firstOk() const { return m_prvniOk; }
    bool hasOkAttribute() const { return m_uzly[Ok].nalezen; }
    bool error() const { return m_uzly[Error].hodnota == QLatin1String("yes"); }
    const QString &code() const { return m_uzly[Code].hodnota; }
    const QString &description() const { return m_uzly[Description].hodnota; }

    // The element (attribute) of that path was there.
    bool has(int path) const { return m_uzly[m_cesty[path]].nalezen; }
    const QString &value(int path) const { return m_uzly[m_cesty[path]].hodnota; }
    // The value by the reading rules of EspisXml::assign (an empty value leaves the target).
    template <typename T>
    void read(int path, T &target) const
    {
        const Uzel &u = m_uzly[m_cesty[path]];
        EspisXml::assign(u.jmeno, u.hodnota, target);
    }
    // A whole number in an attribute path; 0 when absent or empty.
    qint64 attributeNumber(int path) const;

private:
    // Built-in nodes, in this order.
    enum { Koren, Ret, Code, Description, Ok, Error };

    struct Uzel
    {
        QLatin1StringView jmeno; // element or attribute name
        int rodic = -1;
        bool atribut = false;
        bool text = false; // its text is wanted
        bool atributy = false; // some of its attributes are wanted
        bool nalezen = false;
        QString hodnota;
    };

    int uzel(int rodic, QLatin1StringView jmeno, bool atribut);

    void startElement(const QXmlStreamReader &reader, int depth) override;
    void endElement() override;
    void text(const QXmlStreamReader &reader) override;

    QVarLengthArray<Uzel, 16> m_uzly;
    QVarLengthArray<int, 12> m_cesty;                   // node of each path
    QVarLengthArray<int, EspisXml::MaxHloubka> m_otevrene; // node of each open element, -1 none
    int m_sbiraText = 0;  // open elements whose text is wanted
    bool m_prvniVKoreni = true;
    bool m_prvniOk = false;
};
