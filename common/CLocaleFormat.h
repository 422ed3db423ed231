#pragma once

// printf-style formatting that always uses the C locale, whatever LC_NUMERIC
// says: device command texts must read "5000.0000", never "5000,0000".

#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <locale.h>

namespace clocale_detail {
inline locale_t cLocale()
{
    static const locale_t loc = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return loc;
}
}

inline std::string vformatC(const char *format, va_list args)
{
    locale_t previous = uselocale(clocale_detail::cLocale());
    char small[256];
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    std::string out;
    if (n < 0) {
        out.clear();
    } else if (n < int(sizeof small)) {
        out.assign(small, size_t(n));
    } else {
        out.resize(size_t(n) + 1);
        std::vsnprintf(&out[0], out.size(), format, args);
        out.resize(size_t(n));
    }
    uselocale(previous);
    return out;
}

inline std::string formatC(const char *format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

inline std::string formatC(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    std::string out = vformatC(format, args);
    va_end(args);
    return out;
}

// printf-style into the caller's buffer, in the C locale: for texts built by
// the million. Answers what vsnprintf answers (the length wanted, or -1).
inline int vformatCTo(char *buffer, size_t size, const char *format, va_list args)
{
    locale_t previous = uselocale(clocale_detail::cLocale());
    const int n = std::vsnprintf(buffer, size, format, args);
    uselocale(previous);
    return n;
}

// Parses a number written in the C locale (card replies, device texts).
inline double parseDoubleC(const char *text, char **end = nullptr)
{
    locale_t previous = uselocale(clocale_detail::cLocale());
    const double v = std::strtod(text, end);
    uselocale(previous);
    return v;
}
