/*
 * Offsets counter-clockwise outlines and clockwise islands together and drops what comes too near
 * another input loop. offsetWithIslands() runs the stages in a fixed order: normalise and index
 * the input, offset each loop alone, find where the offset loops cross, cut them there, filter the
 * pieces by distance, and join the rest into closed loops. The stages hand over through members
 * such as m_input, m_crossingSets and m_slices, which are refilled by each call, so one object can
 * serve only one call at a time. Offset loops share one numbering, counter-clockwise first.
 */
#include "geometry/IslandOffsetter.h"

#include "geometry/PolylineOffset.h"
#include "geometry/RawOffset.h"

#include <algorithm>
#include <cmath>

namespace {

double sqDist(const PointD &a, const PointD &b)
{
    return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y);
}

} // namespace

IndexedLoop makeIndexedLoop(const BulgePolyline &polyline, std::size_t parent)
{
    IndexedLoop loop;
    loop.parentIndex = parent;
    loop.polyline = polyline;
    loop.index = buildSegmentIndex(polyline);
    return loop;
}

// Turns pairwise segment overlaps into maximal shared stretches along p1, each reported as one
// start and one end, so that a stretch over several segments cuts the loops only at its two ends.
OverlapRuns joinOverlapRuns(std::vector<PolylineOverlap> overlaps, const BulgePolyline &p1, const BulgePolyline &p2)
{
    OverlapRuns runs;
    if (overlaps.empty() || p1.vertices.empty() || p2.vertices.empty())
        return runs;
    auto start1 = [&](const PolylineOverlap &o) { return p1.vertices[o.segmentIndex1].pos(); };
    // Every overlap is turned to run in p1's direction, point1 nearer the segment's start; the
    // sort and the joining below rely on it.
    for (PolylineOverlap &o : overlaps) {
        if (sqDist(o.point1, start1(o)) > sqDist(o.point2, start1(o)))
            std::swap(o.point1, o.point2);
    }
    std::stable_sort(overlaps.begin(), overlaps.end(), [&](const PolylineOverlap &a, const PolylineOverlap &b) {
        if (a.segmentIndex1 != b.segmentIndex1)
            return a.segmentIndex1 < b.segmentIndex1;
        return sqDist(a.point1, start1(a)) < sqDist(b.point1, start1(b));
    });
    auto placedEnd = [&](const PolylineOverlap &o) {
        const BulgeVertex &a = p1.vertices[o.segmentIndex1];
        const BulgeVertex &b = p1.vertices[nextIndex(o.segmentIndex1, p1)];
        return splitSegmentAtPoint(a, b, o.point2).splitVertex.pos();
    };
    std::size_t i = 0;
    while (i < overlaps.size()) {
        const PolylineOverlap &first = overlaps[i];
        std::size_t last = i;
        PointD end = placedEnd(first);
        // The run grows while the next overlap begins where the last one ended, also across a
        // vertex into the next segment.
        while (last + 1 < overlaps.size() && samePosition(overlaps[last + 1].point1, end, pointTolerance)) {
            ++last;
            end = placedEnd(overlaps[last]);
        }
        const PolylineOverlap &lo = overlaps[last];
        PolylineCrossing s;
        // A start on the segment's first vertex is booked on the previous segment, whose end is
        // the same point.
        s.segmentIndex1 = samePosition(start1(first), first.point1, pointTolerance)
                              ? prevIndex(first.segmentIndex1, p1)
                              : first.segmentIndex1;
        s.segmentIndex2 = samePosition(p2.vertices[first.segmentIndex2].pos(), first.point1, pointTolerance)
                              ? prevIndex(first.segmentIndex2, p2)
                              : first.segmentIndex2;
        s.point = first.point1;
        PolylineCrossing e;
        // p1 needs no such check here, since after the swap point2 is the far end of the overlap.
        // p2 may run the other way, so there the end can sit on a segment's first vertex.
        e.segmentIndex1 = lo.segmentIndex1;
        e.segmentIndex2 = samePosition(p2.vertices[lo.segmentIndex2].pos(), lo.point2, pointTolerance)
                              ? prevIndex(lo.segmentIndex2, p2)
                              : lo.segmentIndex2;
        e.point = lo.point2;
        runs.starts.push_back(s);
        runs.ends.push_back(e);
        i = last + 1;
    }
    if (runs.starts.size() >= 2 && samePosition(runs.ends.back().point, runs.starts.front().point, pointTolerance)) {
        // One run across the loop's start.
        runs.ends.back() = runs.ends.front();
        // Starts s0 s1 s2 with ends e0 e1 e2 become s1 s2 with e1 e0: the last run has taken over
        // the first one's end.
        runs.starts.erase(runs.starts.begin());
        runs.ends.erase(runs.ends.begin());
    }
    return runs;
}

