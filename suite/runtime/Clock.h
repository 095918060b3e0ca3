#pragma once
#include <QString>
#include <ctime>

// Display texts of a time (seconds since the epoch, 0 = now) in local time.
// clock_date formats: 0 "dd.MM.yyyy", 1 "dd.MM.yy", 2 the short date of the program's locale.
// clock_time formats: 0 "hh:mm:ss", 1 "hh:mm", 2 the short time of the program's locale.
// Other numbers give format 0. The program speaks Russian: its short forms are "dd.MM.yyyy" and
// "HH:mm", the same as the dates that a project's information holds.
QString clock_date(std::time_t time, int format = 0);
QString clock_time(std::time_t time, int format = 0);
