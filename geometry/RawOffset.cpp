/*
 * Builds the raw offset of a polyline, a chain that may still cross itself and is cut up by the
 * later stages. The input is normalized, each segment is moved sideways on its own, and
 * neighbouring moved segments are joined by the routine that fits their line or arc kinds. The
 * joins share the growing output: on entry its last vertex starts what is left of s1, and on
 * return its last vertex starts s2. They must therefore run in segment order. A closed polyline
 * takes one more join, from the last segment to the first, which is folded back into the first
 * vertex.
 */
#include "geometry/RawOffset.h"

#include "geometry/SegmentIntersections.h"

#include <cmath>

namespace {

bool finiteVertex(const BulgeVertex &v)
{
    return std::isfinite(v.x) && std::isfinite(v.y);
}

double cleanBulge(double b)
{
    return std::isfinite(b) ? b : 0.0;
}

bool isLine(const RawOffsetSegment &s)
{
    return !isArcSegment(s.start, s.end);
}

// The joins write through here, so a point that falls on the last vertex can leave the vertex
// count unchanged. rawOffsetPolyline reads that count to learn whether its first vertex was
// replaced.
void append(BulgePolyline &out, const BulgeVertex &v)
{
    appendOrMergeVertex(out, v, pointTolerance);
}

// Rounds a corner with an arc about the input vertex, which keeps the corner at the offset
// distance. The first vertex carries the arc's bulge, the second the bulge of s2; lineNext lets a
// caller force the latter to zero when s2 is straight.
void connectWithArc(const RawOffsetSegment &s1, const RawOffsetSegment &s2, bool ccw, BulgePolyline &out,
                    bool lineNext = false)
{
    const double b = bulgeFromArc(s1.sourceEnd, s1.end.pos(), s2.start.pos(), ccw);
    append(out, {s1.end.x, s1.end.y, b});
    append(out, {s2.start.x, s2.start.y, lineNext ? 0.0 : s2.start.bulge});
}

// Shortens the arc that ends at s1's end so that it ends at q instead.
void trimPreviousArc(const RawOffsetSegment &s1, const PointD &q, BulgePolyline &out)
{
    if (out.vertices.empty())
        return;
    BulgeVertex &v = out.vertices.back();
    // A straight last piece has no sweep to shorten, and a vertex already on s1's end leaves no
    // chord to take a centre from.
    if (std::fabs(v.bulge) < pointTolerance || samePosition(v, s1.end, fineTolerance))
        return;
    // The previous join may have moved v, so its angle is measured about the arc it starts now,
    // while q is measured about the whole moved arc.
    const SegmentArc prev = segmentArc(v, s1.end);
    const SegmentArc own = segmentArc(s1.start, s1.end);
    const double theta = deltaAngle(angleOf(prev.centre, v.pos()), angleOf(own.centre, q));
    // A bulge is the tangent of a quarter of the sweep: if a quarter turn is left up to q, it
    // becomes tan(pi/8), about 0.414. A sweep that is zero or runs the other way keeps the old
    // bulge.
    if ((theta > 0.0) == (v.bulge > 0.0) && theta != 0.0)
        v.bulge = std::tan(theta / 4.0);
}

// Bulge of the rest of arc s2 from q on.
double remainingBulge(const RawOffsetSegment &s2, const SegmentArc &arc2, const PointD &q)
{
    const double theta = deltaAngle(angleOf(arc2.centre, q), angleOf(arc2.centre, s2.end.pos()));
    if ((theta > 0.0) == (s2.start.bulge > 0.0) && theta != 0.0)
        return std::tan(theta / 4.0);
    return s2.start.bulge;
}

// Squared distance; the joins only compare two of them, so no root is needed.
double sq(const PointD &a, const PointD &b)
{
    return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y);
}