// Chains open slices whose end lies within tol of another's start. The first match is taken
// without backtracking, and the slices of a chain that does not close are dropped with it, since
// they stay marked visited. Every slice needs at least one vertex.
std::vector<BulgePolyline> stitchClosedSlices(const std::vector<BulgePolyline> &slices, double tol)
{
    std::vector<BulgePolyline> out;
    if (slices.empty())
        return out;
    SegmentIndex index(slices.size());
    for (const BulgePolyline &s : slices) {
        const BulgeVertex &v = s.vertices.front();
        index.add(v.x - tol, v.y - tol, v.x + tol, v.y + tol);
    }
    index.pack();
    std::vector<bool> visited(slices.size(), false);
    std::vector<std::size_t> candidates;
    std::vector<std::size_t> stack;
    stack.reserve(8);
    for (std::size_t j = 0; j < slices.size(); ++j) {
        if (visited[j])
            continue;
        visited[j] = true;
        BulgePolyline chain;
        chain.vertices = slices[j].vertices;
        for (std::size_t round = 0; round <= slices.size(); ++round) {
            const BulgeVertex &end = chain.vertices.back();
            candidates.clear();
            index.query(end.x - tol, end.y - tol, end.x + tol, end.y + tol, candidates, stack);
            // The chain's own first slice is already visited, so c == j lets it through; meeting
            // it closes the loop.
            const auto it = std::find_if(candidates.begin(), candidates.end(),
                                         [&](std::size_t c) { return c == j || !visited[c]; });
            if (it == candidates.end())
                break; // does not close
            if (*it == j) {
                // The last vertex repeats the start, so three leave two, enough for a loop of two
                // arcs.
                if (chain.vertices.size() >= 3) {
                    chain.vertices.pop_back();
                    chain.closed = true;
                    out.push_back(std::move(chain));
                }
                break;
            }
            visited[*it] = true;
            // The next slice's first vertex replaces the chain's end, because it carries the bulge
            // of the segment that follows.
            chain.vertices.pop_back();
            const std::vector<BulgeVertex> &next = slices[*it].vertices;
            chain.vertices.insert(chain.vertices.end(), next.begin(), next.end());
        }
    }
    return out;
}

const IndexedLoop &IslandOffsetter::offsetLoop(std::size_t i) const
{
    return i < m_ccwOffset.size() ? m_ccwOffset[i] : m_cwOffset[i - m_ccwOffset.size()];
}

void IslandOffsetter::prepareInput(const IndexedLoopSet &input)
{
    m_input.clear();
    // Sized once before the loop: poly and idx may point into the element itself, and growing the
    // vector later could leave them dangling.
    m_input.resize(input.ccwLoops.size() + input.cwLoops.size());
    std::size_t n = 0;
    for (const std::vector<IndexedLoop> *list : {&input.ccwLoops, &input.cwLoops}) {
        for (const IndexedLoop &loop : *list) {
            InputLoop &in = m_input[n++];
            const bool indexFits = loop.index.isPacked() && loop.index.itemCount() == loop.polyline.segmentCount();
            if (indexFits && isNormalizedPolyline(loop.polyline)) {
                // Borrowed from the caller, so input must outlive the stages that read m_input.
                in.poly = &loop.polyline;
                in.idx = &loop.index;
            } else {
                in.polyline = normalizedPolyline(loop.polyline);
                in.index = buildSegmentIndex(in.polyline);
                in.poly = &in.polyline;
                in.idx = &in.index;
            }
        }
    }
    m_inputLoopIndex = SegmentIndex(m_input.size());
    for (const InputLoop &in : m_input) {
        // Empty loops still get an entry, so the numbers in this index equal positions in m_input.
        if (in.idx->itemCount() == 0)
            m_inputLoopIndex.add(0, 0, -1, -1); // never overlaps anything
        else
            m_inputLoopIndex.add(in.idx->bounds());
    }
    m_inputLoopIndex.pack();
}

// Tests one point against the input loops except skip, the loop q was offset from. A loop whose
// box misses the square of half-width m is more than m away in x or y, so only overlapping boxes
// need the exact test.
bool IslandOffsetter::isSliceClearOfLoops(std::size_t skip, const PointD &q, double distance)
{
    const double d = std::fabs(distance);
    const double m = d - offsetTolerance;
    bool clear = true;
    // visitOverlaps is still using m_stack while the nested test runs, so that test needs a stack
    // of its own.
    std::vector<std::size_t> &inner = m_innerStack;
    m_inputLoopIndex.visitOverlaps(
        q.x - m, q.y - m, q.x + m, q.y + m,
        [&](std::size_t l) {
            if (l == skip)
                return true;
            const InputLoop &in = m_input[l];
            if (!isPointFarEnough(*in.poly, *in.idx, q, d, offsetTolerance, inner)) {
                clear = false;
                return false;
            }
            return true;
        },
        m_stack);
    return clear;
}

