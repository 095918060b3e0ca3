/*
 * Turns a time in seconds since the epoch into display text: both functions convert it to local
 * time first, then format it by a fixed pattern or by the short form of one fixed Russian locale,
 * whatever the system's own locale is.
 */
#include "suite/runtime/Clock.h"

#include <QDateTime>
#include <QLocale>

namespace {
QDateTime localTime(std::time_t time)
{
    return time == 0 ? QDateTime::currentDateTime() : QDateTime::fromSecsSinceEpoch(qint64(time));
}

const QLocale& programLocale()
{
    static const QLocale locale(QLocale::Russian, QLocale::Russia);
    return locale;
}
} // namespace

QString clock_date(std::time_t time, int format)
{
    if (format == 2) return programLocale().toString(localTime(time).date(), QLocale::ShortFormat);
    static const char* const formats[] = {"dd.MM.yyyy", "dd.MM.yy"};
    // Only 0 or 1 can index the table: format 7 or -1 gives 0.
    const int f = format == 1 ? 1 : 0;
    return localTime(time).toString(QString::fromLatin1(formats[f]));
}

QString clock_time(std::time_t time, int format)
{
    if (format == 2) return programLocale().toString(localTime(time).time(), QLocale::ShortFormat);
    static const char* const formats[] = {"hh:mm:ss", "hh:mm"};
    const int f = format == 1 ? 1 : 0;
    return localTime(time).toString(QString::fromLatin1(formats[f]));
}
