#pragma once

#include <QString>

struct TESpisStav;
class TFunkcniMistaTabulka;

// Fetches the eSpis server lists at start-up, chooses the list of the run and creates the HTTP
// client. False when the fetch failed: the lists stay empty, no HTTP client exists and
// ChybaSeznamuServeru holds the message.
bool NacistServeryEspisu(TESpisStav &stav, const QString &endpoint, const QString &uzivatel, const QString &heslo);
// The same with the site's server-list settings.
bool NacistServeryEspisu(TESpisStav &stav);

// Logs the worker in to eSpis, chooses the functional place, logs out again and reads the
// invoice document type. Failures are shown in an error box; the function always returns.
void InitESpis(TESpisStav &stav);

// The choice among the valid functional places: the picker when there are several.
// Throws EAbort when the user does not confirm a choice.
void VyberFunkcnihoMista(TESpisStav &stav, TFunkcniMistaTabulka &tabulka);

namespace ESpisTexty {
inline const QString NacitamServery = QStringLiteral("Načítám seznam aplikačních serverů eSpisu...");
inline const QString VybiramVety = QStringLiteral("Vybírám věty...");
inline const QString Prihlasuji = QStringLiteral("Přihlašuji se do eSpisu...");
inline const QString NepujdeZadavat =
    QStringLiteral("Nepůjde zadávat nové faktury dokud spojení neobnovíte stiskem tlačítka \"Připojit\" ");
inline const QString OperacePrerusena = QStringLiteral("Operace přerušena.");
inline const QString TypFaktury = QStringLiteral("E.3.a");
} // namespace ESpisTexty
