#pragma once

#include "data/condition/ConditionToken.h"

#include <QList>
#include <QString>

// Splits a condition text into tokens; throws EConditionError on a character or construct that
// has no place in a condition (";", comments, double quotes, unterminated quotes).
class ConditionTokenizer
{
public:
    static QList<ConditionToken> tokenize(const QString &text);

    // The error text "Chyba v podmínce filtru u „token“: reason." (or "na konci textu").
    [[noreturn]] static void fail(int position, const QString &token, const QString &reason);
};
