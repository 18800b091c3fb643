/*
 * Recursive descent parser that turns the text of a condition into a tree of ConditionNode.
 * parse() splits the text into tokens, then parseOr(), parseAnd(), parseNot() and parsePredicate()
 * call one another from the loosest binding to the tightest, and parseOperand() reads the columns
 * and values. Once a predicate has its operands, unify() and coerce() bring its literals to the
 * type of the column. The methods share m_pos and the counters for depth, terms and IN values,
 * which parse() does not reset, so a parser serves one text. Errors leave through fail().
 */
#include "data/condition/ConditionParser.h"

#include "app/Currency.h"
#include "data/condition/ConditionLiteral.h"
#include "data/condition/ConditionTokenizer.h"

using Kind = ConditionToken::Kind;
using NodeKind = ConditionNode::Kind;

namespace {

QString typeName(ValueType t)
{
    switch (t) {
    case ValueType::Null: return QStringLiteral("NULL");
    case ValueType::String: return QStringLiteral("text");
    case ValueType::Integer: return QStringLiteral("celé číslo");
    case ValueType::Money: return QStringLiteral("číslo");
    case ValueType::DateTime: return QStringLiteral("datum");
    case ValueType::Boolean: return QStringLiteral("logická hodnota");
    }
    return {};
}

bool compatible(ValueType a, ValueType b) { return a == b || (isNumeric(a) && isNumeric(b)); }

// Largest whole part a money value holds.
constexpr qint64 MaxMoneyWhole = 99999999999999LL;

// Consulted just for unquoted names in parseOperand(), so a column that bears one of these names
// can still be written as a quoted name.
const char *const ReservedWords[] = {"AND", "OR", "NOT", "LIKE", "IS", "NULL", "BETWEEN", "IN", "TRUE", "FALSE"};
// These only choose the message for an unknown column; the look-up comes first, so a column with
// such a name is still found.
const char *const StatementWords[] = {"SELECT", "INSERT", "UPDATE", "DELETE", "DROP", "EXEC", "EXECUTE", "UNION",
                                      "CREATE", "ALTER", "TRUNCATE", "DECLARE", "GRANT", "MERGE", "WITH"};

} // namespace

ConditionParser::ConditionParser(const QString &text, const ConditionColumns &columns, ConditionDialect dialect,
                                 const Limits &limits)
    : m_text(text), m_columns(columns), m_dialect(dialect), m_limits(limits)
{
}

// The length is checked before the text is split into tokens, and blank text returns a null node,
// which Condition takes as no restriction.
std::unique_ptr<ConditionNode> ConditionParser::parse()
{
    if (m_text.size() > m_limits.length)
        ConditionTokenizer::fail(m_limits.length, m_text.mid(m_limits.length, 20),
                                 QStringLiteral("podmínka je příliš dlouhá (nejvýše %1 znaků).").arg(m_limits.length));
    m_tokens = ConditionTokenizer::tokenize(m_text);
    if (peek().kind == Kind::End)
        return {};
    Node root = parseOr();
    // A complete condition must use up the tokens: "a = 1 b = 2" stops at b and is refused rather
    // than cut short.
    if (peek().kind != Kind::End) {
        if (peek().kind == Kind::RParen)
            fail(peek(), QStringLiteral("přebývá pravá závorka."));
        fail(peek(), QStringLiteral("za úplnou podmínkou smí následovat jen AND nebo OR a další podmínka."));
    }
    return root;
}

// Clamped to the last token, so looking ahead at the end of the text yields that token again
// instead of reading past the list.
const ConditionToken &ConditionParser::peek(int ahead) const
{
    const int i = std::min<int>(m_pos + ahead, int(m_tokens.size()) - 1);
    return m_tokens.at(i);
}

ConditionToken ConditionParser::take()
{
    ConditionToken t = peek();
    if (m_pos < m_tokens.size() - 1)
        ++m_pos;
    return t;
}

// Must not return: callers are written as if the code after it were never reached, and
// parsePredicate() ends on it without a result. The end token has no text to quote, so an empty
// one is passed.
void ConditionParser::fail(const ConditionToken &t, const QString &reason) const
{
    ConditionTokenizer::fail(t.position, t.kind == Kind::End ? QString() : t.source, reason);
}

