/*
 * Picks a few values out of an XML reply in one streaming pass. The constructor turns the wanted
 * paths into a small tree of nodes held in m_uzly, linked by parent index. While EspisXml::read()
 * runs, startElement() and endElement() keep m_otevrene in step with the open elements, and text()
 * adds to the nodes on that stack. The accessors then read the nodes, which hold their values
 * until the next read().
 */
#include "espis/EspisReplyReader.h"

#include <QXmlStreamReader>

#include <cstring>

EspisReplyReader::EspisReplyReader(std::initializer_list<const char *> paths)
{
    m_uzly.resize(Error + 1);
    // The built-in nodes are filled in by hand, so ret must carry the flag for wanted attributes
    // itself; for other nodes uzel() sets it.
    m_uzly[Ret] = {QLatin1StringView("ret"), Koren, false, false, true, false, {}};
    m_uzly[Code] = {QLatin1StringView("code"), Ret, false, true, false, false, {}};
    m_uzly[Description] = {QLatin1StringView("description"), Ret, false, true, false, false, {}};
    m_uzly[Ok] = {QLatin1StringView("ok"), Ret, true, false, false, false, {}};
    m_uzly[Error] = {QLatin1StringView("error"), Ret, true, false, false, false, {}};
    for (const char *path : paths) {
        // Each path is walked from ret, one step per slash. "a/@c" gives element node a and below
        // it attribute node c; a further path "a/b" reuses node a. Names are views into the path
        // strings, which must therefore outlive the reader.
        int u = Ret;
        for (const char *krok = path;;) {
            const char *konec = std::strchr(krok, '/');
            const bool atribut = *krok == '@';
            const char *jmeno = atribut ? krok + 1 : krok;
            u = uzel(u, QLatin1StringView(jmeno, konec ? konec : jmeno + std::strlen(jmeno)), atribut);
            if (!konec)
                break;
            krok = konec + 1;
        }
        m_uzly[u].text = !m_uzly[u].atribut;
        m_cesty.append(u);
    }
}

int EspisReplyReader::uzel(int rodic, QLatin1StringView jmeno, bool atribut)
{
    for (int i = 0; i < m_uzly.size(); ++i)
        if (m_uzly[i].rodic == rodic && m_uzly[i].atribut == atribut && m_uzly[i].jmeno == jmeno)
            return i;
    m_uzly.append({jmeno, rodic, atribut, false, false, false, {}});
    if (atribut)
        m_uzly[rodic].atributy = true;
    // An index is returned, not a reference, because a later append may move the nodes.
    return int(m_uzly.size() - 1);
}

QString EspisReplyReader::read(const QByteArray &bytes)
{
    for (Uzel &u : m_uzly) {
        u.nalezen = false;
        u.hodnota.clear();
    }
    // A read that stopped on an error leaves its open elements here, so the stack is emptied
    // before reuse.
    m_otevrene.clear();
    m_sbiraText = 0;
    m_prvniVKoreni = true;
    m_prvniOk = false;

    QString chyba;
    int radek = 0, sloupec = 0;
    if (!EspisXml::read(bytes, *this, &chyba, &radek, &sloupec))
        return QStringLiteral("Odpověď eSpisu není platný dokument XML (řádek %1, sloupec %2: %3).")
            .arg(radek)
            .arg(sloupec)
            .arg(chyba);
    if (!m_uzly[Koren].nalezen)
        return QStringLiteral("Odpověď eSpisu nemá kořenový element.");
    if (!m_uzly[Ret].nalezen)
        return QStringLiteral("Odpověď eSpisu nemá element <ret>.");
    return {};
}

qint64 EspisReplyReader::attributeNumber(int path) const
{
    const Uzel &u = m_uzly[m_cesty[path]];
    return EspisXml::attributeNumber(u.jmeno, u.hodnota);
}

void EspisReplyReader::startElement(const QXmlStreamReader &reader, int depth)
{
    const QStringView jmeno = reader.qualifiedName();
    if (depth == 2 && m_prvniVKoreni) {
        m_prvniVKoreni = false;
        m_prvniOk = reader.attributes().value(QLatin1StringView("ok")) == QLatin1StringView("yes");
    }
    // Only the first element of a name under a found element can be a node: each is found once.
    int nalezeny = -1;
    if (depth == 1) {
        nalezeny = m_uzly[Koren].nalezen ? -1 : Koren;
    } else if (const int rodic = m_otevrene.last(); rodic >= 0) {
        for (int i = Ret; i < m_uzly.size(); ++i) {
            Uzel &u = m_uzly[i];
            // With path "a/b", a second a is not matched once the first was found, so a b inside
            // the second is ignored too.
            if (u.rodic == rodic && !u.atribut && !u.nalezen && u.jmeno == jmeno) {
                nalezeny = i;
                break;
            }
        }
    }
    // Unwanted elements are pushed as -1, which keeps one entry per open element for endElement()
    // to pop and stops their children from matching.
    m_otevrene.append(nalezeny);
    if (nalezeny < 0)
        return;
    m_uzly[nalezeny].nalezen = true;
    if (m_uzly[nalezeny].text)
        ++m_sbiraText;
    if (!m_uzly[nalezeny].atributy)
        return;
    const QXmlStreamAttributes seznam = reader.attributes();
    for (Uzel &u : m_uzly)
        if (u.atribut && u.rodic == nalezeny && seznam.hasAttribute(u.jmeno)) {
            // An attribute that is present but empty still counts as found, so has() can tell it
            // from a missing one.
            u.nalezen = true;
            u.hodnota = seznam.value(u.jmeno).toString();
        }
}

void EspisReplyReader::endElement()
{
    const int u = m_otevrene.last();
    m_otevrene.removeLast();
    if (u >= 0 && m_uzly[u].text)
        --m_sbiraText;
}

void EspisReplyReader::text(const QXmlStreamReader &reader)
{
    if (m_sbiraText == 0)
        return;
    const QStringView text = reader.text();
    // Text goes to every open element that wants it. With "a" and "a/b" both wanted, x directly in
    // a followed by y in its b gives "xy" for a and "y" for b.
    for (int u : m_otevrene)
        if (u >= 0 && m_uzly[u].text)
            m_uzly[u].hodnota += text;
}
