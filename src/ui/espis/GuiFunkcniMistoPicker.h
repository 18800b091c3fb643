#pragma once

#include "espis/FunkcniMistoPicker.h"

class QWidget;

// The choice among several functional places, shown in TFNabidkaFunkcnichMist.
class GuiFunkcniMistoPicker final : public FunkcniMistoPicker
{
public:
    explicit GuiFunkcniMistoPicker(QWidget *parent = nullptr) : m_parent(parent) {}
    bool vybrat(TFunkcniMistaTabulka &tabulka) override;

private:
    QWidget *m_parent;
};
