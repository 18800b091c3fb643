#pragma once

#include <QString>

// Check digits of Czech company numbers.
//
// Blanks inside a number are left out. IČO: 8 digits (7 digits are one written without its leading
// zero); the weights 8…2 on the first seven, r = sum mod 11, the last digit is
// (11 - r) mod 10 (r 0 gives 1, r 1 gives 0).
// DIČ: "CZ" and 8 digits (an IČO, checked as above), 10 digits (a birth number: divisible by 11,
// or the first nine give remainder 10 and the last digit is 0), or 9 digits; nine digits starting
// with 6 are an office-assigned number: digits 2–8 by the weights 8…2, a = 11 - (sum mod 11),
// and the last digit is 8 7 6 5 4 3 2 1 0 9 8 for a = 1…11; other nine digits are a birth number
// of before 1954: no check digit, but yymmdd must be a date of 1900–1953 (women's months + 50).
class KontrolaIco
{
public:
    enum class Vysledek { Neni, Platne, Neplatne }; // Neni: not a Czech form, nothing to check

    static Vysledek ico(const QString &text);
    static Vysledek dic(const QString &text);
    // IČO or DIČ, whichever form the text has.
    static Vysledek ident(const QString &text);
    // The warning for a failing number; empty when it passes or is of another form.
    static QString varovani(const QString &text);
};
