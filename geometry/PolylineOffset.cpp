/*
 * Turns a raw parallel of a polyline into the valid offset outlines. The raw offset is cut at its
 * crossings, the pieces that come too near the input are discarded, and the surviving slices are
 * joined end to start into chains. Closed input without self-crossings needs the cuts of the raw
 * offset with itself; open or self-crossing input is also cut against the raw offset of the
 * opposite side, and an open one by circles around its two ends. Cuts must be sorted along their
 * segment before slicing, since the Slicer takes the first and last entry as the outermost ones.
 */
#include "geometry/PolylineOffset.h"

#include "geometry/PolylineCrossings.h"
#include "geometry/RawOffset.h"
#include "geometry/SegmentIntersections.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace {

using CutLookup = std::map<std::size_t, std::vector<PointD>>;

// Squared distances suffice for comparing and save the square root.
double sqDist(const PointD &a, const PointD &b)
{
    return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y);
}

// Orders the cuts of each raw segment by distance from its start vertex. That follows the travel
// direction on a line, and on an arc up to a half circle, beyond which the chord shrinks again.
// Cuts at equal distance keep the order in which they were found.
void sortCuts(CutLookup &cuts, const BulgePolyline &raw)
{
    for (auto &entry : cuts) {
        const PointD start = raw.vertices[entry.first].pos();
        std::stable_sort(entry.second.begin(), entry.second.end(),
                         [&](const PointD &a, const PointD &b) { return sqDist(a, start) < sqDist(b, start); });
    }
}

// The validity tests of one slicing run against the input polyline.
class Slicer
{
public:
    // Keeps references to both polylines, which must outlive the slicer. The index covers the
    // input p, not the raw offset, because every test measures against the input.
    Slicer(const BulgePolyline &p, const BulgePolyline &raw, double d, bool stopAtEnd)
        : m_p(p), m_index(buildSegmentIndex(p)), m_raw(raw), m_d(d), m_stopAtEnd(stopAtEnd)
    {
        m_stack.reserve(8);
    }

    // The traversal stack is shared by all tests to avoid allocating on each call, so one Slicer
    // cannot serve two threads at once.
    bool far(const PointD &q) { return isPointFarEnough(m_p, m_index, q, m_d, offsetTolerance, m_stack); }
    bool crosses(const BulgeVertex &a, const BulgeVertex &b)
    {
        return segmentCrossesPolyline(m_p, m_index, a, b, m_stack);
    }

    // Pieces between consecutive cut points of one raw segment.
    void innerPieces(std::size_t k, const std::vector<PointD> &pts, std::vector<OffsetSlice> &out)
    {
        const BulgeVertex &e = m_raw.vertices[nextIndex(k, m_raw)];
        // Each split starts from the remainder of the previous one, whose bulge describes just the
        // rest of the segment.
        BulgeVertex prev = splitSegmentAtPoint(m_raw.vertices[k], e, pts[0]).splitVertex;
        for (std::size_t i = 1; i < pts.size(); ++i) {
            const SegmentSplit sp = splitSegmentAtPoint(prev, e, pts[i]);
            const BulgeVertex u = sp.updatedStart;
            const BulgeVertex v = sp.splitVertex;
            // Advanced before the checks, so that a skipped or rejected piece does not stretch the
            // next one.
            prev = v;
            if (samePosition(u, v, pointTolerance))
                continue;
            // Distance is sampled at both ends and the midpoint; the crossing test catches a piece
            // that passes through the input between those samples.
            if (far(u.pos()) && far(v.pos()) && far(segmentMidpoint(u, v)) && !crosses(u, v)) {
                OffsetSlice s;
                s.startIndex = k;
                s.polyline.vertices = {u, v};
                out.push_back(std::move(s));
            }
        }
    }

