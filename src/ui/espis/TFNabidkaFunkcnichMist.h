#pragma once

#include "ui/dialogs/TFVzorNabidka.h"

class TFunkcniMistaTabulka;

// Choice of the functional place from which the worker registers the invoices.
class TFNabidkaFunkcnichMist final : public TFVzorNabidka
{
    Q_OBJECT
public:
    explicit TFNabidkaFunkcnichMist(QWidget *parent = nullptr);

    // Shows the table in the grid, positioned on its current row.
    void NastavTabulku(TFunkcniMistaTabulka &tabulka);
    // The grid's columns, in the order shown.
    static const QStringList &SloupceMrizky();

    // Shows the picker modally; on OK the table's current row is the chosen place.
    static bool Vybrat(TFunkcniMistaTabulka &tabulka, QWidget *parent = nullptr);

private:
    TFunkcniMistaTabulka *m_tabulka = nullptr;
};
