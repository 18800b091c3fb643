/*
 * Turns a parsed condition tree into SQL text with parallel lists of placeholders and bound
 * values, and writes ORDER BY lists with the same column naming. Control runs from render()
 * through the recursive predicate() to value(), which hands literals to parameter() to be numbered
 * and stored. A comparison may instead become a sub-query on a lookup table or, on SQLite, a range
 * on a bare date column. The fold letters, the exact flag and the NOT depth are members, so
 * predicate() has to set them before the operands are written. For SQLite the finished text is
 * measured against the parser budget.
 */
#include "data/condition/ConditionSqlRenderer.h"

#include "app/Currency.h"
#include "data/condition/EConditionError.h"

#include <QScopeGuard>

namespace {

// Capitals whose small letters SQLite's lower() does not know.
const QString FoldCapitals = QStringLiteral("ÁÄČĎÉĚËÍĹĽŇÓÔÖŔŘŠŤÚŮÜÝŽ");

// Small letters in the same order as FoldCapitals: translate() and the index lookups pair the two
// strings by position, so both must keep equal length.
QString foldSmall()
{
    QString s;
    for (QChar c : FoldCapitals)
        s += c.toLower();
    return s;
}

QString opText(ConditionNode::Op op)
{
    switch (op) {
    case ConditionNode::Op::Eq: return QStringLiteral("=");
    case ConditionNode::Op::Ne: return QStringLiteral("<>");
    case ConditionNode::Op::Lt: return QStringLiteral("<");
    case ConditionNode::Op::Le: return QStringLiteral("<=");
    case ConditionNode::Op::Gt: return QStringLiteral(">");
    case ConditionNode::Op::Ge: return QStringLiteral(">=");
    }
    return {};
}

// A quote inside the name is doubled, so a"b becomes "a""b" and stays one identifier.
QString quotedName(const QString &name)
{
    QString n = name;
    n.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

// An expression is put in parentheses so that its own operators cannot bind with the comparison or
// the DESC written after it.
QString sqlName(const QString &column, const QHash<QString, QString> &columnSql)
{
    const auto it = columnSql.constFind(column);
    return it == columnSql.cend() ? quotedName(column) : QLatin1Char('(') + *it + QLatin1Char(')');
}


} // namespace

ConditionSqlRenderer::ConditionSqlRenderer(SqlEngine engine, QString placeholderPrefix, int firstIndex,
                                           QHash<QString, QString> columnSql, QHash<QString, ColumnLookup> lookups)
    : m_engine(engine), m_prefix(std::move(placeholderPrefix)), m_columnSql(std::move(columnSql)),
      m_lookups(std::move(lookups)), m_next(firstIndex)
{
}

// A comparison of one looked-up column (and literals) as "key IN (the keys whose value meets it)".
// Outside any NOT both forms are true for the same rows: a row without a looked-up value meets
// neither. Under a NOT they differ (the sub-query per row gives unknown, NOT IN gives true), and
// IS NULL means the missing value itself; those keep the expression. Empty when not of this shape.
QString ConditionSqlRenderer::lookedUp(const ConditionNode &n)
{
    // Inside a NOT the caller falls back to the expression per row; m_nots is kept by the Not case
    // of predicate().
    if (m_nots > 0 || m_lookups.isEmpty() || n.kind == ConditionNode::Kind::IsNull)
        return {};
    QString column;
    // Exactly one column may occur, and it must have a lookup. A second column or a DATEDIFF
    // operand ends the attempt, since the sub-query sees only the lookup table.
    for (const auto &c : n.children) {
        if (c->kind == ConditionNode::Kind::Column) {
            if (!column.isEmpty() || !m_lookups.contains(c->column))
                return {};
            column = c->column;
        } else if (c->kind != ConditionNode::Kind::Literal) {
            return {};
        }
    }
    if (column.isEmpty())
        return {};
    // While the inner comparison is rendered, the column stands for the result column of the table
    // aliased z. Its lookup is taken out because predicate() calls this method first: with the
    // entry still there the two would recurse without end.
    const ColumnLookup l = m_lookups.value(column);
    const QString expression = m_columnSql.value(column);
    m_columnSql.insert(column, QStringLiteral("z.") + quotedName(l.result));
    m_lookups.remove(column);
    QString inner;
    try {
        inner = predicate(n);
    } catch (...) {
        // The maps must be restored on failure as well, or later uses of the column would name z
        // outside its sub-query.
        m_columnSql.insert(column, expression);
        m_lookups.insert(column, l);
        throw;
    }
    m_columnSql.insert(column, expression);
    m_lookups.insert(column, l);
    // For a column found by key, the result has the form "key" IN (SELECT z."id" FROM "table" z
    // WHERE (z."name") = :p1). The arguments are filled in one pass, so a percent sign inside a
    // name is not taken for a place marker.
    return QStringLiteral("%1 IN (SELECT z.%2 FROM %3 z WHERE %4)")
        .arg(quotedName(l.key), quotedName(l.tableKey), quotedName(l.table), inner);
}

QString ConditionSqlRenderer::columnName(const QString &column) const { return sqlName(column, m_columnSql); }

// Starts with empty output, but m_next runs on: a second call on the same object continues the
// numbering instead of reusing placeholder names.
SqlCondition ConditionSqlRenderer::render(const ConditionNode &root)
{
    m_out = {};
    // AND and OR groups bring their own parentheses; a second pair would cost another 33 tenths of
    // the SQLite stack budget.
    const bool grouped = root.kind == ConditionNode::Kind::And || root.kind == ConditionNode::Kind::Or;
    m_out.sql = grouped ? predicate(root) : QLatin1Char('(') + predicate(root) + QLatin1Char(')');
    if (m_engine == SqlEngine::Sqlite && sqliteStackUse(m_out.sql) > SqliteStackBudget)
        throw EConditionError(QStringLiteral("Chyba v podmínce filtru: podmínka je pro databázi příliš složitá "
                                             "(příliš mnoho vnořených závorek a porovnání textu s českými "
                                             "písmeny); zjednodušte ji."),
                              0, QString());
    return std::move(m_out);
}

// Returns the deepest point, not the sum: each open parenthesis adds its cost and gives it back
// when closed. 27 nested groups take 27 × 33 = 891 and fit the budget of 900; 28 take 924 and are
// refused.
int ConditionSqlRenderer::sqliteStackUse(const QString &sql)
{
    QList<int> open; // cost of each open parenthesis
    int use = 0, most = 0;
    QChar quote;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql.at(i);
        // Parentheses inside quoted text or names do not count. A doubled quote closes and at once
        // reopens the quoting, so it needs no case of its own.
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char('(')) {
            // Looks back over spaces for the word before the parenthesis. "NOT (" costs 22, while
            // "NOT IN (" is preceded by IN and costs 33.
            qsizetype j = i;
            while (j > 0 && sql.at(j - 1).isSpace())
                --j;
            const bool afterNot = j >= 3 && QStringView(sql).sliced(j - 3, 3) == QLatin1String("NOT");
            open.append(afterNot ? 22 : 33);
            use += open.last();
            most = std::max(most, use);
        } else if (c == QLatin1Char(')') && !open.isEmpty()) {
            use -= open.takeLast();
        }
    }
    return most;
}

