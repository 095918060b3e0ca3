/*
 * Turns seconds since the epoch into local date or time text, with the pattern taken from a small
 * table.
 */
#include "suite/Clock.h"

#include <QDateTime>

namespace {
QDateTime localTime(std::time_t time)
{
    return time == 0 ? QDateTime::currentDateTime() : QDateTime::fromSecsSinceEpoch(qint64(time));
}
} // namespace

QString clock_date(std::time_t time, int format)
{
    static const char* const formats[] = {"dd.MM.yyyy", "dd.MM.yy", "yyyy-MM-dd"};
    // The bound has to match the number of patterns in the table, or the index would leave the
    // array.
    const int f = format >= 0 && format < 3 ? format : 0;
    return localTime(time).toString(QString::fromLatin1(formats[f]));
}

QString clock_time(std::time_t time, int format)
{
    static const char* const formats[] = {"hh:mm:ss", "hh:mm"};
    const int f = format >= 0 && format < 2 ? format : 0;
    return localTime(time).toString(QString::fromLatin1(formats[f]));
}