void join(const RawOffsetSegment &s1, const RawOffsetSegment &s2, bool ccw, BulgePolyline &out)
{
    // A collapsed arc has a zero bulge and so counts as a line here. The line joins have to look
    // at arcCollapsed themselves.
    const bool l1 = isLine(s1);
    const bool l2 = isLine(s2);
    if (l1 && l2)
        joinLineLine(s1, s2, ccw, out);
    else if (l1)
        joinLineArc(s1, s2, ccw, out);
    else if (l2)
        joinArcLine(s1, s2, ccw, out);
    else
        joinArcArc(s1, s2, ccw, out);
}

} // namespace

bool isNormalizedPolyline(const BulgePolyline &p)
{
    const std::size_t n = p.vertices.size();
    for (std::size_t i = 0; i < n; ++i) {
        const BulgeVertex &v = p.vertices[i];
        if (!finiteVertex(v) || !std::isfinite(v.bulge))
            return false;
        // The last vertex of an open polyline starts no segment, so only its numbers must be
        // finite. The n < 2 test keeps a lone closed vertex from being compared with itself.
        const bool hasSegment = p.closed || i + 1 < n;
        if (!hasSegment || n < 2)
            continue;
        if (std::fabs(v.bulge) > 1.0 || samePosition(v, p.vertices[(i + 1) % n], pointTolerance))
            return false;
    }
    return true;
}

BulgePolyline normalizedPolyline(const BulgePolyline &p)
{
    if (isNormalizedPolyline(p))
        return p;
    BulgePolyline merged;
    merged.closed = p.closed;
    merged.vertices.reserve(p.vertices.size() + 8);
    for (const BulgeVertex &v : p.vertices) {
        if (finiteVertex(v))
            appendOrMergeVertex(merged, {v.x, v.y, cleanBulge(v.bulge)}, pointTolerance);
    }
    // The closing segment of zero length goes; the first vertex keeps its bulge.
    while (merged.closed && merged.vertices.size() > 1
           && samePosition(merged.vertices.back(), merged.vertices.front(), pointTolerance))
        merged.vertices.pop_back();

    // Splitting waits until merging is done, so that each bulge is judged against the vertex that
    // really follows it.
    BulgePolyline out;
    out.closed = merged.closed;
    const std::size_t n = merged.vertices.size();
    out.vertices.reserve(n + 8);
    for (std::size_t i = 0; i < n; ++i) {
        const BulgeVertex &a = merged.vertices[i];
        const bool hasSegment = n > 1 && (merged.closed || i + 1 < n);
        if (!hasSegment || std::fabs(a.bulge) <= 1.0) {
            out.vertices.push_back(a);
            continue;
        }
        // More than a half circle: two halves of equal sweep.
        const BulgeVertex &b = merged.vertices[(i + 1) % n];
        const SegmentArc arc = segmentArc(a, b);
        // Bulge 1 is a half circle, so anything larger sweeps more than pi. Bulge 2, for example,
        // gives 4 * atan(2), about 4.43 radians, and each half gets tan(sweep / 8), about 0.618.
        const double sweep = 4.0 * std::atan(a.bulge);
        const double mid = angleOf(arc.centre, a.pos()) + sweep / 2.0;
        const double half = std::tan(sweep / 8.0);
        out.vertices.push_back({a.x, a.y, half});
        out.vertices.push_back(
            {arc.centre.x + arc.radius * std::cos(mid), arc.centre.y + arc.radius * std::sin(mid), half});
    }
    return out;
}