// Columns that stand for an expression are sorted by that expression, so columnSql should be the
// map used for the condition. The order of the list is the sort priority.
QString ConditionSqlRenderer::orderBy(const QList<OrderColumn> &order, const QHash<QString, QString> &columnSql)
{
    QStringList columns;
    for (const OrderColumn &c : order)
        columns << sqlName(c.column, columnSql) + (c.order == Qt::DescendingOrder ? QLatin1String(" DESC") : QLatin1String());
    return columns.isEmpty() ? QString() : QLatin1String("ORDER BY ") + columns.join(QLatin1String(", "));
}

// Maps only A–Z and FoldCapitals, so "ŽLUTÝ" becomes "žlutý". QChar::toLower() on everything would
// also change letters that the SQL side leaves alone, and such values would stop matching.
QString ConditionSqlRenderer::sqliteFold(const QString &text)
{
    static const QString small = foldSmall();
    QString out = text;
    for (QChar &c : out) {
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + 32);
        else if (const qsizetype i = FoldCapitals.indexOf(c); i >= 0)
            c = small.at(i);
    }
    return out;
}

// For the value "Čech" on SQLite this gives lower(replace(column, char(268), char(269))). Every
// mapped letter adds one nesting level. With all 23 capitals, a lone comparison already reaches 26
// levels, 858 of the 900 that render() allows.
QString ConditionSqlRenderer::foldSql(const QString &expr) const
{
    static const QString small = foldSmall();
    if (m_engine == SqlEngine::PostgreSql)
        return QStringLiteral("lower(translate(%1, '%2', '%3'))").arg(expr, FoldCapitals, small);
    // SQLite's parser allows only shallow nesting: map just the capitals whose small letters occur
    // in the compared values (no other capital can match them).
    QString e = expr;
    for (qsizetype i = 0; i < FoldCapitals.size(); ++i)
        if (m_foldAll || m_foldLetters.contains(small.at(i)))
            e = QLatin1String("replace(") + e + QLatin1String(", char(") + QString::number(FoldCapitals.at(i).unicode())
                + QLatin1String("), char(") + QString::number(small.at(i).unicode()) + QLatin1String("))");
    return QLatin1String("lower(") + e + QLatin1Char(')');
}

