/*
 * Recognises postal codes by dropping all white space and requiring exactly five digits; when that
 * fails, ulozene() returns the text trimmed and zobrazene() returns it untouched.
 */
#include "app/Psc.h"

#include <algorithm>

namespace {

bool petCislic(const QString &s)
{
    // Compares with 0 to 9 because QChar::isDigit would also accept digits of other scripts.
    return s.size() == 5 && std::all_of(s.begin(), s.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

QString bezMezer(const QString &text)
{
    QString s;
    for (QChar c : text)
        if (!c.isSpace())
            s += c;
    return s;
}

} // namespace

QString Psc::ulozene(const QString &text)
{
    const QString cislice = bezMezer(text);
    return petCislic(cislice) ? cislice : text.trimmed();
}

bool Psc::platne(const QString &text) { return petCislic(bezMezer(text)); }

QString Psc::zobrazene(const QString &text)
{
    if (!platne(text))
        return text;
    const QString cislice = bezMezer(text);
    return cislice.left(3) + QLatin1Char(' ') + cislice.mid(3);
}
