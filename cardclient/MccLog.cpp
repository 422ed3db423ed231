/*
 * Formats messages of level Warning and above into one bounded line on the stack, prefix first and
 * the caller's text behind it, and writes it to stderr, with a helper that turns errno values into
 * text for such lines.
 */
#include "cardclient/MccLog.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {
const char *const levelNames[] = {"Detail", "Info", "Warning", "Error", "Critical"};
constexpr int lineLimit = 4095;
}

void MccLog::log(int level, const char *place, const char *format, ...)
{
    if (level < Warning)
        return;
    if (level > Critical)
        level = Critical;
    // One buffer per call, written with one write(), so lines of several
    // threads never mix.
    char line[lineLimit + 2];
    int n = std::snprintf(line, lineLimit + 1, "[Pelcard.dll][%s][%s]", levelNames[level],
                          place && *place ? place : "GLOBAL");
    if (n < 0)
        return;
    // snprintf() returns the length it wanted, not what fitted, so after a prefix that filled the
    // buffer the text is skipped.
    if (n < lineLimit) {
        va_list args;
        va_start(args, format);
        const int m = std::vsnprintf(line + n, size_t(lineLimit + 1 - n), format, args);
        va_end(args);
        if (m > 0)
            n += m;
    }
    // An overlong line is cut to 4095 characters; the spare bytes of the array leave room for the
    // newline at index 4095.
    if (n > lineLimit)
        n = lineLimit;
    if (n == 0 || line[n - 1] != '\n')
        line[n++] = '\n';
    const char *p = line;
    while (n > 0) {
        const ssize_t w = ::write(STDERR_FILENO, p, size_t(n));
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            break;
        p += w;
        n -= int(w);
    }
}

std::string MccLog::systemErrorText(int error)
{
    char buffer[256];
    buffer[0] = 0;
    // GNU strerror_r returns the text (possibly not in the buffer).
    const char *text = strerror_r(error, buffer, sizeof buffer);
    if (!text || !*text || std::strncmp(text, "Unknown error", 13) == 0)
        return "Unknown error!";
    return text;
}
