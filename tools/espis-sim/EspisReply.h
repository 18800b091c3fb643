#pragma once

#include <QByteArray>
#include <QDomDocument>
#include <QDomElement>
#include <QString>

// A reply document: root SPSreply with its child ret, written in windows-1250.
class EspisReply
{
public:
    EspisReply();

    static EspisReply ok();
    // ret error="yes" with code and description (an empty one is left out).
    static EspisReply error(const QString &code, const QString &description);

    QDomElement ret() const { return m_ret; }
    QDomElement add(QDomElement parent, const QString &name);
    QDomElement addText(QDomElement parent, const QString &name, const QString &text);
    QByteArray bytes() const;

    // Windows-1250 bytes of an XML text; characters outside the code page become character references.
    static QByteArray encode(const QString &xml);

private:
    QDomDocument m_doc;
    QDomElement m_ret;
};
