#include "app/directory/LdapFilter.h"

QByteArray LdapFilter::escape(const QString &value)
{
    const QByteArray utf8 = value.toUtf8();
    QByteArray out;
    out.reserve(utf8.size() + 8);
    for (const char c : utf8) {
        switch (c) {
        case '*': out += "\\2a"; break;
        case '(': out += "\\28"; break;
        case ')': out += "\\29"; break;
        case '\\': out += "\\5c"; break;
        case '\0': out += "\\00"; break;
        default: out += c;
        }
    }
    return out;
}

QByteArray LdapFilter::equals(const char *attribute, const QString &value)
{
    return QByteArray("(") + attribute + '=' + escape(value) + ')';
}
