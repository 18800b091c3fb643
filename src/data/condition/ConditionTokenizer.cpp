/*
 * Turns the text of a filter condition into a flat list of tokens in one pass from left to right,
 * choosing a branch by the character at i. Each branch moves i past its token before it calls add,
 * which cuts the source text from start up to i. Errors leave through fail, which throws, so a
 * caller gets either the whole list or an exception. A finished list ends with an End token placed
 * at the length of the text.
 */
#include "data/condition/ConditionTokenizer.h"

#include "data/condition/EConditionError.h"

namespace {

bool isNameStart(QChar c) { return c.isLetter() || c == QLatin1Char('_'); }
bool isNamePart(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }
// Digits of other scripts, which QChar::isDigit would accept, do not count; as a first character
// they end in the last branch of tokenize.
bool isAsciiDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }
bool isControl(QChar c) { return c.category() == QChar::Other_Control; }
// Tab and line ends may separate tokens; no control character may stand inside a value.
bool isLayout(QChar c) { return c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r'); }

// Names the character by its code, because printed as it is it would be invisible in the message:
// NUL is shown as U+0000, escape as U+001B.
[[noreturn]] void failControl(int position, QChar c)
{
    ConditionTokenizer::fail(position, QStringLiteral("U+%1").arg(c.unicode(), 4, 16, QLatin1Char('0')).toUpper(),
                             QStringLiteral("podmínka nesmí obsahovat řídicí znaky (například znak NUL)."));
}

} // namespace

void ConditionTokenizer::fail(int position, const QString &token, const QString &reason)
{
    // Line breaks and runs of spaces shrink to one space, so the message stays on one line. A
    // token that is empty after this is reported as the end of the text.
    QString shown = token.simplified();
    if (shown.size() > 40)
        shown = shown.left(40) + QChar(0x2026);
    // Positions count from 0 but the message counts from 1: position 4 is shown as "znak 5", while
    // the exception keeps 4.
    const QString place = shown.isEmpty() ? QStringLiteral("na konci textu")
                                          : QStringLiteral("u \u201E%1\u201C (znak %2)").arg(shown).arg(position + 1);
    throw EConditionError(QStringLiteral("Chyba v podmínce filtru %1: %2").arg(place, reason), position, shown);
}