void ConditionParser::fail(const ConditionNode &n, const QString &reason) const
{
    ConditionTokenizer::fail(n.position, n.source, reason);
}

void ConditionParser::expect(Kind kind, const QString &what)
{
    if (peek().kind != kind)
        fail(peek(), QStringLiteral("očekává se %1.").arg(what));
    take();
}

void ConditionParser::expectWord(const char *word)
{
    if (!peek().isWord(word))
        fail(peek(), QStringLiteral("očekává se %1.").arg(QLatin1String(word)));
    take();
}

bool ConditionParser::isReserved(const ConditionToken &t) const
{
    for (const char *w : ReservedWords)
        if (t.isWord(w))
            return true;
    return false;
}

// Counts open parentheses, NOTs and functions, each paired with leave(); with a limit of 16 the
// seventeenth level fails. The parser recurses along the same nesting, so this bounds its own
// stack as well. ANDs and ORs add no level.
void ConditionParser::enter()
{
    if (++m_depth > m_limits.depth)
        fail(peek(), QStringLiteral("podmínka je vnořena příliš hluboko (nejvýše %1 úrovní).").arg(m_limits.depth));
}

// One predicate is one term, whatever its operands: BETWEEN counts once, and so does IN, whose
// values have their own counter.
void ConditionParser::countTerm(const ConditionToken &at)
{
    if (++m_terms > m_limits.terms)
        fail(at, QStringLiteral("podmínka má příliš mnoho porovnání (nejvýše %1).").arg(m_limits.terms));
}

// OR binds loosest: "a = 1 OR b = 2 AND c = 3" gives an Or of the first comparison and an And of
// the other two. A chain becomes one node with many children rather than nested pairs, and without
// an OR the child is returned unwrapped.
ConditionParser::Node ConditionParser::parseOr()
{
    Node first = parseAnd();
    if (!peek().isWord("OR"))
        return first;
    auto node = std::make_unique<ConditionNode>(NodeKind::Or);
    node->position = first->position;
    node->children.push_back(std::move(first));
    while (peek().isWord("OR")) {
        take();
        node->children.push_back(parseAnd());
    }
    return node;
}

ConditionParser::Node ConditionParser::parseAnd()
{
    Node first = parseNot();
    if (!peek().isWord("AND"))
        return first;
    auto node = std::make_unique<ConditionNode>(NodeKind::And);
    node->position = first->position;
    node->children.push_back(std::move(first));
    while (peek().isWord("AND")) {
        take();
        node->children.push_back(parseNot());
    }
    return node;
}

// NOT binds tighter than AND, so "NOT a = 1 AND b = 2" negates the first comparison only. Calling
// itself allows NOT NOT, each one a level of depth.
ConditionParser::Node ConditionParser::parseNot()
{
    if (!peek().isWord("NOT"))
        return parsePredicate();
    const ConditionToken t = take();
    enter();
    auto node = std::make_unique<ConditionNode>(NodeKind::Not);
    node->position = t.position;
    node->children.push_back(parseNot());
    leave();
    return node;
}

