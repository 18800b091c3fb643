#include "data/backend/SqlScript.h"

#include <QFile>

namespace {

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

} // namespace

QStringList SqlScript::split(const QString &text)
{
    QStringList statements;
    QString current;
    int depth = 0; // BEGIN/CASE … END nesting inside a trigger body
    bool inTrigger = false;
    QString word;
    auto endWord = [&]() {
        if (word.isEmpty())
            return;
        const QString w = word.toUpper();
        if (w == QLatin1String("TRIGGER") && current.trimmed().startsWith(QLatin1String("CREATE"), Qt::CaseInsensitive))
            inTrigger = true;
        else if (inTrigger && (w == QLatin1String("BEGIN") || w == QLatin1String("CASE")))
            ++depth;
        else if (inTrigger && w == QLatin1String("END"))
            --depth;
        word.clear();
    };
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('-') && i + 1 < n && text.at(i + 1) == QLatin1Char('-')) {
            endWord();
            while (i < n && text.at(i) != QLatin1Char('\n'))
                ++i;
            current += QLatin1Char('\n');
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            endWord();
            const qsizetype close = text.indexOf(c, i + 1);
            const qsizetype end = close < 0 ? n - 1 : close;
            current += text.mid(i, end - i + 1);
            i = end;
            continue;
        }
        if (c == QLatin1Char('$') && word.isEmpty()) {
            // $tag$ … $tag$
            qsizetype j = i + 1;
            while (j < n && isWordChar(text.at(j)))
                ++j;
            if (j < n && text.at(j) == QLatin1Char('$')) {
                const QString tag = text.mid(i, j - i + 1);
                const qsizetype close = text.indexOf(tag, j + 1);
                const qsizetype end = close < 0 ? n - 1 : close + tag.size() - 1;
                current += text.mid(i, end - i + 1);
                i = end;
                continue;
            }
        }
        if (isWordChar(c)) {
            word += c;
            current += c;
            continue;
        }
        endWord();
        if (c == QLatin1Char(';') && depth <= 0) {
            const QString statement = current.trimmed();
            if (!statement.isEmpty())
                statements.append(statement);
            current.clear();
            inTrigger = false;
            depth = 0;
            continue;
        }
        current += c;
    }
    endWord();
    const QString rest = current.trimmed();
    if (!rest.isEmpty())
        statements.append(rest);
    return statements;
}

QString SqlScript::load(const QString &resource)
{
    QFile f(resource);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}
