#pragma once

#include <QString>
#include <QStringList>

// Start-up keys: the whole command line split at single blanks; every element key=value is a named
// value, keys matched without regard to case (the first occurrence wins). A value cannot hold a blank.
class CommandLine
{
public:
    explicit CommandLine(const QStringList &arguments);
    static CommandLine fromText(const QString &commandLine);

    QString value(const QString &key) const;

private:
    QStringList m_items;
};
