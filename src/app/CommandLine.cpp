#include "app/CommandLine.h"

CommandLine::CommandLine(const QStringList &arguments)
    : m_items(arguments.join(QLatin1Char(' ')).split(QLatin1Char(' ')))
{
}

CommandLine CommandLine::fromText(const QString &commandLine) { return CommandLine(QStringList{commandLine}); }

QString CommandLine::value(const QString &key) const
{
    for (const QString &item : m_items) {
        const qsizetype eq = item.indexOf(QLatin1Char('='));
        if (eq > 0 && item.left(eq).compare(key, Qt::CaseInsensitive) == 0)
            return item.mid(eq + 1);
    }
    return {};
}
