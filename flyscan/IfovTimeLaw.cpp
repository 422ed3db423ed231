/*
 * Puts a timeline on the ordered path list, with time measured as the distance covered at
 * processing speed, so one sample is a = fProcVel x fTimeStep long. Each path in turn gets a jump
 * from the end of the previous one, a lead-in, its own points and a lead-out, and the end of that
 * lead-out is where the next jump starts. The job length is then the last time divided by a, so
 * the tool path has to be built before its length is asked for. The jump speed helpers feed the
 * smart fill jumps.
 */
#include "flyscan/IfovTimeLaw.h"

#include "flyscan/IfovKnots.h"

#include <algorithm>
#include <cmath>

namespace NS_ORV_OFS2 {

namespace {

constexpr double kMaxJobSeconds = 8000.0;
constexpr double kFarLeadSteps = 200.0;
constexpr double kNearLeadSteps = 10.0;
constexpr double kProgram10usLeadSteps = 20.0;
constexpr double kSameStart = 0.01;
constexpr double kSlowCorner = 0.8;

// The tolerance is one double epsilon relative to the larger value, but absolute below 1, so
// coordinates near zero still compare. At 100 it is about 2.2e-14, enough for a difference in the
// last bit only.
bool sameCoordinate(double a, double b)
{
    return std::fabs(a - b) <= 2.220446049250313e-16 * std::max(1.0, std::max(std::fabs(a), std::fabs(b)));
}

bool samePoint(const TPathPoint &a, const TPathPoint &b)
{
    return sameCoordinate(a.x, b.x) && sameCoordinate(a.y, b.y);
}

// Nearest multiple of a, halves to even.
double roundToStep(double t, double a)
{
    // With a = 2, t = 5 gives 4 and t = 7 gives 8.
    return t - std::remainder(t, a);
}

// Holds references to the context and the output, so both must outlive it. run() sets the step and
// the mode flags that the helpers read, so they mean nothing before it.
struct TimeLaw
{
    const TIfovPlanContext &context;
    const TIfovPlanPara &para;
    TIfovToolPath &out;
    double a = 0.0;
    bool fill = false;
    bool smartFill = false;
    bool dots = false;
    bool compareX = false; // which coordinate tells a program path's start apart

    TimeLaw(const TIfovPlanContext &c, TIfovToolPath &o) : context(c), para(c.para), out(o) {}

    bool startsApart(const ScanPath &p, const ScanPath &q) const
    {
        const double d = compareX ? p.front().x - q.front().x : p.front().y - q.front().y;
        return std::fabs(d) > kSameStart;
    }

    // The long lead goes to the first path and to one that starts more than kSameStart away from
    // its predecessor. leadOut asks the same question about the next path, so both sides of a gap
    // get the same lead.
    double leadIn(const std::vector<ScanPath> &w, size_t i) const
    {
        if (para.nPathType == kIfovPathTypeProgram1us) {
            if (i == 0 || startsApart(w[i], w[i - 1]))
                return kFarLeadSteps * a;
            return kNearLeadSteps * a;
        }
        if (para.nPathType == kIfovPathTypeProgram10us)
            return kProgram10usLeadSteps * a;
        return out.fLead;
    }

    double leadOut(const std::vector<ScanPath> &w, size_t i) const
    {
        if (para.nPathType == kIfovPathTypeProgram1us) {
            if (i + 1 == w.size() || startsApart(w[i + 1], w[i]))
                return kFarLeadSteps * a;
            return kNearLeadSteps * a;
        }
        if (para.nPathType == kIfovPathTypeProgram10us)
            return kProgram10usLeadSteps * a;
        return out.fLead;
    }

    // vecOrder maps the path to its drill; a missing or negative entry falls back to the path's
    // own index. A drill without a time, or with a non-finite or non-positive one, dwells 0. The
    // result is in seconds, and run() multiplies it by fProcVel to reach the timeline's unit.
    double dwell(size_t i) const
    {
        size_t drill = i;
        if (i < para.vecOrder.size() && para.vecOrder[i] >= 0)
            drill = size_t(para.vecOrder[i]);
        if (drill >= para.vecDotTimes.size())
            return 0.0;
        const double d = para.vecDotTimes[drill];
        return std::isfinite(d) && d > 0.0 ? d : 0.0;
    }

