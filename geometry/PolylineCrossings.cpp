/*
 * Finds where the segments of a polyline meet each other, those of a second polyline, or a circle,
 * and appends the findings to the caller's containers without clearing them. Self-crossings come
 * from two passes with no pair in common: neighbouring segments are tested through their shared
 * joint, the others through a packed SegmentIndex. Item numbers of an index are used directly as
 * start-vertex indices, so it has to be built from the polyline it is passed with; an unpacked one
 * yields no findings. The indexed searches drop a point at a segment's start vertex and leave it
 * to the segment that ends there.
 */
#include "geometry/PolylineCrossings.h"

#include "geometry/SegmentIntersections.h"

#include <cmath>
#include <cstdint>
#include <unordered_set>

namespace {

// Tests the neighbouring segments i-j and j-k. Vertex j belongs to both, so a hit there is no
// crossing and is dropped; other hits are recorded under i and j.
void testTriple(const BulgePolyline &p, std::size_t i, std::size_t j, std::size_t k,
                std::vector<PolylineCrossing> &out)
{
    const BulgeVertex &vi = p.vertices[i];
    const BulgeVertex &vj = p.vertices[j];
    const BulgeVertex &vk = p.vertices[k];
    // Two vertices on one spot are reported as a finding of their own, before a segment without
    // length reaches the intersection.
    if (samePosition(vi, vj, pointTolerance)) {
        out.push_back({i, j, vi.pos()});
        return;
    }
    const SegmentIntersection r = intersectSegments(vi, vj, vj, vk);
    auto addUnlessAtJoint = [&](const PointD &q) {
        if (!samePosition(q, vj.pos(), pointTolerance))
            out.push_back({i, j, q});
    };
    switch (r.kind) {
    case SegmentIntersection::Single:
        addUnlessAtJoint(r.point1);
        break;
    case SegmentIntersection::Double:
        addUnlessAtJoint(r.point1);
        addUnlessAtJoint(r.point2);
        break;
    // Neighbours that run over each other fold back at the joint. One point stands for the fold,
    // and it skips the joint test so that it is kept even when it is the joint itself.
    case SegmentIntersection::LineOverlap:
    case SegmentIntersection::ArcOverlap:
        out.push_back({i, j, r.point1});
        break;
    case SegmentIntersection::None:
        break;
    }
}

// Folds the high bits of a combined index key into the low ones. The product binds before the xor,
// so a key below 2^29 has v >> 29 equal to 0 and hashes to itself.
struct PairHash
{
    std::size_t operator()(std::uint64_t v) const { return static_cast<std::size_t>(v ^ (v >> 29) * 0x9E3779B97F4A7C15ull); }
};

} // namespace

// Slides a window of three vertices along the outline. With four vertices the loop tests 0-1-2 and
// 1-2-3; a closed outline adds 2-3-0 and 3-0-1, which cover the joints at 3 and 0.
void findLocalSelfCrossings(const BulgePolyline &p, std::vector<PolylineCrossing> &out)
{
    const std::size_t n = p.vertices.size();
    if (n < 2)
        return;
    if (n == 2) {
        // Bulges that cancel, such as 0.5 and -0.5 or 0 and 0, mean that the way back retraces the
        // way out. Both vertices are then reported, so each of the two segments gets a cut at its
        // end.
        if (p.closed && std::fabs(p.vertices[1].bulge + p.vertices[0].bulge) < fineTolerance) {
            out.push_back({0, 1, p.vertices[1].pos()});
            out.push_back({1, 0, p.vertices[0].pos()});
        }
        return;
    }
    for (std::size_t i = 2; i < n; ++i)
        testTriple(p, i - 2, i - 1, i, out);
    if (p.closed) {
        testTriple(p, n - 2, n - 1, 0, out);
        testTriple(p, n - 1, 0, 1, out);
    }
}

