/*
 * Feeds Condition::parse with random text and checks what comes out. tokenSoup() and
 * mutatedConditions() build text that may be broken and hand it to check(), which takes a parse
 * error as an answer or else inspects the SQL for both engines through sqlResidue().
 * generatedConditionsAgree() builds well-formed text with generate() and predicate(), compares the
 * Ids found by SQLite with those found by Condition::matches(), and then calls check() as well.
 * The slots draw from one generator with a fixed seed, so a later slot run alone sees other texts
 * than in a full run.
 */
#include "ConditionFixture.h"
#include "data/condition/Condition.h"
#include "data/condition/EConditionError.h"

#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

// Random token soup and mutated valid conditions: each text is either refused with a parse
// error or gives SQL in which nothing of the text appears but known column names.
class tst_ConditionFuzz : public QObject
{
    Q_OBJECT

private slots:
    void tokenSoup();
    void mutatedConditions();
    // Random well-formed conditions: SQLite and the row evaluation select the same rows.
    void generatedConditionsAgree();

private:
    QString generate(int depth);
    QString predicate();
    // The list must not be empty, since at() would have no element to return. The result is a
    // reference into the list: where a caller passes a temporary list, it has to be copied or used
    // up within the same expression.
    template <typename T>
    const T &pick(const QList<T> &list) { return list.at(m_random.bounded(int(list.size()))); }
    void check(const QString &text, ConditionDialect dialect);
    QString sqlResidue(const SqlCondition &sql) const;

    // The same column list serves the parser and sqlResidue(), so a name is judged against the
    // columns it was parsed with.
    const ConditionColumns m_columns = ConditionFixture::columns();
    QRandomGenerator m_random{20210315};
    // Counts the texts that check() saw parsed. The slots that report it set it to zero first,
    // because check() adds to it from all three.
    int m_accepted = 0;
};

namespace {

// Besides whole tokens there are lone quotes, brackets and comment marks. Joined with others they
// can open a string or a name that swallows the words after it.
const QStringList Vocabulary = {
    "Dodavatel", "[Dodavatel]", "Cislo", "Castka", "DatumPrijeti", "FakturaObsahujePozastavku", "[Text]", "Obec",
    "AND", "OR", "NOT", "LIKE", "IS", "NULL", "BETWEEN", "IN", "TRUE", "FALSE", "DATEDIFF", "CONVERT", "DATETIME",
    "UPPER", "day", "[day]", "104", "=", "<>", "!=", "<", "<=", ">", ">=", "(", ")", ",", "-", "'Stav%'",
    "'O''Brien'", "'5.3.2008'", "#8.3.2021#", "#03/08/2021 00:00:00#", "57", "1234.50", "0", ";", "--", "/*",
    "'", "\"", "#", "[", "]", "SELECT", "DROP TABLE DfpFaktury", "x", "'); DROP TABLE T; --", "\\", "Č", "*",
    "%", "_", "''", "@p", ":c1", "?", "\n",
};

const QStringList Valid = {
    "((DatumPrijeti >= #8.3.2021#) AND (DatumPrijeti <= #15.3.2021#)) or ((DatumOdeslani >= #8.3.2021#) AND "
    "(DatumOdeslani <= #15.3.2021#))",
    "(DATEDIFF([day], CONVERT(DATETIME, '5.3.2008', 104), DatumPrijeti) <= 0)",
    "Dodavatel LIKE '%O''Brien%'", "(Dodavatel is null) or (Dodavatel = '')", "Castka = 1234.50",
    "(Cislo >= 100) and (StrediskoCislo is null)", "Cislo NOT IN (57, 7, NULL)", "NOT (Castka BETWEEN 0 AND 100)",
    "(DatumPrijeti >= #03/05/2008 00:00:00#) and (DatumPrijeti < #03/06/2008 00:00:00#)",
};

// What the renderer itself writes besides names and placeholders.
const QSet<QString> SqlWords = {
    "AND", "OR", "NOT", "LIKE", "ILIKE", "ESCAPE", "IS", "NULL", "BETWEEN", "IN", "CAST", "AS", "text", "bigint",
    "numeric", "timestamp", "boolean", "date", "datetime", "julianday", "INTEGER", "lower", "replace", "char",
    "translate",
};

} // namespace