    bool run();
};

bool TimeLaw::run()
{
    const std::vector<ScanPath> &w = context.vecPrepared;
    out = TIfovToolPath{};
    a = para.fProcVel * para.fTimeStep;
    if (w.empty() || w.front().empty() || !(a > 0.0))
        return false;
    fill = para.bFill;
    smartFill = para.bFill && !para.bRingFill;
    dots = !para.vecDotTimes.empty();
    out.fStep = a;
    out.fLead = fill ? 2.0 * a : 3.0 * a;
    const double lead = out.fLead;
    const double jumpMultiplier = IfovJumpMultiplier(context);
    // A first segment that runs mostly along y means neighbouring lines differ in x, so x is then
    // the coordinate compared.
    if (w.front().size() >= 2) {
        const double dx = w.front()[1].x - w.front()[0].x, dy = w.front()[1].y - w.front()[0].y;
        compareX = std::fabs(dy) > std::fabs(dx);
    }

    size_t points = 0;
    for (const ScanPath &p : w)
        points += p.size() + 3;
    out.vecT.reserve(points);
    out.vecX.reserve(points);
    out.vecY.reserve(points);
    out.vecIntervalStart.reserve(w.size());
    out.vecIntervalEnd.reserve(w.size());

    double t = fill ? 3.0 * a : 0.0;
    TPathPoint current = w.front().front();
    double previousTheta = 0.0;
    std::vector<double> times;
    for (size_t i = 0; i < w.size(); ++i) {
        const ScanPath &path = w[i];
        if (path.empty())
            continue;
        const TPathPoint p0 = path.front();
        const size_t n = path.size();
        const double f = leadIn(w, i);

        TPathPoint s = p0;
        const double firstLength = n >= 2 ? std::hypot(path[1].x - p0.x, path[1].y - p0.y) : 0.0;
        // Time equals length here, so a lead of f reaches back f along the first segment: from
        // (10, 0) towards (20, 0) with f = 0.3 it starts at (9.7, 0).
        if (!fill && !context.bSmallArea && firstLength > 0.0) {
            s.x = p0.x - (path[1].x - p0.x) * f / firstLength;
            s.y = p0.y - (path[1].y - p0.y) * f / firstLength;
        }

        if (i > 0) {
            double j = std::hypot(s.x - current.x, s.y - current.y);
            if (smartFill) {
                if (j > 2.0 * para.fHalfScanner)
                    j *= jumpMultiplier;
            } else if (context.bSmallArea && i + 1 < w.size() && !w[i + 1].empty()) {
                // Turns add a fixed allowance before the scaling to platform speed. With j = 4, an
                // angle of 0.5 and fProcVel twice fPlatVel, the jump takes (4 + 10) x 2 = 28. The
                // previous angle counts too, so the jump after a sharp turn is also lengthened.
                const double theta = TurnAngle(w[i - 1].front(), p0, w[i + 1].front());
                if (theta > 0.3 || previousTheta > 0.3)
                    j += (theta > 2.0 || previousTheta > 2.0) ? 30.0 : 10.0;
                j *= para.fProcVel / para.fPlatVel;
                previousTheta = theta;
            }
            // A jump of at least one step keeps time increasing, since the rounding below takes
            // off half a step at most.
            t += std::max(a, j);
        }
        t = roundToStep(t, a);
        const size_t leadInEntry = out.vecT.size();
        out.append(t, s);
        const double start = t + f;
        out.append(start, p0);
        double end = start;

        if (dots) {
            end = start + dwell(i) * para.fProcVel;
            out.append(end, p0);
        } else {
            times.assign(n, start);
            double runStart = start, clock = start;
            size_t runFirst = 1;
            for (size_t k = 1; k < n; ++k) {
                clock += std::hypot(path[k].x - path[k - 1].x, path[k].y - path[k - 1].y);
                times[k] = clock;
                bool ends = k + 1 == n;
                // A run ends where the motion may break: at a return to the start point, at each
                // point of a ring fill, or at a sharp corner on a slow platform. A small area has
                // just one run per path.
                if (!context.bSmallArea) {
                    ends = ends || samePoint(path[k], p0) || para.bRingFill;
                    if (context.bSlowPlatform && k + 1 < n && TurnAngle(path[k - 1], path[k], path[k + 1]) > kSlowCorner)
                        ends = true;
                }
                if (!ends)
                    continue;
                const double length = clock - runStart;
                // The run is rounded to whole steps and given one more. With a = 0.1 a length of
                // 1.04 becomes 1.0 + 0.1 = 1.1, and inner points are scaled by 1.1 / 1.04. A run
                // of zero length still takes one step.
                const double stretched = a * std::nearbyint(length / a) + a;
                const double scale = length > 0.0 ? stretched / length : 0.0;
                for (size_t r = runFirst; r < k; ++r)
                    times[r] = runStart + (times[r] - runStart) * scale;
                times[k] = runStart + stretched;
                runStart = clock = times[k];
                runFirst = k + 1;
            }
            for (size_t k = 1; k < n; ++k)
                out.append(times[k], path[k]);
            end = times[n - 1];
            // Stretching slowed the first segment, so the lead-in point is moved to match its new
            // speed; otherwise the speed would jump at p0. The jump before it keeps the time found
            // from the earlier point.
            if (!fill && !context.bSmallArea && n >= 2 && times[1] > times[0]) {
                out.vecX[leadInEntry] = p0.x - (path[1].x - p0.x) * f / (times[1] - times[0]);
                out.vecY[leadInEntry] = p0.y - (path[1].y - p0.y) * f / (times[1] - times[0]);
            }
        }

        out.vecIntervalStart.push_back(start - lead);
        out.vecIntervalEnd.push_back(end + lead);

        // The last segment is continued at its own speed for g. A dot's last two entries share one
        // position, so its lead-out stays put.
        const double g = leadOut(w, i);
        const size_t last = out.vecT.size() - 1;
        const double dt = out.vecT[last] - out.vecT[last - 1];
        TPathPoint e = path.back();
        if (!context.bSmallArea && dt != 0.0) {
            e.x += (out.vecX[last] - out.vecX[last - 1]) * g / dt;
            e.y += (out.vecY[last] - out.vecY[last - 1]) * g / dt;
        }
        out.append(end + g, e);
        current = e;
        t = end + g;
    }
    return !out.vecIntervalStart.empty();
}

} // namespace

// Between 625 and 5000 the factor follows the speed, so 2500 gives 0.5; below that it stays at
// 0.125.
double IfovJumpFactor(const TIfovPlanContext &context)
{
    const TIfovPlanPara &para = context.para;
    double q = 1.0;
    if (context.bSlowPlatform && para.fProcVel < 5000.0)
        q = para.fProcVel / 5000.0;
    return std::max(q, 0.125);
}

double IfovJumpMultiplier(const TIfovPlanContext &context)
{
    const TIfovPlanPara &para = context.para;
    return std::max(1.0, para.fProcVel / para.fPlatVel / IfovJumpFactor(context));
}

bool BuildIfovToolPath(const TIfovPlanContext &context, TIfovToolPath &path)
{
    TimeLaw law(context, path);
    if (law.run())
        return true;
    path = TIfovToolPath{};
    return false;
}

// The quotient is cut to a whole number: a step of 0.0004 s gives 2.5 and so 2. The cap keeps the
// conversion to int in range for tiny steps.
int IfovStepMultiplier(const TIfovPlanContext &context)
{
    if (context.bSlowPlatform && !context.bSmallArea)
        return 1;
    const double perMs = 0.001 / context.para.fTimeStep;
    // A servo period above 1 ms still plans at every sample.
    if (!(perMs >= 1.0))
        return 1;
    return int(std::min(perMs, 1.0e6));
}

// With no ramps the 8000 s limit is the tighter one only for steps above 0.00032 s; below that the
// sample count stops the job first. A negative ramp counts as none, and samples stays 0 on
// failure.
bool IfovJobLength(TIfovPlanContext &context, const TIfovToolPath &path, int64_t rampSamples, int64_t &samples)
{
    TIfovPlanPara &para = context.para;
    samples = 0;
    const double a = path.fStep;
    const double steps = a > 0.0 ? std::floor(path.lastTime() / a) : 0.0;
    if (!std::isfinite(steps) || steps * para.fTimeStep > kMaxJobSeconds
        || steps + 4.0 * double(std::max<int64_t>(rampSamples, 0)) > double(kIfovMaxSamples)) {
        para.fHalfScanner = 0.0;
        return false;
    }
    samples = int64_t(steps);
    return true;
}

} // namespace NS_ORV_OFS2
