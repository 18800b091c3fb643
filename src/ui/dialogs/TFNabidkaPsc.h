#pragma once

#include "ui/dialogs/TFVzorNabidka.h"

class DataSetModel;
class TDataSet;

// Picker of a city and its postal code from the postal-code table (NazevObce, NazevPosty, SPSC,
// NazevOkresu). It starts on the given row of the table; after OK the table's current row is the
// choice.
class TFNabidkaPsc final : public TFVzorNabidka
{
    Q_OBJECT
public:
    TFNabidkaPsc(TDataSet *psc, QWidget *parent = nullptr);

    // Starts on the table's current row.
    void NaAktualniRadek();

protected:
    void done(int result) override;

private:
    TDataSet *m_psc;
    DataSetModel *m_model;
};
