#pragma once

#include "data/TdmHooks.h"

// The start-up cost-centre choice shown in TFNabidkaStredisek.
class GuiStrediskoPicker final : public CostCentrePicker
{
public:
    bool pick(TSqlDataSet &list) override;
};
