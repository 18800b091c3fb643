#pragma once

#include <QString>

// Full name of an employee by a format of the letters P (surname), J (first name), T (title
// before the name) and Z (title after it); the characters between two letters are written only
// when there is a value on both sides. "P J, T, Z" gives "Novák Jan, Ing., Ph.D.", or "Novák Jan"
// without titles. The same rule as the server function FGetPlneJmeno.
class PlneJmeno
{
public:
    static QString format(const QString &titulPred, const QString &jmeno, const QString &prijmeni,
                          const QString &titulZa, const QString &format);
    static QString standardFormat() { return QStringLiteral("P J, T, Z"); }
};