void IslandOffsetter::buildOffsetLoops(double d)
{
    m_ccwOffset.clear();
    m_cwOffset.clear();
    const std::size_t ccwCount = m_input.size() - m_cwInputCount;
    for (std::size_t i = 0; i < m_input.size(); ++i) {
        const bool ccwInput = i < ccwCount;
        for (BulgePolyline &r : offsetPolyline(*m_input[i].poly, d, false)) {
            const double area = polylineArea(r);
            if (ccwInput) {
                // A counter-clockwise loop whose offset comes out clockwise has turned inside out
                // and is left out. For a clockwise input the sign only picks the list.
                if (r.closed && r.vertices.size() >= 2 && area < 0.0)
                    continue;
                m_ccwOffset.push_back(makeIndexedLoop(r, i));
            } else if (area < 0.0) {
                m_cwOffset.push_back(makeIndexedLoop(r, i));
            } else {
                m_ccwOffset.push_back(makeIndexedLoop(r, i));
            }
        }
    }
}

void IslandOffsetter::findLoopCrossings()
{
    const std::size_t total = m_ccwOffset.size() + m_cwOffset.size();
    m_loopIndex = SegmentIndex(total);
    for (std::size_t i = 0; i < total; ++i) {
        const SegmentIndex &idx = offsetLoop(i).index;
        if (idx.itemCount() == 0)
            m_loopIndex.add(0, 0, -1, -1);
        else
            m_loopIndex.add(idx.bounds());
    }
    m_loopIndex.pack();
    m_comparedPairs.clear();
    m_crossingSets.clear();
    m_setsOfLoop.assign(total, {});
    for (std::size_t i = 0; i < total; ++i) {
        const IndexedLoop &li = offsetLoop(i);
        if (li.index.itemCount() == 0)
            continue;
        m_results.clear();
        m_loopIndex.query(li.index.bounds(), m_results, m_stack);
        for (std::size_t j : m_results) {
            // Each pair is compared once: with total 4, loops 1 and 3 store 1 * 4 + 3 = 7, and
            // when i is 3 and j is 1 the lookup forms the same 7.
            if (j == i || m_comparedPairs.count(j * total + i))
                continue;
            m_comparedPairs.insert(i * total + j);
            const IndexedLoop &lj = offsetLoop(j);
            CrossingSet cs;
            findCrossings(li.polyline, lj.polyline, li.index, cs);
            if (cs.crossings.empty() && cs.overlaps.empty())
                continue;
            LoopCrossingSet set;
            set.loopIndex1 = i;
            set.loopIndex2 = j;
            set.crossings = std::move(cs.crossings);
            if (!cs.overlaps.empty()) {
                const OverlapRuns runs = joinOverlapRuns(std::move(cs.overlaps), li.polyline, lj.polyline);
                set.crossings.insert(set.crossings.end(), runs.starts.begin(), runs.starts.end());
                set.crossings.insert(set.crossings.end(), runs.ends.begin(), runs.ends.end());
            }
            // The size before the push is the number the new set will get.
            m_setsOfLoop[i].push_back(m_crossingSets.size());
            m_setsOfLoop[j].push_back(m_crossingSets.size());
            m_crossingSets.push_back(std::move(set));
        }
    }
}

