/*
 * Gives the current time from the system or from a fixed moment, both held in one atomic number,
 * so a reader on another thread cannot see a mode without its value.
 */
#include "app/LogClock.h"

#include <atomic>
#include <limits>

namespace {

constexpr qint64 systemClock = std::numeric_limits<qint64>::min();
std::atomic<qint64> fixedMsecs{systemClock};

} // namespace

qint64 LogClock::msecsNow()
{
    // Loaded once into a local, so a switch between test and return cannot hand out the marker as
    // a time.
    const qint64 fixed = fixedMsecs.load(std::memory_order_relaxed);
    return fixed == systemClock ? QDateTime::currentMSecsSinceEpoch() : fixed;
}

QDateTime LogClock::now()
{
    const qint64 fixed = fixedMsecs.load(std::memory_order_relaxed);
    return fixed == systemClock ? QDateTime::currentDateTime() : QDateTime::fromMSecsSinceEpoch(fixed);
}

void LogClock::setNow(const QDateTime &moment)
{
    fixedMsecs = moment.toMSecsSinceEpoch();
}

void LogClock::useSystemClock()
{
    fixedMsecs = systemClock;
}
