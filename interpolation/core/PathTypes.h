#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

// Value types shared by both revisions of the interpolator.
namespace interp {

using Point = std::array<double, 2>;
using Polyline = std::vector<Point>;
using Polylines = std::vector<Polyline>;

// One junction of a speed plan; segment e runs from record e-1 to record e and
// carries its limits on record e.
struct JunctionRecord
{
    double speed = 0;        // planned speed here, per second
    double position = 0;     // arc length
    double maxSpeed = 0;     // highest speed on the segment ending here
    double acceleration = 0; // acceleration of that segment
    double startJerk = 0;    // jerk factors of its start and end ramps
    double endJerk = 0;
};

inline double distance(const Point &a, const Point &b)
{
    return std::hypot(b[0] - a[0], b[1] - a[1]);
}

inline bool isPositiveFinite(double v)
{
    return std::isfinite(v) && v > 0;
}

// Raise to the lower bound, then lower to the upper one; NaN passes.
inline double clampValue(double value, double low, double high)
{
    return std::min(std::max(value, low), high);
}

// Upper bound on the steps of one segment profile (about 5.5 hours at 1 ms):
// limits that would need more are refused instead of exhausting memory.
constexpr double kMaxSegmentSteps = 2e7;

} // namespace interp