void IslandOffsetter::sliceLoop(std::size_t i, double d, IndexedLoopSet &result)
{
    const IndexedLoop &loop = offsetLoop(i);
    const BulgePolyline &p = loop.polyline;
    if (p.vertices.empty())
        return;
    if (m_setsOfLoop[i].empty()) {
        // An uncut loop crosses no other offset loop, so its first vertex answers for the whole
        // loop.
        if (isSliceClearOfLoops(loop.parentIndex, p.vertices.front().pos(), d)) {
            if (i < m_ccwOffset.size())
                result.ccwLoops.push_back(loop);
            else
                result.cwLoops.push_back(loop);
        }
        return;
    }
    m_lookup.clear();
    for (std::size_t setNo : m_setsOfLoop[i]) {
        const LoopCrossingSet &set = m_crossingSets[setNo];
        const bool first = set.loopIndex1 == i;
        for (const PolylineCrossing &c : set.crossings) {
            if (first)
                m_lookup[c.segmentIndex1].push_back({c.point, set.loopIndex2});
            else
                m_lookup[c.segmentIndex2].push_back({c.point, set.loopIndex1});
        }
    }
    for (auto &entry : m_lookup) {
        const PointD start = p.vertices[entry.first].pos();
        // Puts the cuts in the order they are met along the segment, since the splitting below
        // works from its start.
        std::stable_sort(entry.second.begin(), entry.second.end(), [&](const CutPoint &a, const CutPoint &b) {
            return sqDist(a.point, start) < sqDist(b.point, start);
        });
    }
    const std::size_t n = p.vertices.size();
    for (const auto &entry : m_lookup) {
        const std::size_t k = entry.first;
        const std::vector<CutPoint> &pts = entry.second;
        const BulgeVertex &s = p.vertices[k];
        const BulgeVertex &e = p.vertices[nextIndex(k, p)];
        if (pts.size() > 1) {
            // Pieces between neighbouring cuts of one segment: three cuts give two here. What lies
            // before the first cut belongs to a slice arriving from an earlier cut, and what
            // follows the last one starts the slice below.
            BulgeVertex prev = splitSegmentAtPoint(s, e, pts[0].point).splitVertex;
            for (std::size_t c = 1; c < pts.size(); ++c) {
                const SegmentSplit sp = splitSegmentAtPoint(prev, e, pts[c].point);
                prev = sp.splitVertex;
                if (samePosition(sp.updatedStart, sp.splitVertex, pointTolerance))
                    continue;
                // The midpoint is tested because the ends lie on another offset loop, where the
                // distance is at its limit.
                if (!isSliceClearOfLoops(loop.parentIndex, segmentMidpoint(sp.updatedStart, sp.splitVertex), d))
                    continue;
                LoopSlice slice;
                slice.polyline.vertices = {sp.updatedStart, sp.splitVertex};
                slice.sourceLoop = i;
                slice.startLoop = pts[c - 1].loop;
                slice.endLoop = pts[c].loop;
                m_slices.push_back(std::move(slice));
            }
        }
        LoopSlice slice;
        slice.sourceLoop = i;
        slice.startLoop = pts.back().loop;
        slice.endLoop = pts.back().loop;
        slice.polyline.vertices.push_back(splitSegmentAtPoint(s, e, pts.back().point).splitVertex);
        std::size_t j = nextIndex(k, p);
        // Walks to the next cut segment, wrapping round the loop. With 4 vertices and a single cut
        // on segment 1 it visits 2, 3, 0, 1 and ends at the cut it began from.
        for (std::size_t steps = 0; steps <= n; ++steps) {
            appendOrMergeVertex(slice.polyline, p.vertices[j], pointTolerance);
            const auto it = m_lookup.find(j);
            if (it != m_lookup.end()) {
                const CutPoint &q = it->second.front();
                // Trims the last segment to the first cut on it: its start vertex is replaced by
                // the split's version, then the cut point ends the slice.
                slice.polyline.vertices.back() =
                    splitSegmentAtPoint(slice.polyline.vertices.back(), p.vertices[nextIndex(j, p)], q.point)
                        .updatedStart;
                appendOrMergeVertex(slice.polyline, {q.point.x, q.point.y, 0.0}, pointTolerance);
                slice.endLoop = q.loop;
                break;
            }
            j = nextIndex(j, p);
        }
        const std::vector<BulgeVertex> &v = slice.polyline.vertices;
        if (v.size() < 2)
            continue;
        if (isSliceClearOfLoops(loop.parentIndex, segmentMidpoint(v[v.size() - 2], v.back()), d))
            m_slices.push_back(std::move(slice));
    }
}

// The sign of distance is ignored, and a non-finite one gives an empty result. Uncut loops go
// straight from sliceLoop() into the result, cut ones come back through m_slices and the
// stitching.
IndexedLoopSet IslandOffsetter::offsetWithIslands(const IndexedLoopSet &input, double distance)
{
    IndexedLoopSet result;
    m_slices.clear();
    m_lookup.clear();
    m_stack.reserve(8);
    const double d = std::fabs(distance);
    if (!std::isfinite(d))
        return result;
    // buildOffsetLoops() derives from this count where the clockwise inputs begin in m_input.
    m_cwInputCount = input.cwLoops.size();
    prepareInput(input);
    buildOffsetLoops(d);
    if (m_ccwOffset.empty() && m_cwOffset.empty())
        return result;
    findLoopCrossings();
    const std::size_t total = m_ccwOffset.size() + m_cwOffset.size();
    for (std::size_t i = 0; i < total; ++i)
        sliceLoop(i, d, result);

    std::vector<BulgePolyline> pieces;
    pieces.reserve(m_slices.size());
    for (LoopSlice &s : m_slices)
        pieces.push_back(std::move(s.polyline));
    for (BulgePolyline &loop : stitchClosedSlices(pieces, joinTolerance)) {
        const double area = polylineArea(loop);
        if (std::fabs(area) < offsetTolerance)
            continue;
        // A joined loop can hold pieces from several inputs, so its parent number is just 0.
        if (area < 0.0)
            result.cwLoops.push_back(makeIndexedLoop(loop, 0));
        else
            result.ccwLoops.push_back(makeIndexedLoop(loop, 0));
    }
    return result;
}