// Returns the first piece that is not allowed, or what remains once the allowed pieces are gone.
// The order matters: names go first so that their letters are not taken for SQL words, and
// placeholders go before words because :c1 would otherwise leave the word c, which SqlWords does
// not hold.
QString tst_ConditionFuzz::sqlResidue(const SqlCondition &sql) const
{
    // Remove every allowed piece; what is left must be empty.
    static const QRegularExpression name(QStringLiteral("\"((?:[^\"]|\"\")*)\""));
    // Doubled quotes are not joined here: 'O''Brien' is read as the two literals O and Brien, and
    // the first of them is already refused.
    static const QRegularExpression literal(QStringLiteral("'([^']*)'"));
    static const QRegularExpression placeholder(QStringLiteral(":c\\d+"));
    static const QRegularExpression word(QStringLiteral("[A-Za-z_]+"));
    static const QRegularExpression rest(QStringLiteral("[\\s(),=<>0-9-]"));
    QString s = sql.sql;
    for (auto it = name.globalMatch(s); it.hasNext();) {
        const auto m = it.next();
        // find() gives null for an unknown name, so the first test guards the second. The second
        // demands the spelling of the column list, so a name copied from the text in another
        // letter case would be reported.
        if (!m_columns.find(m.captured(1)) || m_columns.find(m.captured(1))->name != m.captured(1))
            return m.captured();
    }
    s.remove(name);
    for (auto it = literal.globalMatch(s); it.hasNext();) {
        const QString lit = it.next().captured(1);
        // Apart from the exclamation mark, a literal may consist of letters beyond ASCII alone. Č
        // is U+010C, or 268, and passes; a literal such as Brno fails on its first letter, so a
        // value that belongs in a bound parameter is noticed.
        const bool fold = !lit.isEmpty() && std::all_of(lit.begin(), lit.end(), [](QChar c) { return c.isLetter() && c.unicode() > 127; });
        if (lit != QLatin1String("!") && !fold)
            return lit;
    }
    s.remove(literal);
    for (auto it = placeholder.globalMatch(s); it.hasNext();) {
        const QString p = it.next().captured();
        if (!sql.placeholders.contains(p))
            return p;
    }
    s.remove(placeholder);
    for (auto it = word.globalMatch(s); it.hasNext();) {
        const QString w = it.next().captured();
        if (!SqlWords.contains(w))
            return w;
    }
    s.remove(word);
    // Quotes, semicolons, slashes, asterisks and colons are not in this set, so a stray one
    // survives to the returned string and fails the caller's test.
    s.remove(rest);
    return s;
}

// The QVERIFY and QCOMPARE macros leave only this function when they fail. That is why tokenSoup()
// and mutatedConditions() ask QTest::currentTestFailed() after the call and stop at the first bad
// text.
void tst_ConditionFuzz::check(const QString &text, ConditionDialect dialect)
{
    Condition c;
    try {
        c = Condition::parse(text, m_columns, dialect);
    } catch (const EConditionError &e) {
        // The position may equal the length of the text, which points just behind the last
        // character, as when the input ends too early. Another type of exception is not caught
        // here and fails the test.
        QVERIFY2(e.position() >= 0 && e.position() <= text.size(), qPrintable(text));
        QVERIFY(!e.Message().isEmpty());
        return;
    }
    ++m_accepted;
    for (SqlEngine engine : {SqlEngine::Sqlite, SqlEngine::PostgreSql}) {
        const SqlCondition sql = c.toSql(engine);
        // The two lists run in parallel: the value at index k belongs to the placeholder at index
        // k, which is how generatedConditionsAgree() binds them.
        QCOMPARE(sql.placeholders.size(), sql.values.size());
        const QString residue = sqlResidue(sql);
        QVERIFY2(residue.isEmpty(), qPrintable(text + QStringLiteral(" → ") + sql.sql + QStringLiteral(" : ") + residue));
    }
    // This row holds three columns and the next one none, so a condition on another column meets a
    // missing value. The results are dropped; the point is that evaluation finishes without an
    // exception.
    ConditionRowMap row;
    row.set(QStringLiteral("Dodavatel"), QStringLiteral("Stavby"));
    row.set(QStringLiteral("Cislo"), 57);
    row.set(QStringLiteral("DatumPrijeti"), QStringLiteral("2021-03-08 00:00:00"));
    c.matches(row);
    c.matches(ConditionRowMap());
}

void tst_ConditionFuzz::tokenSoup()
{
    m_accepted = 0;
    for (int i = 0; i < 3000; ++i) {
        QStringList words;
        const int n = 1 + m_random.bounded(12);
        for (int k = 0; k < n; ++k)
            words << Vocabulary.at(m_random.bounded(Vocabulary.size()));
        // One text in four is joined without spaces, so that Cislo and 57 run together as Cislo57
        // and the tokenizer has to find the borders itself.
        check(words.join(m_random.bounded(4) == 0 ? QString() : QStringLiteral(" ")),
              m_random.bounded(2) ? ConditionDialect::Server : ConditionDialect::Local);
        if (QTest::currentTestFailed())
            return;
    }
    qInfo("accepted %d of 3000", m_accepted);
}

