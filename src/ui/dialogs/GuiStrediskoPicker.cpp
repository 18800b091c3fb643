#include "ui/dialogs/GuiStrediskoPicker.h"

#include "data/dataset/DataSetModel.h"
#include "data/dataset/TSqlDataSet.h"
#include "ui/dialogs/TFNabidkaStredisek.h"

bool GuiStrediskoPicker::pick(TSqlDataSet &list)
{
    DataSetModel model(&list);
    model.AddColumn(QStringLiteral("StrediskoNazev"), QStringLiteral("Název střediska"));
    model.AddColumn(QStringLiteral("UPCisloDlouhe"), QStringLiteral("Číslo střediska"));
    TFNabidkaStredisek picker(&model, 0, 1);
    picker.setCurrentRow(list.RecNo() - 1);
    if (picker.exec() != QDialog::Accepted)
        return false;
    list.SetRecNo(picker.currentRow() + 1);
    return true;
}
