/*
 * Cuts scan paths down to the parts inside fill regions, by two separate routes. One overlays each
 * path on Boost polygons in double precision; the other puts paths and rings onto Clipper's
 * integer grid and cuts a whole slice of paths in one sweep. Either route can spread consecutive
 * slices over SliceWorkers, with the regions prepared once beforehand and the result lists joined
 * in slice order. Strokes take a further step after the join: the pieces are sorted into rows and
 * chained, since the sweep returns them in an order of its own. The one state that outlasts a call
 * is the worker count.
 */
#include "flyscan/ParallelClip.h"

#include "flyscan/PathOrdering.h"
#include "flyscan/RegionGeometry.h"
#include "flyscan/SliceWorkers.h"

#include <polyclipping/clipper.hpp>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

namespace NS_ORV_OFS2 {

namespace {

namespace bg = boost::geometry;
using namespace RegionGeometry;

// 0 stands for the hardware count. Atomic, as one thread may set it while another starts a cut.
std::atomic<int> g_workerCount{0};

// Largest magnitude Clipper accepts, in millimetres.
constexpr double kClipperLimit = double(ClipperLib::hiRange) / ClipperScale;

// Empty when a coordinate cannot go onto the grid.
ClipperLib::Path toClipper(const ScanPath &path)
{
    ClipperLib::Path out;
    out.reserve(path.size());
    for (const TPathPoint &p : path) {
        // Written as a negated test so that NaN, which compares false with everything, is refused
        // too. One bad coordinate drops the whole path; the callers notice by its point count.
        if (!(std::fabs(p.x) < kClipperLimit && std::fabs(p.y) < kClipperLimit))
            return {};
        out.emplace_back(ToClipperUnits(p.x), ToClipperUnits(p.y));
    }
    return out;
}

ScanPath fromClipper(const ClipperLib::Path &path)
{
    ScanPath out;
    out.reserve(path.size());
    for (const ClipperLib::IntPoint &p : path)
        out.push_back({FromClipperUnits(p.X), FromClipperUnits(p.Y)});
    return out;
}

// A ring on the integer grid with its box, worked out once so that each slice can test it without
// walking the points again.
struct ClipRing
{
    ClipperLib::Path path;
    ClipperLib::IntRect box;
};

ClipperLib::IntRect boxOf(const ClipperLib::Path &path)
{
    // right < left marks a box that has no point yet; the first point replaces it, so the zeros
    // never act as bounds. Points (5, 2) and (1, 7) give left 1, top 2, right 5, bottom 7: top is
    // the smaller y.
    ClipperLib::IntRect box{0, 0, -1, -1};
    for (const ClipperLib::IntPoint &p : path) {
        if (box.right < box.left) {
            box = {p.X, p.Y, p.X, p.Y};
            continue;
        }
        box.left = std::min(box.left, p.X);
        box.right = std::max(box.right, p.X);
        box.top = std::min(box.top, p.Y);
        box.bottom = std::max(box.bottom, p.Y);
    }
    return box;
}

// Boxes that merely touch count as overlapping, so a ring that shares an edge with the strokes
// stays in the sweep.
bool overlap(const ClipperLib::IntRect &a, const ClipperLib::IntRect &b)
{
    return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

// Regions' outer rings then holes, region by region.
std::vector<ClipRing> clipRings(const std::vector<FillRegion> &regions)
{
    std::vector<ClipRing> clips;
    auto add = [&](const ScanPath &ring) {
        ClipperLib::Path path = toClipper(ring);
        // Also catches a ring with a coordinate off the grid, for which toClipper returns no
        // points.
        if (path.size() < 3)
            return;
        const ClipperLib::IntRect box = boxOf(path);
        clips.push_back({std::move(path), box});
    };
    for (const FillRegion &region : regions) {
        add(region.outer);
        for (const ScanPath &hole : region.holes)
            add(hole);
    }
    return clips;
}

// A ring whose box misses the subjects' box changes no subject point's
// even-odd count, so it is left out of the sweep: a worker's slice of strokes
// then meets only the rings near it.
void clipperCut(const std::vector<ClipRing> &clips, const std::vector<ScanPath> &paths, size_t first, size_t last,
                std::vector<ScanPath> &out)
{
    ClipperLib::Paths subjects;
    subjects.reserve(last - first);
    ClipperLib::IntRect reach{0, 0, -1, -1};
    for (size_t i = first; i < last; ++i) {
        ClipperLib::Path subject = toClipper(paths[i]);
        if (subject.size() < 2)
            continue;
        const ClipperLib::IntRect box = boxOf(subject);
        // The first subject sets reach outright; otherwise the union below would take in the
        // corner values of the empty box.
        if (reach.right < reach.left)
            reach = box;
        reach = {std::min(reach.left, box.left), std::min(reach.top, box.top), std::max(reach.right, box.right),
                 std::max(reach.bottom, box.bottom)};
        subjects.push_back(std::move(subject));
    }
    if (subjects.empty())
        return;

    ClipperLib::Clipper clipper;
    // Clipper hands out clipped open paths only through a PolyTree; its Execute with a plain path
    // list refuses open subjects.
    ClipperLib::PolyTree tree;
    try {
        for (const ClipRing &clip : clips)
            if (overlap(clip.box, reach))
                clipper.AddPath(clip.path, ClipperLib::ptClip, true);
        for (const ClipperLib::Path &subject : subjects)
            clipper.AddPath(subject, ClipperLib::ptSubject, false);
        // Even-odd on the clip side makes holes work whichever way their points run: inside an
        // outer ring the count is 1 and the stroke is kept, inside its hole it is 2 and the stroke
        // is cut away.
        clipper.Execute(ClipperLib::ctIntersection, tree, ClipperLib::pftNonZero, ClipperLib::pftEvenOdd);
    } catch (...) {
        // Clipper's errors leave whatever the tree holds.
    }
    for (ClipperLib::PolyNode *node = tree.GetFirst(); node; node = node->GetNext())
        out.push_back(fromClipper(node->Contour));
}

struct BoxD
{
    double minx, miny, maxx, maxy;
};

BoxD boxOf(const ScanPath &ring)
{
    // Inverted infinities, so that the first point sets all four sides.
    BoxD box{HUGE_VAL, HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
    for (const TPathPoint &p : ring) {
        box.minx = std::min(box.minx, p.x);
        box.miny = std::min(box.miny, p.y);
        box.maxx = std::max(box.maxx, p.x);
        box.maxy = std::max(box.maxy, p.y);
    }
    return box;
}

// Whether segment a–b meets the box (Liang–Barsky); true when unsure.
bool segmentMeetsBox(const TPathPoint &a, const TPathPoint &b, const BoxD &box)
{
    // t0 to t1 is the stretch of the segment, as fractions of its length, that is still inside the
    // slabs tested so far. From (0, 0) to (10, 0) against x 4 to 6 and y -1 to 1, the x pass
    // leaves 0.4 to 0.6, the y pass changes nothing, and the answer is true.
    double t0 = 0, t1 = 1;
    const double d[2] = {b.x - a.x, b.y - a.y};
    const double lo[2] = {box.minx - a.x, box.miny - a.y};
    const double hi[2] = {box.maxx - a.x, box.maxy - a.y};
    for (int k = 0; k < 2; ++k) {
        // No extent on this axis, so there is nothing to divide by: the segment is in the slab
        // along its whole length or not at all.
        if (d[k] == 0) {
            if (lo[k] > 0 || hi[k] < 0)
                return false;
            continue;
        }
        double u = lo[k] / d[k], v = hi[k] / d[k];
        if (u > v)
            std::swap(u, v);
        // With a NaN both calls return their first argument and the stretch is not narrowed, which
        // is how an undecidable axis ends in true. The argument order matters for this.
        t0 = std::max(t0, u);
        t1 = std::min(t1, v);
        if (t0 > t1)
            return false;
    }
    return true;
}

// The regions as Boost polygons with the boxes of their rings, so that a short
// path meets only the rings it can cross.
struct Area
{
    explicit Area(const std::vector<FillRegion> &regions)
        : whole(ToMultiPolygon(regions))
    {
        // near reads outerBoxes[r] and holeBoxes[r][h] together with whole[r] and its inners()[h],
        // so ToMultiPolygon has to yield one polygon per region and one inner ring per hole, in
        // the same order.
        for (const FillRegion &region : regions) {
            outerBoxes.push_back(boxOf(region.outer));
            holeBoxes.emplace_back();
            for (const ScanPath &hole : region.holes)
                holeBoxes.back().push_back(boxOf(hole));
        }
    }

    // Rings a path of few segments can cross; the geometry of the cut is that
    // of the whole area, as a ring beside the path adds no crossing.
    MultiPolygon near(const ScanPath &path) const
    {
        // A path wholly inside a ring also meets the ring's box, so this test keeps the rings that
        // contain the path as well as those it crosses.
        auto meets = [&](const BoxD &box) {
            for (size_t i = 0; i + 1 < path.size(); ++i)
                if (segmentMeetsBox(path[i], path[i + 1], box))
                    return true;
            return false;
        };
        MultiPolygon out;
        for (size_t r = 0; r < whole.size(); ++r) {
            // Holes matter only inside their outer ring, so a path clear of the outer box needs
            // nothing of this region.
            if (!meets(outerBoxes[r]))
                continue;
            Polygon polygon;
            polygon.outer() = whole[r].outer();
            for (size_t h = 0; h < holeBoxes[r].size(); ++h)
                if (meets(holeBoxes[r][h]))
                    polygon.inners().push_back(whole[r].inners()[h]);
            out.push_back(std::move(polygon));
        }
        return out;
    }

    MultiPolygon whole;
    std::vector<BoxD> outerBoxes;
    std::vector<std::vector<BoxD>> holeBoxes;
};

// Paths of more segments than this meet the whole area.
constexpr size_t kCullSegments = 16;

void intersectSlice(const Area &area, const std::vector<ScanPath> &paths, size_t first, size_t last,
                    std::vector<ScanPath> &out)
{
    for (size_t i = first; i < last; ++i) {
        const ScanPath &path = paths[i];
        if (path.size() < 2)
            continue;
        // Fresh for each path: if the overlay throws halfway, its partial result is dropped and
        // the remaining paths of the slice still run.
        std::vector<Line> pieces;
        try {
            // 16 segments have 17 points, hence the + 1. near tests the segments against the ring
            // boxes and copies the rings it keeps, a cost that grows with the length of the path.
            if (path.size() <= kCullSegments + 1)
                bg::intersection(ToLine(path), area.near(path), pieces);
            else
                bg::intersection(ToLine(path), area.whole, pieces);
        } catch (...) {
            // An input the overlay refuses (coordinates that are not finite) yields nothing.
            continue;
        }
        for (const Line &piece : pieces)
            out.push_back(FromLine(piece));
    }
}

// Moves the paths out of the parts, which are of no use afterwards. Slice order is kept.
std::vector<ScanPath> concatenate(std::vector<std::vector<ScanPath>> &parts)
{
    size_t total = 0;
    for (const auto &part : parts)
        total += part.size();
    std::vector<ScanPath> out;
    out.reserve(total);
    for (auto &part : parts)
        std::move(part.begin(), part.end(), std::back_inserter(out));
    return out;
}

// The coordinate that the points of one row share: y for horizontal strokes, x for vertical ones.
double rowKey(const TPathPoint &p, bool horizontal)
{
    return horizontal ? p.y : p.x;
}

} // namespace

void SetClipWorkerCount(int count)
{
    // A negative count becomes 0 and so selects the hardware count as well.
    g_workerCount = std::max(count, 0);
}

int ClipWorkerCount()
{
    // Read once, so the value tested is the value returned even if another thread sets it in
    // between.
    const int set = g_workerCount;
    if (set > 0)
        return set;
    // hardware_concurrency may return 0 when the number is not known.
    return std::max(1, int(std::thread::hardware_concurrency()));
}

std::vector<ScanPath> IntersectPathsParallel(const std::vector<FillRegion> &regions, const std::vector<ScanPath> &paths)
{
    // Built once and only read by the workers; near returns a new polygon set for each path.
    const Area area(regions);
    auto parts = SliceWorkers::Run<std::vector<ScanPath>>(
        paths.size(), size_t(ClipWorkerCount()),
        [&](size_t first, size_t last, std::vector<ScanPath> &out) { intersectSlice(area, paths, first, last, out); });
    return concatenate(parts);
}

std::vector<ScanPath> ClipPathsToRegion(const std::vector<FillRegion> &regions, const std::vector<ScanPath> &paths)
{
    std::vector<ScanPath> out;
    clipperCut(clipRings(regions), paths, 0, paths.size(), out);
    return out;
}

std::vector<ScanPath> ClipStrokesParallel(const std::vector<FillRegion> &regions, const std::vector<ScanPath> &strokes,
                                          bool reverse)
{
    return OrderStrokeRows(ClipStrokesCut(regions, strokes), strokes, reverse);
}

std::vector<ScanPath> ClipStrokesCut(const std::vector<FillRegion> &regions, const std::vector<ScanPath> &strokes)
{
    const std::vector<ClipRing> clips = clipRings(regions);
    auto parts = SliceWorkers::Run<std::vector<ScanPath>>(
        strokes.size(), size_t(ClipWorkerCount()),
        [&](size_t first, size_t last, std::vector<ScanPath> &out) { clipperCut(clips, strokes, first, last, out); });
    return concatenate(parts);
}

std::vector<ScanPath> OrderStrokeRows(std::vector<ScanPath> cut, const std::vector<ScanPath> &strokes, bool reverse)
{
    if (cut.empty() || strokes.empty())
        return {};

    // Pieces exist, so some stroke had two points; orientation and direction
    // come from the first and last strokes as laid out.
    const ScanPath &head = strokes.front();
    const ScanPath &tail = strokes.back();
    const TPathPoint start = head.empty() ? TPathPoint{} : head.front();
    // The first segment of the first stroke decides for all rows. A first stroke of fewer than two
    // points counts as vertical.
    const bool horizontal = head.size() >= 2 && std::fabs(head[0].x - head[1].x) > std::fabs(head[0].y - head[1].y);
    // Horizontal strokes laid out from y = 0 to y = 5 compare 0 < 5, so the rows go upwards; laid
    // out from 5 to 0 they go downwards.
    const bool ascending = !tail.empty() && rowKey(start, horizontal) < rowKey(tail.front(), horizontal);

    // Only brings the pieces of a row together. Their order within the row is left open here and
    // settled by closeRow.
    std::sort(cut.begin(), cut.end(), [&](const ScanPath &a, const ScanPath &b) {
        const double ka = rowKey(a.front(), horizontal), kb = rowKey(b.front(), horizontal);
        return ascending ? ka < kb : ka > kb;
    });

    std::vector<ScanPath> out;
    out.reserve(cut.size());
    TPathPoint current = start;
    double reference = rowKey(start, horizontal);
    std::vector<ScanPath> row;
    std::vector<int> order;
    auto closeRow = [&] {
        OrderPathsNearest(row, current, order, true);
        for (ScanPath &path : row)
            out.push_back(std::move(path));
        // Set here because OrderPathsNearest does not move current when the row holds a single
        // path.
        current = out.back().back();
        row.clear();
    };
    for (ScanPath &path : cut) {
        // Keys 0 and 0.0004 against a reference of 0 share a row; a key of 1 closes it. The
        // reference stays fixed while a row fills, so small differences cannot add up from piece
        // to piece.
        if (!row.empty() && !(std::fabs(rowKey(path.front(), horizontal) - reference) < 0.001)) {
            closeRow();
            reference = rowKey(path.back(), horizontal);
        }
        row.push_back(std::move(path));
    }
    // The last row has no successor to close it. It holds at least one piece, as cut is not empty,
    // and closeRow needs that for out.back().
    closeRow();

    // Turns the points within each piece; the order of the pieces stays.
    if (reverse)
        for (ScanPath &path : out)
            std::reverse(path.begin(), path.end());
    return out;
}

} // namespace NS_ORV_OFS2
