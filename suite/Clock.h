#pragma once
#include <QString>
#include <ctime>

// Display texts of a time (seconds since the epoch, 0 = now) in local time.
// clock_date formats: 0 "dd.MM.yyyy", 1 "dd.MM.yy", 2 "yyyy-MM-dd".
// clock_time formats: 0 "hh:mm:ss", 1 "hh:mm". Other numbers give format 0.
QString clock_date(std::time_t time, int format = 0);
QString clock_time(std::time_t time, int format = 0);