void findGlobalSelfCrossings(const BulgePolyline &p, const SegmentIndex &index,
                             std::vector<PolylineCrossing> &out)
{
    const std::size_t n = p.vertices.size();
    // Three vertices are the least that can hold a non-adjacent pair, and an index of another size
    // would address the wrong vertices.
    if (n < 3 || !index.isPacked() || index.itemCount() != p.segmentCount())
        return;
    std::unordered_set<std::uint64_t, PairHash> seen;
    seen.reserve(n);
    std::vector<std::size_t> stack;
    stack.reserve(8);
    const std::vector<double> &boxes = index.boxes();
    const std::vector<std::size_t> &items = index.indices();
    const std::uint64_t span = n;
    // Leaves are visited in the index's packed order: items[leaf] gives the segment, and its four
    // box values start at 4 * leaf, so no box is computed again.
    for (std::size_t leaf = 0; leaf < index.itemCount(); ++leaf) {
        const std::size_t i = items[leaf];
        const std::size_t j = nextIndex(i, p);
        const BulgeVertex &a = p.vertices[i];
        const BulgeVertex &b = p.vertices[j];
        const double *box = &boxes[4 * leaf];
        index.visitOverlaps(
            box[0] - fineTolerance, box[1] - fineTolerance, box[2] + fineTolerance, box[3] + fineTolerance,
            [&](std::size_t h) {
                const std::size_t hj = nextIndex(h, p);
                // The segment itself and its two neighbours are left to the local pass, where the
                // shared joint is handled.
                if (h == i || hj == i || h == j)
                    return true;
                // Overlapping boxes find a pair from both sides. With 10 vertices, segment 2
                // meeting 7 stores 2 * 10 + 7 = 27, and segment 7 meeting 2 looks up the same 27
                // and skips it.
                if (seen.count(h * span + i))
                    return true;
                seen.insert(i * span + h);
                const BulgeVertex &c = p.vertices[h];
                const SegmentIntersection r = intersectSegments(a, b, c, p.vertices[hj]);
                auto add = [&](const PointD &q) {
                    if (!samePosition(q, a.pos(), fineTolerance) && !samePosition(q, c.pos(), fineTolerance))
                        out.push_back({i, h, q});
                };
                if (r.kind == SegmentIntersection::Single) {
                    // A double hit and an overlap both contribute their two points, so an overlap
                    // is cut at both ends.
                    add(r.point1);
                } else if (r.kind != SegmentIntersection::None) {
                    add(r.point1);
                    add(r.point2);
                }
                return true;
            },
            stack);
    }
}

void findSelfCrossings(const BulgePolyline &p, const SegmentIndex &index, std::vector<PolylineCrossing> &out)
{
    findLocalSelfCrossings(p, out);
    findGlobalSelfCrossings(p, index, out);
}

