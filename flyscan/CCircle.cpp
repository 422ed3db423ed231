/*
 * Treats a curve as a full circle about its given centre and classifies points and other curves
 * against it. The constructor accepts the input only when both ends lie at the same radius;
 * otherwise IsValid() stays false.
 */
#include "flyscan/CCircle.h"

#include "flyscan/ArcGeometry.h"

#include <cmath>

namespace NS_ORV_OFS2 {

CCircle::CCircle(const double start[2], const double end[2], const TArcInfo &arc)
{
    if (arc.nKind == 0)
        return;
    const double dS = std::hypot(start[0] - arc.cx, start[1] - arc.cy);
    const double dE = std::hypot(end[0] - arc.cx, end[1] - arc.cy);
    // Only the radii are compared, not the ends themselves; the negation also refuses values that
    // are not numbers.
    if (!(std::fabs(dS - dE) <= 5e-4))
        return;
    m_start[0] = start[0];
    m_start[1] = start[1];
    m_end[0] = end[0];
    m_end[1] = end[1];
    m_arc = arc;
    m_center[0] = arc.cx;
    m_center[1] = arc.cy;
    m_fRadius = dS;
    m_bValid = 1;
}

double CCircle::GetSweep() const
{
    return kOfsTwoPi;
}

int CCircle::PointRelation(const double point[2], double tol) const
{
    const double d = std::hypot(point[0] - m_center[0], point[1] - m_center[1]) - m_fRadius;
    if (std::fabs(d) <= tol)
        return 0;
    // As in CArc, 1 is the left side along the direction of travel.
    const bool clockwise = m_arc.nKind == 1;
    if (d > 0)
        return clockwise ? 1 : 2;
    return clockwise ? 2 : 1;
}

int CCircle::ArcRelation(const CCircArc &other, double tol) const
{
    const double *oc = other.GetCenter();
    if (std::fabs(m_fRadius - other.GetRadius()) > tol || std::hypot(m_center[0] - oc[0], m_center[1] - oc[1]) > tol)
        return 0;
    const double *os = other.GetStart();
    const double *oe = other.GetEnd();
    // The turning sense plays no part: a closed curve gives 4, an open arc 3.
    return std::hypot(os[0] - oe[0], os[1] - oe[1]) <= 5e-4 ? 4 : 3;
}

} // namespace NS_ORV_OFS2
