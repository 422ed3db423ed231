/*
 * Builds neighbour lists and tours over 2D points and shortens a closed tour by local search. The
 * points go into an R-tree whose values carry the point index, so a hit leads straight back to a
 * node number; ranking and gains then use the integer weight Points::w instead of the tree's own
 * distance. twoOptOrOpt takes its move candidates from nearest and relies on their ascending order
 * to end its scans early. During the search the tour array and its inverse pos must change
 * together, since succ, pred and reverse read both.
 */
#include "TwoOptOrOpt.h"

#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <boost/geometry.hpp>
#include <boost/geometry/index/rtree.hpp>

#include <algorithm>
#include <iterator>

namespace benchref {

namespace {

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;
using TPoint = bg::model::point<double, 2, bg::cs::cartesian>;
using TValue = std::pair<TPoint, int32_t>;
using TIndex = bgi::rtree<TValue, bgi::rstar<16>>;

} // namespace

std::vector<std::vector<int32_t>> nearest(const Points &p, int k)
{
    std::vector<TValue> values;
    for (int32_t i = 0; i < p.n(); ++i)
        values.emplace_back(TPoint(p.x[i], p.y[i]), i);
    const TIndex index(values.begin(), values.end());
    std::vector<std::vector<int32_t>> out(static_cast<size_t>(p.n()));
    std::vector<TValue> hits;
    for (int32_t i = 0; i < p.n(); ++i) {
        hits.clear();
        // The point itself sits in the tree at distance 0, so k + 1 hits leave k others. With k =
        // 10 and 5 points the list ends up with 4 entries.
        index.query(bgi::nearest(values[size_t(i)].first, unsigned(k + 1)), std::back_inserter(hits));
        // The query promises no order of its hits, so they are sorted by w here.
        std::sort(hits.begin(), hits.end(), [&](const TValue &a, const TValue &b) {
            return p.w(i, a.second) < p.w(i, b.second);
        });
        // When more than k other points share i's position, i may be absent from the hits; the
        // size check then still holds the list to k.
        for (const TValue &h : hits)
            if (h.second != i && int(out[size_t(i)].size()) < k)
                out[size_t(i)].push_back(h.second);
    }
    return out;
}

// Merges five queries per point, so a list holds at most k + 4 * perQuadrant entries and fewer
// where a quadrant has too few points.
std::vector<std::vector<int32_t>> nearestAndQuadrants(const Points &p, int k, int perQuadrant)
{
    std::vector<TValue> values;
    for (int32_t i = 0; i < p.n(); ++i)
        values.emplace_back(TPoint(p.x[size_t(i)], p.y[size_t(i)]), i);
    const TIndex index(values.begin(), values.end());
    std::vector<std::vector<int32_t>> out(size_t(p.n()));
    std::vector<TValue> hits;
    for (int32_t i = 0; i < p.n(); ++i) {
        const double x = p.x[size_t(i)], y = p.y[size_t(i)];
        hits.clear();
        index.query(bgi::nearest(values[size_t(i)].first, unsigned(k + 1)), std::back_inserter(hits));
        for (int q = 0; q < 4; ++q) {
            // Bit 0 of q picks the side in x, bit 1 the side in y. Zero counts as the positive
            // side, so another point falls in exactly one quadrant: q = 1 takes dx < 0 with dy >=
            // 0, and a point at the same place goes to q = 0.
            const auto inQuadrant = [&, q](const TValue &v) {
                const double dx = v.first.get<0>() - x, dy = v.first.get<1>() - y;
                return v.second != i && (q & 1 ? dx < 0 : dx >= 0) && (q & 2 ? dy < 0 : dy >= 0);
            };
            // The predicate is applied during the search, so perQuadrant counts points that lie in
            // the quadrant, not candidates filtered afterwards.
            index.query(bgi::nearest(values[size_t(i)].first, unsigned(perQuadrant)) && bgi::satisfies(inQuadrant),
                        std::back_inserter(hits));
        }
        std::vector<int32_t> &list = out[size_t(i)];
        // A point found by the plain query often comes back from its quadrant, hence the search
        // for duplicates.
        for (const TValue &h : hits)
            if (h.second != i && std::find(list.begin(), list.end(), h.second) == list.end())
                list.push_back(h.second);
        std::sort(list.begin(), list.end(), [&](int32_t a, int32_t b) { return p.w(i, a) < p.w(i, b); });
    }
    return out;
}

// Works off a queue of nodes until none has an improving move. A move is made only for a strictly
// positive gain in integer weights, so with symmetric weights the length keeps falling and the
// loop ends. The tour must hold each of 0..n-1 once, or pos is wrong.
std::vector<int32_t> twoOptOrOpt(const Points &p, std::vector<int32_t> tour)
{
    const int32_t n = p.n();
    const auto nbrs = nearest(p, 10);
    std::vector<int32_t> pos(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i)
        pos[size_t(tour[size_t(i)])] = i;
    const auto succ = [&](int32_t v) { return tour[size_t((pos[size_t(v)] + 1) % n)]; };
    const auto pred = [&](int32_t v) { return tour[size_t((pos[size_t(v)] + n - 1) % n)]; };
    // Reverses tour positions i..j (cyclic), the shorter side.
    const auto reverse = [&](int32_t i, int32_t j) {
        // Length of the range with wrap-around: n = 10, i = 8, j = 1 gives 4 positions.
        int32_t len = (j - i + n) % n + 1;
        // Reversing the complement gives the same closed tour in the other direction. With n = 10,
        // i = 2, j = 8 the length 7 becomes positions 9..1 with length 3.
        if (2 * len > n) {
            const int32_t ni = (j + 1) % n;
            const int32_t nj = (i + n - 1) % n;
            i = ni;
            j = nj;
            len = n - len;
        }
        for (int32_t k = 0; k < len / 2; ++k) {
            std::swap(tour[size_t(i)], tour[size_t(j)]);
            pos[size_t(tour[size_t(i)])] = i;
            pos[size_t(tour[size_t(j)])] = j;
            i = (i + 1) % n;
            j = (j + n - 1) % n;
        }
    };
    // A set flag means the node is waiting in the queue, which keeps it from being queued twice.
    std::vector<char> active(size_t(n), 1);
    std::vector<int32_t> queue(tour);
    size_t head = 0;
    while (head < queue.size()) {
        const int32_t a = queue[head++];
        active[size_t(a)] = 0;
        bool improved = false;
        for (int dir = 0; dir < 2 && !improved; ++dir) {
            const int32_t an = dir == 0 ? succ(a) : pred(a);
            const int64_t d1 = p.w(a, an);
            for (int32_t c : nbrs[size_t(a)]) {
                // Gain of replacing edge a-an by a-c. Once it is not positive, the later
                // neighbours, being no nearer, cannot make it so.
                const int64_t g1 = d1 - p.w(a, c);
                if (g1 <= 0)
                    break;
                const int32_t cn = dir == 0 ? succ(c) : pred(c);
                if (c == an || cn == a)
                    continue;
                // Edges a-an and c-cn give way to a-c and an-cn. With weights 10, 7, 4 and 9, g1
                // is 6 and the total gain 4.
                if (g1 + p.w(c, cn) - p.w(an, cn) > 0) {
                    // Forwards, a an .. c cn becomes a c .. an cn; backwards the path reads cn c
                    // .. an a, so the range starts at c.
                    if (dir == 0)
                        reverse(pos[size_t(an)], pos[size_t(c)]);
                    else
                        reverse(pos[size_t(c)], pos[size_t(an)]);
                    for (int32_t v : {a, an, c, cn})
                        if (!active[size_t(v)]) {
                            active[size_t(v)] = 1;
                            queue.push_back(v);
                        }
                    improved = true;
                    break;
                }
            }
        }
        // Or-opt: the segment of 1 to 3 nodes starting at a moves between a
        // neighbour c of a and one of c's tour neighbours d, a next to c.
        for (int32_t len = 1; len <= 3 && !improved && n > 8; ++len) {
            std::vector<int32_t> seg{a};
            for (int32_t k = 1; k < len; ++k)
                seg.push_back(succ(seg.back()));
            const int32_t last = seg.back();
            const int32_t before = pred(a);
            const int32_t after = succ(last);
            const auto inSeg = [&](int32_t v) { return std::find(seg.begin(), seg.end(), v) != seg.end(); };
            // What closing the gap behind the segment saves: weights 5 and 6 removed and 7 added
            // leave 4, which the insertion has to undercut.
            const int64_t removeGain = int64_t(p.w(before, a)) + p.w(last, after) - p.w(before, after);
            for (int32_t c : nbrs[size_t(a)]) {
                if (p.w(a, c) >= removeGain || improved)
                    break;
                if (inSeg(c))
                    continue;
                for (int side = 0; side < 2 && !improved; ++side) {
                    const int32_t d = side == 0 ? succ(c) : pred(c);
                    // If d is in the segment, c borders it and the gap between them is no place to
                    // insert.
                    if (inSeg(d))
                        continue;
                    const int64_t add = int64_t(p.w(c, a)) + p.w(last, d) - p.w(c, d);
                    if (add >= removeGain)
                        continue;
                    std::vector<int32_t> rebuilt;
                    rebuilt.reserve(static_cast<size_t>(n));
                    // Walks from after to before, which passes the nodes outside the segment once.
                    // succ still reads the old tour, so the swap has to wait until the walk is
                    // over.
                    for (int32_t v = after;; v = succ(v)) {
                        if (side == 1 && v == d) {
                            rebuilt.push_back(v);
                            // Here d comes before c, so the segment goes in backwards to put a
                            // next to c.
                            rebuilt.insert(rebuilt.end(), seg.rbegin(), seg.rend());
                        } else if (side == 0 && v == c) {
                            rebuilt.push_back(v);
                            rebuilt.insert(rebuilt.end(), seg.begin(), seg.end());
                        } else {
                            rebuilt.push_back(v);
                        }
                        if (v == before)
                            break;
                    }
                    tour.swap(rebuilt);
                    for (int32_t i = 0; i < n; ++i)
                        pos[size_t(tour[size_t(i)])] = i;
                    for (int32_t v : {a, last, before, after, c, d})
                        if (!active[size_t(v)]) {
                            active[size_t(v)] = 1;
                            queue.push_back(v);
                        }
                    improved = true;
                }
            }
        }
        if (improved && !active[size_t(a)]) {
            active[size_t(a)] = 1;
            queue.push_back(a);
        }
    }
    return tour;
}

// Nearest-neighbour tour from node 0 through a shrinking index.
std::vector<int32_t> nearestNeighbourTour(const Points &p)
{
    // Node 0 starts the tour and therefore stays out of the tree.
    std::vector<TValue> values;
    for (int32_t i = 1; i < p.n(); ++i)
        values.emplace_back(TPoint(p.x[i], p.y[i]), i);
    TIndex index(values.begin(), values.end());
    std::vector<int32_t> tour{0};
    std::vector<TValue> hit;
    while (!index.empty()) {
        hit.clear();
        const int32_t last = tour.back();
        index.query(bgi::nearest(TPoint(p.x[last], p.y[last]), 1u), std::back_inserter(hit));
        tour.push_back(hit[0].second);
        // Removing the visited node makes the next query see unvisited ones only and brings the
        // loop to its end.
        index.remove(hit[0]);
    }
    return tour;
}

} // namespace benchref