// Looks up each segment of p2 in the index of p1. In the findings segmentIndex1 therefore refers
// to p1 and segmentIndex2 to p2.
void findCrossings(const BulgePolyline &p1, const BulgePolyline &p2, const SegmentIndex &index1,
                   CrossingSet &out)
{
    const std::size_t n2 = p2.vertices.size();
    if (n2 < 2 || p1.vertices.size() < 2 || !index1.isPacked() || index1.itemCount() != p1.segmentCount())
        return;
    std::vector<std::size_t> results;
    std::vector<std::size_t> stack;
    stack.reserve(8);
    std::vector<std::pair<std::size_t, std::size_t>> possibleDuplicates;
    // Entries already in the set belong to the caller; the clean-up at the end starts behind them.
    const std::size_t firstCrossing = out.crossings.size();

    auto visitSegment = [&](std::size_t i2) {
        const std::size_t j2 = nextIndex(i2, p2);
        const BulgeVertex &c = p2.vertices[i2];
        const BulgeVertex &d = p2.vertices[j2];
        const BoxD box = segmentBoundingBox(c, d);
        results.clear();
        index1.query(box.minX - pointTolerance, box.minY - pointTolerance, box.maxX + pointTolerance,
                     box.maxY + pointTolerance, results, stack);
        for (std::size_t i1 : results) {
            const std::size_t j1 = nextIndex(i1, p1);
            const BulgeVertex &a = p1.vertices[i1];
            const SegmentIntersection r = intersectSegments(a, p1.vertices[j1], c, d);
            auto add = [&](const PointD &q) {
                if (!samePosition(q, a.pos(), fineTolerance) && !samePosition(q, c.pos(), fineTolerance))
                    out.crossings.push_back({i1, i2, q});
            };
            switch (r.kind) {
            case SegmentIntersection::Single:
                add(r.point1);
                break;
            case SegmentIntersection::Double:
                add(r.point1);
                add(r.point2);
                break;
            case SegmentIntersection::LineOverlap:
            case SegmentIntersection::ArcOverlap:
                out.overlaps.push_back({i1, i2, r.point1, r.point2});
                // An overlap that begins or ends at a segment's start vertex also touches the
                // previous segment there, which may report that same point as a crossing. The pair
                // is only noted here, because it may be visited before or after this one.
                if (samePosition(a.pos(), r.point1, fineTolerance) || samePosition(a.pos(), r.point2, fineTolerance))
                    possibleDuplicates.emplace_back(prevIndex(i1, p1), i2);
                if (samePosition(c.pos(), r.point1, fineTolerance) || samePosition(c.pos(), r.point2, fineTolerance))
                    possibleDuplicates.emplace_back(i1, prevIndex(i2, p2));
                break;
            case SegmentIntersection::None:
                break;
            }
        }
    };

    if (p2.closed)
        visitSegment(n2 - 1);
    for (std::size_t i2 = 0; i2 + 1 < n2; ++i2)
        visitSegment(i2);

    if (possibleDuplicates.empty())
        return;
    std::unordered_set<std::uint64_t, PairHash> dup;
    // The second index is below n2, so first * n2 + second is distinct for every pair.
    const std::uint64_t span = n2;
    for (const auto &pr : possibleDuplicates)
        dup.insert(pr.first * span + pr.second);
    // Compacts in place: with 5 older entries and 3 new ones of which the middle is dropped, w
    // goes from 5 to 7 and the size becomes 7.
    std::size_t w = firstCrossing;
    for (std::size_t r = firstCrossing; r < out.crossings.size(); ++r) {
        const PolylineCrossing &x = out.crossings[r];
        bool drop = false;
        if (dup.count(x.segmentIndex1 * span + x.segmentIndex2)) {
            const PointD end1 = p1.vertices[nextIndex(x.segmentIndex1, p1)].pos();
            const PointD end2 = p2.vertices[nextIndex(x.segmentIndex2, p2)].pos();
            // Only a point at the end of one of the two segments repeats the overlap; a crossing
            // elsewhere on a noted pair is kept.
            drop = samePosition(x.point, end1, fineTolerance) || samePosition(x.point, end2, fineTolerance);
        }
        if (!drop)
            out.crossings[w++] = x;
    }
    out.crossings.resize(w);
}

// Cuts the polyline with the circle of radius |distance|, so the side of the offset does not
// matter here.
void findEndCircleCrossings(const BulgePolyline &p, double distance, const PointD &centre,
                            const SegmentIndex &index, std::vector<CircleCrossing> &out)
{
    const std::size_t n = p.vertices.size();
    if (n < 2 || !index.isPacked())
        return;
    const double r = std::fabs(distance);
    std::vector<std::size_t> results;
    std::vector<std::size_t> stack;
    stack.reserve(8);
    index.query(centre.x - r, centre.y - r, centre.x + r, centre.y + r, results, stack);
    for (std::size_t s : results) {
        if (s + 1 >= n)
            continue; // open polyline: no closing segment
        const BulgeVertex &a = p.vertices[s];
        const BulgeVertex &b = p.vertices[s + 1];
        if (!isArcSegment(a, b)) {
            const LineCircleResult lc = intersectLineCircle(a.pos(), b.pos(), r, centre);
            auto take = [&](double t) {
                // t runs from 0 at a to 1 at b. The start is excluded and the end included, which
                // keeps a hit on a vertex from being reported twice.
                if (t >= 0.0 && t <= 1.0 && std::fabs(t) > pointTolerance)
                    out.push_back({s, {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)}});
            };
            if (lc.count >= 1)
                take(lc.t0);
            if (lc.count == 2)
                take(lc.t1);
        } else {
            const SegmentArc arc = segmentArc(a, b);
            const CircleCircleResult cc = intersectCircles(arc.radius, arc.centre, r, centre);
            if (cc.count == 3 || cc.count == 0)
                continue;
            auto take = [&](const PointD &q) {
                // The intersection is between full circles, so a point counts only if it lies
                // within the part of the circle the arc sweeps.
                if (!samePosition(q, a.pos(), pointTolerance)
                    && pointInArcSweep(arc.centre, a.pos(), b.pos(), a.bulge, q))
                    out.push_back({s, q});
            };
            take(cc.point1);
            if (cc.count == 2)
                take(cc.point2);
        }
    }
}
