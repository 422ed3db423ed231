/*
 * Builds an arc from its ends, centre and turning sense, and classifies points and other arcs
 * against it. The constructor first settles one centre and radius that fit both ends, then
 * CalcSweep() measures the turn from them, and the bulge is derived from that sweep.
 * PointRelation() and ArcRelation() change nothing and read the direction from the sign of the
 * bulge, so these fields have to be set in that order.
 */
#include "flyscan/CArc.h"

#include "flyscan/ArcGeometry.h"
#include "flyscan/CTraceLog.h"

#include <cmath>

namespace NS_ORV_OFS2 {

namespace {

double distance(const double a[2], const double b[2])
{
    return std::hypot(a[0] - b[0], a[1] - b[1]);
}

double angleAbout(const double p[2], const double centre[2])
{
    return VectorAngle(p[0] - centre[0], p[1] - centre[1]);
}

// Angle of a measured counter-clockwise from the angle origin, in [0, 2 pi).
double angleFrom(double origin, double a)
{
    // An origin of 6 and an angle of 1 give -5, which one full turn brings to about 1.283.
    double d = a - origin;
    if (d < 0)
        d += kOfsTwoPi;
    return d;
}

} // namespace

CArc::CArc(const double start[2], const double end[2], const TArcInfo &arc)
{
    if (arc.nKind == 0)
        return;
    double centre[2] = {arc.cx, arc.cy};
    const double dS = distance(start, centre);
    const double dE = distance(end, centre);
    double radius = dS;
    // Up to 5e-4 of difference the given centre stays and the start sets the radius; only a
    // difference above 0.005 is logged.
    if (std::fabs(dS - dE) > 5e-4) {
        if (std::fabs(dS - dE) > 0.005)
            CTraceLog::Instance().Log(CTraceLog::Info, "[CArc::CArc]Force adjust center point of arc!");
        // The mean distance is at least half the chord, by the triangle inequality, so a circle of
        // this radius can reach both ends.
        radius = (dS + dE) / 2;
        double cx[2] = {0, 0}, cy[2] = {0, 0};
        GetCenterPointOfCircle(start[0], start[1], end[0], end[1], radius, cx, cy);
        const double c0[2] = {cx[0], cy[0]};
        const double c1[2] = {cx[1], cy[1]};
        // The two candidates lie on opposite sides of the chord; the nearer one keeps the side of
        // the given centre.
        const int nearer = distance(c0, centre) < distance(c1, centre) ? 0 : 1;
        centre[0] = cx[nearer];
        centre[1] = cy[nearer];
    }
    m_start[0] = start[0];
    m_start[1] = start[1];
    m_end[0] = end[0];
    m_end[1] = end[1];
    m_center[0] = centre[0];
    m_center[1] = centre[1];
    m_fRadius = radius;
    if (CalcSweep(arc.nKind)) {
        // A quarter turn gives about 0.414 and a half turn 1.
        m_fBulge = std::tan(m_fSweep / 4);
        if (arc.nKind == 1)
            m_fBulge = -m_fBulge;
        m_bValid = 1;
    }
}

bool CArc::CalcSweep(int32_t nKind)
{
    if (!(m_fRadius > 1e-6) || nKind == 0)
        return false;
    const double a1 = angleAbout(m_start, m_center);
    const double a2 = angleAbout(m_end, m_center);
    // Ends in the same direction mean a closed curve, not an arc of no length.
    if (std::fabs(a1 - a2) <= 1e-6) {
        m_fSweep = kOfsTwoPi;
        return true;
    }
    double sweep = a2 - a1;
    if (sweep < 0)
        sweep += kOfsTwoPi;
    // The sweep so far is counter-clockwise; kind 1 takes the rest of the circle. From 0 to pi / 2
    // that is 3 pi / 2 instead of pi / 2.
    if (nKind == 1)
        sweep = kOfsTwoPi - sweep;
    m_fSweep = sweep;
    return true;
}

int CArc::PointRelation(const double point[2], double tol) const
{
    // The ends count as on the arc before radius and angle are tested.
    if (distance(point, m_start) <= 1e-6 || distance(point, m_end) <= 1e-6)
        return 0;
    const double d = distance(point, m_center);
    // Seen along the direction of travel, 1 is the left side and 2 the right, here and in the next
    // test.
    if (d > m_fRadius + tol)
        return m_fBulge < 0 ? 1 : 2;
    if (d < m_fRadius - tol)
        return m_fBulge > 0 ? 1 : 2;
    const double b = angleAbout(m_start, m_center);
    double c = angleAbout(m_end, m_center);
    double p = angleAbout(point, m_center);
    if (std::fabs(b - p) <= 1e-6 || std::fabs(c - p) <= 1e-6)
        return 0;
    // The span passes angle 0, so the end and any point before the start move up one turn. With
    // start 5 and end 1, a point at 0.5 becomes 6.78 and lies before 7.28.
    if (b > c) {
        c += kOfsTwoPi;
        if (b > p)
            p += kOfsTwoPi;
    }
    const bool onCounterClockwiseSpan = b < p && p < c;
    // A clockwise arc covers what the counter-clockwise span from start to end leaves out.
    const bool onArc = m_fBulge < 0 ? !onCounterClockwiseSpan : onCounterClockwiseSpan;
    return onArc ? 0 : 5;
}

int CArc::ArcRelation(const CCircArc &other, double tol) const
{
    if (std::fabs(m_fRadius - other.GetRadius()) > tol || distance(m_center, other.GetCenter()) > tol)
        return 0;
    if (distance(other.GetStart(), other.GetEnd()) <= 5e-4)
        return 2;
    // Equal ends with the same sense, or swapped ends with opposite senses, trace the same curve.
    const bool sameSense = IsClockwise() == other.IsClockwise();
    const double *os = other.GetStart();
    const double *oe = other.GetEnd();
    if (sameSense && distance(os, m_start) <= tol && distance(oe, m_end) <= tol)
        return 4;
    if (!sameSense && distance(os, m_end) <= tol && distance(oe, m_start) <= tol)
        return 4;

    // Partial overlaps, by the other arc's counter-clockwise start and end
    // measured from this arc's counter-clockwise start: 0 apart, 1 one arc
    // holds the other, 2 the other starts on this arc and runs past its end,
    // 3 the other comes from before this arc and ends on it.
    const double *from = IsClockwise() ? m_end : m_start;
    const double *otherFrom = other.IsClockwise() ? oe : os;
    // Turns the length tolerance into an angle: 0.001 at radius 10 is 0.0001.
    const double angularTol = m_fRadius > 0 ? tol / m_fRadius : 0.0;
    double a = angleFrom(angleAbout(from, m_center), angleAbout(otherFrom, m_center));
    if (a >= kOfsTwoPi - angularTol)
        a -= kOfsTwoPi; // both start together
    const double b = a + other.GetSweep();
    const double span = m_fSweep;
    if (a <= span + angularTol) {
        // Arcs that start together always hold one another, whichever is longer.
        if (b <= span + angularTol || a <= angularTol)
            return 1;
        return 2;
    }
    // Here the other arc starts past this one's end, and b beyond a full turn means it runs over
    // this arc's start. With span 1 and a = 5, a sweep of 3 covers this arc (1), 2 ends on it (3)
    // and 1 stops short of it (0).
    if (b >= kOfsTwoPi + span - angularTol)
        return 1;
    if (b >= kOfsTwoPi - angularTol)
        return 3;
    return 0;
}

} // namespace NS_ORV_OFS2
