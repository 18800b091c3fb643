#pragma once

#include <QByteArray>
#include <QString>

// Builds LDAP search filters from outside values so that no value can change the filter.
class LdapFilter
{
public:
    // The value in UTF-8 with * ( ) \ and NUL written as \2a \28 \29 \5c \00.
    static QByteArray escape(const QString &value);

    // (attribute=value) with the value escaped.
    static QByteArray equals(const char *attribute, const QString &value);
};