// Moves each segment independently, so neighbours generally no longer meet. The result has one
// entry per input segment in the same order, the closing segment last.
std::vector<RawOffsetSegment> rawOffsetSegments(const BulgePolyline &p, double d)
{
    std::vector<RawOffsetSegment> out;
    const std::size_t n = p.vertices.size();
    const std::size_t count = p.segmentCount();
    out.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const BulgeVertex &a = p.vertices[i];
        const BulgeVertex &b = p.vertices[(i + 1) % n];
        RawOffsetSegment s;
        s.sourceEnd = b.pos();
        if (!isArcSegment(a, b)) {
            const double dx = b.x - a.x;
            const double dy = b.y - a.y;
            const double len = std::hypot(dx, dy);
            double nx = 0.0, ny = 0.0;
            if (len > 0.0) {
                // The left normal: a segment running along +x has the normal (0, 1), so a positive
                // d moves it up.
                nx = -dy / len;
                ny = dx / len;
            }
            s.start = {a.x + d * nx, a.y + d * ny, a.bulge};
            s.end = {b.x + d * nx, b.y + d * ny, b.bulge};
        } else {
            const SegmentArc arc = segmentArc(a, b);
            // A positive bulge turns counterclockwise with its centre on the left, so moving left
            // shrinks the radius: radius 5 and d = 2 give k = -2 and radius 3. Both ends slide
            // along their radii, which leaves the sweep, and so the bulge, unchanged.
            const double k = a.bulge < 0.0 ? d : -d;
            const double la = std::hypot(a.x - arc.centre.x, a.y - arc.centre.y);
            const double lb = std::hypot(b.x - arc.centre.x, b.y - arc.centre.y);
            s.start = {a.x + k * (a.x - arc.centre.x) / la, a.y + k * (a.y - arc.centre.y) / la, a.bulge};
            s.end = {b.x + k * (b.x - arc.centre.x) / lb, b.y + k * (b.y - arc.centre.y) / lb, b.bulge};
            // No radius is left: with radius 5 and d = 6 the ends pass the centre and come out 1
            // beyond it. The segment stays in the list as a straight one, so that its neighbours
            // still have something to join.
            if (arc.radius + k < fineTolerance) {
                s.arcCollapsed = true;
                s.start.bulge = 0.0;
            }
        }
        out.push_back(s);
    }
    return out;
}

void joinLineLine(const RawOffsetSegment &s1, const RawOffsetSegment &s2, bool ccw, BulgePolyline &out)
{
    if (s1.arcCollapsed || s2.arcCollapsed) {
        connectWithArc(s1, s2, ccw, out, true);
        return;
    }
    const LineLineResult r = intersectLines(s1.start.pos(), s1.end.pos(), s2.start.pos(), s2.end.pos());
    const BulgeVertex s2Start{s2.start.x, s2.start.y, 0.0};
    switch (r.kind) {
    case LineLineResult::Crossing:
        append(out, {r.point.x, r.point.y, 0.0});
        break;
    case LineLineResult::Collinear:
        append(out, {s1.end.x, s1.end.y, 0.0});
        break;
    case LineLineResult::CrossingOutside:
        // The crossing lies beyond the end of s1 and off s2, an outer corner. Going (0,0), (10,0),
        // (10,-10) with d = 1, the moved lines meet at (11,1), where s = 1.1 and t = -0.1, so an
        // arc about (10,0) links (10,1) to (11,0).
        if (r.s > 1.0 && (r.t < 0.0 || r.t > 1.0)) {
            connectWithArc(s1, s2, ccw, out, true);
        } else {
            // Otherwise the ends are linked by a straight piece, which keeps the chain connected;
            // the later slicing drops what runs too close to the input.
            append(out, {s1.end.x, s1.end.y, 0.0});
            append(out, s2Start);
        }
        break;
    case LineLineResult::NoCrossing:
        append(out, {s1.end.x, s1.end.y, 0.0});
        append(out, s2Start);
        break;
    }
}

