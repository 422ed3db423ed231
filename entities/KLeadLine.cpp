/*
 * Builds a lead-in backwards from the point where the cut begins, so that it ends exactly there on
 * the side leadSideMatched picks.
 */
#include "entities/KLeadLine.h"

#include <cmath>

double segmentStartDirection(const KPathSegment &s)
{
    return s.startTangentAngle();
}

KPathSegment makeLeadInSegment(const KPathSegment &first, quint8 clockwise, quint8 negative, int type, double alpha,
                               double l, bool *ok)
{
    const bool matched = leadSideMatched(clockwise, negative);
    const QPointF P = first.startPoint();
    const double theta = first.startTangentAngle();
    if (ok)
        *ok = true;
    if (type == 1) {
        // With travel along +x, a matched path and a 90 degree angle, phi is 90 degrees and S lies
        // l below P, on the right.
        const double phi = matched ? theta + alpha : theta - alpha;
        const QPointF S = P - l * QPointF(std::cos(phi), std::sin(phi));
        return KPathSegment::line(S, P);
    }
    if (type == 2) {
        const double nu = matched ? theta - M_PI / 2 : theta + M_PI / 2;
        const QPointF C = P + l * QPointF(std::cos(nu), std::sin(nu));
        const double beta = nu + M_PI;
        // Starting one angle away from P makes the sweep end on it. For P (0,0), travel along +x,
        // matched, radius 1 and 90 degrees, the centre is (0,-1) and the arc runs clockwise from
        // (-1,-1) to P.
        const double start = matched ? beta + alpha : beta - alpha;
        return KPathSegment::arc(C.x(), C.y(), l, start, matched ? -alpha : alpha);
    }
    if (ok)
        *ok = false;
    return KPathSegment();
}