ConditionParser::Node ConditionParser::parsePredicate()
{
    // An opening parenthesis here starts a nested condition, not a value, so "(a) = 1" is refused:
    // inside the parentheses a comparison is expected after a.
    if (peek().kind == Kind::LParen) {
        enter();
        take();
        if (peek().isWord("SELECT"))
            fail(peek(), QStringLiteral("poddotazy nejsou v podmínce dovoleny."));
        Node inner = parseOr();
        expect(Kind::RParen, QStringLiteral("pravá závorka „)“"));
        leave();
        return inner;
    }

    countTerm(peek());
    Node left = parseOperand();
    const ConditionToken t = peek();
    if (t.kind == Kind::Operator) {
        take();
        return makeCompare(std::move(left), t, parseOperand());
    }

    bool negated = false;
    // NOT is taken only when LIKE, BETWEEN or IN follows; in "a NOT = 1" it stays in place and the
    // error at the end points at it.
    if (t.isWord("NOT") && (peek(1).isWord("LIKE") || peek(1).isWord("BETWEEN") || peek(1).isWord("IN"))) {
        take();
        negated = true;
    }
    const ConditionToken word = peek();
    if (word.isWord("LIKE")) {
        take();
        const ConditionToken pat = peek();
        if (pat.kind != Kind::String)
            fail(pat, QStringLiteral("za LIKE musí následovat vzor v apostrofech, například 'Stav%'."));
        if (pat.text.size() > m_limits.pattern)
            fail(pat, QStringLiteral("vzor za LIKE je příliš dlouhý (nejvýše %1 znaků).").arg(m_limits.pattern));
        take();
        // A number on the left becomes text as it was written, so 123 LIKE '1%' is accepted.
        // coerce() refuses date and logical literals, and leaves a NULL alone, which then fails
        // the next check.
        if (left->kind == NodeKind::Literal && left->type != ValueType::String)
            coerce(*left, ValueType::String);
        if (left->type != ValueType::String)
            fail(*left, QStringLiteral("LIKE lze použít jen u textu, ne u hodnoty typu %1.").arg(typeName(left->type)));
        auto node = std::make_unique<ConditionNode>(NodeKind::Like);
        node->position = left->position;
        node->negated = negated;
        node->pattern = LikePattern::parse(pat.text, m_dialect);
        node->children.push_back(std::move(left));
        return node;
    }
    if (word.isWord("IS")) {
        take();
        auto node = std::make_unique<ConditionNode>(NodeKind::IsNull);
        node->position = left->position;
        if (peek().isWord("NOT")) {
            take();
            node->negated = true;
        }
        expectWord("NULL");
        node->children.push_back(std::move(left));
        return node;
    }
    if (word.isWord("BETWEEN")) {
        take();
        auto node = std::make_unique<ConditionNode>(NodeKind::Between);
        node->position = left->position;
        node->negated = negated;
        node->children.push_back(std::move(left));
        node->children.push_back(parseOperand());
        // Takes the AND that belongs to BETWEEN; in "a BETWEEN 1 AND 5 AND b = 2" the second AND
        // is left to parseAnd().
        expectWord("AND");
        node->children.push_back(parseOperand());
        unify({node->children[0].get(), node->children[1].get(), node->children[2].get()}, word);
        if (node->compareType() == ValueType::Boolean)
            fail(word, QStringLiteral("BETWEEN nelze použít u logické hodnoty."));
        return node;
    }
    if (word.isWord("IN")) {
        take();
        if (peek().kind != Kind::LParen)
            fail(peek(), QStringLiteral("za IN musí následovat seznam hodnot v závorkách."));
        take();
        if (peek().isWord("SELECT"))
            fail(peek(), QStringLiteral("poddotazy nejsou v podmínce dovoleny."));
        auto node = std::make_unique<ConditionNode>(NodeKind::In);
        node->position = left->position;
        node->negated = negated;
        node->children.push_back(std::move(left));
        // Runs at least once, so an empty list "IN ()" fails in parseOperand().
        for (;;) {
            const ConditionToken v = peek();
            Node item = parseOperand();
            // CONVERT and UPPER of a literal pass, since parseFunction() returns a literal node
            // for them; a column does not.
            if (item->kind != NodeKind::Literal)
                fail(v, QStringLiteral("seznam za IN smí obsahovat jen hodnoty."));
            // m_inValues runs on across the lists of the condition: with a limit of 1000, two
            // lists of 600 values fail at the 401st value of the second.
            if (++m_inValues > m_limits.inValues)
                fail(v, QStringLiteral("seznamy za IN jsou příliš dlouhé (v celé podmínce nejvýše %1 hodnot).")
                            .arg(m_limits.inValues));
            node->children.push_back(std::move(item));
            if (peek().kind != Kind::Comma)
                break;
            take();
        }
        expect(Kind::RParen, QStringLiteral("čárka nebo pravá závorka „)“"));
        // The tested operand is child 0 and is unified along with the items, so the type of its
        // column decides how they are converted.
        std::vector<ConditionNode *> all;
        for (auto &c : node->children)
            all.push_back(c.get());
        unify(all, word);
        return node;
    }
    fail(word, QStringLiteral("očekává se porovnání (=, <>, <, <=, >, >=, LIKE, IS NULL, BETWEEN nebo IN)."));
}