void joinLineArc(const RawOffsetSegment &s1, const RawOffsetSegment &s2, bool ccw, BulgePolyline &out)
{
    // A collapsed arc ends on the far side of its centre: only the arc about
    // the input vertex keeps the join at the full distance.
    if (s1.arcCollapsed || s2.arcCollapsed) {
        connectWithArc(s1, s2, ccw, out);
        return;
    }
    const SegmentArc arc2 = segmentArc(s2.start, s2.end);
    const LineCircleResult lc = intersectLineCircle(s1.start.pos(), s1.end.pos(), arc2.radius, arc2.centre);
    if (lc.count == 0) {
        connectWithArc(s1, s2, ccw, out);
        return;
    }
    const PointD dir{s1.end.x - s1.start.x, s1.end.y - s1.start.y};
    auto at = [&](double t) { return PointD{s1.start.x + t * dir.x, s1.start.y + t * dir.y}; };
    // Of two crossings with the circle, the one nearer the input vertex belongs to this corner.
    double t = lc.t0;
    if (lc.count == 2 && !(sq(at(lc.t0), s1.sourceEnd) < sq(at(lc.t1), s1.sourceEnd)))
        t = lc.t1;
    const PointD q = at(t);
    const bool inSweep = pointInArcSweep(arc2.centre, s2.start.pos(), s2.end.pos(), s2.start.bulge, q);
    if (t >= 0.0 && t <= 1.0 && inSweep) {
        // The straight s1 needs no trimming, as it simply ends at q; only s2 loses the part of its
        // sweep before q.
        append(out, {q.x, q.y, remainingBulge(s2, arc2, q)});
    } else if (t > 1.0 && !inSweep) {
        // The line would have to be extended and the arc does not reach q either, so there is a
        // gap to round off.
        connectWithArc(s1, s2, ccw, out);
    } else {
        append(out, {s1.end.x, s1.end.y, 0.0});
        append(out, s2.start);
    }
}

void joinArcLine(const RawOffsetSegment &s1, const RawOffsetSegment &s2, bool ccw, BulgePolyline &out)
{
    const SegmentArc arc1 = segmentArc(s1.start, s1.end);
    const LineCircleResult lc = intersectLineCircle(s2.start.pos(), s2.end.pos(), arc1.radius, arc1.centre);
    if (lc.count == 0) {
        connectWithArc(s1, s2, ccw, out);
        return;
    }
    const PointD dir{s2.end.x - s2.start.x, s2.end.y - s2.start.y};
    auto at = [&](double t) { return PointD{s2.start.x + t * dir.x, s2.start.y + t * dir.y}; };
    // The start of a collapsed s2 lies across its former centre, so the nearer crossing is picked
    // from there and not from the input vertex.
    const PointD ref = s2.arcCollapsed ? s2.start.pos() : s1.sourceEnd;
    double t = lc.t0;
    if (lc.count == 2 && !(sq(at(lc.t0), ref) < sq(at(lc.t1), ref)))
        t = lc.t1;
    const PointD q = at(t);
    if (t >= 0.0 && t <= 1.0 && pointInArcSweep(arc1.centre, s1.start.pos(), s1.end.pos(), s1.start.bulge, q)) {
        // Trimming must come before the append, because it edits the last vertex of out, which is
        // still the start of s1.
        trimPreviousArc(s1, q, out);
        append(out, {q.x, q.y, 0.0});
    } else {
        connectWithArc(s1, s2, ccw, out);
    }
}

void joinArcArc(const RawOffsetSegment &s1, const RawOffsetSegment &s2, bool ccw, BulgePolyline &out)
{
    const SegmentArc arc1 = segmentArc(s1.start, s1.end);
    const SegmentArc arc2 = segmentArc(s2.start, s2.end);
    const CircleCircleResult cc = intersectCircles(arc1.radius, arc1.centre, arc2.radius, arc2.centre);
    if (cc.count == 0) {
        connectWithArc(s1, s2, ccw, out);
        return;
    }
    // This case uses no crossing point: s1 keeps its full length and runs on into the start of s2.
    if (cc.count == 3) {
        append(out, s2.start);
        return;
    }
    PointD q = cc.point1;
    if (cc.count == 2 && !(sq(cc.point1, s1.sourceEnd) < sq(cc.point2, s1.sourceEnd)))
        q = cc.point2;
    // The circles may cross where the arcs do not run, so q must lie within both sweeps before
    // either arc is cut there.
    if (pointInArcSweep(arc1.centre, s1.start.pos(), s1.end.pos(), s1.start.bulge, q)
        && pointInArcSweep(arc2.centre, s2.start.pos(), s2.end.pos(), s2.start.bulge, q)) {
        trimPreviousArc(s1, q, out);
        append(out, {q.x, q.y, remainingBulge(s2, arc2, q)});
    } else {
        connectWithArc(s1, s2, ccw, out);
    }
}