void tst_ConditionFuzz::mutatedConditions()
{
    m_accepted = 0;
    // The escape \0 ends before the x, so the last two characters are a NUL and the letter x.
    // QStringLiteral takes its length from the array, which keeps the NUL and what follows it.
    const QString junk = QStringLiteral("'\"#[]();-*/%_ ,=<>!\\:?@Č\0x");
    for (int i = 0; i < 3000; ++i) {
        QString text = m_random.bounded(2) ? Valid.at(m_random.bounded(Valid.size())) : generate(0);
        const int edits = 1 + m_random.bounded(4);
        // Removals can use up the whole text. The loop then stops, as there is no position left to
        // draw, and the empty text is still checked.
        for (int k = 0; k < edits && !text.isEmpty(); ++k) {
            const int at = m_random.bounded(int(text.size()));
            switch (m_random.bounded(4)) {
            case 0: text.remove(at, 1 + m_random.bounded(3)); break;
            case 1: text.insert(at, junk.at(m_random.bounded(int(junk.size())))); break;
            case 2: text[at] = junk.at(m_random.bounded(int(junk.size()))); break;
            // Copies a slice of 1 to 12 characters from a random place to another, which doubles
            // operators, brackets or half a literal. Near the end of the text mid() returns the
            // shorter rest.
            default: text.insert(at, text.mid(m_random.bounded(int(text.size())), 1 + m_random.bounded(12))); break;
            }
        }
        // The dates with slashes in Valid are written for the Local dialect, so a slash selects
        // it. A slash put in by a mutation does the same.
        check(text, text.contains(QLatin1Char('/')) ? ConditionDialect::Local : ConditionDialect::Server);
        if (QTest::currentTestFailed())
            return;
    }
    qInfo("accepted %d of 3000", m_accepted);
}

// Picks a column first and then operators and literals that suit its type, so the text must parse.
// The literals lie close together or at edges on purpose: 1234.4999 beside 1234.5, 58.5 against
// whole-number columns, one word in two letter cases, and LIKE patterns with a bracketed percent
// sign or underscore.
QString tst_ConditionFuzz::predicate()
{
    const QStringList texts = {"'brno'", "'Brno'", "'ČEZ Prodej'", "'o''brien s.r.o.'", "''", "'Ž'", "'stavby brno s.r.o.'",
                               "'%brno%'", "'Č%'", "'%a_'", "'_'", "'%'", "'%50[%]%'", "'%[_]'", "'m'"};
    const QStringList ints = {"0", "7", "25", "57", "100", "2100", "-1", "58.5"};
    const QStringList money = {"0", "99.99", "1234.5", "-5", "1234.4999", "100", "'1234,5'"};
    const QStringList dates = {"#8.3.2021#", "#5.3.2008 16:45#", "#1.12.2019#", "'2008-03-06'", "#31.12.2019 23:00:00#",
                               "CONVERT(DATETIME, '5.3.2008', 104)"};
    const QStringList ops = {"=", "<>", "<", "<=", ">", ">=", "!="};
    const QStringList cmp = {"<=", "=", ">="};
    const QString nul = pick(QStringList{"IS NULL", "IS NOT NULL"});
    const QString no = m_random.bounded(3) == 0 ? QStringLiteral("NOT ") : QString();
    // The two values are drawn independently, so a list may repeat itself, as in (7, 7).
    auto list = [&](const QStringList &values) {
        return QStringLiteral("(%1, %2)").arg(pick(values), pick(values));
    };
    switch (m_random.bounded(5)) {
    case 0: {
        const QString c = pick(QStringList{"Dodavatel", "Obec", "Nazev", "CisloFaktury", "[Text]"});
        switch (m_random.bounded(5)) {
        case 0: return c + ' ' + pick(ops) + ' ' + pick(texts);
        case 1: return c + ' ' + no + "LIKE " + pick(texts);
        case 2: return c + ' ' + nul;
        case 3: return c + ' ' + no + "IN " + list(texts);
        default: return c + ' ' + no + "BETWEEN " + pick(texts) + " AND " + pick(texts);
        }
    }
    case 1: {
        const QString c = pick(QStringList{"Cislo", "PocetPriloh", "StrediskoCislo"});
        switch (m_random.bounded(4)) {
        case 0: return c + ' ' + pick(ops) + ' ' + pick(ints);
        case 1: return c + ' ' + nul;
        case 2: return c + ' ' + no + "IN " + list(ints);
        default: return c + ' ' + no + "BETWEEN " + pick(ints) + " AND " + pick(ints);
        }
    }
    case 2:
        return m_random.bounded(2) ? "Castka " + pick(ops) + ' ' + pick(money)
                                   : "Castka " + no + "BETWEEN " + pick(money) + " AND " + pick(money);
    case 3: {
        const QString c = pick(QStringList{"DatumPrijeti", "DatumOdeslani", "DatumVytvoreni"});
        switch (m_random.bounded(4)) {
        case 0: return c + ' ' + pick(ops) + ' ' + pick(dates);
        // Day counts come from the first three entries of ints: 0, 7 and 25.
        case 1: return QStringLiteral("DATEDIFF([day], %1, %2) %3 %4").arg(pick(dates), c, pick(cmp), pick(ints.mid(0, 3)));
        case 2: return "DATEDIFF(day, DatumPrijeti, DatumOdeslani) " + pick(ops) + ' ' + pick(QStringList{"0", "1", "-30", "12"});
        default: return c + ' ' + nul;
        }
    }
    default: {
        const QString c = pick(QStringList{"FakturaObsahujePozastavku", "Blocked"});
        return m_random.bounded(4) == 0 ? c + ' ' + nul : c + ' ' + pick(QStringList{"=", "<>"}) + ' ' + pick(QStringList{"0", "1", "TRUE", "FALSE"});
    }
    }
}

