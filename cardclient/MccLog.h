#pragma once

// The library's log: "[Pelcard.dll][<level>][<place>]<text>" lines on stderr
// (the system debugger output of the original platform). Detail and Info are
// dropped.

#include <string>

class MccLog
{
public:
    enum Level { Detail = 0, Info = 1, Warning = 2, Error = 3, Critical = 4 };

    static void log(int level, const char *place, const char *format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 3, 4)))
#endif
        ;

    // Text of a system error number; "Unknown error!" when there is none.
    static std::string systemErrorText(int error);
};
