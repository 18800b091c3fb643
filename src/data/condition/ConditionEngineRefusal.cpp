#include "data/condition/ConditionEngineRefusal.h"

namespace ConditionEngineRefusal {

namespace {

struct Refusal
{
    const char *engineText; // part of the engine's message, any letter case
    bool pattern;           // about a LIKE pattern rather than the whole condition
};

const Refusal Refusals[] = {
    // SQLite
    {"Expression tree is too large", false},
    {"parser stack overflow", false},
    {"too many SQL variables", false},
    {"LIKE or GLOB pattern too complex", true},
    // PostgreSQL
    {"stack depth limit exceeded", false},
    {"number of parameters must be between", false},
    {"memory exhausted", false}, // its parser's stack
};

} // namespace

QString message(const QString &engineText)
{
    for (const Refusal &r : Refusals) {
        if (!engineText.contains(QLatin1String(r.engineText), Qt::CaseInsensitive))
            continue;
        const QString what = r.pattern
            ? QStringLiteral("Vzor za LIKE je pro databázi příliš složitý; zkraťte ho.")
            : QStringLiteral("Podmínka filtru je pro databázi příliš složitá; zjednodušte ji "
                             "(méně porovnání, hodnot nebo závorek).");
        return QStringLiteral("%1\r\nFiltr nebyl použit.\r\n\r\nHlášení databáze: %2").arg(what, engineText.trimmed());
    }
    return {};
}

} // namespace ConditionEngineRefusal
