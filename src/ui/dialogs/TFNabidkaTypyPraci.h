#pragma once

#include "ui/dialogs/TFNabidkaPredek.h"

// Drop-down picker of the kinds of work of the code table (filtered by the item's budget item).
class TFNabidkaTypyPraci final : public TFNabidkaPredek
{
    Q_OBJECT
public:
    explicit TFNabidkaTypyPraci(TDataSet *dataSet, QWidget *owner = nullptr);
};
