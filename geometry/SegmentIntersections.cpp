/*
 * Finds where two polyline segments, each straight or an arc, meet or overlap. intersectSegments
 * picks the routine by isArcSegment: intersectLines for two straight ones, lineArc for a mixed
 * pair, arcArc for two arcs. The arc routines first intersect the unbounded line or full circles,
 * then drop hits outside the line's parameter range or an arc's sweep. Nearly every comparison
 * goes through fineTolerance or paramUpperSlack, so changing either shifts what counts as
 * touching, parallel or overlapping in all cases together.
 */
#include "geometry/SegmentIntersections.h"

#include <algorithm>
#include <cmath>

namespace {

// The z component of the cross product: zero for parallel vectors or when either is zero, positive
// when b lies counterclockwise of a.
double perp(const PointD &a, const PointD &b)
{
    return a.x * b.y - a.y * b.x;
}

PointD sub(const PointD &a, const PointD &b)
{
    return {a.x - b.x, a.y - b.y};
}

// The slack applies to the 0..1 parameter and not to a distance, so the length it allows past an
// end grows with the segment.
bool inParamRange(double t)
{
    return t >= -fineTolerance && t <= paramUpperSlack;
}

// Is value within the range of the segment a-b (collinear point test)?
bool inSegmentRange(const PointD &a, const PointD &b, const PointD &v)
{
    double lo, hi, x;
    if (std::fabs(b.x - a.x) < fineTolerance) {
        lo = std::min(a.y, b.y);
        hi = std::max(a.y, b.y);
        x = v.y;
    } else {
        lo = std::min(a.x, b.x);
        hi = std::max(a.x, b.x);
        x = v.x;
    }
    return lo < x + fineTolerance && x < hi + fineTolerance;
}

// Parameters t run along l0-l1, and the bulge that bounds the arc is that of its first vertex a0.
// For a Double, point1 belongs to lc.t0, the root farther from l0, so the points are not sorted
// along the line.
SegmentIntersection lineArc(const BulgeVertex &l0, const BulgeVertex &l1,
                            const BulgeVertex &a0, const BulgeVertex &a1)
{
    SegmentIntersection out;
    const SegmentArc arc = segmentArc(a0, a1);
    const LineCircleResult lc = intersectLineCircle(l0.pos(), l1.pos(), arc.radius, arc.centre);
    const PointD d = sub(l1.pos(), l0.pos());
    // Writes q before the sweep test and leaves it untouched when t is out of range, so q may be
    // read only after a true result.
    auto usable = [&](double t, PointD &q) {
        if (!inParamRange(t))
            return false;
        q = {l0.x + t * d.x, l0.y + t * d.y};
        return pointInArcSweep(arc.centre, a0.pos(), a1.pos(), a0.bulge, q);
    };
    PointD q0, q1;
    if (lc.count == 2) {
        const bool u0 = usable(lc.t0, q0);
        const bool u1 = usable(lc.t1, q1);
        if (u0 && u1) {
            out.kind = SegmentIntersection::Double;
            out.point1 = q0;
            out.point2 = q1;
        } else if (u0 || u1) {
            out.kind = SegmentIntersection::Single;
            out.point1 = u0 ? q0 : q1;
        }
    } else if (lc.count == 1) {
        if (usable(lc.t0, q0)) {
            out.kind = SegmentIntersection::Single;
            out.point1 = q0;
        }
    }
    return out;
}

// Both arcs take their bulge from their first vertex, a and c. Distinct circles give at most two
// candidate points to filter; a shared circle needs the angle comparison further down.
SegmentIntersection arcArc(const BulgeVertex &a, const BulgeVertex &b,
                           const BulgeVertex &c, const BulgeVertex &d)
{
    SegmentIntersection out;
    const SegmentArc arc1 = segmentArc(a, b);
    const SegmentArc arc2 = segmentArc(c, d);
    const CircleCircleResult cc = intersectCircles(arc1.radius, arc1.centre, arc2.radius, arc2.centre);
    auto inBoth = [&](const PointD &q) {
        return pointInArcSweep(arc1.centre, a.pos(), b.pos(), a.bulge, q)
               && pointInArcSweep(arc2.centre, c.pos(), d.pos(), c.bulge, q);
    };
    if (cc.count == 1) {
        if (inBoth(cc.point1)) {
            out.kind = SegmentIntersection::Single;
            out.point1 = cc.point1;
        }
        return out;
    }
    if (cc.count == 2) {
        const bool u1 = inBoth(cc.point1);
        const bool u2 = inBoth(cc.point2);
        if (u1 && u2) {
            out.kind = SegmentIntersection::Double;
            out.point1 = cc.point1;
            out.point2 = cc.point2;
        } else if (u1 || u2) {
            out.kind = SegmentIntersection::Single;
            out.point1 = u1 ? cc.point1 : cc.point2;
        }
        return out;
    }
    if (cc.count != 3)
        return out;

    // Same circle: take arc 2 in arc 1's turning direction.
    const PointD &centre = arc1.centre;
    const double start1 = normalizeRadians(angleOf(centre, a.pos()));
    // A bulge is the tangent of a quarter of the arc's angle, so bulge 1 gives 4 * atan(1) = pi, a
    // half circle; the sign carries the turning direction.
    const double sweep1 = 4.0 * std::atan(a.bulge);
    const bool sameSign = (a.bulge > 0.0) == (c.bulge > 0.0);
    // Walking arc 2 backwards swaps its ends and negates its bulge. Both sweeps then have the same
    // sign, which lets the tests below compare start with end directly.
    const PointD s2 = sameSign ? c.pos() : d.pos();
    const PointD e2 = sameSign ? d.pos() : c.pos();
    const double start2 = normalizeRadians(angleOf(centre, s2));
    const double sweep2 = 4.0 * std::atan(sameSign ? c.bulge : -c.bulge);
    const double end1 = start1 + sweep1;
    const double end2 = start2 + sweep2;
    // Arc 2 ends where arc 1 starts: they are reported as touching in a's position. This has to
    // come before the sweep tests, whose tolerance would count the shared end as inside and report
    // an overlap.
    if (std::fabs(deltaAngle(start1, end2)) < fineTolerance) {
        out.kind = SegmentIntersection::Single;
        out.point1 = a.pos();
        return out;
    }
    // The mirrored case: with arc 1 from 0 to 90 degrees and arc 2 from 90 to 180, the result is
    // the single point at 90.
    if (std::fabs(deltaAngle(start2, end1)) < fineTolerance) {
        out.kind = SegmentIntersection::Single;
        out.point1 = s2;
        return out;
    }
    const bool sIn = angleWithinSweep(start1, sweep1, start2, fineTolerance);
    const bool eIn = angleWithinSweep(start1, sweep1, end2, fineTolerance);
    // Assumes an overlap and takes it back in the last branch. The overlap runs in arc 1's
    // direction: arc 1 from 0 to 90 degrees and arc 2 from 45 to 135 have only s2 inside, giving
    // 45 to 90, that is s2 to b.
    out.kind = SegmentIntersection::ArcOverlap;
    if (sIn && eIn) {
        out.point1 = s2;
        out.point2 = e2;
    } else if (sIn) {
        out.point1 = s2;
        out.point2 = b.pos();
    } else if (eIn) {
        out.point1 = a.pos();
        out.point2 = e2;
    } else if (angleWithinSweep(start2, sweep2, start1, fineTolerance)) {
        out.point1 = a.pos();
        out.point2 = b.pos();
    } else {
        out.kind = SegmentIntersection::None;
    }
    return out;
}

} // namespace