    // From the last cut point of segment k along the raw offset to the next
    // cut point. False when the slice is dropped.
    bool walk(std::size_t k, const std::vector<PointD> &pts, const CutLookup &cuts, BulgePolyline &slice)
    {
        const PointD &last = pts.back();
        if (!far(last))
            return false;
        const std::size_t n = m_raw.vertices.size();
        // The split vertex carries the bulge for the rest of segment k, from the cut to its end.
        slice.vertices.push_back(splitSegmentAtPoint(m_raw.vertices[k], m_raw.vertices[nextIndex(k, m_raw)], last)
                                     .splitVertex);
        std::size_t j = nextIndex(k, m_raw);
        // The bound ends the walk after one trip round the outline. With 4 vertices and the only
        // cut on segment 1, it visits 2, 3, 0 and 1 and ends at that same cut.
        for (std::size_t steps = 0; steps <= n; ++steps) {
            const BulgeVertex &vj = m_raw.vertices[j];
            if (!far(vj.pos()) || crosses(slice.vertices.back(), vj))
                return false;
            appendOrMergeVertex(slice, vj, pointTolerance);
            const auto it = cuts.find(j);
            if (it != cuts.end()) {
                const PointD &q = it->second.front();
                if (!far(q))
                    return false;
                // The last vertex still has the bulge for the full segment. Its replacement u has
                // the bulge for the part up to q; without it an arc would keep the wrong curvature
                // towards the cut.
                const BulgeVertex u =
                    splitSegmentAtPoint(slice.vertices.back(), m_raw.vertices[nextIndex(j, m_raw)], q).updatedStart;
                const BulgeVertex end{q.x, q.y, 0.0};
                if (!far(segmentMidpoint(u, end)))
                    return false;
                slice.vertices.back() = u;
                appendOrMergeVertex(slice, end, pointTolerance);
                return true;
            }
            // An open raw offset ends at its last vertex; going on would connect it to its start.
            if (m_stopAtEnd && j + 1 == n)
                return true;
            j = nextIndex(j, m_raw);
        }
        return true;
    }

    // Open input only: the slice from the start of the raw offset to its
    // first cut point.
    bool leadingSlice(const CutLookup &cuts, BulgePolyline &slice)
    {
        const std::size_t n = m_raw.vertices.size();
        std::size_t j = 0;
        while (j + 1 < n && cuts.find(j) == cuts.end()) {
            const BulgeVertex &vj = m_raw.vertices[j];
            if (!far(vj.pos()))
                return false;
            // The first vertex has no predecessor yet, so there is no segment to test.
            if (j >= 1 && crosses(slice.vertices.back(), vj))
                return false;
            appendOrMergeVertex(slice, vj, pointTolerance);
            ++j;
        }
        // No cut on any segment means there is no leading slice to end.
        if (j + 1 >= n)
            return false;
        const PointD &q = cuts.find(j)->second.front();
        if (!far(q))
            return false;
        const BulgeVertex u = splitSegmentAtPoint(m_raw.vertices[j], m_raw.vertices[j + 1], q).updatedStart;
        const BulgeVertex end{q.x, q.y, 0.0};
        if (!far(segmentMidpoint(u, end)) || crosses(u, end))
            return false;
        appendOrMergeVertex(slice, u, pointTolerance);
        appendOrMergeVertex(slice, end, pointTolerance);
        return true;
    }

private:
    const BulgePolyline &m_p;
    SegmentIndex m_index;
    const BulgePolyline &m_raw;
    double m_d;
    bool m_stopAtEnd;
    std::vector<std::size_t> m_stack;
};

// Makes one slice of an uncut raw offset. Slices are open paths, so a closed one repeats its first
// vertex: 4 vertices become 5, and stitching removes the fifth and sets the closed flag.
OffsetSlice wholeRawOffset(const BulgePolyline &raw, bool closeIt)
{
    OffsetSlice s;
    s.polyline.closed = false;
    s.polyline.vertices = raw.vertices;
    if (closeIt)
        s.polyline.vertices.push_back({raw.vertices[0].x, raw.vertices[0].y, 0.0});
    return s;
}

std::vector<OffsetSlice> sliceClosed(const BulgePolyline &p, const BulgePolyline &raw, double d)
{
    std::vector<OffsetSlice> out;
    if (raw.vertices.size() < 2)
        return out;
    Slicer slicer(p, raw, d, false);
    const SegmentIndex rawIndex = buildSegmentIndex(raw);
    std::vector<PolylineCrossing> self;
    findSelfCrossings(raw, rawIndex, self);
    // Without a crossing the raw offset is not divided, and its first vertex decides whether the
    // whole is kept or dropped.
    if (self.empty()) {
        if (slicer.far(raw.vertices[0].pos()))
            out.push_back(wholeRawOffset(raw, true));
        return out;
    }
    CutLookup cuts;
    // A crossing lies on two segments and cuts both, so that a slice can end on one and another
    // can start on the other.
    for (const PolylineCrossing &c : self) {
        cuts[c.segmentIndex1].push_back(c.point);
        cuts[c.segmentIndex2].push_back(c.point);
    }
    sortCuts(cuts, raw);
    // The map is ordered, so slices are produced by ascending start segment and the result does
    // not depend on the order of the findings.
    for (const auto &entry : cuts) {
        if (entry.second.size() > 1)
            slicer.innerPieces(entry.first, entry.second, out);
        BulgePolyline slice;
        if (!slicer.walk(entry.first, entry.second, cuts, slice) || slice.vertices.size() < 2)
            continue;
        if (samePosition(slice.vertices.front(), slice.vertices.back(), fineTolerance) && pathLength(slice) <= 0.01)
            continue; // a tiny loop by itself
        OffsetSlice s;
        s.startIndex = entry.first;
        s.polyline = std::move(slice);
        out.push_back(std::move(s));
    }
    return out;
}

