#pragma once

class TFunkcniMistaTabulka;

// Lets the user choose among several valid functional places. The window implements it.
class FunkcniMistoPicker
{
public:
    virtual ~FunkcniMistoPicker() = default;
    // Shows the table modally; true for OK, with the table's current row on the chosen place.
    virtual bool vybrat(TFunkcniMistaTabulka &tabulka) = 0;
};

// Without a window nothing is chosen (as if the user cancelled).
class ZadnyFunkcniMistoPicker final : public FunkcniMistoPicker
{
public:
    bool vybrat(TFunkcniMistaTabulka &) override { return false; }
};
