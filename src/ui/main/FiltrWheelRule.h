#pragma once

class QEvent;
class QObject;

// The wheel over the filter builder window: when that window is active and the focused control is
// a data grid with a data source, each full 120 of the wheel's delta moves its dataset one row
// (back for a positive delta, forward for a negative one, the remainder dropped) and the wheel
// event is consumed. Anything else passes unchanged (returns false).
bool FiltrWheelRule(QObject *receiver, QEvent *event);