std::vector<OffsetSlice> sliceDual(const BulgePolyline &p, const BulgePolyline &raw, const BulgePolyline &dual,
                                   double d)
{
    std::vector<OffsetSlice> out;
    if (raw.vertices.size() < 2)
        return out;
    // For an open input the walks stop at the last raw vertex instead of wrapping round.
    Slicer slicer(p, raw, d, !p.closed);
    const SegmentIndex rawIndex = buildSegmentIndex(raw);
    std::vector<PolylineCrossing> self;
    findSelfCrossings(raw, rawIndex, self);
    CrossingSet withDual;
    findCrossings(raw, dual, rawIndex, withDual);

    CutLookup cuts;
    // Points of the raw offset nearer than |d| to an end of the open input lie inside the circle
    // around that end, so the offset is cut where it passes through the circle.
    if (!p.closed && !p.vertices.empty()) {
        std::vector<CircleCrossing> circle;
        findEndCircleCrossings(raw, d, p.vertices.front().pos(), rawIndex, circle);
        findEndCircleCrossings(raw, d, p.vertices.back().pos(), rawIndex, circle);
        for (const CircleCrossing &c : circle)
            cuts[c.segmentIndex].push_back(c.point);
    }
    for (const PolylineCrossing &c : self) {
        cuts[c.segmentIndex1].push_back(c.point);
        cuts[c.segmentIndex2].push_back(c.point);
    }
    // The raw offset was passed first, so segmentIndex1 names its segment. The second index
    // belongs to the opposite side, which is not sliced.
    for (const PolylineCrossing &c : withDual.crossings)
        cuts[c.segmentIndex1].push_back(c.point);
    // Where both sides run over each other, the raw offset is cut at either end of the shared
    // stretch, which can then be judged as a piece of its own.
    for (const PolylineOverlap &o : withDual.overlaps) {
        cuts[o.segmentIndex1].push_back(o.point1);
        cuts[o.segmentIndex1].push_back(o.point2);
    }
    if (cuts.empty()) {
        if (slicer.far(raw.vertices[0].pos()))
            out.push_back(wholeRawOffset(raw, p.closed));
        return out;
    }
    sortCuts(cuts, raw);
    if (!p.closed) {
        BulgePolyline lead;
        if (slicer.leadingSlice(cuts, lead)) {
            OffsetSlice s;
            s.startIndex = 0;
            s.polyline = std::move(lead);
            out.push_back(std::move(s));
        }
    }
    for (const auto &entry : cuts) {
        if (entry.second.size() > 1)
            slicer.innerPieces(entry.first, entry.second, out);
        BulgePolyline slice;
        if (!slicer.walk(entry.first, entry.second, cuts, slice) || slice.vertices.size() < 2)
            continue;
        OffsetSlice s;
        s.startIndex = entry.first;
        s.polyline = std::move(slice);
        out.push_back(std::move(s));
    }
    return out;
}

} // namespace

// Searches for a segment of p within |d| - tol of q and stops at the first one. For d = -5 and tol
// = 0.1 the limit is 4.9, and a point at exactly that distance already counts as too near.
bool isPointFarEnough(const BulgePolyline &p, const SegmentIndex &index, const PointD &q, double d, double tol,
                      std::vector<std::size_t> &stack)
{
    const double m = std::fabs(d) - tol;
    // A tolerance larger than the offset leaves no distance to demand.
    if (m < 0.0)
        return true;
    const double m2 = m * m;
    bool far = true;
    // Segments whose boxes stay outside the disc of radius m cannot be closer
    // than m: the disc finds the same answer as the square q +- m, faster.
    index.visitNear(
        q, m,
        [&](std::size_t s) {
            const PointD c = closestPointOnSegment(p.vertices[s], p.vertices[nextIndex(s, p)], q);
            if (sqDist(c, q) <= m2) {
                far = false;
                return false;
            }
            return true;
        },
        stack);
    return far;
}

