#include "app/culture/CulturecsCZAnswerFile.h"

#include <QXmlStreamWriter>

#include <initializer_list>
#include <utility>

namespace {

using Attributes = std::initializer_list<std::pair<const char *, const char *>>;

void startElement(QXmlStreamWriter &w, const char *name, Attributes attributes = {}, bool empty = false)
{
    if (empty)
        w.writeEmptyElement(QLatin1String(name));
    else
        w.writeStartElement(QLatin1String(name));
    for (const auto &[key, value] : attributes)
        w.writeAttribute(QLatin1String(key), QLatin1String(value));
}

void emptyElement(QXmlStreamWriter &w, const char *name, Attributes attributes)
{
    startElement(w, name, attributes, true);
}

} // namespace

// Written with QXmlStreamWriter rather than QDomDocument: QDom writes attributes in hash order,
// which would change the bytes from run to run.
QByteArray CulturecsCZAnswerFile(bool czechCodePages)
{
    QByteArray bytes;
    QXmlStreamWriter w(&bytes);
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(2);
    w.writeStartDocument();
    startElement(w, "gs:GlobalizationServices", {{"xmlns:gs", "urn:longhornGlobalizationUnattend"}});

    startElement(w, "gs:UserList");
    emptyElement(w, "gs:User",
        {{"UserID", "Current"}, {"CopySettingsToDefaultUserAcct", "true"}, {"CopySettingsToSystemAcct", "true"}});
    w.writeEndElement();

    startElement(w, "gs:LocationPreferences");
    emptyElement(w, "gs:GeoID", {{"Value", "75"}});
    w.writeEndElement();

    startElement(w, "gs:MUILanguagePreferences");
    emptyElement(w, "gs:MUILanguage", {{"Value", "cs-CZ"}});
    emptyElement(w, "gs:MUIFallback", {{"Value", "en-GB"}});
    w.writeEndElement();

    if (!czechCodePages)
        emptyElement(w, "gs:SystemLocale", {{"Name", "cs-CZ"}});

    startElement(w, "gs:UserLocale");
    startElement(w, "gs:Locale", {{"Name", "cs-CZ"}, {"SetAsCurrent", "true"}});
    startElement(w, "gs:Win32");
    w.writeTextElement(QStringLiteral("gs:sShortDate"), QStringLiteral("d.M.yyyy"));
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndElement();

    w.writeEndElement();
    w.writeEndDocument();
    return bytes;
}
