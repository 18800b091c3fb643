#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// What the program's command line takes, in one place: the options --help and --version, the
// start-up keys (key=value, read by CommandLine), and their Czech texts for --help and the man page.
class ProgramUsage
{
public:
    enum class Request { Run, Help, Version, Error };

    struct Key
    {
        QString name, value, meaning;
    };
    // The start-up keys in the order the help lists them.
    static QList<Key> keys();

    // What the arguments (the program's path first) ask for; a Czech message in `error` for a
    // word beginning with "-" that is no option. Key=value words and other words are left to the run.
    static Request parse(const QStringList &arguments, QString *error = nullptr);

    // The text of --help.
    static QString helpText();
    // The same as a man page (roff), dated `date` (yyyy-MM-dd).
    static QString manPage(const QString &version, const QString &date);
};