// Solves p0 + s * v = q0 + t * u by crossing both sides with u and with v. For p (0,0)-(4,0) and q
// (1,-1)-(1,1), den is 8, s = 2/8 = 0.25, t = 4/8 = 0.5 and the point is (1,0).
LineLineResult intersectLines(const PointD &p0, const PointD &p1, const PointD &q0, const PointD &q1)
{
    LineLineResult r;
    const PointD v = sub(p1, p0);
    const PointD u = sub(q1, q0);
    const PointD w = sub(p0, q0);
    const double den = perp(v, u);
    // den is the product of both lengths and the sine of the angle between them, so a zero-length
    // segment also falls through to the branches below.
    if (std::fabs(den) > fineTolerance) {
        r.s = perp(u, w) / den;
        r.t = perp(v, w) / den;
        r.point = {q0.x + r.t * u.x, q0.y + r.t * u.y};
        r.kind = (inParamRange(r.s) && inParamRange(r.t)) ? LineLineResult::Crossing
                                                          : LineLineResult::CrossingOutside;
        return r;
    }
    // Both products are needed: if one segment has no length its own product is zero wherever it
    // lies, and only the other one shows the offset.
    if (std::fabs(perp(v, w)) > fineTolerance || std::fabs(perp(u, w)) > fineTolerance)
        return r; // parallel
    const bool pPoint = samePosition(p0, p1, fineTolerance);
    const bool qPoint = samePosition(q0, q1, fineTolerance);
    if (pPoint && qPoint) {
        if (samePosition(p0, q0, fineTolerance)) {
            r.kind = LineLineResult::Crossing;
            r.point = p0;
        }
        return r;
    }
    if (pPoint) {
        if (inSegmentRange(q0, q1, p0)) {
            r.kind = LineLineResult::Crossing;
            r.point = p0;
        }
        return r;
    }
    if (qPoint) {
        if (inSegmentRange(p0, p1, q0)) {
            r.kind = LineLineResult::Crossing;
            r.point = q0;
        }
        return r;
    }
    // Expresses p's ends as parameters along q, dividing by u.x unless q is vertical. For p
    // (2,0)-(6,0) and q (0,0)-(4,0) that is 0.5 and 1.5, clamped to the overlap 0.5 to 1.
    double t0, t1;
    if (std::fabs(u.x) < fineTolerance) {
        t0 = w.y / u.y;
        t1 = (p1.y - q0.y) / u.y;
    } else {
        t0 = w.x / u.x;
        t1 = (p1.x - q0.x) / u.x;
    }
    // p may run against q; the overlap is reported in q's direction.
    if (t0 > t1)
        std::swap(t0, t1);
    if (t0 > paramUpperSlack || t1 < -fineTolerance)
        return r;
    t0 = std::max(t0, 0.0);
    t1 = std::min(t1, 1.0);
    // Collinear segments that share just an end, such as t0 = 1 with t1 clamped to 1, count as a
    // crossing in that point and not as an overlap.
    if (std::fabs(t1 - t0) < fineTolerance) {
        r.kind = LineLineResult::Crossing;
        r.point = {q0.x + t0 * u.x, q0.y + t0 * u.y};
        return r;
    }
    r.kind = LineLineResult::Collinear;
    r.s = t0;
    r.t = t1;
    return r;
}

