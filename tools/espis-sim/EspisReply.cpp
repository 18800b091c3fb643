/*
 * Builds a reply as a DOM tree and writes it out as windows-1250 bytes. The factories start from
 * the bare constructor, which leaves ret without a verdict, and further elements are then hung on
 * the tree. Element handles share their nodes with the document, so whatever is added through them
 * appears in the output.
 */
#include "EspisReply.h"

#include <QList>
#include <QStringEncoder>

EspisReply::EspisReply()
{
    QDomElement root = m_doc.createElement(QStringLiteral("SPSreply"));
    m_doc.appendChild(root);
    m_ret = m_doc.createElement(QStringLiteral("ret"));
    root.appendChild(m_ret);
}

EspisReply EspisReply::ok()
{
    EspisReply r;
    r.m_ret.setAttribute(QStringLiteral("ok"), QStringLiteral("yes"));
    return r;
}

EspisReply EspisReply::error(const QString &code, const QString &description)
{
    EspisReply r;
    r.m_ret.setAttribute(QStringLiteral("error"), QStringLiteral("yes"));
    if (!code.isEmpty())
        r.addText(r.m_ret, QStringLiteral("code"), code);
    if (!description.isEmpty())
        r.addText(r.m_ret, QStringLiteral("description"), description);
    return r;
}

QDomElement EspisReply::add(QDomElement parent, const QString &name)
{
    QDomElement e = m_doc.createElement(name);
    parent.appendChild(e);
    return e;
}

// Empty text still gives an empty element; leaving the element out is up to the caller, as error()
// does.
QDomElement EspisReply::addText(QDomElement parent, const QString &name, const QString &text)
{
    QDomElement e = add(parent, name);
    if (!text.isEmpty())
        e.appendChild(m_doc.createTextNode(text));
    return e;
}

QByteArray EspisReply::bytes() const
{
    // The declaration is written as text: QDom cannot serialise a windows-1250 one itself.
    return encode(QStringLiteral("<?xml version=\"1.0\" encoding=\"windows-1250\"?>") + m_doc.toString(-1));
}

QByteArray EspisReply::encode(const QString &xml)
{
    QStringEncoder whole("windows-1250");
    QByteArray out = whole.encode(xml);
    if (!whole.hasError())
        return out;
    out.clear();
    // Goes by code points, not UTF-16 units, so a surrogate pair yields one reference. U+03B1
    // becomes reference 945, while č stays a single byte.
    const QList<uint> points = xml.toUcs4();
    for (uint cp : points) {
        const QString ch = QString::fromUcs4(reinterpret_cast<const char32_t *>(&cp), 1);
        QStringEncoder one("windows-1250");
        const QByteArray b = one.encode(ch);
        out += one.hasError() ? "&#" + QByteArray::number(cp) + ';' : b;
    }
    return out;
}
