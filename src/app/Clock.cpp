#include "app/Clock.h"

namespace {
QDate g_fixed;
}

namespace Clock {

QDate today() { return g_fixed.isValid() ? g_fixed : QDate::currentDate(); }

QDateTime now() { return g_fixed.isValid() ? QDateTime(g_fixed, QTime(12, 0)) : QDateTime::currentDateTime(); }

void setToday(const QDate &day) { g_fixed = day; }

} // namespace Clock