BulgePolyline rawOffsetPolyline(const BulgePolyline &input, double d)
{
    BulgePolyline result;
    if (input.vertices.size() < 2)
        return result;
    const BulgePolyline p = normalizedPolyline(input);
    // Dropping bad and repeated vertices can leave fewer than two, and then there is no segment to
    // move.
    if (p.vertices.size() < 2)
        return result;
    const std::vector<RawOffsetSegment> segs = rawOffsetSegments(p, d);
    if (segs.empty() || (segs.size() == 1 && segs[0].arcCollapsed))
        return result;
    // A positive distance lies on the left, where the gaps open at right turns, so the connecting
    // arcs run clockwise; a negative distance mirrors this.
    const bool ccw = d < 0.0;
    result.closed = p.closed;
    result.vertices.reserve(segs.size() * 2 + 2);
    result.vertices.push_back(segs[0].start);
    bool firstReplaced = false;
    if (segs.size() >= 2) {
        join(segs[0], segs[1], ccw, result);
        // Still one vertex means that the first join merged into the start, which now belongs to
        // segment 1 and must not be moved by the closing join.
        firstReplaced = result.vertices.size() == 1;
    }
    for (std::size_t i = 2; i < segs.size(); ++i)
        join(segs[i - 1], segs[i], ccw, result);

    if (!p.closed || result.vertices.size() < 2) {
        append(result, segs.back().end);
    } else {
        // The closing join works on a scratch polyline seeded with the last vertex, so that it can
        // still trim the last arc; the seed is then copied back.
        BulgePolyline tail;
        tail.vertices.push_back(result.vertices.back());
        join(segs.back(), segs[0], ccw, tail);
        result.vertices.back() = tail.vertices[0];
        for (std::size_t i = 1; i < tail.vertices.size(); ++i)
            result.vertices.push_back(tail.vertices[i]);
        // The last vertex is now the point where segment 0 begins, so it replaces vertex 0 and
        // does not stay as a duplicate. For the counterclockwise square of side 10 from (0,0) with
        // d = 1, vertex 0 starts at (0,1) and moves to (1,1).
        const BulgeVertex moved = result.vertices.back();
        result.vertices.pop_back();
        if (!firstReplaced && !result.vertices.empty()) {
            BulgeVertex &v0 = result.vertices[0];
            if (std::fabs(v0.bulge) < pointTolerance || result.vertices.size() < 2) {
                v0.x = moved.x;
                v0.y = moved.y;
            } else {
                // The centre has to be taken before v0 moves, since it follows from the old chord
                // and bulge.
                const SegmentArc arc = segmentArc(v0, result.vertices[1]);
                const double theta = deltaAngle(angleOf(arc.centre, moved.pos()),
                                                angleOf(arc.centre, result.vertices[1].pos()));
                // A remaining sweep against the arc's direction would flip the arc, so the bulge
                // is left alone then.
                const bool keepBulge = (theta < 0.0 && v0.bulge > 0.0) || (theta > 0.0 && v0.bulge < 0.0);
                v0.x = moved.x;
                v0.y = moved.y;
                if (!keepBulge)
                    v0.bulge = std::tan(theta / 4.0);
            }
        }
        if (result.vertices.size() >= 2 && samePosition(result.vertices[0], result.vertices[1], pointTolerance))
            result.vertices.erase(result.vertices.begin());
    }
    if (result.vertices.size() == 1)
        result.vertices.clear();
    return result;
}
