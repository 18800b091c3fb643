#include "app/XmlText.h"

#include <algorithm>

QString XmlText::clean(const QString &text)
{
    if (std::all_of(text.cbegin(), text.cend(), [](QChar c) { return allowed(c.unicode()); }))
        return text;
    QString out = text;
    for (QChar &c : out)
        if (!allowed(c.unicode()))
            c = QLatin1Char('?');
    return out;
}

qsizetype XmlText::firstControl(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r')
            return i;
    }
    return -1;
}
