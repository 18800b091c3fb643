#pragma once

#include <QString>
#include <QStringView>

// Text as XML 1.0 (and HTML) may carry it. Every XML and HTML writer of the program passes its
// values through clean(); the datasets refuse control characters in text before they are stored.
namespace XmlText {

// Whether XML 1.0 may carry the UTF-16 unit: tab, line feed, carriage return and everything from
// U+0020 on but U+FFFE and U+FFFF (surrogate halves pass; a lone one is the encoder's care).
constexpr bool allowed(char16_t c)
{
    return c == u'\t' || c == u'\n' || c == u'\r' || (c >= 0x20 && c != 0xFFFE && c != 0xFFFF);
}

// The text with every character XML cannot carry replaced by "?".
QString clean(const QString &text);

// The position of the first C0 control character other than tab, line feed and carriage return;
// -1 when there is none.
qsizetype firstControl(QStringView text);

} // namespace XmlText
