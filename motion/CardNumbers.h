#pragma once

// Numbers between the program and the card's texts.

#include <QString>

#include <cmath>
#include <cstdlib>
#include <limits>

// A motor count as the card takes it: truncated towards zero and held to the
// int range; a value that is not finite reads 0.
inline int truncCounts(double v)
{
    if (!std::isfinite(v))
        return 0;
    if (v >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (v <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(v);
}

// A reply read as a decimal integer from its start, held to the int range;
// text that is no number reads 0.
inline int replyInt(const char *reply)
{
    const long long v = std::strtoll(reply, nullptr, 10);
    if (v > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (v < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return int(v);
}

// Whether a stored setting may go into a command as a number: the whole text
// is an optional sign, digits and at most one decimal point.
inline bool isDecimalText(const QString &text)
{
    int i = 0;
    if (i < text.size() && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-')))
        ++i;
    bool digits = false;
    bool point = false;
    for (; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits = true;
        else if (c == QLatin1Char('.') && !point)
            point = true;
        else
            return false;
    }
    return digits;
}
