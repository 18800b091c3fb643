#pragma once

class TSqlDataSet;

// The start-up cost-centre choice: shows the centres of `list` (its current row preselected) and
// leaves the choice as the current row. Windows supply the real picker; false means cancelled.
class CostCentrePicker
{
public:
    virtual ~CostCentrePicker() = default;
    virtual bool pick(TSqlDataSet &list) = 0;
};
