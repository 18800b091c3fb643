#pragma once

#include "ui/dialogs/TFVzorNabidka.h"

class DataSetModel;
class TDataSet;

// Picker of one of the invoice's accounting items (a new budget item takes its values over).
// OK: Vybrany() is the position of the chosen item in the dataset.
class TFNabidkaUcetnichPolozek final : public TFVzorNabidka
{
    Q_OBJECT
public:
    explicit TFNabidkaUcetnichPolozek(TDataSet *polozky, QWidget *owner = nullptr);

    int Vybrany() const { return currentRow(); }
    DataSetModel *Model() const { return m_model; }

private:
    DataSetModel *m_model;
};
