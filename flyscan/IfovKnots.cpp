/*
 * Smooths and sharpens rows of knot values in place and measures path geometry: the turn at a
 * point and the circle through three points. The functions keep no state between calls. Sharpening
 * is built from two runs of the smoother that also moves the ends, with the original values held
 * in between.
 */
#include "flyscan/IfovKnots.h"

#include <cmath>

namespace NS_ORV_OFS2 {

namespace {
constexpr double kPi = 3.14159265;
constexpr double kAgree = 0.001;
} // namespace

void SmoothKnots(std::vector<double> &values, int passes)
{
    const size_t n = values.size();
    if (n < 2)
        return;
    std::vector<double> before;
    for (int pass = 0; pass < passes; ++pass) {
        // The pass reads a frozen copy because values[0] is overwritten before values[1] needs its
        // old value; {0, 0, 3} becomes {0, 1, 2.4}.
        before = values;
        values[0] = 0.8 * before[0] + 0.2 * before[1];
        for (size_t i = 1; i + 1 < n; ++i)
            values[i] = (before[i - 1] + before[i] + before[i + 1]) / 3.0;
        values[n - 1] = 0.2 * before[n - 2] + 0.8 * before[n - 1];
    }
}

void SmoothKnotsInner(std::vector<double> &values, int passes)
{
    const size_t n = values.size();
    if (n < 3)
        return;
    for (int pass = 0; pass < passes; ++pass) {
        // One running copy of the left neighbour keeps a pass in place.
        double left = values[0];
        for (size_t i = 1; i + 1 < n; ++i) {
            const double own = values[i];
            values[i] = (left + own + values[i + 1]) / 3.0;
            left = own;
        }
    }
}

void SharpenKnots(std::vector<double> &values, int passes, double k)
{
    const std::vector<double> copy = values;
    SmoothKnots(values, passes);
    // With copy 3, smoothed value 2 and k 0.5 the knot goes to 3.5. Zero passes leave no
    // difference, so nothing moves.
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = copy[i] + k * (copy[i] - values[i]);
    SmoothKnots(values, passes);
}

double TurnAngle(const TPathPoint &a, const TPathPoint &b, const TPathPoint &c)
{
    const double ux = b.x - a.x, uy = b.y - a.y;
    const double wx = c.x - b.x, wy = c.y - b.y;
    const double lu = std::hypot(ux, uy), lw = std::hypot(wx, wy);
    if (!(lu > 0.0) || !(lw > 0.0))
        return 0.0;
    // acos of the absolute cosine gives at most a right angle; a negative dot product mirrors it,
    // so a full reversal yields kPi.
    const double dot = ux * wx + uy * wy;
    // Rounding can put the cosine a hair above 1.
    const double angle = std::acos(std::fmin(1.0, std::fabs(dot) / lu / lw));
    return dot < 0.0 ? kPi - angle : angle;
}

bool CircleThrough3Points(const TPathPoint &p1, const TPathPoint &p2, const TPathPoint &p3, TCircle &circle)
{
    const bool sameX = std::fabs(p1.x - p2.x) < kAgree && std::fabs(p2.x - p3.x) < kAgree
                       && std::fabs(p1.x - p3.x) < kAgree;
    const bool sameY = std::fabs(p1.y - p2.y) < kAgree && std::fabs(p2.y - p3.y) < kAgree
                       && std::fabs(p1.y - p3.y) < kAgree;
    if (sameX || sameY)
        return false;
    // A level chord would make its bisector's slope infinite, so 0.001 replaces the zero rise. For
    // (0,0), (2,0), (2,2) the slopes are -2000 and 0 and the centre comes out as (0.9995, 1).
    double f = p2.y - p1.y, g = p3.y - p2.y;
    if (f == 0.0)
        f = kAgree;
    if (g == 0.0)
        g = kAgree;
    const double m1 = -(p2.x - p1.x) / f, m2 = -(p3.x - p2.x) / g;
    if (m1 == m2)
        return false; // parallel bisectors: the points lie on a line
    const double m1x = 0.5 * (p1.x + p2.x), m1y = 0.5 * (p1.y + p2.y);
    const double m2x = 0.5 * (p2.x + p3.x), m2y = 0.5 * (p2.y + p3.y);
    const double cx = (m1 * m1x - m1y - m2 * m2x + m2y) / (m1 - m2);
    const double cy = (m2 * m1 * m2x - m2y * m1 - m2 * m1 * m1x + m2 * m1y) / (m2 - m1);
    if (!std::isfinite(cx) || !std::isfinite(cy))
        return false;
    circle.cx = cx;
    circle.cy = cy;
    circle.r = std::hypot(p1.x - cx, p1.y - cy);
    return true;
}

} // namespace NS_ORV_OFS2
