#include "ui/dialogs/TFNabidkaTypyPraci.h"

#include "ui/controls/TDBGrid.h"

TFNabidkaTypyPraci::TFNabidkaTypyPraci(TDataSet *dataSet, QWidget *owner) : TFNabidkaPredek(dataSet, owner)
{
    setObjectName(QStringLiteral("FNabidkaTypyPraci"));
    setWindowTitle(QStringLiteral("Nabidka Typů práce"));
    DBGridEh1()->AddColumn(QStringLiteral("TypPraceKod"), QStringLiteral("Kód"), 30);
    DBGridEh1()->AddColumn(QStringLiteral("Text"), QStringLiteral("Název"), 307);
}
