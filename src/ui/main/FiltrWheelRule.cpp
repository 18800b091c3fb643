#include "ui/main/FiltrWheelRule.h"

#include "data/dataset/TDataSet.h"
#include "ui/controls/TDBGrid.h"
#include "ui/filter/TFFormFiltr.h"

#include <QApplication>
#include <QWheelEvent>

bool FiltrWheelRule(QObject *, QEvent *event)
{
    if (event->type() != QEvent::Wheel || !qobject_cast<TFFormFiltr *>(QApplication::activeWindow()))
        return false;
    auto *grid = qobject_cast<TDBGrid *>(QApplication::focusWidget());
    TDataSet *ds = grid && grid->DataSource() ? grid->DataSet() : nullptr;
    if (!ds)
        return false;
    const int rows = static_cast<QWheelEvent *>(event)->angleDelta().y() / 120;
    if (rows != 0 && ds->Active())
        ds->MoveBy(-rows);
    event->accept();
    return true;
}
