/*
 * Turns a parameter record and polylines into sample groups by limiting the record, cleaning the
 * polylines once and then calling the core until it succeeds or a retry is pointless. The record
 * is both input and shared state: the limits are written into it and the core lowers it between
 * attempts, so the caller sees the changed values. Limits come first, because the context's flags
 * and the contour restart are computed from the limited values. Each cleaned path keeps its input
 * index in a parallel list, since dropped polylines would otherwise shift the numbering.
 */
#include "flyscan/IfovPathPlanner.h"

#include "flyscan/IfovPathPreparation.h"
#include "interpolation/core/PathGeometry.h"

#include <algorithm>
#include <cmath>

namespace NS_ORV_OFS2 {

namespace {

bool finitePositive(double v)
{
    return std::isfinite(v) && v > 0.0;
}

bool finitePath(const ScanPath &path)
{
    return std::all_of(path.begin(), path.end(),
                       [](const TPathPoint &p) { return std::isfinite(p.x) && std::isfinite(p.y); });
}

double pathLength(const ScanPath &path)
{
    double length = 0.0;
    for (size_t i = 1; i < path.size(); ++i)
        length += std::hypot(path[i].x - path[i - 1].x, path[i].y - path[i - 1].y);
    return length;
}

} // namespace

// All checks precede the first write, so a refused record is unchanged. Call it once per record:
// each call takes another 0.1 off fHalfBlock.
bool LimitIfovPlanPara(TIfovPlanPara &para)
{
    // Zero, negative or unbounded sizes and speeds end up as divisors and
    // loop bounds further on; such a record is refused before anything runs.
    if (!finitePositive(para.fTimeStep) || !finitePositive(para.fHalfScanner) || !finitePositive(para.fHalfBlock)
        || !finitePositive(para.fProcVel) || !finitePositive(para.fPlatVel))
        return false;
    if (!std::isfinite(para.fFillSpacing) || !std::isfinite(para.fCompValue) || !std::isfinite(para.fFillLength)
        || !std::isfinite(para.fSpareTol))
        return false;
    if (!std::all_of(para.vecDotTimes.begin(), para.vecDotTimes.end(), [](double t) { return std::isfinite(t); }))
        return false;

    para.fTimeStep = std::max(para.fTimeStep, 0.0001);
    para.fFillSpacing = std::max(para.fFillSpacing, 0.01);
    // fHalfBlock must be final before it caps fHalfScanner: 25 becomes 24.9 and allows at most
    // 22.41, while 0.3 is raised to 0.5 and ends at 0.4.
    para.fHalfBlock = std::max(para.fHalfBlock, 0.5) - 0.1;
    para.fHalfScanner = std::min(para.fHalfScanner, 0.9 * para.fHalfBlock);
    para.fPlatVel = std::min(para.fPlatVel, para.fProcVel);
    if (para.nPathType == kIfovPathTypeProgram1us) {
        para.fTimeStep = 0.000001;
        para.fHalfScanner = para.fHalfBlock;
        para.fPlatVel = para.fProcVel;
    } else if (para.nPathType == kIfovPathTypeProgram10us || para.nPathType == kIfovPathTypePrepareOnly) {
        para.fTimeStep = 0.00001;
        para.fHalfScanner = para.fHalfBlock;
        para.fPlatVel = para.fProcVel;
        if (para.nPathType == kIfovPathTypePrepareOnly)
            para.fSpareTol = std::max(para.fSpareTol, 0.0001);
    }
    // Runs last because the path types above may just have replaced both values: with fHalfBlock
    // at 1.3, an fHalfScanner set to 1.3 drops to 0.65 here.
    if (para.fHalfScanner < 1.5) {
        para.fHalfScanner = std::min(para.fHalfScanner, 0.5 * para.fHalfBlock);
        para.fPlatVel = std::min(para.fPlatVel, 60.0);
    }
    return true;
}

std::vector<ScanPath> CleanIfovPolylines(const std::vector<ScanPath> &polylines, std::vector<int32_t> &drills)
{
    std::vector<ScanPath> kept;
    kept.reserve(polylines.size());
    drills.clear();
    drills.reserve(polylines.size());
    interp::Polyline line;
    for (size_t i = 0; i < polylines.size(); ++i) {
        const ScanPath &polyline = polylines[i];
        if (!finitePath(polyline))
            continue;
        line.clear();
        line.reserve(polyline.size());
        for (const TPathPoint &p : polyline)
            line.push_back({p.x, p.y});
        // Both ends stay; a result of two equal points comes back as one.
        const interp::Polyline simple = interp::simplify(line, 0.0005);
        ScanPath path;
        path.reserve(simple.size());
        for (const interp::Point &p : simple)
            path.push_back({p[0], p[1]});
        // Three points are kept whatever their length; a two-point line must be longer than 0.01.
        // If the middle one of three polylines falls out, drills is {0, 2}.
        if (path.size() >= 3 || pathLength(path) > 0.01) {
            kept.push_back(std::move(path));
            drills.push_back(int32_t(i));
        }
    }
    return kept;
}

void RestartClosedContours(std::vector<ScanPath> &paths, double minEdge)
{
    for (ScanPath &path : paths) {
        const size_t n = path.size();
        if (n < 3 || std::hypot(path.back().x - path.front().x, path.back().y - path.front().y) >= 0.02)
            continue;
        size_t longest = 0;
        double longestLength = -1.0;
        for (size_t i = 0; i + 1 < n; ++i) {
            const double length = std::hypot(path[i + 1].x - path[i].x, path[i + 1].y - path[i].y);
            if (length > longestLength) {
                longestLength = length;
                longest = i;
            }
        }
        if (!(longestLength > minEdge))
            continue;
        const TPathPoint mid{0.5 * (path[longest].x + path[longest + 1].x),
                             0.5 * (path[longest].y + path[longest + 1].y)};
        // The closing point repeats the first, so the second insert starts at index 1. For A B C D
        // A with B-C longest the result is M C D A B M, one point more than before and in the same
        // direction.
        ScanPath restarted;
        restarted.reserve(n + 1);
        restarted.push_back(mid);
        restarted.insert(restarted.end(), path.begin() + long(longest) + 1, path.end());
        restarted.insert(restarted.end(), path.begin() + 1, path.begin() + long(longest) + 1);
        restarted.push_back(mid);
        path = std::move(restarted);
    }
}

namespace {

// The entry; owned, when set, is the caller's polylines, released once they
// are cleaned.
PlanGroups planPaths(TIfovPlanPara &para, const std::vector<ScanPath> &polylines, std::vector<ScanPath> *owned,
                     const IfovPlanCore &core)
{
    if (!LimitIfovPlanPara(para))
        return {};

    TIfovPlanContext context(para);
    // When owned is set it is the same vector as polylines, which is emptied below, so the count
    // is saved now.
    context.nDrills = polylines.size();
    // These flags describe the limited record before the first attempt; the loop below does not
    // recompute them when an attempt lowers a value.
    context.bSlowPlatform = para.fProcVel > 1.01 * para.fPlatVel;
    context.bSmallArea = para.fHalfScanner < 1.5;
    context.fInitHalfScanner = para.fHalfScanner;
    if (!para.vecDotTimes.empty() && para.vecDotTimes.size() == polylines.size()) {
        // A dot is its drill's first point, however short the drill: cut
        // before the clean-up, which drops single points and tiny paths.
        context.vecPaths = CleanIfovPolylines(CutPathsToDots(polylines), context.vecPathDrill);
    } else {
        context.vecPaths = CleanIfovPolylines(polylines, context.vecPathDrill);
    }
    // A large job's polylines weigh as much as their cleaned copy.
    if (owned)
        std::vector<ScanPath>().swap(*owned);
    if (!para.bFill && para.fFillLength < 0.001 && para.vecDotTimes.empty() && !context.bSmallArea)
        RestartClosedContours(context.vecPaths, 2.0 * para.fProcVel * para.fTimeStep);

    PlanGroups groups;
    // The core's lowering has to land in this same para, because the tests below compare it with
    // the values saved before the call. From a start of 10, retries end once fHalfScanner is under
    // 2; the 0 set by a failed preparation ends them at once.
    for (;;) {
        groups.clear();
        const double halfScanner = para.fHalfScanner;
        const double platVel = para.fPlatVel;
        core(context, groups);
        if (!groups.empty())
            return groups;
        // 0xfffd attempts end empty by design, and an attempt that lowered
        // nothing would only fail the same way again.
        if (para.nPathType == kIfovPathTypePrepareOnly || !(para.fHalfScanner >= 0.2 * context.fInitHalfScanner)
            || (para.fHalfScanner == halfScanner && para.fPlatVel == platVel))
            return {};
    }
}

} // namespace

PlanGroups PlanIfovPaths(TIfovPlanPara &para, const std::vector<ScanPath> &polylines, const IfovPlanCore &core)
{
    return planPaths(para, polylines, nullptr, core);
}

// A refused record returns before the release, so the caller's polylines are then still there;
// otherwise the vector comes back empty.
PlanGroups PlanIfovPaths(TIfovPlanPara &para, std::vector<ScanPath> &&polylines, const IfovPlanCore &core)
{
    return planPaths(para, polylines, &polylines, core);
}

} // namespace NS_ORV_OFS2
