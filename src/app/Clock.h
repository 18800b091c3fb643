#pragma once

#include <QDate>
#include <QDateTime>

// "Today" of the program; tests set a fixed day.
namespace Clock {
QDate today();
QDateTime now();
// A fixed day (and time 12:00) until reset with an invalid date.
void setToday(const QDate &day);
}
