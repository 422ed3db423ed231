#pragma once

// Numbers between the program and the card's texts.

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
