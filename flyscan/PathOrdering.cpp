/*
 * Puts scan paths into a travel order with short jumps, and splits paths at sharp corners. The
 * ordering functions keep path boxes or endpoints in R-trees, take entries out as they are placed,
 * and collect input indices; the paths themselves are moved into place only at the end, so an
 * index stays valid until then. Banded ordering peels strips off the remaining bounds and orders
 * the inside of each strip, by touching groups or by nearest endpoints. Paths that are empty or
 * have non-finite coordinates stay out of the trees and are put last.
 */
#include "flyscan/PathOrdering.h"

#include <boost/geometry.hpp>
#include <boost/geometry/index/rtree.hpp>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

namespace NS_ORV_OFS2 {

namespace {

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;

using Point = bg::model::point<double, 2, bg::cs::cartesian>;
using Box = bg::model::box<Point>;
using BoxEntry = std::pair<Box, int>;
using EndEntry = std::pair<Point, int>; // path index * 2 + (0 first, 1 last)
using BoxTree = bgi::rtree<BoxEntry, bgi::rstar<16>>;
using EndTree = bgi::rtree<EndEntry, bgi::rstar<16>>;

// Stands for the open side of a query box, so a band reaches past the paths on that side as long
// as their coordinates stay well below it.
constexpr double kFar = 1e10;

double dist(const TPathPoint &a, const TPathPoint &b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

Point toPoint(const TPathPoint &p)
{
    return Point(p.x, p.y);
}

Box makeBox(double x0, double y0, double x1, double y1)
{
    return Box(Point(x0, y0), Point(x1, y1));
}

// Needs at least one point; boxEntries calls it only for paths that passed orderable.
Box pathBox(const ScanPath &path)
{
    Box box = makeBox(path.front().x, path.front().y, path.front().x, path.front().y);
    for (const TPathPoint &p : path)
        bg::expand(box, Point(p.x, p.y));
    return box;
}

double boxArea(const Box &b)
{
    return (b.max_corner().get<0>() - b.min_corner().get<0>()) * (b.max_corner().get<1>() - b.min_corner().get<1>());
}

// A single point counts as closed, its ends being the same point, and so does a path no longer
// than the tolerance.
bool isClosed(const ScanPath &path, double tolerance)
{
    return !path.empty() && dist(path.front(), path.back()) <= tolerance;
}

// A path without points, or with a coordinate that is not a finite number,
// has no place in the trees (a NaN box could never be found and removed).
bool orderable(const ScanPath &path)
{
    if (path.empty())
        return false;
    for (const TPathPoint &p : path)
        if (!std::isfinite(p.x) || !std::isfinite(p.y))
            return false;
    return true;
}

// Entries of the orderable paths; the indices of the others.
std::vector<BoxEntry> boxEntries(const std::vector<ScanPath> &paths, std::vector<int> &empty)
{
    // The int in each entry is the position in paths, so paths must not be reordered while the
    // entries are in use.
    std::vector<BoxEntry> entries;
    entries.reserve(paths.size());
    for (size_t i = 0; i < paths.size(); ++i) {
        if (!orderable(paths[i]))
            empty.push_back(int(i));
        else
            entries.emplace_back(pathBox(paths[i]), int(i));
    }
    return entries;
}

// Takes out of the tree every entry whose box the query box covers, or when
// none, every entry it intersects. Malformed input (a band of no width,
// coordinates beyond the far limit) may leave the query empty; then the
// entry nearest to the query's first corner is taken, so that every call
// makes progress.
std::vector<BoxEntry> takeBand(BoxTree &tree, const Box &query, bool coveredFirst)
{
    std::vector<BoxEntry> found;
    // With coveredFirst a box that sticks out of the band is left for a later one. With a band 4
    // high, a path 10 high is passed over as long as other paths fit, and is taken by the next
    // query once none does.
    if (coveredFirst)
        tree.query(bgi::covered_by(query), std::back_inserter(found));
    if (found.empty())
        tree.query(bgi::intersects(query), std::back_inserter(found));
    if (found.empty())
        tree.query(bgi::nearest(query.min_corner(), 1), std::back_inserter(found));
    // Removal compares box and index with the stored entry, so the entries are passed back exactly
    // as the query returned them. For a tree that is not empty at least one is removed, which ends
    // the callers' loops.
    for (const BoxEntry &e : found)
        tree.remove(e);
    return found;
}

// Chains paths through their endpoints: nearest endpoint to current first.
// Returns the input indices in travel order and moves current along.
template<typename Visit>
void chainEndpoints(const std::vector<ScanPath> &paths, const std::vector<int> &members, TPathPoint &current,
                    Visit visit)
{
    // Both ends of each path go into the tree, tagged 2i for the first point and 2i + 1 for the
    // last; halving the tag gives the path back, so 6 and 7 both mean path 3. members may hold
    // only orderable paths, as front and back are read unchecked.
    std::vector<EndEntry> ends;
    ends.reserve(members.size() * 2);
    for (int i : members) {
        ends.emplace_back(toPoint(paths[size_t(i)].front()), i * 2);
        ends.emplace_back(toPoint(paths[size_t(i)].back()), i * 2 + 1);
    }
    EndTree tree(ends.begin(), ends.end());
    std::vector<EndEntry> hit;
    while (!tree.empty()) {
        hit.clear();
        tree.query(bgi::nearest(toPoint(current), 1), std::back_inserter(hit));
        const int index = hit.front().second / 2;
        const ScanPath &path = paths[size_t(index)];
        const TPathPoint c{hit.front().first.get<0>(), hit.front().first.get<1>()};
        // Both entries go before visit runs: visit may reverse the path in place, and then the
        // points would no longer match their tags and the removal would miss.
        tree.remove(EndEntry(toPoint(path.front()), index * 2));
        tree.remove(EndEntry(toPoint(path.back()), index * 2 + 1));
        // visit places the path and returns the point from which the next search starts.
        current = visit(index, c);
    }
}

// order must hold each index exactly once: a path left out would be lost, and one listed twice
// would come out empty the second time because it has been moved.
std::vector<ScanPath> rebuild(std::vector<ScanPath> &paths, const std::vector<int> &order)
{
    std::vector<ScanPath> out;
    out.reserve(paths.size());
    for (int i : order)
        out.push_back(std::move(paths[size_t(i)]));
    return out;
}

} // namespace

// On return order[k] is the former index of the path now at position k. With two or more paths
// current ends at the last point of the last orderable path.
void OrderPathsNearest(std::vector<ScanPath> &paths, TPathPoint &current, std::vector<int> &order, bool allowReverse)
{
    order.clear();
    if (paths.empty())
        return;
    if (paths.size() == 1) {
        ScanPath &path = paths.front();
        // Turned only when the far end is nearer by more than 0.001, so near ties keep their
        // direction. This branch leaves current where it was; a caller that chains further has to
        // read the end from the path.
        if (allowReverse && !path.empty() && dist(current, path.front()) > dist(current, path.back()) + 0.001)
            std::reverse(path.begin(), path.end());
        order.push_back(0);
        return;
    }

    std::vector<int> members, empty;
    members.reserve(paths.size());
    for (size_t i = 0; i < paths.size(); ++i)
        (orderable(paths[i]) ? members : empty).push_back(int(i));
    order.reserve(paths.size());
    chainEndpoints(paths, members, current, [&](int index, const TPathPoint &c) {
        ScanPath &path = paths[size_t(index)];
        // c is the end the search hit. If it is not the first point, it was the last one, and the
        // path is turned to start there. A path closed to within 0.01 keeps its direction.
        if (allowReverse && dist(c, path.front()) > 0.01)
            std::reverse(path.begin(), path.end());
        order.push_back(index);
        // Read after the possible turn, so the next search starts where this path really ends,
        // also when turning is not allowed.
        return path.back();
    });
    order.insert(order.end(), empty.begin(), empty.end());
    paths = rebuild(paths, order);
}

// Kind 0 takes bands from the four sides in turn and so spirals inwards; kind 1 stays on one side
// and reverses every second band; kind 2 stays on one side without reversing. Any other kind
// chains by nearest endpoint. order lists the input paths before the joining pass, so it can be
// longer than the resulting paths.
void OrderPathsByBands(std::vector<ScanPath> &paths, double x, std::vector<int> &order, int kind, bool allowReverse,
                       bool swapDirection)
{
    if (kind != 0 && kind != 1 && kind != 2) {
        TPathPoint start{-kFar, -kFar};
        OrderPathsNearest(paths, start, order, allowReverse);
        return;
    }
    order.clear();
    if (paths.empty())
        return;

    std::vector<int> empty;
    std::vector<BoxEntry> entries = boxEntries(paths, empty);
    BoxTree tree(entries.begin(), entries.end());
    order.reserve(paths.size());

    if (!tree.empty()) {
        const Box all = tree.bounds();
        const bool wide = all.max_corner().get<0>() - all.min_corner().get<0>()
                          > all.max_corner().get<1>() - all.min_corner().get<1>();
        // For x = 5 the bands are 10 wide and are worked off in slices of 4.
        const double band = 2 * x;
        const double slice = 0.8 * x;
        // Sides 0 to 3 are bottom, right, top and left, with y upwards. For kinds 1 and 2 the
        // bands run along the longer extent: a wide layout without swapDirection starts at side 0
        // with horizontal bands, a tall one at side 1 with vertical bands. swapDirection exchanges
        // the two.
        int side = (kind != 0 && wide == swapDirection) ? 1 : 0;
        TPathPoint current{all.min_corner().get<0>(), all.min_corner().get<1>()};

        std::vector<BoxEntry> hit;
        std::vector<BoxEntry> open, closed;
        for (int bandNo = 0; !tree.empty(); ++bandNo) {
            // Bounds of what is left, taken anew for each band, so bands close up over gaps and
            // the spiral tightens.
            const Box left = tree.bounds();
            const double minx = left.min_corner().get<0>(), miny = left.min_corner().get<1>();
            const double maxx = left.max_corner().get<0>(), maxy = left.max_corner().get<1>();
            Box query;
            switch (side) {
            case 0: query = makeBox(minx - 0.001, miny - 0.001, minx + kFar, miny + band); break;
            case 1: query = makeBox(maxx - band, maxy - kFar, maxx + 0.001, maxy + 0.001); break;
            case 2: query = makeBox(maxx - kFar, maxy - band, maxx + 0.001, maxy + 0.001); break;
            default: query = makeBox(minx - 0.001, miny - 0.001, minx + band, miny + kFar); break;
            }
            std::vector<BoxEntry> bandEntries = takeBand(tree, query, true);
            BoxTree bandTree(bandEntries.begin(), bandEntries.end());
            std::vector<int> bandOrder;
            bandOrder.reserve(bandEntries.size());

            while (!bandTree.empty()) {
                const Box b = bandTree.bounds();
                const double bx0 = b.min_corner().get<0>(), by0 = b.min_corner().get<1>();
                const double bx1 = b.max_corner().get<0>(), by1 = b.max_corner().get<1>();
                Box sq;
                // The slices follow the band counter-clockwise: left to right at the bottom,
                // upwards on the right, right to left at the top, downwards on the left. That way
                // one band of the spiral ends near where the next begins.
                switch (side) {
                case 0: sq = makeBox(bx0 - 0.001, by0 - 0.001, bx0 + slice, by0 + kFar); break;
                case 1: sq = makeBox(bx0 - 0.001, by0 - 0.001, bx0 + kFar, by0 + slice); break;
                case 2: sq = makeBox(bx1 - slice, by1 - kFar, bx1 + 0.001, by1 + 0.001); break;
                default: sq = makeBox(bx1 - kFar, by1 - slice, bx1 + 0.001, by1 + 0.001); break;
                }
                std::vector<BoxEntry> sliceEntries = takeBand(bandTree, sq, false);

                // Group chaining: the nearest box and everything touching it,
                // open paths first, then closed ones smallest first.
                BoxTree groupTree(sliceEntries.begin(), sliceEntries.end());
                while (!groupTree.empty()) {
                    hit.clear();
                    groupTree.query(bgi::nearest(toPoint(current), 1), std::back_inserter(hit));
                    // Copied, because hit is cleared before the box is used as the next query. The
                    // box also intersects itself, so the group is never empty and the loop
                    // advances.
                    const Box near = hit.front().first;
                    hit.clear();
                    groupTree.query(bgi::intersects(near), std::back_inserter(hit));
                    open.clear();
                    closed.clear();
                    for (const BoxEntry &e : hit) {
                        groupTree.remove(e);
                        (isClosed(paths[size_t(e.second)], 0.01) ? closed : open).push_back(e);
                    }
                    // Smallest first puts an inner contour before the one around it: a 1 x 1
                    // square (area 1) comes before the 5 x 5 square (area 25) that encloses it.
                    std::stable_sort(closed.begin(), closed.end(), [](const BoxEntry &a, const BoxEntry &b) {
                        return boxArea(a.first) < boxArea(b.first);
                    });
                    for (const BoxEntry &e : open)
                        bandOrder.push_back(e.second);
                    for (const BoxEntry &e : closed)
                        bandOrder.push_back(e.second);
                    current = paths[size_t(bandOrder.back())].back();
                }
            }

            if (kind == 1 && bandNo % 2 == 1)
                std::reverse(bandOrder.begin(), bandOrder.end());
            else if (kind == 0)
                side = (side + 1) % 4;
            order.insert(order.end(), bandOrder.begin(), bandOrder.end());
        }
    }
    order.insert(order.end(), empty.begin(), empty.end());

    // From here on paths has been moved from; sorted holds the contents until the end.
    std::vector<ScanPath> sorted = rebuild(paths, order);
    // Joining pass: closed paths that start where the previous closed one
    // started become one path.
    std::vector<ScanPath> out;
    out.reserve(sorted.size());
    bool started = false;
    TPathPoint last{};
    for (ScanPath &path : sorted) {
        // These stand at the end of the order, so once one is met no orderable path follows, and
        // the reads of out.back() below see only paths with points.
        if (!orderable(path)) {
            out.push_back(std::move(path));
            continue;
        }
        if (!started) {
            // Makes the distance to the first path's own start 0, so that path is never turned.
            last = path.front();
            started = true;
        }
        if (allowReverse && dist(last, path.front()) > dist(last, path.back()) + 0.001)
            std::reverse(path.begin(), path.end());
        // The first point is skipped because it repeats the shared start: two closed squares of 5
        // points each become one path of 9. The result is still closed at the same point, so a
        // third one can join as well.
        if (isClosed(path, 0.001) && !out.empty() && isClosed(out.back(), 0.001)
            && dist(path.front(), out.back().front()) <= 0.001)
            out.back().insert(out.back().end(), path.begin() + 1, path.end());
        else
            out.push_back(std::move(path));
        last = out.back().back();
    }
    paths = std::move(out);
}

// Strips of width w: verticalBands gives upright strips advancing in x, otherwise flat strips
// advancing in y. Each strip takes every path whose box touches it, so a long path belongs to the
// first strip that reaches it.
void SortPathsByBoxes(std::vector<ScanPath> &paths, bool verticalBands, double w)
{
    std::vector<int> empty;
    std::vector<BoxEntry> entries = boxEntries(paths, empty);
    // Without an orderable path there are no bounds to start from, and the input order stays.
    if (entries.empty())
        return;
    BoxTree tree(entries.begin(), entries.end());
    const Box all = tree.bounds();
    TPathPoint current{all.min_corner().get<0>(), all.min_corner().get<1>()};

    std::vector<int> order;
    order.reserve(paths.size());
    std::vector<int> members;
    while (!tree.empty()) {
        const Box left = tree.bounds();
        const double minx = left.min_corner().get<0>(), miny = left.min_corner().get<1>();
        // The small margin puts boxes lying exactly on the lower bounds inside the query despite
        // rounding.
        const Box query = verticalBands ? makeBox(minx - 1e-6, miny - 1e-6, minx + w, miny + kFar)
                                        : makeBox(minx - 1e-6, miny - 1e-6, minx + kFar, miny + w);
        const std::vector<BoxEntry> band = takeBand(tree, query, false);
        members.clear();
        for (const BoxEntry &e : band)
            members.push_back(e.second);
        const size_t bandStart = order.size();
        chainEndpoints(paths, members, current, [&](int index, const TPathPoint &c) {
            ScanPath &path = paths[size_t(index)];
            if (dist(path.back(), c) > dist(path.front(), c))
                std::reverse(path.begin(), path.end());
            order.push_back(index);
            return path.back();
        });
        // Exists because takeBand returns at least one entry. It is read after the chaining, so it
        // reflects any turn of that path.
        const TPathPoint &first = paths[size_t(order[bandStart])].front();
        // Mirrors the strip's first point about its end, so the next search starts well beyond the
        // end in the direction of travel: a strip from (0, 0) to (10, 1) gives (20, 2). The next
        // strip is therefore entered on the side where this one finished.
        current = {2 * current.x - first.x, 2 * current.y - first.y};
    }
    order.insert(order.end(), empty.begin(), empty.end());
    paths = rebuild(paths, order);
}

std::vector<ScanPath> SplitPathsAtCorners(const std::vector<ScanPath> &paths)
{
    std::vector<ScanPath> out;
    out.reserve(paths.size());
    for (const ScanPath &path : paths) {
        if (path.empty())
            continue;
        if (path.size() < 3) {
            // A single point comes out as a path of two equal points, so each resulting piece has
            // at least two.
            out.push_back({path.front(), path.back()});
            continue;
        }
        ScanPath piece{path.front()};
        for (size_t k = 1; k + 1 < path.size(); ++k) {
            const double ax = path[k].x - path[k - 1].x, ay = path[k].y - path[k - 1].y;
            const double bx = path[k + 1].x - path[k].x, by = path[k + 1].y - path[k].y;
            const double dot = ax * bx + ay * by;
            const double lengths = std::hypot(ax, ay) * std::hypot(bx, by);
            double angle = 0;
            // A repeated point has no direction; the angle stays 0 and the path is not split
            // there.
            if (lengths > 0) {
                // Rounding can push the quotient just above 1, where acos would give NaN, hence
                // the min. The absolute value yields an angle up to a right angle, and a negative
                // dot then selects its supplement: a full reversal gives acos(1) = 0 and so
                // 3.14159265.
                angle = std::acos(std::min(1.0, std::fabs(dot) / lengths));
                if (dot < 0)
                    angle = 3.14159265 - angle;
            }
            // In radians, about 17 degrees. Each vertex is judged alone, so a curve made of 10
            // degree turns (0.17) stays whole, while a right angle (1.57) splits.
            if (angle > 0.3) {
                piece.push_back(path[k]);
                out.push_back(std::move(piece));
                piece.clear();
            }
            // Runs after a split too, so the corner point ends one piece and starts the next, and
            // the pieces still meet.
            piece.push_back(path[k]);
        }
        piece.push_back(path.back());
        out.push_back(std::move(piece));
    }
    return out;
}

} // namespace NS_ORV_OFS2
