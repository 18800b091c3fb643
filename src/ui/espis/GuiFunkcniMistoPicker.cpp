#include "ui/espis/GuiFunkcniMistoPicker.h"

#include "ui/espis/TFNabidkaFunkcnichMist.h"

bool GuiFunkcniMistoPicker::vybrat(TFunkcniMistaTabulka &tabulka)
{
    return TFNabidkaFunkcnichMist::Vybrat(tabulka, m_parent);
}
