#include "ui/dialogs/TFNabidkaRozpoctovePolozky.h"

#include "ui/controls/TDBGrid.h"

TFNabidkaRozpoctovePolozky::TFNabidkaRozpoctovePolozky(TDataSet *dataSet, QWidget *owner) : TFNabidkaPredek(dataSet, owner)
{
    setObjectName(QStringLiteral("FNabidkaRozpoctovePolozky"));
    setWindowTitle(QStringLiteral("Nabídka rozpočtových položek"));
    DBGridEh1()->AddColumn(QStringLiteral("RozpoctovaPolozkaKod"), QStringLiteral("Kód"), -1);
    DBGridEh1()->AddColumn(QStringLiteral("Text"), QStringLiteral("Název"), 250);
    ZvyraznitAktualniRadek();
}