QList<ConditionToken> ConditionTokenizer::tokenize(const QString &text)
{
    QList<ConditionToken> out;
    const int n = int(text.size());
    int i = 0;
    auto add = [&](ConditionToken::Kind kind, int start, QString content) {
        ConditionToken t;
        t.kind = kind;
        t.position = start;
        // Keeps the quotes that content has lost: 'a''b' has the content a'b and a source of six
        // characters.
        t.source = text.mid(start, i - start);
        t.text = std::move(content);
        out.append(std::move(t));
    };
    // Reads a quoted run up to the closing quote; a doubled closing quote stands for itself.
    auto quoted = [&](QChar close, bool doubling, const QString &what) {
        // i steps over the opening quote while start stays on it, so the token's position and
        // source include the quote.
        const int start = i++;
        QString content;
        for (;;) {
            if (i >= n)
                fail(start, text.mid(start, 20), QStringLiteral("chybí ukončení %1.").arg(what));
            const QChar c = text.at(i++);
            // Inside quotes even a tab or line end is refused, unlike between tokens. i has
            // already moved on, so the character stands at i - 1.
            if (isControl(c))
                failControl(i - 1, c);
            if (c == close) {
                // In [a]]b] the first closing bracket is followed by another, so one bracket joins
                // the content and the name is a]b. Dates turn doubling off and end at the next
                // "#".
                if (doubling && i < n && text.at(i) == close) {
                    content += close;
                    ++i;
                    continue;
                }
                return std::pair(start, content);
            }
            content += c;
        }
    };

    while (i < n) {
        const QChar c = text.at(i);
        const int start = i;
        // Has to come before isSpace, which also accepts control characters such as the vertical
        // tab and would skip them silently.
        if (isControl(c) && !isLayout(c))
            failControl(i, c);
        if (c.isSpace()) {
            ++i;
        } else if (c == QLatin1Char('\'')) {
            auto [s, content] = quoted(QLatin1Char('\''), true, QStringLiteral("textu apostrofem"));
            add(ConditionToken::Kind::String, s, content);
        } else if (c == QLatin1Char('[')) {
            auto [s, content] = quoted(QLatin1Char(']'), true, QStringLiteral("názvu sloupce závorkou „]“"));
            add(ConditionToken::Kind::QuotedName, s, content);
        } else if (c == QLatin1Char('#')) {
            auto [s, content] = quoted(QLatin1Char('#'), false, QStringLiteral("data znakem „#“"));
            // Whether the content is a real date is not checked here: ## gives a Date token with
            // empty text.
            add(ConditionToken::Kind::Date, s, content.trimmed());
        } else if (isNameStart(c)) {
            while (i < n && isNamePart(text.at(i)))
                ++i;
            // Keywords have no kind of their own: AND comes out as a Name, which
            // ConditionToken::isWord recognises in any letter case.
            add(ConditionToken::Kind::Name, start, text.mid(start, i - start));
        } else if (isAsciiDigit(c) || (c == QLatin1Char('.') && i + 1 < n && isAsciiDigit(text.at(i + 1)))) {
            // A number has at most one point, which may also be its first or last character: 12,
            // 1.5, .5 and 5. are taken. A sign is not part of it, so -5 gives Minus and 5.
            while (i < n && isAsciiDigit(text.at(i)))
                ++i;
            if (i < n && text.at(i) == QLatin1Char('.')) {
                ++i;
                while (i < n && isAsciiDigit(text.at(i)))
                    ++i;
            }
            // Without this, 12abc would fall apart into a number and a name. The message shows the
            // number with the first wrong character, here 12a.
            if (i < n && isNamePart(text.at(i)))
                fail(start, text.mid(start, i - start + 1), QStringLiteral("neplatné číslo."));
            add(ConditionToken::Kind::Number, start, text.mid(start, i - start));
        } else if (c == QLatin1Char('-') && i + 1 < n && text.at(i + 1) == QLatin1Char('-')) {
            // Tested before the single minus, so 5--3 is refused as a comment, while 5 - -3 gives
            // two Minus tokens.
            fail(start, QStringLiteral("--"), QStringLiteral("komentáře nejsou v podmínce dovoleny."));
        } else if (c == QLatin1Char('/') && i + 1 < n && text.at(i + 1) == QLatin1Char('*')) {
            fail(start, QStringLiteral("/*"), QStringLiteral("komentáře nejsou v podmínce dovoleny."));
        } else if (c == QLatin1Char(';')) {
            fail(start, QStringLiteral(";"),
                 QStringLiteral("podmínka nesmí obsahovat středník ani další příkazy."));
        } else if (c == QLatin1Char('"')) {
            fail(start, QStringLiteral("\""),
                 QStringLiteral("text se píše do apostrofů ('…'), názvy sloupců do hranatých závorek ([…])."));
        } else if (c == QLatin1Char('-')) {
            ++i;
            add(ConditionToken::Kind::Minus, start, QStringLiteral("-"));
        } else if (c == QLatin1Char('(')) {
            ++i;
            add(ConditionToken::Kind::LParen, start, QStringLiteral("("));
        } else if (c == QLatin1Char(')')) {
            ++i;
            add(ConditionToken::Kind::RParen, start, QStringLiteral(")"));
        } else if (c == QLatin1Char(',')) {
            ++i;
            add(ConditionToken::Kind::Comma, start, QStringLiteral(","));
        } else if (c == QLatin1Char('=') || c == QLatin1Char('<') || c == QLatin1Char('>')
                   || c == QLatin1Char('!')) {
            ++i;
            // A second character joins only in <=, <>, >= and !=, so =< gives two operators. The
            // text is kept as written: != is not turned into <>.
            if (i < n) {
                const QChar d = text.at(i);
                if ((c == QLatin1Char('<') && (d == QLatin1Char('=') || d == QLatin1Char('>')))
                    || (c == QLatin1Char('>') && d == QLatin1Char('='))
                    || (c == QLatin1Char('!') && d == QLatin1Char('=')))
                    ++i;
            }
            const QString op = text.mid(start, i - start);
            if (op == QLatin1String("!"))
                fail(start, op, QStringLiteral("neznámý operátor (nerovnost se píše <> nebo !=)."));
            add(ConditionToken::Kind::Operator, start, op);
        } else {
            fail(start, QString(c), QStringLiteral("tento znak nemá v podmínce místo."));
        }
    }
    ConditionToken end;
    end.position = n;
    out.append(end);
    return out;
}
