#pragma once

#include "data/condition/ConditionColumns.h"
#include "data/condition/ConditionNode.h"
#include "data/condition/ConditionToken.h"

#include <QList>
#include <memory>

// Recursive-descent parser of a condition text into a typed tree. Literals are converted to the
// type of what they are compared with, so rendering and evaluation need no further checks.
class ConditionParser
{
public:
    // Upper bounds of an accepted text; a text beyond one of them is refused naming the bound.
    struct Limits
    {
        int length;   // characters of the whole text
        int depth;    // nesting of parentheses, NOTs and functions
        int terms;    // comparisons, LIKEs, IS NULLs, BETWEENs and INs
        int inValues; // values in all IN lists together
        int pattern;  // characters of one LIKE pattern
    };

    ConditionParser(const QString &text, const ConditionColumns &columns, ConditionDialect dialect,
                    const Limits &limits);
    // Null for a blank text.
    std::unique_ptr<ConditionNode> parse();

private:
    using Node = std::unique_ptr<ConditionNode>;

    Node parseOr();
    Node parseAnd();
    Node parseNot();
    Node parsePredicate();
    Node parseOperand();
    Node parseFunction();
    Node parseNumber(bool negative, const ConditionToken &start);
    Node parseDateLiteral(const ConditionToken &t);
    Node makeCompare(Node left, const ConditionToken &opToken, Node right);
    void unify(std::vector<ConditionNode *> nodes, const ConditionToken &where);
    void coerce(ConditionNode &node, ValueType target);

    const ConditionToken &peek(int ahead = 0) const;
    ConditionToken take();
    void expect(ConditionToken::Kind kind, const QString &what);
    void expectWord(const char *word);
    bool isReserved(const ConditionToken &t) const;
    void enter();
    void countTerm(const ConditionToken &at);
    void leave() { --m_depth; }
    [[noreturn]] void fail(const ConditionToken &t, const QString &reason) const;
    [[noreturn]] void fail(const ConditionNode &n, const QString &reason) const;

    QString m_text;
    const ConditionColumns &m_columns;
    ConditionDialect m_dialect;
    Limits m_limits;
    QList<ConditionToken> m_tokens;
    int m_pos = 0;
    int m_depth = 0;
    int m_terms = 0;
    int m_inValues = 0;
};