// Returns parameters along p0-p1 for the unbounded line; limiting them to the segment is left to
// the caller, as lineArc does.
LineCircleResult intersectLineCircle(const PointD &p0, const PointD &p1, double radius, const PointD &c)
{
    LineCircleResult r;
    const double dx = p1.x - p0.x;
    const double dy = p1.y - p0.y;
    const double qa = dx * dx + dy * dy;
    // Without length there is no quadratic to solve; the point itself counts as a hit, at t = 0,
    // when it lies on the circle.
    if (std::fabs(qa) < fineTolerance) {
        const double ex = p0.x - c.x;
        const double ey = p0.y - c.y;
        if (std::fabs(ex * ex + ey * ey - radius * radius) < fineTolerance) {
            r.count = 1;
            r.t0 = 0.0;
        }
        return r;
    }
    // Coefficients of qa * t^2 + qb * t + qc = 0. qc is p0's squared distance from the centre less
    // the squared radius, so it is negative when p0 is inside.
    const double qb = 2.0 * ((p0.y - c.y) * dy + (p0.x - c.x) * dx);
    const double qc = (p0.x * p0.x - 2.0 * c.x * p0.x + c.x * c.x)
                      + (p0.y * p0.y - 2.0 * c.y * p0.y + c.y * c.y) - radius * radius;
    const double disc = qb * qb - 4.0 * qa * qc;
    if (std::fabs(disc) < fineTolerance) {
        r.count = 1;
        r.t0 = -qb / (2.0 * qa);
        return r;
    }
    if (disc < 0.0)
        return r;
    const double sq = std::sqrt(disc);
    r.count = 2;
    // Adds sq with the sign that matches -qb, because subtracting nearly equal numbers would lose
    // digits; the other root follows from the product of the roots, qc / qa. For (0,0)-(4,0) and
    // radius 1 around (2,0), qa = 16, qb = -16, qc = 3 and sq = 8, so t0 = 24/32 = 0.75 and t1 =
    // 3/16/0.75 = 0.25.
    r.t0 = qb < 0.0 ? (sq - qb) / (2.0 * qa) : (-qb - sq) / (2.0 * qa);
    // t0 is never 0 here unless qc is (the line starts on the circle).
    r.t1 = r.t0 != 0.0 ? qc / qa / r.t0 : -qb / qa;
    return r;
}

