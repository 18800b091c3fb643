#pragma once

#include "ui/dialogs/TFNabidkaPredek.h"

// Drop-down picker of the budget items of the code table (filtered by the item's paragraph).
class TFNabidkaRozpoctovePolozky final : public TFNabidkaPredek
{
    Q_OBJECT
public:
    explicit TFNabidkaRozpoctovePolozky(TDataSet *dataSet, QWidget *owner = nullptr);
};
