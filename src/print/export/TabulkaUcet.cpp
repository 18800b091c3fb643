#include "print/export/TabulkaUcet.h"

#include "app/XmlText.h"
#include "data/dataset/TDataSet.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <QStringList>

namespace {

const char *const kColumns[] = {"UcetKod", "Text", "AkceKod", "NASTROJ", "ParagrafKod",
                                "PODKLJEDN", "PODMNOZ", "RozpoctovaPolozkaKod", "UCEL", "ZDROJ"};

// The characters Windows-1250 has (its 256 bytes decoded).
const QString &windows1250Characters()
{
    static const QString chars = [] {
        QByteArray all(256, '\0');
        for (int i = 0; i < 256; ++i)
            all[i] = char(i);
        QStringDecoder decode("windows-1250");
        return QString(decode(all));
    }();
    return chars;
}

// Characters outside Windows-1250 as &#n; so that nothing turns into a question mark.
QString representable(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.unicode() < 0x80 || (!c.isSurrogate() && windows1250Characters().contains(c))) {
            out += c;
            continue;
        }
        char32_t code = c.unicode();
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            code = QChar::surrogateToUcs4(c, text[++i]);
        out += QStringLiteral("&#%1;").arg(uint(code));
    }
    return out;
}

} // namespace

QString TabulkaUcet::cellText(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (const QChar c : XmlText::clean(value)) {
        if (c == QLatin1Char('&'))
            out += QLatin1String("&amp;");
        else if (c == QLatin1Char('<'))
            out += QLatin1String("&lt;");
        else if (c == QLatin1Char('>'))
            out += QLatin1String("&gt;");
        else
            out += c;
    }
    return out;
}

QByteArray TabulkaUcet::html(TDataSet &accounts)
{
    QStringList lines{
        QStringLiteral("<!DOCTYPE html>"),
        QStringLiteral("<html>"),
        QStringLiteral("  <head>"),
        QStringLiteral("    <meta http-equiv=\"content-type\" content=\"text/html; charset=windows-1250\">"),
        QStringLiteral("    <title>Ledvora - Tabulka Účty</title>"),
        QStringLiteral("    <style type=\"text/css\"> body {font-family: \"Times New Roman\", serif; font-size:small;}</style>"),
        QStringLiteral("  </head>"),
        QStringLiteral("  <body>"),
        QStringLiteral("    <table border=\"1\" cellpadding=\"4\" cellspacing=\"0\" >"),
        QStringLiteral("      <col></col>"),
        QStringLiteral("      <col width=\"320\"></col>"),
        QStringLiteral("      <thead bgcolor=\"#00FFFF\">"),
        QStringLiteral("        <tr><th>Kód</th><th>Text</th><th>AKCE</th><th>NASTROJ</th><th>PARAGRAF</th><th>PODKLJEDN</th>"
                       "<th>PODMNOZ</th><th>POLOZKA</th><th>UCEL</th><th>ZDROJ</th></tr>"),
        QStringLiteral("      </thead>"),
        QString(),
    };
    std::vector<const TField *> fields;
    for (const char *name : kColumns)
        fields.push_back(accounts.FieldByName(QLatin1String(name)));
    for (accounts.First(); !accounts.Eof(); accounts.Next()) {
        QString line = QStringLiteral("<tr>");
        for (const TField *f : fields)
            line += QLatin1String("<td>") + cellText(f->IsNull() ? QString() : f->AsString()) + QLatin1String("</td>");
        line += QLatin1String("</tr>");
        lines << line;
    }
    lines << QStringLiteral("    </table>") << QStringLiteral("  </body>") << QStringLiteral("</html>");
    QStringEncoder encode("windows-1250");
    return encode(representable(lines.join(QLatin1String("\r\n")) + QLatin1String("\r\n")));
}
