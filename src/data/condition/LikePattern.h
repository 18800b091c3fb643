#pragma once

#include "data/condition/ConditionTypes.h"

#include <QList>
#include <QString>

// A LIKE pattern: literal text, "_" (one character) and "%" (any run, also "*" in the local
// dialect). In the server dialect "[x]" stands for the literal character x, as on the original
// server ("[%]", "[_]", "[[]").
class LikePattern
{
public:
    enum class Kind { Text, One, Many };
    struct Part
    {
        Kind kind;
        QString text; // Kind::Text
    };

    static LikePattern parse(const QString &pattern, ConditionDialect dialect);

    // Escape character of the SQL form. Not a backslash: Qt's placeholder scan would take "'\'"
    // for an escaped quote and miss the placeholders after it.
    static constexpr QLatin1Char EscapeChar{'!'};

    // The pattern with EscapeChar as escape character; fold is applied to the literal text.
    template <typename Fold>
    QString toSql(Fold fold) const
    {
        QString out;
        for (const Part &p : m_parts) {
            if (p.kind == Kind::One)
                out += QLatin1Char('_');
            else if (p.kind == Kind::Many)
                out += QLatin1Char('%');
            else
                out += escaped(fold(p.text));
        }
        return out;
    }

    // Letter case is ignored (full Unicode case folding).
    bool matches(const QString &value) const;

    const QList<Part> &parts() const { return m_parts; }

private:
    static QString escaped(const QString &text);
    void append(Kind kind, QChar c = {});

    QList<Part> m_parts;
};
