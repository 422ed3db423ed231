#pragma once

// Segment counts of the curve samplers (arcs, circles, ellipses): derived
// from the radius and the chord tolerance, so hostile numbers in a drawing
// could otherwise ask for billions of points.

#include <algorithm>
#include <cmath>
#include <limits>

// Largest segment count of one sampled curve. A curve needing more is not
// something a machine holds (a full turn of 54 m radius at 0.001 mm; an
// ellipse samples four times finer); finer polygons of huge curves only cost
// memory and time, here and in every consumer of the points.
constexpr int maxCurveSegments = 1 << 14;

// Largest number of arc points of one sampled outline (a polyline or a cut
// path of many arcs): arcs beyond it get the fewest chords, so a small file
// of huge bulges cannot ask for gigabytes.
constexpr int maxOutlineArcPoints = 1 << 17;

// |quotient| truncated toward zero, at least minimum and at most maximum. A
// quotient that is not finite or does not fit a 32-bit integer gives minimum.
inline int boundedSegmentCount(double quotient, int minimum, int maximum = maxCurveSegments)
{
    const double q = std::fabs(quotient);
    if (!(q <= double(std::numeric_limits<int>::max())))
        return minimum;
    const long long n = static_cast<long long>(q);
    return int(std::clamp<long long>(n, minimum, std::max(minimum, maximum)));
}
