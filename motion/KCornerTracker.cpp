/*
 * Follows a marked path point by point and gives the turn where two segments meet. A path starts
 * with one point; the first segment only fills the window, and each later one makes a corner, the
 * oldest point dropping out once three are held. Lines and arcs differ only in how their start and
 * end directions are found, then share one routine. The last point is also kept outside the
 * window, so a restart can go on from it and a jump can be measured.
 */
#include "motion/KCornerTracker.h"

#include <cmath>
#include <cstdio>

namespace {

constexpr double kPi = 3.1415926535898;
constexpr double kTwoPi = 6.2831853071796;
// Coordinate differences at or below this count as 0 (counts).
constexpr double kTiny = 0.00001;

// Into 0 … 2π; the angles here are never more than a turn outside.
double normalized(double angle)
{
    // One correction is enough: atan2 stays within a half turn of 0, and the tangent adds or takes
    // a quarter turn from a normalised angle.
    if (angle < 0)
        angle += kTwoPi;
    else if (angle >= kTwoPi)
        angle -= kTwoPi;
    // A tiny negative angle plus a full turn can round to the full turn itself; it becomes 0, so
    // the result stays below 2π.
    return angle < 0 || angle >= kTwoPi ? 0.0 : angle;
}

} // namespace

double KCornerTracker::lineDirection(double dx, double dy)
{
    return normalized(std::atan2(dy, dx));
}

double KCornerTracker::tangentDirection(double px, double py, double cx, double cy, bool clockwise)
{
    double dx = px - cx, dy = py - cy;
    if (std::fabs(dx) <= kTiny && std::fabs(dy) <= kTiny) {
        std::printf("The radius of the arc is less than or equal to %.4f\n", kTiny);
        return clockwise ? 0.0 : kPi;
    }
    if (std::fabs(dx) <= kTiny)
        dx = 0.0;
    if (std::fabs(dy) <= kTiny)
        dy = 0.0;
    const double radial = lineDirection(dx, dy);
    // The tangent is the radius turned by a quarter. At (1, 0) about (0, 0) the radius points to
    // 0, giving π/2 counter-clockwise and 3π/2 clockwise.
    return normalized(clockwise ? radial - kPi / 2 : radial + kPi / 2);
}

double KCornerTracker::startPath(double x, double y)
{
    const double length = std::hypot(x - m_lastX, y - m_lastY);
    m_count = 1;
    m_x[0] = x;
    m_y[0] = y;
    m_first = Segment();
    m_second = Segment();
    m_lastX = x;
    m_lastY = y;
    return length;
}

void KCornerTracker::restart()
{
    m_count = 1;
    m_x[0] = m_lastX;
    m_y[0] = m_lastY;
    m_first = Segment();
    m_second = Segment();
}

KCornerTracker::Segment KCornerTracker::lineSegment(double x, double y) const
{
    // Index of the newest point: 0, 1 or 2 for one, two or three points held.
    const int from = m_count >= 3 ? 2 : m_count - 1;
    const double dx = x - m_x[from], dy = y - m_y[from];
    if (std::fabs(dx) <= kTiny && std::fabs(dy) <= kTiny) {
        // No direction of its own: it keeps the one it arrived with.
        Segment s;
        if (m_count > 1) {
            s.defined = latest().defined;
            s.start = s.end = latest().end;
        }
        return s;
    }
    Segment s;
    s.defined = true;
    s.start = s.end = lineDirection(dx, dy);
    return s;
}

KCornerTracker::Segment KCornerTracker::arcSegment(double x, double y, double cx, double cy, bool clockwise) const
{
    const int from = m_count >= 3 ? 2 : m_count - 1;
    Segment s;
    s.defined = true;
    s.start = tangentDirection(m_x[from], m_y[from], cx, cy, clockwise);
    s.end = tangentDirection(x, y, cx, cy, clockwise);
    return s;
}

bool KCornerTracker::addLine(double x, double y, double *turn)
{
    return add(x, y, lineSegment(x, y), turn);
}

bool KCornerTracker::addArc(double x, double y, double cx, double cy, bool clockwise, double *turn)
{
    return add(x, y, arcSegment(x, y, cx, cy, clockwise), turn);
}

bool KCornerTracker::add(double x, double y, const Segment &segment, double *turn)
{
    m_lastX = x;
    m_lastY = y;
    if (m_count == 1) {
        m_x[1] = x;
        m_y[1] = y;
        m_first = segment;
        m_count = 2;
        return false;
    }
    if (m_count >= 3) {
        m_x[0] = m_x[1];
        m_y[0] = m_y[1];
        m_x[1] = m_x[2];
        m_y[1] = m_y[2];
        m_first = m_second;
    }
    m_x[2] = x;
    m_y[2] = y;
    m_second = segment;
    m_count = 3;

    const double departure = m_second.defined ? m_second.start : 0.0;
    const double arrival = m_first.defined ? m_first.end : departure;
    // An undefined first segment borrows the departure direction, so the turn is 0. Arriving at 0
    // and leaving at π/2 gives +π/2.
    double t = m_second.defined ? departure - arrival : 0.0;
    if (std::fabs(t) >= kTwoPi)
        t = std::fmod(t, kTwoPi);
    if (turn)
        *turn = t;
    return true;
}
