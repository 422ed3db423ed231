/*
 * Measures and edits single line or arc segments, and sums them into polyline length and area. A
 * segment is a pair of vertices whose first bulge sets its shape; isArcSegment() chooses between
 * the line and arc formulas, and segmentArc() recovers the centre and radius from which angles are
 * taken. The functions keep no state, and the ones that modify a polyline do so in place.
 */
#include "geometry/BulgePolyline.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;

} // namespace

bool isArcSegment(const BulgeVertex &a, const BulgeVertex &b)
{
    return std::fabs(a.bulge) >= pointTolerance && !samePosition(a, b, fineTolerance);
}

// Wraps from the last vertex to the first even when the polyline is open, and gives 0 for an empty
// one.
std::size_t nextIndex(std::size_t i, const BulgePolyline &p)
{
    return (p.vertices.empty() || i + 1 >= p.vertices.size()) ? 0 : i + 1;
}

std::size_t prevIndex(std::size_t i, const BulgePolyline &p)
{
    if (i == 0)
        return p.vertices.empty() ? 0 : p.vertices.size() - 1;
    return i - 1;
}

// Maps into 0 to 2 pi; an input of exactly 2 pi is returned unchanged, not folded to 0.
double normalizeRadians(double angle)
{
    if (angle >= 0.0 && angle <= kTwoPi)
        return angle;
    return angle - std::floor(angle / kTwoPi) * kTwoPi;
}

// Signed shorter turn from a to b, at most pi in magnitude: from 0 to 3 pi / 2 it is -pi / 2.
double deltaAngle(double a, double b)
{
    double d = normalizeRadians(b - a);
    if (d > kPi)
        d -= kTwoPi;
    return d;
}

bool angleWithinSweep(double start, double sweep, double test, double e)
{
    double lo = start;
    double hi = start + sweep;
    // A clockwise sweep is turned round so that lo is where the counter-clockwise walk begins.
    // Start 0 with sweep -pi / 2 gives lo = -pi / 2 and range pi / 2; a test angle of -pi / 4 has
    // offset pi / 4 and is inside.
    if (sweep < 0.0) {
        lo = start + sweep;
        hi = start;
    }
    const double range = normalizeRadians(hi - lo);
    const double offset = normalizeRadians(test - lo);
    return offset < range + e;
}

double angleOf(const PointD &centre, const PointD &p)
{
    return std::atan2(p.y - centre.y, p.x - centre.x);
}

SegmentArc segmentArc(const BulgeVertex &a, const BulgeVertex &b)
{
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double c = std::hypot(dx, dy);
    const double k = std::fabs(a.bulge);
    if (c <= 0.0 || k <= 0.0)
        return {0.0, a.pos()}; // no arc: keep everything finite
    const double r = (k * k + 1.0) * c / (4.0 * k);
    // Distance from chord to centre: the radius less the arc height c * k / 2. It turns negative
    // for bulges above 1, moving the centre to the other side of the chord. From (0,0) to (2,0)
    // with bulge 0.4142, r is about 1.414, h about 1 and the centre (1,1).
    const double h = r - c * k / 2.0;
    const double mx = (a.x + b.x) / 2.0;
    const double my = (a.y + b.y) / 2.0;
    const double s = (a.bulge > 0.0 ? h : -h) / c;
    return {r, {mx - s * dy, my + s * dx}};
}

double bulgeFromArc(const PointD &centre, const PointD &start, const PointD &end, bool ccw)
{
    double a = normalizeRadians(angleOf(centre, end) - angleOf(centre, start));
    // Folding keeps the shorter way round, so the result has magnitude 1 at most and suits arcs up
    // to a half circle. The direction comes from ccw alone.
    if (a > kPi)
        a -= kTwoPi;
    const double b = std::tan(std::fabs(a) / 4.0);
    return ccw ? b : -b;
}

void appendOrMergeVertex(BulgePolyline &p, const BulgeVertex &v, double e)
{
    // The bulge describes the outgoing segment, so a coincident vertex passes on its bulge while
    // the stored position stays.
    if (!p.vertices.empty() && samePosition(p.vertices.back(), v, e))
        p.vertices.back().bulge = v.bulge;
    else
        p.vertices.push_back(v);
}