bool isPointFarEnough(const BulgePolyline &p, const SegmentIndex &index, const PointD &q, double d, double tol)
{
    std::vector<std::size_t> stack;
    stack.reserve(8);
    return isPointFarEnough(p, index, q, d, tol, stack);
}

// Any contact counts, be it a touch, a crossing or an overlap, and the search stops at the first.
bool segmentCrossesPolyline(const BulgePolyline &p, const SegmentIndex &index, const BulgeVertex &a,
                            const BulgeVertex &b, std::vector<std::size_t> &stack)
{
    const BoxD box = segmentBoundingBox(a, b);
    bool crosses = false;
    index.visitOverlaps(
        box.minX, box.minY, box.maxX, box.maxY,
        [&](std::size_t s) {
            if (intersectSegments(a, b, p.vertices[s], p.vertices[nextIndex(s, p)]).kind != SegmentIntersection::None) {
                crosses = true;
                return false;
            }
            return true;
        },
        stack);
    return crosses;
}

bool segmentCrossesPolyline(const BulgePolyline &p, const SegmentIndex &index, const BulgeVertex &a,
                            const BulgeVertex &b)
{
    std::vector<std::size_t> stack;
    stack.reserve(8);
    return segmentCrossesPolyline(p, index, a, b, stack);
}

std::vector<OffsetSlice> sliceOffset(const BulgePolyline &p, const BulgePolyline &raw, double d)
{
    if (isNormalizedPolyline(p))
        return sliceClosed(p, raw, d);
    // The normalized temporary lives until the call returns, and the slices hold copies of their
    // vertices, so nothing refers to it afterwards.
    return sliceClosed(normalizedPolyline(p), raw, d);
}

std::vector<OffsetSlice> sliceOffsetDual(const BulgePolyline &p, const BulgePolyline &raw,
                                         const BulgePolyline &dual, double d)
{
    if (isNormalizedPolyline(p))
        return sliceDual(p, raw, dual, d);
    return sliceDual(normalizedPolyline(p), raw, dual, d);
}

