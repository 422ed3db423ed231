/*
 * Stateless number helpers for positions, card replies, ticks and arcs. Values that cannot be used
 * are turned into a defined result, such as 0, a range end or false, rather than passed on.
 */
#include "motion/ScannerMath.h"

#include <QtGlobal>
#include <cfloat>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace ScannerMath {

double single(double v)
{
    if (!std::isfinite(v))
        return 0.0;
    // The clamp comes before the cast, because converting a double beyond float's range is
    // undefined; 1e300 becomes FLT_MAX.
    return double(float(qBound(-double(FLT_MAX), v, double(FLT_MAX))));
}

bool finite(double a, double b)
{
    return std::isfinite(a) && std::isfinite(b);
}

int leadingInt(const char *text)
{
    char *end = nullptr;
    const long long v = std::strtoll(text, &end, 10);
    // "12abc" gives 12 and "3000000000" gives 2147483647.
    return int(qBound<long long>(INT_MIN, v, INT_MAX));
}

quint32 tickNow()
{
    using namespace std::chrono;
    // The count wraps after about 49.7 days; differences taken in quint32 stay right across the
    // wrap.
    return quint32(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void arcEnd(double fromX, double fromY, double cx, double cy, double sweep, double *endX, double *endY)
{
    *endX = fromX;
    *endY = fromY;
    const double r = std::hypot(fromX - cx, fromY - cy);
    if (r >= 0.000001) {
        const double a = std::atan2(fromY - cy, fromX - cx);
        *endX = cx + r * std::cos(a + sweep);
        *endY = cy + r * std::sin(a + sweep);
    }
}

double radians(double degrees)
{
    return degrees * 3.1415926535898 / 180.0;
}

bool markChords(double cx, double cy, double sx, double sy, double sweep, double tolerance,
                const std::function<bool(double, double)> &mark)
{
    const double r = std::hypot(sx - cx, sy - cy);
    // A chord spanning angle a dips r * (1 - cos(a / 2)) inside the arc, which gives the widest
    // step allowed. Radius 10, tolerance 0.1 and half a turn give 11.1, hence 12 chords; a sweep
    // of 0 gives 0 chords and so false.
    const double chords = std::ceil(std::fabs(sweep / (2 * std::acos((r - tolerance) / r))));
    if (!(tolerance > 0) || !std::isfinite(chords) || chords < 1 || chords > double(INT_MAX))
        return false;
    const int n = int(chords);
    // Every chord must be marked: at the first one refused the arc has failed.
    const double dx = sx - cx, dy = sy - cy;
    for (int k = 1; k <= n; ++k) {
        // Each point is turned from the start point, not from the previous one, so rounding errors
        // do not add up.
        const double phi = sweep * k / n;
        const double c = std::cos(phi), s = std::sin(phi);
        if (!mark(cx + c * dx - s * dy, cy + s * dx + c * dy))
            return false;
    }
    return true;
}

} // namespace ScannerMath
