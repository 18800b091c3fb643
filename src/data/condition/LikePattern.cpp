/*
 * Parses a LIKE pattern into literal texts and wildcards, and tests values against it in memory.
 * parse builds the parts through append, which joins neighbours; matches and toSql both read these
 * parts, so the two share one reading of the pattern.
 */
#include "data/condition/LikePattern.h"

#include <vector>

void LikePattern::append(Kind kind, QChar c)
{
    // Neighbouring characters share one part, so toSql folds a whole run at once: ab%%c gives ab,
    // Many and c.
    if (kind == Kind::Text) {
        if (!m_parts.isEmpty() && m_parts.last().kind == Kind::Text)
            m_parts.last().text += c;
        else
            m_parts.append(Part{Kind::Text, QString(c)});
    } else if (kind == Kind::Many && !m_parts.isEmpty() && m_parts.last().kind == Kind::Many) {
        // "%%" is the same as "%".
    } else {
        m_parts.append(Part{kind, {}});
    }
}

LikePattern LikePattern::parse(const QString &pattern, ConditionDialect dialect)
{
    LikePattern p;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        if (c == QLatin1Char('%') || (c == QLatin1Char('*') && dialect == ConditionDialect::Local))
            p.append(Kind::Many);
        else if (c == QLatin1Char('_'))
            p.append(Kind::One);
        else if (c == QLatin1Char('[') && dialect == ConditionDialect::Server && i + 2 < pattern.size()
                 && pattern.at(i + 2) == QLatin1Char(']')) {
            // Only a bracket pair around exactly one character is special; [ab] stays four literal
            // characters.
            p.append(Kind::Text, pattern.at(i + 1));
            i += 2;
        } else
            p.append(Kind::Text, c);
    }
    return p;
}

QString LikePattern::escaped(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        // The escape character must be escaped as well: 50%! becomes 50!%!!.
        if (c == EscapeChar || c == QLatin1Char('%') || c == QLatin1Char('_'))
            out += EscapeChar;
        out += c;
    }
    return out;
}

bool LikePattern::matches(const QString &value) const
{
    // Flatten to one element per character: 0 literal, 1 one, 2 many.
    struct Elem { int kind; QChar c; };
    std::vector<Elem> pat;
    for (const Part &p : m_parts) {
        if (p.kind == Kind::Text)
            for (QChar c : p.text.toCaseFolded())
                pat.push_back({0, c});
        else
            pat.push_back({p.kind == Kind::One ? 1 : 2, {}});
    }
    const QString s = value.toCaseFolded();
    // Greedy matching with backtracking to the last "%": O(n·m) at worst, no recursion.
    size_t pi = 0, si = 0, starP = size_t(-1), starS = 0;
    const size_t n = size_t(s.size());
    while (si < n) {
        if (pi < pat.size() && pat[pi].kind == 2) {
            starP = pi++;
            starS = si;
        } else if (pi < pat.size() && (pat[pi].kind == 1 || pat[pi].c == s.at(qsizetype(si)))) {
            ++pi;
            ++si;
        } else if (starP != size_t(-1)) {
            // The last "%" takes one more character and matching resumes behind it. With %ab and
            // aab, the first try fails at the second a; then "%" takes the first a and ab fits.
            pi = starP + 1;
            si = ++starS;
        } else {
            return false;
        }
    }
    // The value is used up, so only "%" may remain: a% matches a, but a_ does not.
    while (pi < pat.size() && pat[pi].kind == 2)
        ++pi;
    return pi == pat.size();
}
