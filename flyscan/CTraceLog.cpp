/*
 * Prints levelled, time-stamped messages to standard output through one shared instance. Log
 * filters by flags and level, then puts out the header, the message and a line feed and flushes.
 * The header goes through Write, which applies the same filter again.
 */
#include "flyscan/CTraceLog.h"

#include <cstdarg>
#include <ctime>

namespace NS_ORV_OFS2 {

CTraceLog &CTraceLog::Instance()
{
    // Never destroyed: messages from static destructors elsewhere still work.
    static CTraceLog *log = new CTraceLog;
    return *log;
}

const char *CTraceLog::LevelName(int level)
{
    switch (level) {
    case Info:
        return "INFO";
    case Warning:
        return "WARNING";
    case Error:
        return "ERROR";
    case Fatal:
        return "FATAL";
    default:
        return "TEST";
    }
}

int CTraceLog::Log(int level, const char *format, ...)
{
    // Recorded ahead of the filter, so LastLevel also reports messages that were suppressed.
    m_lastLevel = level;
    if (m_flags == Off || level < m_minLevel)
        return 0;
    WriteHeader(level);
    if (!(m_flags & StdOut))
        return 0;
    va_list args;
    va_start(args, format);
    const int n = std::vprintf(format, args);
    va_end(args);
    std::putchar('\n');
    std::fflush(stdout);
    // A failed vprintf returns a negative count, reported as 0; the added one is the line feed.
    return n < 0 ? 0 : n + 1;
}

void CTraceLog::WriteHeader(int level)
{
    const time_t now = std::time(nullptr);
    // Years count from 1900 and months from 0 in this structure.
    struct tm local = {};
    localtime_r(&now, &local);
    Write(level, "[%s][%04d/%02d/%02d %02d:%02d:%02d]", LevelName(level), local.tm_year + 1900, local.tm_mon + 1,
          local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
}

void CTraceLog::Write(int level, const char *format, ...)
{
    m_lastLevel = level;
    if (m_flags == Off || level < m_minLevel || !(m_flags & StdOut))
        return;
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
}

} // namespace NS_ORV_OFS2
