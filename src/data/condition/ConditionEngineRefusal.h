#pragma once

#include <QString>

// The engines' refusals of a condition that is too complex for them (SQLite, PostgreSQL), told in
// Czech with the engine's own text kept as detail.
namespace ConditionEngineRefusal {

// The Czech message for such a refusal; a null string when the engine's text is none of them.
QString message(const QString &engineText);

} // namespace ConditionEngineRefusal