// Values 0 and 4 of r give a plain predicate. From depth 4 on r is fixed at 0, which ends the
// recursion: four levels of doubling give at most 16 predicates.
QString tst_ConditionFuzz::generate(int depth)
{
    const int r = depth > 3 ? 0 : m_random.bounded(5);
    switch (r) {
    // Both parts go into one arg() call, which does not search inserted text again. With two
    // chained calls, the %50 in one of the LIKE patterns would be taken for a place marker.
    case 1: return QStringLiteral("(%1 AND %2)").arg(generate(depth + 1), generate(depth + 1));
    // There are no parentheses here, so precedence is tested too: inside an AND the text can read
    // (a OR b AND c), which both evaluations must take as a OR (b AND c).
    case 2: return QStringLiteral("%1 OR %2").arg(generate(depth + 1), generate(depth + 1));
    case 3: return QStringLiteral("NOT (%1)").arg(generate(depth + 1));
    default: return predicate();
    }
}

void tst_ConditionFuzz::generatedConditionsAgree()
{
    QTemporaryDir dir;
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fuzz"));
    db.setDatabaseName(dir.filePath(QStringLiteral("f.sqlite")));
    QVERIFY(db.open());
    QString error;
    QVERIFY2(ConditionFixture::create(db, false, &error), qPrintable(error));
    const QList<ConditionRowMap> rows = ConditionFixture::rows(db, &error);
    for (int i = 0; i < 1500; ++i) {
        QSqlQuery q(db);
        const QString text = generate(0);
        Condition c;
        try {
            // Unlike in check(), a parse error is a failure here, because generate() writes
            // nothing but valid conditions.
            c = Condition::parse(text, m_columns);
        } catch (const EConditionError &e) {
            QFAIL(qPrintable(text + QStringLiteral(": ") + e.Message()));
        }
        QList<int> local, server;
        for (const ConditionRowMap &r : rows)
            if (c.matches(r))
                local << r.value(QStringLiteral("Id")).toInt();
        const SqlCondition sql = c.toSql(SqlEngine::Sqlite);
        q.prepare(QStringLiteral("SELECT \"Id\" FROM \"T\" WHERE %1 ORDER BY \"Id\"").arg(sql.sql));
        for (int k = 0; k < sql.placeholders.size(); ++k)
            q.bindValue(sql.placeholders.at(k), sql.values.at(k));
        QVERIFY2(q.exec(), qPrintable(text + QStringLiteral(": ") + q.lastError().text()));
        while (q.next())
            server << q.value(0).toInt();
        // List equality depends on order. The query sorts by Id, so ConditionFixture::rows() has
        // to deliver its rows in ascending Id as well.
        QVERIFY2(local == server, qPrintable(text));
        check(text, ConditionDialect::Server);
    }
}

// No widget is used, so the test runs with a QCoreApplication and needs no display.
QTEST_GUILESS_MAIN(tst_ConditionFuzz)
#include "tst_ConditionFuzz.moc"
