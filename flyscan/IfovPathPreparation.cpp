/*
 * Builds the ordered path list for one planning attempt from the cleaned paths in the context,
 * either as fill strokes or as contours that are split, ordered or reshaped. PrepareIfovPaths is
 * the entry: it resets the attempt's results, picks one branch, then measures the job and
 * lengthens small-area paths. The cleaned paths are only copied, so a later attempt starts from
 * them again with the lowered record. In the contour branch a drill list runs beside the paths and
 * must be carried along or cleared when they change. A failed preparation sets fHalfScanner to 0,
 * which ends the planner's retries.
 */
#include "flyscan/IfovPathPreparation.h"

#include "flyscan/FillPatterns.h"
#include "flyscan/PathOrdering.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace NS_ORV_OFS2 {

namespace {

// Distance from a point this far to the lower left grows nearly with x + y, so a nearest-first
// search begins at the lower-left item.
constexpr double kFarCorner = -2147483647.0;

double dist(const TPathPoint &a, const TPathPoint &b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

bool closedWithin(const ScanPath &path, double tolerance)
{
    return !path.empty() && dist(path.front(), path.back()) < tolerance;
}

void append(std::vector<ScanPath> &to, std::vector<ScanPath> &&from)
{
    to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
}

std::vector<size_t> pathSizes(const std::vector<ScanPath> &paths)
{
    std::vector<size_t> sizes;
    sizes.reserve(paths.size());
    for (const ScanPath &path : paths)
        sizes.push_back(path.size());
    return sizes;
}

// Drills of the paths an ordering produced: order names the input path at
// each position, and consecutive closed paths may have been joined, so every
// output path takes the drill of the first input path it consists of.
std::vector<int32_t> followOrder(const std::vector<int32_t> &drills, const std::vector<size_t> &sizesBefore,
                                 const std::vector<int> &order, const std::vector<ScanPath> &after)
{
    std::vector<int32_t> out;
    out.reserve(after.size());
    size_t i = 0;
    for (const ScanPath &path : after) {
        if (i >= order.size())
            break;
        const size_t first = size_t(order[i++]);
        out.push_back(drills[first]);
        // A join drops the shared point, hence the - 1 below: with order {2, 0, 1} and sizes {4,
        // 3, 5}, an output path of 8 points takes input 2 (5 points) and input 0 (4 - 1), and the
        // next one begins at input 1.
        size_t points = sizesBefore[first];
        while (points < path.size() && i < order.size())
            points += sizesBefore[size_t(order[i++])] - 1;
    }
    return out;
}

void orderByBands(std::vector<ScanPath> &paths, std::vector<int32_t> &drills, double size, int kind, bool swap)
{
    // Sizes must be taken first, since the ordering changes paths in place and may join them.
    const std::vector<size_t> sizes = pathSizes(paths);
    std::vector<int> order;
    OrderPathsByBands(paths, size, order, kind, false, swap);
    drills = followOrder(drills, sizes, order, paths);
}

struct Bounds
{
    double minX = std::numeric_limits<double>::infinity();
    double minY = std::numeric_limits<double>::infinity();
    double maxX = -std::numeric_limits<double>::infinity();
    double maxY = -std::numeric_limits<double>::infinity();

    void add(const TPathPoint &p)
    {
        minX = std::min(minX, p.x);
        minY = std::min(minY, p.y);
        maxX = std::max(maxX, p.x);
        maxY = std::max(maxY, p.y);
    }
    double width() const { return maxX - minX; }
    double height() const { return maxY - minY; }
};

// Wobble: the paths oriented from the current point on, closed paths with
// a common start joined into one.
void orientAndJoin(std::vector<ScanPath> &paths, std::vector<int32_t> &drills, double tolerance)
{
    std::vector<ScanPath> out;
    std::vector<int32_t> outDrills;
    out.reserve(paths.size());
    outDrills.reserve(paths.size());
    // Needs a non-empty list whose first path has a point. Starting there means the first path
    // keeps its direction.
    TPathPoint current = paths.front().front();
    for (size_t i = 0; i < paths.size(); ++i) {
        ScanPath &path = paths[i];
        // A closed path is never turned, as its ends differ in distance by less than the
        // tolerance; an open one turns only when that saves more than the tolerance.
        if (dist(current, path.front()) > dist(current, path.back()) + tolerance)
            std::reverse(path.begin(), path.end());
        if (!out.empty() && closedWithin(out.back(), tolerance) && closedWithin(path, tolerance)
            && dist(out.back().front(), path.front()) < tolerance) {
            // The common start already stands at the end of the joined loop, so it is skipped; the
            // result keeps the drill of its first loop.
            out.back().insert(out.back().end(), path.begin() + 1, path.end());
        } else {
            out.push_back(std::move(path));
            outDrills.push_back(i < drills.size() ? drills[i] : -1);
        }
        current = out.back().back();
    }
    paths = std::move(out);
    drills = std::move(outDrills);
}

} // namespace

std::vector<FillRegion> OrderRegionsNearest(std::vector<FillRegion> regions)
{
    std::vector<FillRegion> ordered;
    ordered.reserve(regions.size());
    std::vector<bool> taken(regions.size(), false);
    TPathPoint reference{kFarCorner, kFarCorner};
    for (size_t round = 0; round < regions.size(); ++round) {
        size_t best = regions.size();
        double bestDist = std::numeric_limits<double>::infinity();
        for (size_t i = 0; i < regions.size(); ++i) {
            if (taken[i])
                continue;
            // An empty ring is infinitely far and so comes after those with points; the test for
            // an unset best still lets it be taken, which keeps taken[best] in range.
            const double d = regions[i].outer.empty() ? std::numeric_limits<double>::infinity()
                                                      : dist(reference, regions[i].outer.front());
            if (best == regions.size() || d < bestDist) {
                best = i;
                bestDist = d;
            }
        }
        taken[best] = true;
        if (!regions[best].outer.empty())
            reference = regions[best].outer.back();
        ordered.push_back(std::move(regions[best]));
    }
    return ordered;
}

std::vector<ScanPath> PrepareFillPaths(const TIfovPlanContext &context)
{
    const TIfovPlanPara &para = context.para;
    std::vector<ScanPath> closed;
    for (const ScanPath &path : context.vecPaths)
        if (closedWithin(path, context.fTolerance))
            closed.push_back(path);
    std::vector<FillRegion> regions = BuildRegions(closed);

    if (para.bRingFill)
        return MakeRadialFill(regions, para);

    std::vector<ScanPath> w;
    regions = OrderRegionsNearest(std::move(regions));
    for (const FillRegion &region : regions) {
        const std::vector<FillRegion> one{region};
        if (context.bSlowPlatform) {
            append(w, MakeStrokeGrid(one, para));
            continue;
        }
        if (para.bOutline) {
            w.push_back(region.outer);
            w.insert(w.end(), region.holes.begin(), region.holes.end());
        }
        if (para.bSpiral) {
            append(w, MakeSpiralFill(one, para));
            // Here and in the box sort below the whole of w is ordered again, including outlines
            // and the paths of regions handled before.
            TPathPoint current{kFarCorner, kFarCorner};
            std::vector<int> scratch;
            OrderPathsNearest(w, current, scratch, false);
            continue;
        }
        Bounds box;
        for (const TPathPoint &p : region.outer)
            box.add(p);
        // With fHalfScanner 5, a 40 x 10 region gives true; a 4 x 2 region would too, but lies
        // below 5 both ways and is flipped to false.
        bool vertical = box.width() >= box.height();
        if (box.width() < para.fHalfScanner && box.height() < para.fHalfScanner)
            vertical = !vertical;
        append(w, MakeLineHatch(one, para, vertical));
        SortPathsByBoxes(w, vertical, 0.5 * para.fFillSpacing);
        if (para.bCrossFill) {
            std::vector<ScanPath> cross = MakeLineHatch(one, para, !vertical);
            SortPathsByBoxes(cross, !vertical, 0.5 * para.fFillSpacing);
            append(w, std::move(cross));
        }
    }
    return w;
}

bool SplitPathsForSlowPlatform(std::vector<ScanPath> &paths, std::vector<int32_t> &drills, double limit,
                               double shiftStep, int &toggle)
{
    // The pieces go to separate lists that replace the inputs only at the end, so false leaves
    // paths and drills as they were. toggle belongs to the caller and runs on across paths, so
    // successive cuts alternate.
    std::vector<ScanPath> pieces;
    std::vector<int32_t> pieceDrills;
    pieces.reserve(paths.size());
    pieceDrills.reserve(paths.size());
    double points = 0.0;
    for (size_t pathNo = 0; pathNo < paths.size(); ++pathNo) {
        const ScanPath &path = paths[pathNo];
        if (path.empty())
            continue;
        const int32_t drill = pathNo < drills.size() ? drills[pathNo] : -1;
        auto store = [&](ScanPath &&piece) {
            points += double(piece.size());
            pieces.push_back(std::move(piece));
            pieceDrills.push_back(drill);
        };
        ScanPath current{path.front()};
        Bounds box;
        box.add(path.front());
        for (size_t j = 1; j < path.size(); ++j) {
            box.add(path[j]);
            if (box.width() > limit || box.height() > limit) {
                const TPathPoint &a = path[j - 1];
                const double vx = path[j].x - a.x, vy = path[j].y - a.y;
                const double len = std::hypot(vx, vy);
                auto at = [&](double f) { return TPathPoint{a.x + vx * f, a.y + vy * f}; };
                toggle = 1 - toggle;
                if (len > limit) {
                    // m is the number of equal parts, each shorter than limit: length 10 with
                    // limit 4 gives floor(3.5) = 3, with cuts at 1/3 and 2/3. The point count is
                    // tested before the loop because a tiny limit makes m huge.
                    const double m = std::floor(len / limit + 1.0);
                    if (points + 2.0 * m > double(kIfovMaxPreparedPoints))
                        return false;
                    // shiftStep is a length; dividing by len makes it a fraction of the edge. The
                    // cuts on this edge all move by the same distance, so the middle parts keep
                    // their size.
                    const double shift = toggle * shiftStep / len;
                    current.push_back(at(1.0 / m + shift));
                    store(std::move(current));
                    for (double l = 1.0; l <= m - 2.0; l += 1.0)
                        store(ScanPath{at(l / m + shift), at((l + 1.0) / m + shift)});
                    current = ScanPath{at((m - 1.0) / m + shift)};
                } else {
                    // Below length 3 the cut falls at 1/3 or 2/3 of the edge, from 3 up at 1 or 2
                    // units from its start: length 5 with toggle 1 gives the fraction 2/5.
                    const double d = len < 3.0 ? 3.0 : len;
                    const TPathPoint cut = at((toggle + 1) / d);
                    current.push_back(cut);
                    store(std::move(current));
                    current = ScanPath{cut};
                }
                box = Bounds();
                box.add(current.front());
            }
            current.push_back(path[j]);
        }
        if (current.size() >= 2)
            store(std::move(current));
        if (points > double(kIfovMaxPreparedPoints))
            return false;
    }
    paths = std::move(pieces);
    drills = std::move(pieceDrills);
    return true;
}

std::vector<ScanPath> CutPathsToDots(const std::vector<ScanPath> &paths)
{
    // Index i stays index i, empty paths included, so drill numbers remain valid. The 0.1 stub is
    // long enough to pass the clean-up's 0.01 test.
    std::vector<ScanPath> dots(paths.size());
    for (size_t i = 0; i < paths.size(); ++i) {
        if (paths[i].empty())
            continue;
        const TPathPoint p = paths[i].front();
        dots[i] = ScanPath{p, TPathPoint{p.x + 0.1, p.y}};
    }
    return dots;
}

double BandJumpScore(const std::vector<ScanPath> &paths)
{
    double score = 0.0;
    for (size_t i = 1; i < paths.size(); ++i) {
        if (paths[i - 1].empty() || paths[i].empty())
            continue;
        const double j = dist(paths[i - 1].back(), paths[i].front());
        // Jumps of 1.4 and 1.5 add 1.4 and 15, so one long jump outweighs several short ones.
        score += j < 1.5 ? j : 10.0 * j;
    }
    return score;
}

bool ExtendPathsForSmallArea(std::vector<ScanPath> &paths, double length)
{
    double total = 0.0;
    for (const ScanPath &path : paths)
        total += double(path.size());
    for (ScanPath &path : paths) {
        const size_t n = path.size();
        if (n < 2)
            continue;
        // One round over the points from the second on, entered from the last.
        double round = dist(path[n - 1], path[1]);
        for (size_t i = 1; i + 1 < n; ++i)
            round += dist(path[i], path[i + 1]);
        // A round that covers no ground (a two-point path) never gets there.
        if (!(round > 0.0))
            continue;
        // An upper bound on the points the loop adds. A unit square of 5 points has a round of 4;
        // for length 15 the bound is 5 rounds or 20 points, and the loop stops after 16.
        const double rounds = std::ceil(length / round) + 1.0;
        total += rounds * double(n - 1);
        if (total > double(kIfovMaxPreparedPoints))
            return false;
        double appended = 0.0;
        // n is the size before growth, so i cycles through the original points 1 to n - 1 while
        // the path gets longer.
        for (size_t i = 1; appended <= length; i = i + 1 < n ? i + 1 : 1) {
            appended += dist(path.back(), path[i]);
            path.push_back(path[i]);
        }
    }
    return true;
}

bool PrepareContourPaths(TIfovPlanContext &context)
{
    TIfovPlanPara &para = context.para;
    std::vector<ScanPath> &w = context.vecPrepared;
    std::vector<int32_t> &drills = context.vecPreparedDrill;
    w = context.vecPaths;
    drills = context.vecPathDrill;
    if (w.empty())
        return true;

    if (para.nPathType == kIfovPathTypeProgram1us) {
        const ScanPath &first = w.front();
        const bool steep = first.size() >= 2 && std::fabs(first[1].y - first[0].y) > std::fabs(first[1].x - first[0].x);
        SortPathsByBoxes(w, steep, 0.01);
        drills.clear(); // the box sort keeps no order list
        return true;
    }

    if (para.fFillLength > 0.001) {
        if (!para.bKeepOrder) {
            TPathPoint current{kFarCorner, kFarCorner};
            const std::vector<size_t> sizes = pathSizes(w);
            std::vector<int> order;
            OrderPathsNearest(w, current, order, false);
            drills = followOrder(drills, sizes, order, w);
        }
        // Turning and joining run even with bKeepOrder; in this branch the flag only stops the
        // reordering and the writing of vecOrder.
        orientAndJoin(w, drills, context.fTolerance);
        if (!para.bKeepOrder)
            para.vecOrder = drills;
        w = MakeWobblePaths(w, para);
        return true;
    }

    // Compared with nDrills, not with w: the clean-up may have dropped paths while the times still
    // count the input polylines. Cutting dots a second time yields the same dots.
    if (!para.vecDotTimes.empty() && para.vecDotTimes.size() == context.nDrills)
        w = CutPathsToDots(w);
    if (para.vecDotTimes.empty() && context.bSlowPlatform && !context.bSmallArea) {
        // The piece size follows fHalfScanner, so a retry with a lowered value cuts finer; long
        // cuts shift by the travel of one time step at fProcVel.
        if (!SplitPathsForSlowPlatform(w, drills, 0.8 * para.fHalfScanner, para.fProcVel * para.fTimeStep,
                                       context.nSplitToggle))
            return false;
    }

    if (context.bSmallArea) {
        // Two trials, the second on a copy of the first one's result; the
        // drills follow whichever order wins.
        orderByBands(w, drills, para.fHalfScanner, 1, false);
        std::vector<ScanPath> copy = w;
        std::vector<int32_t> copyDrills = drills;
        orderByBands(copy, copyDrills, para.fHalfScanner, 1, true);
        // On equal scores the first trial stays. bKeepOrder is not consulted for a small area.
        if (BandJumpScore(copy) < BandJumpScore(w)) {
            w = std::move(copy);
            drills = std::move(copyDrills);
        }
        para.vecOrder = drills;
    } else if (!para.bKeepOrder) {
        // With fHalfBlock 25 and fHalfScanner 10 the size is max(12.5, 8) = 12.5 on a slow
        // platform and 5 otherwise.
        const double size = context.bSlowPlatform ? std::max(0.5 * para.fHalfBlock, 0.8 * para.fHalfScanner)
                                                  : 0.5 * para.fHalfScanner;
        orderByBands(w, drills, size, para.nPathType, false);
        para.vecOrder = drills;
    }

    if (para.nPathType == kIfovPathTypeProgram10us) {
        std::vector<ScanPath> pieces;
        std::vector<int32_t> pieceDrills;
        // One path at a time, so that all its pieces can take its drill. vecOrder was stored
        // before this and has no entries for the single pieces.
        for (size_t i = 0; i < w.size(); ++i) {
            std::vector<ScanPath> split = SplitPathsAtCorners({w[i]});
            pieceDrills.insert(pieceDrills.end(), split.size(), i < drills.size() ? drills[i] : -1);
            append(pieces, std::move(split));
        }
        w = std::move(pieces);
        drills = std::move(pieceDrills);
    }
    return true;
}

bool PrepareIfovPaths(TIfovPlanContext &context)
{
    TIfovPlanPara &para = context.para;
    context.vecPrepared.clear();
    context.vecPreparedDrill.clear();
    // Each attempt starts with the same toggle, so its cuts do not depend on earlier attempts.
    context.nSplitToggle = 0;
    context.bJobFits = false;

    bool prepared = true;
    if (para.bFill)
        context.vecPrepared = PrepareFillPaths(context);
    else
        prepared = PrepareContourPaths(context);
    if (!prepared || context.vecPrepared.empty()) {
        para.fHalfScanner = 0.0;
        context.vecPrepared.clear();
        return false;
    }

    // Measured before the extension, which only repeats points already in the box and so could not
    // change the result. The job must be strictly smaller than the full block both ways to fit.
    Bounds box;
    for (const ScanPath &path : context.vecPrepared)
        for (const TPathPoint &p : path)
            box.add(p);
    context.bJobFits = box.width() < 2.0 * para.fHalfBlock && box.height() < 2.0 * para.fHalfBlock;
    context.fJobCentreX = 0.5 * (box.minX + box.maxX);
    context.fJobCentreY = 0.5 * (box.minY + box.maxY);

    if (context.bSmallArea && !ExtendPathsForSmallArea(context.vecPrepared, 15.0 * para.fProcVel * para.fTimeStep)) {
        para.fHalfScanner = 0.0;
        context.vecPrepared.clear();
        return false;
    }
    // 0xfffd also returns false, but with vecPrepared filled, so false alone does not mean an
    // empty result.
    return para.nPathType != kIfovPathTypePrepareOnly;
}

} // namespace NS_ORV_OFS2