CircleCircleResult intersectCircles(double r1, const PointD &c1, double r2, const PointD &c2)
{
    CircleCircleResult r;
    const PointD k = sub(c2, c1);
    const double d = std::hypot(k.x, k.y);
    if (d < fineTolerance) {
        if (std::fabs(r1 - r2) < fineTolerance)
            r.count = 3;
        return r;
    }
    // Either the circles are too far apart or one lies inside the other without touching.
    if (d > r1 + r2 + fineTolerance || std::fabs(r1 - r2) > d + fineTolerance)
        return r;
    // g is the signed distance from c1 to the common chord and m the chord's middle. Radii 5 and 5
    // with centres (0,0) and (6,0) give g = 3, h2 = 16 and the points (3,-4) and (3,4).
    const double g = (r1 * r1 - r2 * r2 + d * d) / (2.0 * d);
    const PointD m{c1.x + g * k.x / d, c1.y + g * k.y / d};
    const double h2 = r1 * r1 - g * g;
    // The tolerance above lets through circles that just miss each other; the root would then be
    // NaN, so they count as touching in m.
    if (h2 < 0.0) {
        r.count = 1;
        r.point1 = m;
        return r;
    }
    const double f = std::sqrt(h2) / d;
    r.point1 = {m.x + f * k.y, m.y - f * k.x};
    r.point2 = {m.x - f * k.y, m.y + f * k.x};
    r.count = samePosition(r.point1, r.point2, fineTolerance) ? 1 : 2;
    return r;
}

SegmentIntersection intersectSegments(const BulgeVertex &a, const BulgeVertex &b,
                                      const BulgeVertex &c, const BulgeVertex &d)
{
    const bool arc1 = isArcSegment(a, b);
    const bool arc2 = isArcSegment(c, d);
    if (!arc1 && !arc2) {
        SegmentIntersection out;
        const LineLineResult ll = intersectLines(a.pos(), b.pos(), c.pos(), d.pos());
        if (ll.kind == LineLineResult::Crossing) {
            out.kind = SegmentIntersection::Single;
            out.point1 = ll.point;
        } else if (ll.kind == LineLineResult::Collinear) {
            // For Collinear both s and t are parameters along the second segment, so the end
            // points are built from c and d alone.
            const PointD u = sub(d.pos(), c.pos());
            out.kind = SegmentIntersection::LineOverlap;
            out.point1 = {c.x + ll.s * u.x, c.y + ll.s * u.y};
            out.point2 = {c.x + ll.t * u.x, c.y + ll.t * u.y};
        }
        return out;
    }
    if (!arc1)
        return lineArc(a, b, c, d);
    // Swapping the pairs needs no undoing, since the result holds points and no parameters.
    if (!arc2)
        return lineArc(c, d, a, b);
    return arcArc(a, b, c, d);
}
