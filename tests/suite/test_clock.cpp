// Display texts of times.
#include "suite/runtime/Clock.h"

#include <gtest/gtest.h>
#include <QDateTime>

TEST(Clock, Formats)
{
    // The time is built from a local date and clock time, so the expected texts do not depend on
    // the time zone of the machine.
    const std::time_t t = std::time_t(QDateTime(QDate(2024, 3, 7), QTime(9, 5, 4)).toSecsSinceEpoch());
    EXPECT_EQ(clock_date(t, 0), "07.03.2024");
    EXPECT_EQ(clock_date(t, 1), "07.03.24");
    EXPECT_EQ(clock_date(t, 2), "07.03.2024");   // the short forms of the program's locale
    // An unknown form number gives the same text as form 0.
    EXPECT_EQ(clock_date(t, 99), "07.03.2024");
    EXPECT_EQ(clock_time(t, 0), "09:05:04");
    EXPECT_EQ(clock_time(t, 1), "09:05");
    EXPECT_EQ(clock_time(t, 2), "09:05");
    EXPECT_EQ(clock_time(t, 99), "09:05:04");
    EXPECT_EQ(clock_date(0), QDate::currentDate().toString("dd.MM.yyyy"));
}
