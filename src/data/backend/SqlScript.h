#pragma once

#include <QString>
#include <QStringList>

// Splits an SQL file into statements at the semicolons that end them: not inside quotes, comments,
// PostgreSQL dollar-quoted bodies or the BEGIN … END body of an SQLite trigger.
class SqlScript
{
public:
    static QStringList split(const QString &text);
    // The text of a resource (":/sql/…"); empty when it does not exist.
    static QString load(const QString &resource);
};