ConditionParser::Node ConditionParser::makeCompare(Node left, const ConditionToken &opToken, Node right)
{
    const QString &o = opToken.text;
    ConditionNode::Op op;
    if (o == QLatin1String("="))
        op = ConditionNode::Op::Eq;
    else if (o == QLatin1String("<>") || o == QLatin1String("!="))
        op = ConditionNode::Op::Ne;
    else if (o == QLatin1String("<"))
        op = ConditionNode::Op::Lt;
    else if (o == QLatin1String("<="))
        op = ConditionNode::Op::Le;
    else if (o == QLatin1String(">"))
        op = ConditionNode::Op::Gt;
    else if (o == QLatin1String(">="))
        op = ConditionNode::Op::Ge;
    else
        fail(opToken, QStringLiteral("neznámý operátor."));

    // "= NULL" and "<> NULL" mean IS NULL and IS NOT NULL, as in the recordset filter.
    const bool leftNull = left->kind == NodeKind::Literal && left->type == ValueType::Null;
    const bool rightNull = right->kind == NodeKind::Literal && right->type == ValueType::Null;
    if (leftNull || rightNull) {
        if (op != ConditionNode::Op::Eq && op != ConditionNode::Op::Ne)
            fail(opToken, QStringLiteral("s hodnotou NULL lze porovnávat jen pomocí IS NULL nebo IS NOT NULL."));
        auto node = std::make_unique<ConditionNode>(NodeKind::IsNull);
        node->position = left->position;
        node->negated = op == ConditionNode::Op::Ne;
        // The operand that is not NULL is kept. For NULL = NULL the left one stays, which gives
        // NULL IS NULL, true on any row.
        node->children.push_back(rightNull ? std::move(left) : std::move(right));
        return node;
    }

    auto node = std::make_unique<ConditionNode>(NodeKind::Compare);
    node->position = left->position;
    node->op = op;
    node->children.push_back(std::move(left));
    node->children.push_back(std::move(right));
    // Has to precede the check of logical values: with a logical column in "1 < Flag" the 1
    // becomes logical only here, and until then compareType() would report the integer it meets
    // first.
    unify({node->children[0].get(), node->children[1].get()}, opToken);
    if (node->compareType() == ValueType::Boolean && op != ConditionNode::Op::Eq && op != ConditionNode::Op::Ne)
        fail(opToken, QStringLiteral("logické hodnoty lze porovnávat jen pomocí = a <>."));
    return node;
}

// Brings the operands of one predicate to a common type by changing literals in place; columns and
// functions keep theirs and must already be compatible. In "5 = '5'" there is no column, so the 5
// sets Integer and the text becomes 5, while two texts stay text.
void ConditionParser::unify(std::vector<ConditionNode *> nodes, const ConditionToken &where)
{
    // The type of the first column or function decides; among literals alone the first non-text one.
    ValueType target = ValueType::Null;
    for (ConditionNode *n : nodes)
        if (n->kind != NodeKind::Literal) {
            target = n->type;
            break;
        }
    if (target == ValueType::Null)
        for (ConditionNode *n : nodes)
            if (n->type != ValueType::Null && n->type != ValueType::String) {
                target = n->type;
                break;
            }
    if (target == ValueType::Null)
        target = ValueType::String;
    for (ConditionNode *n : nodes) {
        // NULL goes with any type and stays untyped, so compareType() skips it.
        if (n->type == ValueType::Null)
            continue;
        if (n->kind == NodeKind::Literal)
            coerce(*n, target);
        else if (!compatible(n->type, target))
            fail(where, QStringLiteral("nelze porovnat %1 s hodnotou typu %2.").arg(typeName(target), typeName(n->type)));
    }
    // Integers compared with money are compared as money.
    bool money = false;
    for (ConditionNode *n : nodes)
        money = money || n->type == ValueType::Money;
    // A second pass is needed because one decimal changes the rest: for an integer column with IN
    // (1, 2.5) the 2.5 stays Money, so the 1 has to become Money too.
    if (money)
        for (ConditionNode *n : nodes)
            if (n->kind == NodeKind::Literal && n->type == ValueType::Integer)
                coerce(*n, ValueType::Money);
}

