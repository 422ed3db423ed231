#pragma once

#include <QDateTime>
#include <QtGlobal>

// The time of the log database and the daily log files: the system's clock,
// or a fixed moment that tests set (rollover at midnight, the purges' ages,
// production use times).
class LogClock
{
public:
    // Milliseconds since the epoch (UTC), read without any time-zone work.
    static qint64 msecsNow();
    // The local date and time.
    static QDateTime now();

    // Freezes the clock at that moment until it is set again or reset.
    static void setNow(const QDateTime &moment);
    static void useSystemClock();
};
