#pragma once

#include "data/condition/ConditionTypes.h"

#include <QDateTime>
#include <QString>

// Reading literal texts of a condition.
class ConditionLiteral
{
public:
    // Dates with an optional time "H:mm[:ss]": "d.M.yyyy" and "yyyy-MM-dd" in both dialects,
    // "MM/dd/yyyy" in the local dialect only. An invalid QDateTime when the text is none of them.
    static QDateTime parseDate(const QString &text, ConditionDialect dialect);

    // Style 104 of CONVERT: "dd.mm.yyyy" with an optional time.
    static QDateTime parseStyle104(const QString &text);

    // A text as a string literal of a condition: in single quotes, a quote in it doubled.
    static QString quote(const QString &text);

    // The forms the two dialects write (for messages).
    static QString dateForms(ConditionDialect dialect);
};