// Converts a literal in place or fails. The result is not always of the target type: a decimal
// compared with an integer stays or becomes Money, and unify() then raises the integer literals to
// it.
void ConditionParser::coerce(ConditionNode &n, ValueType target)
{
    if (n.type == target || n.type == ValueType::Null)
        return;
    const auto bad = [&](const QString &why) { fail(n, why); };
    switch (n.type) {
    case ValueType::String: {
        const QString s = n.value.toString().trimmed();
        if (target == ValueType::Integer || target == ValueType::Money) {
            bool ok = false;
            const qlonglong i = s.toLongLong(&ok);
            // Whole numbers need no Currency::fromString(): for Money, "12" is scaled to 12 *
            // 10000 = 120000. The bound keeps the product within 64 bits, as 99999999999999 *
            // 10000 is below 10^18.
            if (ok && (target == ValueType::Integer || qAbs(i) <= MaxMoneyWhole)) {
                n.value = target == ValueType::Integer ? QVariant(i) : QVariant::fromValue(Currency::fromScaled(i * 10000));
                n.type = target;
                return;
            }
            // Reached by "2.5" and by whole numbers beyond the bound or the 64-bit range, on which
            // fromString() decides. The type is Money even for an Integer target, so 2.5 is not
            // rounded.
            const Currency c = Currency::fromString(s, &ok);
            if (!ok)
                bad(QStringLiteral("„%1“ není číslo.").arg(n.value.toString()));
            n.value = QVariant::fromValue(c);
            n.type = ValueType::Money;
            return;
        }
        if (target == ValueType::DateTime) {
            const QDateTime d = ConditionLiteral::parseDate(s, m_dialect);
            if (!d.isValid())
                bad(QStringLiteral("„%1“ není platné datum; datum se píše %2.")
                        .arg(n.value.toString(), ConditionLiteral::dateForms(m_dialect)));
            n.value = d;
            n.type = target;
            return;
        }
        if (target == ValueType::Boolean) {
            if (s == QLatin1String("1") || s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
                n.value = true;
            else if (s == QLatin1String("0") || s.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
                n.value = false;
            else
                bad(QStringLiteral("„%1“ není logická hodnota (1, 0, TRUE, FALSE).").arg(n.value.toString()));
            n.type = target;
            return;
        }
        break;
    }
    case ValueType::Integer:
        if (target == ValueType::Money) {
            if (qAbs(n.value.toLongLong()) > MaxMoneyWhole)
                bad(QStringLiteral("číslo je příliš velké."));
            n.value = QVariant::fromValue(Currency::fromScaled(n.value.toLongLong() * 10000));
            n.type = target;
            return;
        }
        // Only 0 and 1 stand for logical values; 2 falls through to the case below and ends in the
        // error at the bottom.
        if (target == ValueType::Boolean && (n.value.toLongLong() == 0 || n.value.toLongLong() == 1)) {
            n.value = n.value.toLongLong() == 1;
            n.type = target;
            return;
        }
        [[fallthrough]];
    case ValueType::Money:
        if (target == ValueType::Integer)
            return; // compared as money
        if (target == ValueType::String) {
            // Uses the text as written, not the number, so 1.50 against a text column is '1.50',
            // not '1.5'.
            n.value = n.source;
            n.type = target;
            return;
        }
        break;
    default:
        break;
    }
    bad(QStringLiteral("nelze porovnat %1 s hodnotou typu %2.").arg(typeName(target), typeName(n.type)));
}

ConditionParser::Node ConditionParser::parseNumber(bool negative, const ConditionToken &start)
{
    const ConditionToken t = take();
    auto node = std::make_unique<ConditionNode>(NodeKind::Literal);
    node->position = start.position;
    // The sign is joined before the conversion because -9223372036854775808 fits in 64 bits while
    // its digits without the sign do not.
    node->source = (negative ? QStringLiteral("-") : QString()) + t.text;
    if (!t.text.contains(QLatin1Char('.'))) {
        bool ok = false;
        const qlonglong v = node->source.toLongLong(&ok);
        if (!ok)
            fail(t, QStringLiteral("číslo je příliš velké."));
        node->type = ValueType::Integer;
        node->value = v;
        return node;
    }
    const qsizetype dot = t.text.indexOf(QLatin1Char('.'));
    // Digits after the dot: "1.2345" has size 6 and the dot at 1, giving 4, the most allowed. A
    // dot makes the number Money even in "5.0".
    if (t.text.size() - dot - 1 > 4)
        fail(t, QStringLiteral("číslo smí mít nejvýše čtyři desetinná místa."));
    bool ok = false;
    const Currency c = Currency::fromString(node->source, &ok);
    if (!ok)
        fail(t, QStringLiteral("číslo je příliš velké."));
    node->type = ValueType::Money;
    node->value = QVariant::fromValue(c);
    return node;
}

ConditionParser::Node ConditionParser::parseDateLiteral(const ConditionToken &t)
{
    const QDateTime d = ConditionLiteral::parseDate(t.text, m_dialect);
    if (!d.isValid())
        fail(t, QStringLiteral("neplatné datum; datum se píše %1.").arg(ConditionLiteral::dateForms(m_dialect)));
    auto node = std::make_unique<ConditionNode>(NodeKind::Literal);
    node->position = t.position;
    node->source = t.source;
    node->type = ValueType::DateTime;
    node->value = d;
    return node;
}

ConditionParser::Node ConditionParser::parseOperand()
{
    const ConditionToken t = peek();
    auto literal = [&](ValueType type, QVariant value) {
        take();
        auto node = std::make_unique<ConditionNode>(NodeKind::Literal);
        node->position = t.position;
        node->source = t.source;
        node->type = type;
        node->value = std::move(value);
        return node;
    };
    switch (t.kind) {
    case Kind::String:
        return literal(ValueType::String, t.text);
    case Kind::Number:
        return parseNumber(false, t);
    // The minus is a token of its own and is joined to the number here; before a column or a
    // function it is refused, as conditions have no arithmetic.
    case Kind::Minus:
        take();
        if (peek().kind != Kind::Number)
            fail(t, QStringLiteral("znaménko minus smí stát jen před číslem."));
        return parseNumber(true, t);
    case Kind::Date:
        take();
        return parseDateLiteral(t);
    case Kind::QuotedName:
    case Kind::Name: {
        if (t.kind == Kind::Name) {
            if (t.isWord("NULL"))
                return literal(ValueType::Null, QVariant());
            if (t.isWord("TRUE"))
                return literal(ValueType::Boolean, true);
            if (t.isWord("FALSE"))
                return literal(ValueType::Boolean, false);
            // Tested before the column look-up, so an unquoted name followed by "(" is a function
            // even if a column has the same name. A quoted name skips these tests and can only be
            // a column.
            if (peek(1).kind == Kind::LParen)
                return parseFunction();
            if (isReserved(t))
                fail(t, QStringLiteral("očekává se název sloupce nebo hodnota."));
        }
        const ConditionColumns::Column *c = m_columns.find(t.text);
        if (!c) {
            if (t.kind == Kind::Name)
                for (const char *w : StatementWords)
                    if (t.isWord(w))
                        fail(t, QStringLiteral("příkazy SQL nejsou v podmínce dovoleny; podmínka smí jen porovnávat "
                                               "sloupce s hodnotami."));
            fail(t, QStringLiteral("neznámý sloupec."));
        }
        take();
        auto node = std::make_unique<ConditionNode>(NodeKind::Column);
        node->position = t.position;
        node->source = t.source;
        node->column = c->name;
        node->type = valueTypeOf(c->type);
        return node;
    }
    case Kind::End:
        fail(t, QStringLiteral("podmínka není úplná."));
    default:
        fail(t, QStringLiteral("očekává se název sloupce nebo hodnota."));
    }
}

// parseOperand() has already seen the name and the parenthesis after it, so both are taken
// unchecked. Each branch that succeeds sets `result` and stops before the closing parenthesis,
// which is checked once at the end.
ConditionParser::Node ConditionParser::parseFunction()
{
    const ConditionToken name = take();
    enter();
    take(); // "("
    Node result;
    if (name.isWord("DATEDIFF")) {
        const ConditionToken part = take();
        const QString p = part.text.toLower();
        if ((part.kind != Kind::Name && part.kind != Kind::QuotedName)
            || (p != QLatin1String("day") && p != QLatin1String("dd") && p != QLatin1String("d")))
            fail(part, QStringLiteral("DATEDIFF umí jen rozdíl ve dnech (day)."));
        expect(Kind::Comma, QStringLiteral("čárka"));
        Node from = parseOperand();
        expect(Kind::Comma, QStringLiteral("čárka"));
        Node to = parseOperand();
        // Texts turn into dates here, as in DATEDIFF(day, Datum, '5.3.2024'); a NULL literal keeps
        // its type and is refused.
        for (ConditionNode *n : {from.get(), to.get()}) {
            if (n->kind == NodeKind::Literal)
                coerce(*n, ValueType::DateTime);
            if (n->type != ValueType::DateTime)
                fail(*n, QStringLiteral("DATEDIFF počítá jen s daty."));
        }
        result = std::make_unique<ConditionNode>(NodeKind::DateDiff);
        result->type = ValueType::Integer;
        result->children.push_back(std::move(from));
        result->children.push_back(std::move(to));
    } else if (name.isWord("CONVERT")) {
        const ConditionToken type = take();
        if (!type.isWord("DATETIME") && !(type.kind == Kind::QuotedName && type.text.compare(QLatin1String("datetime"), Qt::CaseInsensitive) == 0))
            fail(type, QStringLiteral("CONVERT umí jen převod textu na DATETIME."));
        expect(Kind::Comma, QStringLiteral("čárka"));
        const ConditionToken text = peek();
        if (text.kind != Kind::String)
            fail(text, QStringLiteral("CONVERT převádí jen datum zapsané v apostrofech."));
        take();
        QDateTime d;
        if (peek().kind == Kind::Comma) {
            take();
            const ConditionToken style = peek();
            // Style 104 admits only the dotted form; without a style the text may be in any form
            // of the dialect.
            if (style.kind != Kind::Number || style.text != QLatin1String("104"))
                fail(style, QStringLiteral("CONVERT umí jen styl 104 (dd.mm.rrrr)."));
            take();
            d = ConditionLiteral::parseStyle104(text.text);
        } else {
            d = ConditionLiteral::parseDate(text.text, m_dialect);
        }
        if (!d.isValid())
            fail(text, QStringLiteral("neplatné datum."));
        // The call leaves a plain date literal, so it is accepted where literals are required, in
        // an IN list for instance.
        result = std::make_unique<ConditionNode>(NodeKind::Literal);
        result->type = ValueType::DateTime;
        result->value = d;
        result->source = text.source;
    } else if (name.isWord("UPPER") || name.isWord("LOWER")) {
        // Text comparisons ignore letter case anyway: the function changes no result.
        result = parseOperand();
        if (result->kind == NodeKind::Literal && result->type != ValueType::Null)
            coerce(*result, ValueType::String);
        if (result->type != ValueType::String && result->type != ValueType::Null)
            fail(*result, QStringLiteral("%1 lze použít jen na text.").arg(name.text.toUpper()));
    } else {
        fail(name, QStringLiteral("neznámá funkce; podmínka smí používat jen DATEDIFF, CONVERT, UPPER a LOWER."));
    }
    expect(Kind::RParen, QStringLiteral("pravá závorka „)“"));
    leave();
    // Errors about the result then point at the function name, also when UPPER or LOWER hands back
    // its operand's node. DATEDIFF sets no source text, so it gets the function's name.
    result->position = name.position;
    if (result->source.isEmpty())
        result->source = name.source;
    return result;
}