// Replaces the letters of the previous comparison, so it must run for each one before foldSql() is
// used on SQLite.
void ConditionSqlRenderer::collectFoldLetters(const ConditionNode &n)
{
    m_foldLetters.clear();
    m_foldAll = false;
    if (n.kind == ConditionNode::Kind::Like) {
        for (const LikePattern::Part &p : n.pattern.parts())
            m_foldLetters += sqliteFold(p.text);
        return;
    }
    // A column anywhere but first has values unknown at this point, so no capital can be left out.
    for (const auto &c : n.children) {
        if (c->kind == ConditionNode::Kind::Literal)
            m_foldLetters += sqliteFold(c->value.toString());
        else if (c->kind == ConditionNode::Kind::Column && &c != &n.children.front())
            m_foldAll = true; // column against column
    }
}

// Adds one placeholder and one value together, keeping both lists in step, and returns the SQL to
// write in place of the value. With prefix "p" and next index 3 the name is ":p3".
QString ConditionSqlRenderer::parameter(const QVariant &v, ValueType type)
{
    const QString name = QLatin1Char(':') + m_prefix + QString::number(m_next++);
    const bool pg = m_engine == SqlEngine::PostgreSql;
    QVariant bound;
    QString sql = name;
    switch (type) {
    case ValueType::String:
        // An empty text is a value, not NULL.
        bound = v.toString().isNull() ? QStringLiteral("") : v.toString();
        if (pg)
            sql = QStringLiteral("CAST(%1 AS text)").arg(name);
        break;
    case ValueType::Integer:
        bound = v.toLongLong();
        if (pg)
            sql = QStringLiteral("CAST(%1 AS bigint)").arg(name);
        break;
    case ValueType::Money:
        // Bound as decimal text and cast on both engines; without the cast SQLite could compare
        // the amount as text.
        bound = Currency::fromVariant(v).toSqlString();
        sql = QStringLiteral("CAST(%1 AS numeric)").arg(name);
        break;
    case ValueType::DateTime:
        bound = v.toDateTime().toString(m_exact && !pg ? QStringLiteral("yyyy-MM-dd") : QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (pg)
            sql = QStringLiteral("CAST(%1 AS timestamp)").arg(name);
        break;
    case ValueType::Boolean:
        if (pg) {
            bound = v.toBool();
            sql = QStringLiteral("CAST(%1 AS boolean)").arg(name);
        } else {
            bound = qlonglong(v.toBool() ? 1 : 0);
        }
        break;
    // Leaves before anything is stored: the number is used up, but no value is bound that the SQL
    // does not mention.
    case ValueType::Null:
        return QStringLiteral("NULL");
    }
    m_out.placeholders.append(name);
    m_out.values.append(bound);
    return sql;
}

// datetime() brings stored forms with "T" and with a space to the one form parameter() binds. Raw
// is for exact comparisons and IS NULL; there datetime() would turn a text it cannot read into
// NULL.
QString ConditionSqlRenderer::column(const ConditionNode &n, bool raw)
{
    const QString q = columnName(n.column);
    if (!raw && n.type == ValueType::DateTime && m_engine == SqlEngine::Sqlite)
        return QStringLiteral("datetime(%1)").arg(q);
    return q;
}

namespace {

// The second a date literal stands for: datetime() on SQLite drops the milliseconds.
QDateTime wholeSecond(const ConditionNode &n)
{
    // An invalid result tells sqliteDateRange() that the operand is no usable date literal.
    if (n.kind != ConditionNode::Kind::Literal || n.type == ValueType::Null)
        return {};
    QDateTime d = n.value.toDateTime();
    if (d.isValid())
        d.setTime(QTime(d.time().hour(), d.time().minute(), d.time().second()));
    return d;
}

// For a literal on the left: "X < column" means "column > X". Equality and inequality read the
// same both ways.
ConditionNode::Op mirrored(ConditionNode::Op op)
{
    using O = ConditionNode::Op;
    switch (op) {
    case O::Lt: return O::Gt;
    case O::Le: return O::Ge;
    case O::Gt: return O::Lt;
    case O::Ge: return O::Le;
    default: return op;
    }
}

} // namespace

// Bound as String to keep the "T" and the milliseconds of the stored form. The DateTime form has a
// space, which sorts before "T", so texts of the same day would compare wrongly.
QString ConditionSqlRenderer::sqliteDateParameter(const QDateTime &d)
{
    return parameter(d.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")), ValueType::String);
}

// A date column against date literals as ranges on the bare column, so that an index serves them.
// The dates are stored as "yyyy-MM-ddTHH:mm:ss.zzz" and compare as text; datetime(column) = X,
// which the comparison means, is X <= column < X + 1 s. Empty when the node is of another shape.
QString ConditionSqlRenderer::sqliteDateRange(const ConditionNode &n)
{
    using O = ConditionNode::Op;
    const auto isDateColumn = [](const ConditionNode &c) {
        return c.kind == ConditionNode::Kind::Column && c.type == ValueType::DateTime;
    };
    if (n.kind == ConditionNode::Kind::Between) {
        // The upper bound gets one second more and a strict "<": an end of 11:30:15 becomes <
        // 11:30:16.000, so 11:30:15.400 is still inside.
        const QDateTime lo = wholeSecond(*n.children[1]), hi = wholeSecond(*n.children[2]);
        if (!isDateColumn(*n.children[0]) || !lo.isValid() || !hi.isValid())
            return {};
        const QString c = columnName(n.children[0]->column);
        const QString from = sqliteDateParameter(lo), until = sqliteDateParameter(hi.addSecs(1));
        return n.negated ? QStringLiteral("(%1 < %2 OR %1 >= %3)").arg(c, from, until)
                         : QStringLiteral("(%1 >= %2 AND %1 < %3)").arg(c, from, until);
    }
    // If neither side is a date column, the right one is picked and fails the check below; if both
    // are, the date is invalid. Either way the caller goes on with datetime().
    const bool columnLeft = isDateColumn(*n.children[0]);
    const ConditionNode &col = *n.children[columnLeft ? 0 : 1];
    const QDateTime at = wholeSecond(*n.children[columnLeft ? 1 : 0]);
    if (!isDateColumn(col) || !at.isValid())
        return {};
    const QString c = columnName(col.column);
    // With X = 10:15:30, "=" covers 10:15:30.000 up to but not including 10:15:31.000. ">" starts
    // at 10:15:31.000, because 10:15:30.500 counts as the same second, and "<=" ends there for the
    // same reason.
    switch (columnLeft ? n.op : mirrored(n.op)) {
    case O::Eq: {
        const QString from = sqliteDateParameter(at), until = sqliteDateParameter(at.addSecs(1));
        return QStringLiteral("(%1 >= %2 AND %1 < %3)").arg(c, from, until);
    }
    case O::Ne: {
        const QString from = sqliteDateParameter(at), until = sqliteDateParameter(at.addSecs(1));
        return QStringLiteral("(%1 < %2 OR %1 >= %3)").arg(c, from, until);
    }
    case O::Lt: return QStringLiteral("%1 < %2").arg(c, sqliteDateParameter(at));
    case O::Le: return QStringLiteral("%1 < %2").arg(c, sqliteDateParameter(at.addSecs(1)));
    case O::Gt: return QStringLiteral("%1 >= %2").arg(c, sqliteDateParameter(at.addSecs(1)));
    case O::Ge: return QStringLiteral("%1 >= %2").arg(c, sqliteDateParameter(at));
    }
    return {};
}

// A value as compared with type "as" (Null: as it is, for IS NULL).
QString ConditionSqlRenderer::value(const ConditionNode &n, ValueType as)
{
    const bool text = as == ValueType::String;
    switch (n.kind) {
    case ConditionNode::Kind::Column:
        // Exact comparisons skip both folding and datetime(), leaving the bare column that an
        // index can serve.
        if (m_exact)
            return column(n, true);
        return text ? foldSql(column(n, false)) : column(n, as == ValueType::Null);
    case ConditionNode::Kind::Literal: {
        if (n.type == ValueType::Null)
            return QStringLiteral("NULL");
        if (m_exact)
            return parameter(n.value, n.type);
        // An integer literal in a Money comparison stays an integer: Amount > 100 binds 100 as a
        // whole number. Other literals take the type of the comparison.
        const ValueType type = isNumeric(as) && isNumeric(n.type) ? n.type : (as == ValueType::Null ? n.type : as);
        if (type == ValueType::String) {
            // On SQLite the value is folded here, before binding, so only the column side spends
            // parser stack on replace().
            if (m_engine == SqlEngine::Sqlite)
                return parameter(sqliteFold(n.value.toString()), type);
            return foldSql(parameter(n.value, type));
        }
        return parameter(n.value, type);
    }
    // Whole calendar days from the first operand to the second, times cut off: 1 March 23:00 to 2
    // March 01:00 gives 1. The first operand is numbered first but written second, so values must
    // be bound by placeholder name, not by position in the text.
    case ConditionNode::Kind::DateDiff: {
        const QString from = value(*n.children[0], ValueType::DateTime);
        const QString to = value(*n.children[1], ValueType::DateTime);
        if (m_engine == SqlEngine::PostgreSql)
            return QStringLiteral("(CAST(%1 AS date) - CAST(%2 AS date))").arg(to, from);
        return QStringLiteral("CAST(julianday(date(%1)) - julianday(date(%2)) AS INTEGER)").arg(to, from);
    }
    default:
        return QStringLiteral("NULL");
    }
}

QString ConditionSqlRenderer::predicate(const ConditionNode &n)
{
    using K = ConditionNode::Kind;
    // Tried before anything is bound. On success the inner call of predicate() has already
    // rendered this node in full.
    if (n.kind == K::Compare || n.kind == K::Like || n.kind == K::Between || n.kind == K::In)
        if (const QString keyed = lookedUp(n); !keyed.isEmpty())
            return keyed;
    if (m_engine == SqlEngine::Sqlite && (n.kind == K::Compare || n.kind == K::Like || n.kind == K::Between || n.kind == K::In))
        collectFoldLetters(n); // only SQLite's fold needs them
    switch (n.kind) {
    case K::And:
    case K::Or: {
        QStringList parts;
        for (const auto &c : n.children)
            parts << predicate(*c);
        return QLatin1Char('(') + parts.join(n.kind == K::And ? QLatin1String(" AND ") : QLatin1String(" OR "))
            + QLatin1Char(')');
    }
    case K::Not: {
        ++m_nots;
        // The guard lowers the count after the operand is rendered, and also when rendering
        // throws.
        const auto back = qScopeGuard([this] { --m_nots; });
        return QStringLiteral("NOT (%1)").arg(predicate(*n.children[0]));
    }
    case K::Compare: {
        const ValueType as = n.compareType();
        // Exact comparisons are left out: their dates are already day bounds on the bare column.
        if (m_engine == SqlEngine::Sqlite && !n.exact && as == ValueType::DateTime)
            if (const QString range = sqliteDateRange(n); !range.isEmpty())
                return range;
        // Read by value(), column handling and parameter(), so it has to be set around both
        // operands and cleared before the next node.
        m_exact = n.exact;
        QString left = value(*n.children[0], as);
        const QString right = value(*n.children[1], as);
        m_exact = false;
        // The "C" collation orders by code point whatever the database's locale; without it a
        // range over a text prefix could gain or lose rows.
        if (n.codePoint && m_engine == SqlEngine::PostgreSql)
            left += QStringLiteral(" COLLATE \"C\"");
        return QStringLiteral("%1 %2 %3").arg(left, opText(n.op), right);
    }
    case K::IsNull:
        return QStringLiteral("%1 IS %2NULL")
            .arg(value(*n.children[0], ValueType::Null), n.negated ? QStringLiteral("NOT ") : QString());
    case K::Like: {
        const QString neg = n.negated ? QStringLiteral("NOT ") : QString();
        // ILIKE ignores the case of ASCII letters by itself; translate() on both sides covers the
        // accented capitals independently of the locale. The pattern text is therefore passed on
        // unchanged.
        if (m_engine == SqlEngine::PostgreSql) {
            const QString subject = QStringLiteral("translate(%1, '%2', '%3')")
                                        .arg(value(*n.children[0], ValueType::Null), FoldCapitals, foldSmall());
            const QString pat = parameter(n.pattern.toSql([](const QString &s) { return s; }), ValueType::String);
            return QStringLiteral("%1 %2ILIKE translate(%3, '%4', '%5') ESCAPE '!'")
                .arg(subject, neg, pat, FoldCapitals, foldSmall());
        }
        const QString subject = value(*n.children[0], ValueType::String);
        const QString pat = parameter(n.pattern.toSql(&ConditionSqlRenderer::sqliteFold), ValueType::String);
        return QStringLiteral("%1 %2LIKE %3 ESCAPE '!'").arg(subject, neg, pat);
    }
    case K::Between: {
        const ValueType as = n.compareType();
        if (m_engine == SqlEngine::Sqlite && as == ValueType::DateTime)
            if (const QString range = sqliteDateRange(n); !range.isEmpty())
                return range;
        // The operands are rendered in separate statements because C++ does not fix the order in
        // which call arguments are evaluated; the numbering thus follows the text.
        const QString a = value(*n.children[0], as);
        const QString lo = value(*n.children[1], as);
        return QStringLiteral("%1 %2BETWEEN %3 AND %4")
            .arg(a, n.negated ? QStringLiteral("NOT ") : QString(), lo, value(*n.children[2], as));
    }
    case K::In: {
        const ValueType as = n.compareType();
        m_exact = n.exact;
        const QString a = value(*n.children[0], as);
        QStringList items;
        // The first child is the tested value, the rest are the list. A null in the list is
        // written as NULL, and by SQL's rules NOT IN is then not true for any row.
        for (size_t i = 1; i < n.children.size(); ++i)
            items << value(*n.children[i], as);
        m_exact = false;
        return QStringLiteral("%1 %2IN (%3)").arg(a, n.negated ? QStringLiteral("NOT ") : QString(), items.join(QLatin1String(", ")));
    }
    default:
        // A value node is no predicate. NULL is unknown, also under a NOT, so it lets no row
        // through on its own.
        return QStringLiteral("NULL");
    }
}
