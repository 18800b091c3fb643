#pragma once

#include <QString>

// One token of a condition text.
struct ConditionToken
{
    enum class Kind { Name, QuotedName, String, Number, Date, Operator, LParen, RParen, Comma, Minus, End };

    Kind kind = Kind::End;
    QString text;   // Name, QuotedName, String, Date: the content; Number, Operator: as written
    QString source; // the text as written, for messages
    int position = 0;

    bool isWord(const char *word) const
    {
        return kind == Kind::Name && text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    }
};