// Joins slices whose ends meet. Every slice needs at least one vertex, is used at most once, and
// sets the direction in which its successor is looked for; maxIndex is the highest start index and
// serves to wrap that search.
std::vector<BulgePolyline> stitchOffsetSlices(const std::vector<OffsetSlice> &slices, bool closed,
                                              std::size_t maxIndex, double tol)
{
    std::vector<BulgePolyline> out;
    if (slices.empty())
        return out;
    auto finish = [&](BulgePolyline &&chain, double closeTol) {
        // The last vertex repeats the first in a closed loop and is removed, since the closed flag
        // now implies the connecting segment.
        if (closed && chain.vertices.size() >= 2
            && samePosition(chain.vertices.front(), chain.vertices.back(), closeTol)) {
            chain.vertices.pop_back();
            chain.closed = true;
        }
        // A closed outline offsets into closed loops: a crumb left between
        // crossings that fall almost on one point is no part of the result.
        if (closed && !chain.closed && pathLength(chain) <= 0.01)
            return;
        out.push_back(std::move(chain));
    };
    if (slices.size() == 1) {
        BulgePolyline only = slices[0].polyline;
        only.closed = false;
        finish(std::move(only), tol);
        return out;
    }

    // Indexes the start point of each slice as a box of tol on every side. The query box round a
    // chain's end is just as large: with tol 0.1, a start at x = 1.0 spans 0.9 to 1.1 and an end
    // at 1.15 searches from 1.05, so the two are candidates.
    SegmentIndex index(slices.size());
    for (const OffsetSlice &s : slices) {
        const BulgeVertex &v = s.polyline.vertices.front();
        index.add(v.x - tol, v.y - tol, v.x + tol, v.y + tol);
    }
    index.pack();
    std::vector<bool> visited(slices.size(), false);
    std::vector<std::size_t> candidates;
    std::vector<std::size_t> stack;
    stack.reserve(8);

    for (std::size_t i = 0; i < slices.size(); ++i) {
        if (visited[i])
            continue;
        visited[i] = true;
        BulgePolyline chain;
        chain.vertices = slices[i].polyline.vertices;
        const BulgeVertex chainStart = chain.vertices.front();
        std::size_t current = i;
        bool dropped = false;
        for (std::size_t round = 0;; ++round) {
            // Each further round uses up an unvisited slice, so the loop runs out of candidates by
            // itself; the limit is a backstop.
            if (round > slices.size() + 1) {
                dropped = true;
                break;
            }
            // Refers into the chain's vertices and is valid only until the pop_back below.
            const BulgeVertex &end = chain.vertices.back();
            candidates.clear();
            index.query(end.x - tol, end.y - tol, end.x + tol, end.y + tol, candidates, stack);
            candidates.erase(std::remove_if(candidates.begin(), candidates.end(),
                                            [&](std::size_t c) { return visited[c]; }),
                             candidates.end());
            if (candidates.empty())
                break;
            const std::size_t s = slices[current].startIndex;
            auto distance = [&](std::size_t c) {
                const std::size_t ci = slices[c].startIndex;
                // Counts forward along the raw offset. From segment 3 with maxIndex 9, a slice
                // starting at 5 is 2 away and one starting at 2 is 9 - 3 + 2 = 8 away, so the one
                // at 5 is taken.
                return ci >= s ? ci - s : maxIndex - s + ci;
            };
            auto closesChain = [&](std::size_t c) {
                return samePosition(slices[c].polyline.vertices.back(), chainStart, pointTolerance);
            };
            const std::size_t best = *std::min_element(candidates.begin(), candidates.end(), [&](std::size_t a, std::size_t b) {
                const std::size_t da = distance(a), db = distance(b);
                if (da != db)
                    return da < db;
                const bool ca = closesChain(a), cb = closesChain(b);
                // At equal distance the slice that would close the chain comes last, so the other
                // is not left over; after that the lower slice number makes the choice repeatable.
                if (ca != cb)
                    return !ca;
                return a < b;
            });
            visited[best] = true;
            // The end of the chain and the start of the next slice are the same joint. The start
            // is kept because it carries the bulge of the segment that follows.
            chain.vertices.pop_back();
            const std::vector<BulgeVertex> &next = slices[best].polyline.vertices;
            chain.vertices.insert(chain.vertices.end(), next.begin(), next.end());
            current = best;
        }
        if (dropped || chain.vertices.size() < 2)
            continue;
        finish(std::move(chain), pointTolerance);
    }
    return out;
}

// Derives maxIndex from the slices themselves. The marker value for an uncut offset is no segment
// index and would distort the wrap-around distance.
std::vector<BulgePolyline> stitchOffsetSlices(const std::vector<OffsetSlice> &slices, bool closed, double joinTol)
{
    std::size_t maxIndex = 0;
    for (const OffsetSlice &s : slices) {
        if (s.startIndex != OffsetSlice::wholeRawOffset)
            maxIndex = std::max(maxIndex, s.startIndex);
    }
    return stitchOffsetSlices(slices, closed, maxIndex, joinTol);
}

// Runs the whole sequence on a normalized copy. Fewer than two vertices, before or after
// normalizing, or a distance that is not finite give an empty result. Set selfCrossing for a
// closed outline that crosses itself, so that the opposite side takes part in the cutting.
std::vector<BulgePolyline> offsetPolyline(const BulgePolyline &input, double d, bool selfCrossing)
{
    std::vector<BulgePolyline> out;
    if (input.vertices.size() < 2 || !std::isfinite(d))
        return out;
    const BulgePolyline p = normalizedPolyline(input);
    if (p.vertices.size() < 2)
        return out;
    if (std::fabs(d) <= offsetTolerance) {
        // Closer than the validity slack: the outline itself.
        out.push_back(p);
        return out;
    }
    const BulgePolyline raw = rawOffsetPolyline(p, d);
    if (raw.vertices.size() < 2)
        return out;
    std::vector<OffsetSlice> slices;
    // The second raw offset uses -d and only supplies cuts; the slices come from the side of d.
    if (!p.closed || selfCrossing)
        slices = sliceDual(p, raw, rawOffsetPolyline(p, -d), d);
    else
        slices = sliceClosed(p, raw, d);
    return stitchOffsetSlices(slices, p.closed, raw.vertices.size() - 1, joinTolerance);
}
