#include "app/culture/CulturecsCZAnswerFile.h"

#include <QXmlStreamWriter>

// Written with QXmlStreamWriter rather than QDomDocument: QDom writes attributes in hash order,
// which would change the bytes from run to run.
QByteArray CulturecsCZAnswerFile(bool czechCodePages)
{
    QByteArray bytes;
    QXmlStreamWriter w(&bytes);
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(2);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("gs:GlobalizationServices"));
    w.writeAttribute(QStringLiteral("xmlns:gs"), QStringLiteral("urn:longhornGlobalizationUnattend"));

    w.writeStartElement(QStringLiteral("gs:UserList"));
    w.writeEmptyElement(QStringLiteral("gs:User"));
    w.writeAttribute(QStringLiteral("UserID"), QStringLiteral("Current"));
    w.writeAttribute(QStringLiteral("CopySettingsToDefaultUserAcct"), QStringLiteral("true"));
    w.writeAttribute(QStringLiteral("CopySettingsToSystemAcct"), QStringLiteral("true"));
    w.writeEndElement();

    w.writeStartElement(QStringLiteral("gs:LocationPreferences"));
    w.writeEmptyElement(QStringLiteral("gs:GeoID"));
    w.writeAttribute(QStringLiteral("Value"), QStringLiteral("75"));
    w.writeEndElement();

    w.writeStartElement(QStringLiteral("gs:MUILanguagePreferences"));
    w.writeEmptyElement(QStringLiteral("gs:MUILanguage"));
    w.writeAttribute(QStringLiteral("Value"), QStringLiteral("cs-CZ"));
    w.writeEmptyElement(QStringLiteral("gs:MUIFallback"));
    w.writeAttribute(QStringLiteral("Value"), QStringLiteral("en-GB"));
    w.writeEndElement();

    if (!czechCodePages) {
        w.writeEmptyElement(QStringLiteral("gs:SystemLocale"));
        w.writeAttribute(QStringLiteral("Name"), QStringLiteral("cs-CZ"));
    }

    w.writeStartElement(QStringLiteral("gs:UserLocale"));
    w.writeStartElement(QStringLiteral("gs:Locale"));
    w.writeAttribute(QStringLiteral("Name"), QStringLiteral("cs-CZ"));
    w.writeAttribute(QStringLiteral("SetAsCurrent"), QStringLiteral("true"));
    w.writeStartElement(QStringLiteral("gs:Win32"));
    w.writeTextElement(QStringLiteral("gs:sShortDate"), QStringLiteral("d.M.yyyy"));
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndElement();

    w.writeEndElement();
    w.writeEndDocument();
    return bytes;
}
