/*
 * Builds a full name in one walk over the format, joining the trimmed non-empty parts and cutting
 * the result to 304 characters.
 */
#include "data/backend/PlneJmeno.h"

QString PlneJmeno::format(const QString &titulPred, const QString &jmeno, const QString &prijmeni,
                          const QString &titulZa, const QString &format)
{
    QString result;
    QString separator;
    for (const QChar c : format) {
        const QString *value = nullptr;
        switch (c.unicode()) {
        case 'P': value = &prijmeni; break;
        case 'J': value = &jmeno; break;
        case 'T': value = &titulPred; break;
        case 'Z': value = &titulZa; break;
        default: separator += c; continue;
        }
        const QString part = value->trimmed();
        if (!part.isEmpty()) {
            if (!result.isEmpty())
                result += separator;
            result += part;
        }
        // Cleared after an empty part too: without a T value "P J, T, Z" gives "Novák Jan, Ph.D."
        // with one comma.
        separator.clear();
    }
    return result.left(304);
}
