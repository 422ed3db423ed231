#pragma once

#include <cstdio>

namespace NS_ORV_OFS2 {

// The library's process-wide diagnostic log of geometry warnings. Created on
// first use and never destroyed; not locked, so lines of concurrent callers
// may interleave. Only the standard-output sink exists: the library offers no
// way to switch on a file or a listener.
class CTraceLog
{
public:
    enum Level { Test = 0, Info = 1, Warning = 2, Error = 3, Fatal = 4 };
    enum Flags { Off = 1, StdOut = 2 };

    static CTraceLog &Instance();

    // "[LEVEL][YYYY/MM/DD hh:mm:ss]" then the message and a line feed. 0 when
    // nothing was written, else the characters of the message plus one.
    int Log(int level, const char *format, ...) __attribute__((format(printf, 3, 4)));
    void WriteHeader(int level);
    // Formats to the enabled sinks without a line end.
    void Write(int level, const char *format, ...) __attribute__((format(printf, 3, 4)));

    static const char *LevelName(int level);

    int MinLevel() const { return m_minLevel; }
    void SetMinLevel(int level) { m_minLevel = level; }
    int LastLevel() const { return m_lastLevel; }
    int OutputFlags() const { return m_flags; }
    void SetOutputFlags(int flags) { m_flags = flags; }

private:
    CTraceLog() = default;
    CTraceLog(const CTraceLog &) = delete;
    CTraceLog &operator=(const CTraceLog &) = delete;

    int m_minLevel = 0;
    int m_lastLevel = 0;
    int m_flags = StdOut;
};

} // namespace NS_ORV_OFS2