BoxD segmentBoundingBox(const BulgeVertex &a, const BulgeVertex &b)
{
    BoxD box{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
    if (std::fabs(a.bulge) < pointTolerance)
        return box;
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    // The chord's normal scaled to the arc height, towards the arc. Shifting both ends by it gives
    // a rectangle around an arc of up to a half circle, not always a tight one: (0,0) to (2,0)
    // with bulge 1 reaches down to y = -1.
    const double ox = a.bulge / 2.0 * dy;
    const double oy = -a.bulge / 2.0 * dx;
    for (const PointD &q : {PointD{a.x + ox, a.y + oy}, PointD{b.x + ox, b.y + oy}}) {
        box.minX = std::min(box.minX, q.x);
        box.minY = std::min(box.minY, q.y);
        box.maxX = std::max(box.maxX, q.x);
        box.maxY = std::max(box.maxY, q.y);
    }
    return box;
}

PointD closestPointOnSegment(const BulgeVertex &a, const BulgeVertex &b, const PointD &p)
{
    if (!isArcSegment(a, b)) {
        const double dx = b.x - a.x;
        const double dy = b.y - a.y;
        const double k = (p.x - a.x) * dx + (p.y - a.y) * dy;
        const double len2 = dx * dx + dy * dy;
        // k is the projection scaled by the squared length. A zero-length line has k = 0 and
        // returns here, before the division by len2.
        if (k < fineTolerance)
            return a.pos();
        if (k + fineTolerance > len2)
            return b.pos();
        const double t = k / len2;
        return {a.x + t * dx, a.y + t * dy};
    }
    const SegmentArc arc = segmentArc(a, b);
    // From the centre every arc point is equally far and no direction exists, so the start is
    // taken.
    if (samePosition(p, arc.centre, fineTolerance))
        return a.pos();
    if (pointInArcSweep(arc.centre, a.pos(), b.pos(), a.bulge, p)) {
        const double vx = p.x - arc.centre.x;
        const double vy = p.y - arc.centre.y;
        const double len = std::hypot(vx, vy);
        return {arc.centre.x + arc.radius * vx / len, arc.centre.y + arc.radius * vy / len};
    }
    const double da = (p.x - a.x) * (p.x - a.x) + (p.y - a.y) * (p.y - a.y);
    const double db = (p.x - b.x) * (p.x - b.x) + (p.y - b.y) * (p.y - b.y);
    return da < db ? a.pos() : b.pos();
}

PointD segmentMidpoint(const BulgeVertex &a, const BulgeVertex &b)
{
    if (!isArcSegment(a, b))
        return {(a.x + b.x) / 2.0, (a.y + b.y) / 2.0};
    const SegmentArc arc = segmentArc(a, b);
    const double a1 = angleOf(arc.centre, a.pos());
    const double a2 = angleOf(arc.centre, b.pos());
    const double h = std::fabs(deltaAngle(a1, a2)) / 2.0;
    // The sign of the bulge gives the direction of travel: bulge 1 from (0,0) to (2,0) has a1 = pi
    // and h = pi / 2, so the midpoint is (1,-1).
    const double mid = a.bulge > 0.0 ? a1 + h : a1 - h;
    return {arc.centre.x + arc.radius * std::cos(mid), arc.centre.y + arc.radius * std::sin(mid)};
}

double segmentLength(const BulgeVertex &a, const BulgeVertex &b)
{
    if (samePosition(a, b, fineTolerance))
        return 0.0;
    if (!isArcSegment(a, b))
        return std::hypot(b.x - a.x, b.y - a.y);
    const SegmentArc arc = segmentArc(a, b);
    // deltaAngle folds a sweep above a half circle; the bulge knows the true sweep.
    if (std::fabs(a.bulge) > 1.0)
        return 4.0 * std::atan(std::fabs(a.bulge)) * arc.radius;
    const double a1 = angleOf(arc.centre, a.pos());
    const double a2 = angleOf(arc.centre, b.pos());
    return std::fabs(deltaAngle(a1, a2)) * arc.radius;
}

double pathLength(const BulgePolyline &p)
{
    const std::size_t n = p.vertices.size();
    if (n < 2)
        return 0.0;
    double sum = 0.0;
    for (std::size_t i = 0; i + 1 < n; ++i)
        sum += segmentLength(p.vertices[i], p.vertices[i + 1]);
    if (p.closed)
        sum += segmentLength(p.vertices[n - 1], p.vertices[0]);
    return sum;
}

namespace {

double doubledSegmentArea(const BulgeVertex &a, const BulgeVertex &b)
{
    double s = a.x * b.y - b.x * a.y;
    if (isArcSegment(a, b)) {
        const double k = std::fabs(a.bulge);
        const double c = std::hypot(b.x - a.x, b.y - a.y);
        const double r = segmentArc(a, b).radius;
        // Twice the area between chord and arc: the doubled sector less the doubled triangle to
        // the centre. A half circle with r = 1 and c = 2 gives pi - 0.
        const double segment = 4.0 * std::atan(k) * r * r - (r - c * k / 2.0) * c;
        s += a.bulge > 0.0 ? segment : -segment;
    }
    return s;
}

} // namespace

double polylineArea(const BulgePolyline &p)
{
    const std::size_t n = p.vertices.size();
    if (!p.closed || n < 2)
        return 0.0;
    // Positive for counter-clockwise outlines. Two vertices suffice, as two arcs can enclose an
    // area: (0,0) and (2,0), both with bulge 1, give pi.
    double sum = doubledSegmentArea(p.vertices[n - 1], p.vertices[0]);
    for (std::size_t i = 0; i + 1 < n; ++i)
        sum += doubledSegmentArea(p.vertices[i], p.vertices[i + 1]);
    return sum / 2.0;
}

void reversePolyline(BulgePolyline &p)
{
    std::vector<BulgeVertex> &v = p.vertices;
    const std::size_t n = v.size();
    if (n < 2)
        return;
    std::reverse(v.begin(), v.end());
    // After the reversal each bulge sits at the end of its segment, so it moves one vertex back
    // and changes sign. Saved first because the loop overwrites it; it belongs to the closing
    // segment. Bulges 1, 0.5, 0 become -0.5, -1, 0.
    const double b0 = v[0].bulge;
    for (std::size_t i = 0; i + 1 < n; ++i)
        v[i].bulge = -v[i + 1].bulge;
    v[n - 1].bulge = -b0;
}

SegmentSplit splitSegmentAtPoint(const BulgeVertex &a, const BulgeVertex &b, const PointD &p)
{
    if (std::fabs(a.bulge) < pointTolerance)
        return {a, {p.x, p.y, 0.0}};
    // Splitting at the start leaves a zero-length first part, and the whole bulge moves to the
    // split vertex.
    if (samePosition(a, b, pointTolerance) || samePosition(a.pos(), p, pointTolerance))
        return {{p.x, p.y, 0.0}, {p.x, p.y, a.bulge}};
    if (samePosition(b.pos(), p, pointTolerance))
        return {a, {b.x, b.y, 0.0}};
    const SegmentArc arc = segmentArc(a, b);
    const double ap = angleOf(arc.centre, p);
    const double first = deltaAngle(angleOf(arc.centre, a.pos()), ap);
    const double second = deltaAngle(ap, angleOf(arc.centre, b.pos()));
    // Signed part sweeps yield bulges of the right sign; a half circle cut in the middle gives two
    // of magnitude 0.414.
    return {{a.x, a.y, std::tan(first / 4.0)}, {p.x, p.y, std::tan(second / 4.0)}};
}

bool pointInArcSweep(const PointD &c, const PointD &s, const PointD &e, double bulge, const PointD &p)
{
    auto cross = [&](const PointD &a) {
        return (a.x - c.x) * (p.y - c.y) - (a.y - c.y) * (p.x - c.x);
    };
    // A wedge test between the rays to the arc's ends: the point must lie counter-clockwise of the
    // start and clockwise of the end, or the reverse for a negative bulge. Distance from the
    // centre plays no part, and the wedge matches the arc for sweeps up to a half circle.
    if (bulge > 0.0)
        return cross(s) > -fineTolerance && cross(e) < fineTolerance;
    return cross(s) < fineTolerance && cross(e) > -fineTolerance;
}

bool isLeftOrOn(const PointD &p0, const PointD &p1, const PointD &p, double e)
{
    // The cross product is not divided by the line's length, so e bounds a doubled triangle area,
    // not a distance.
    return (p.y - p0.y) * (p1.x - p0.x) - (p1.y - p0.y) * (p.x - p0.x) > -e;
}

bool isRightOrOn(const PointD &p0, const PointD &p1, const PointD &p, double e)
{
    // Its slack overlaps that of isLeftOrOn(), so a point on the line passes both for a positive
    // e.
    return (p.y - p0.y) * (p1.x - p0.x) - (p1.y - p0.y) * (p.x - p0.x) < e;
}
