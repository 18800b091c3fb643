#pragma once

#include "ui/dialogs/TFVzorNabidka.h"

// Start-up choice of the cost centre: name and number of each centre the user may work for.
class TFNabidkaStredisek final : public TFVzorNabidka
{
    Q_OBJECT
public:
    // The model's columns: StrediskoNazev, then UPCisloDlouhe (others hidden).
    explicit TFNabidkaStredisek(QAbstractItemModel *model, int nameColumn, int numberColumn,
                                QWidget *parent = nullptr);
};
