/*
 * Derives the platform trajectory that accompanies a tool path. Knots over path time are turned
 * into splines and sampled on a coarse step with a ramp at each end; when that step spans several
 * samples, the result is jerk-limited and interpolated back to one position per sample. With a
 * slow platform the knots are also used to retime the tool path itself, so callers must go on with
 * the changed path. A job that fits the scanner skips all this and gets a still platform without
 * ramps.
 */
#include "flyscan/IfovPlatformPlan.h"

#include "flyscan/CubicSpline.h"
#include "flyscan/IfovKnots.h"
#include "flyscan/IfovSampling.h"
#include "flyscan/IfovTimeLaw.h"
#include "flyscan/LimitJerk.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace NS_ORV_OFS2 {

namespace {

// Increment of path time between the positions whose distances are summed as platform travel
// during retiming.
constexpr double kRetimeWalk = 0.1;
// Relaxation ends when a pass shortens the platform path by less than this.
constexpr double kShrinkStop = 0.1;
constexpr int kMaxRelaxPasses = 100000;
constexpr double kJerkStep = 0.001;

// Nearest multiple of a: 1.26 with a step of 0.5 has the remainder -0.24 and becomes 1.5.
double roundToStep(double t, double a)
{
    return t - std::remainder(t, a);
}

// A knot that is not later than the last one is dropped together with its position, so the first
// of several at one time wins.
void addKnot(TIfovPlatformKnots &k, double t, const TPathPoint &p)
{
    // Splines need strictly increasing knot times.
    if (!k.vecT.empty() && !(t > k.vecT.back()))
        return;
    k.vecT.push_back(t);
    k.vecX.push_back(p.x);
    k.vecY.push_back(p.y);
}

// Shortens the platform path by taking turns: smoothing moves the knots together, then those that
// strayed too far from the tool are pulled back. tool must hold the position belonging to each
// knot under the same index.
void relaxSlowKnots(TIfovPlatformKnots &k, const std::vector<TPathPoint> &tool, double allowed)
{
    double previous = DBL_MAX;
    for (int pass = 0; pass < kMaxRelaxPasses; ++pass) {
        SmoothKnots(k.vecX, 2);
        SmoothKnots(k.vecY, 2);
        for (size_t i = 1; i < k.vecT.size(); ++i) {
            const double dx = k.vecX[i] - tool[i].x, dy = k.vecY[i] - tool[i].y;
            const double d = std::hypot(dx, dy);
            if (d > allowed) {
                // Cuts the offset to the allowed length and keeps its direction: an offset of (3,
                // 4) with 2.5 allowed becomes (1.5, 2).
                k.vecX[i] = tool[i].x + dx * allowed / d;
                k.vecY[i] = tool[i].y + dy * allowed / d;
            }
        }
        double sum = 0.0;
        for (size_t i = 1; i < k.vecT.size(); ++i)
            sum += std::hypot(k.vecX[i] - k.vecX[i - 1], k.vecY[i] - k.vecY[i - 1]);
        // The start value of DBL_MAX lets the first pass go on. A pass that makes the path longer
        // gives a negative difference and ends the loop as well.
        if (previous - sum < kShrinkStop)
            return;
        previous = sum;
    }
}

// Piecewise linear map of times from old to new breakpoints, shifted beyond.
class TimeMap
{
public:
    // Both lists must have the same length, and from must be in ascending order for the binary
    // search. Mapping {0, 10} to {0, 20} sends 5 to 10, while 12 lies beyond the end and is
    // shifted to 22.
    TimeMap(std::vector<double> from, std::vector<double> to) : m_from(std::move(from)), m_to(std::move(to)) {}

    double operator()(double t) const
    {
        if (m_from.empty())
            return t;
        if (t <= m_from.front())
            return t + (m_to.front() - m_from.front());
        if (t >= m_from.back())
            return t + (m_to.back() - m_from.back());
        // The two end tests above leave only times strictly inside, so i is at least 1 and both
        // neighbours exist.
        const size_t i = size_t(std::upper_bound(m_from.begin(), m_from.end(), t) - m_from.begin());
        const double span = m_from[i] - m_from[i - 1];
        const double u = span > 0.0 ? (t - m_from[i - 1]) / span : 1.0;
        return m_to[i - 1] + u * (m_to[i] - m_to[i - 1]);
    }

private:
    std::vector<double> m_from, m_to;
};

void resampleSlowKnots(const TIfovPlanContext &context, const TIfovToolPath &path, TIfovPlatformKnots &k)
{
    const TIfovPlanPara &para = context.para;
    if (k.vecT.size() < 2)
        return;
    const CubicSpline sx(k.vecT, k.vecX), sy(k.vecT, k.vecY);
    const double last = k.vecT.back();
    double v = 2.0 * para.fHalfScanner;
    if (!para.bFill) {
        double length = 0.0;
        for (size_t i = 1; i < k.vecT.size(); ++i)
            length += std::hypot(k.vecX[i] - k.vecX[i - 1], k.vecY[i] - k.vecY[i - 1]);
        // Path time is counted as travel at processing speed, so dividing by fProcVel gives a
        // duration. The spacing is the half range scaled by the platform's travel time over the
        // job's: a length of 100 at speed 100 against 200 at speed 100 takes half of it, 12.5 for
        // a half range of 25.
        v = (length / para.fPlatVel) / (last / para.fProcVel) * para.fHalfScanner;
    }
    // Never finer than one sample step.
    if (!(v >= path.fStep))
        v = path.fStep;
    TIfovPlatformKnots out;
    for (double t = 0.0; t < last; t += v)
        addKnot(out, t, {sx.Evaluate(t), sy.Evaluate(t)});
    // One knot cannot carry a spline, so the old knots stay in place.
    if (out.vecT.size() < 2)
        return;
    SmoothKnotsInner(out.vecX, 100);
    SmoothKnotsInner(out.vecY, 100);
    k = std::move(out);
}

// Two loops of the ramp: full steps easing to half, then half easing to none.
void rampSteps(std::vector<TPathPoint> &out, TPathPoint from, double dx, double dy, int64_t r, int h)
{
    const double rr = double(r);
    for (int64_t k = 0; k < r; k += h) {
        // The factor falls from 1 towards 0.5 here and from 0.5 towards 0 in the second loop: with
        // r 100, k at 50 gives 0.875 and then 0.125. The position adds up these shrinking steps,
        // so it comes to rest smoothly.
        const double u = 1.0 - 0.5 * (double(k) / rr) * (double(k) / rr);
        from.x += dx * u;
        from.y += dy * u;
        out.push_back(from);
    }
    int64_t k = r;
    // r is a multiple of h, so both loops add r / h points and one ramp covers 2 * r samples.
    for (int64_t n = 0; n < r / h; ++n, k -= h) {
        const double u = 0.5 * (double(k) / rr) * (double(k) / rr);
        from.x += dx * u;
        from.y += dy * u;
        out.push_back(from);
    }
}

} // namespace

// Picks the knots by kind of job: the middle between the ends of each prepared path for ring fill,
// the tool position at both ends of each interval for a small area, and otherwise evenly spaced
// tool positions that are then relaxed or sharpened.
TIfovPlatformKnots IfovPlatformKnots(const TIfovPlanContext &context, const TIfovToolPath &path)
{
    const TIfovPlanPara &para = context.para;
    const std::vector<ScanPath> &w = context.vecPrepared;
    TIfovPlatformKnots k;
    if (para.bRingFill && para.bFill) {
        // Every prepared path reached here must hold at least one point, since front and back are
        // read without a test.
        for (size_t i = 0; i < path.vecIntervalStart.size() && i < w.size(); ++i) {
            const TPathPoint a = w[i].front(), b = w[i].back();
            addKnot(k, 0.5 * (path.vecIntervalStart[i] + path.vecIntervalEnd[i]),
                    {0.5 * (a.x + b.x), 0.5 * (a.y + b.y)});
        }
        return k;
    }
    if (context.bSmallArea) {
        for (size_t i = 0; i < path.vecIntervalStart.size(); ++i) {
            addKnot(k, path.vecIntervalStart[i], path.positionAt(path.vecIntervalStart[i]));
            addKnot(k, path.vecIntervalEnd[i], path.positionAt(path.vecIntervalEnd[i]));
        }
        return k;
    }
    const double last = path.lastTime();
    // With a half range of 25 the spacing is 125 for fill and 25 otherwise, and a fifth of that
    // when the platform is not slow. A last time of 1000 at spacing 125 gives 8 intervals and 9
    // knots.
    double s = para.fHalfScanner * (para.bFill ? 5.0 : 1.0);
    if (!context.bSlowPlatform)
        s *= 0.2;
    // No finer than a sample step, so a lowered flying area stays bounded.
    const size_t m = size_t(std::max(1.0, std::floor(last / std::max(s, path.fStep))));
    std::vector<TPathPoint> tool;
    tool.reserve(m + 1);
    for (size_t i = 0; i <= m; ++i) {
        // The spacing is stretched to a whole fraction of last, so the final knot falls on the end
        // of the path.
        const double t = double(i) * (last / double(m));
        tool.push_back(path.positionAt(t));
        addKnot(k, t, tool.back());
    }
    if (context.bSlowPlatform) {
        // How far the platform may stray from the tool: with half block 10 and half scanner 25 it
        // is 9 for fill and 20 otherwise.
        const double allowed = para.bFill ? 0.9 * para.fHalfBlock
                                          : std::max(0.5 * para.fHalfBlock, 0.8 * para.fHalfScanner);
        relaxSlowKnots(k, tool, allowed);
    } else {
        SharpenKnots(k.vecX, 200, 2);
        SharpenKnots(k.vecY, 200, 2);
    }
    return k;
}

// Moves the start of each interval to where the platform can have arrived, while its duration
// stays the same up to rounding to whole steps. Intervals are handled in order because each new
// start builds on the one before.
void RetimeIfovForSlowPlatform(const TIfovPlanContext &context, TIfovToolPath &path, TIfovPlatformKnots &knots)
{
    const TIfovPlanPara &para = context.para;
    const size_t n = path.vecIntervalStart.size();
    if (n < 2 || knots.vecT.size() < 2)
        return;
    const double a = path.fStep;
    const double q = IfovJumpFactor(context);
    const CubicSpline sx(knots.vecT, knots.vecX, CubicSpline::Linear);
    const CubicSpline sy(knots.vecT, knots.vecY, CubicSpline::Linear);
    const std::vector<double> &b = path.vecIntervalStart, &e = path.vecIntervalEnd;

    std::vector<double> from, to;
    from.reserve(2 * n);
    to.reserve(2 * n);
    // rawStart keeps the unrounded start, so the travel bound of the next interval does not build
    // on a rounded value.
    double newStart = b[0], rawStart = b[0];
    double newEnd = roundToStep(e[0], a);
    from.push_back(b[0]);
    to.push_back(newStart);
    from.push_back(e[0]);
    to.push_back(newEnd);

    double travel = 0.0;
    double t = b[0];
    double px = sx.Evaluate(t), py = sy.Evaluate(t);
    for (size_t i = 1; i < n; ++i) {
        // Walk to the first step past this path's old start.
        while (t <= b[i]) {
            // t and the last position carry over to the next interval, so each piece of platform
            // travel is counted once.
            t += kRetimeWalk;
            const double x = sx.Evaluate(t), y = sy.Evaluate(t);
            travel += std::hypot(x - px, y - py);
            px = x;
            py = y;
        }
        const double byGap = newEnd + std::max(a, (b[i] - e[i - 1]) * q);
        // Platform travel converted into path time: 30 at platform speed 100 and processing speed
        // 200 puts the start 60 after the previous one. The later of this and the gap bound wins.
        const double byTravel = rawStart + travel * para.fProcVel / para.fPlatVel;
        rawStart = std::max(byGap, byTravel);
        travel = 0.0;
        newStart = roundToStep(rawStart, a);
        newEnd = newStart + roundToStep(e[i] - b[i], a);
        from.push_back(b[i]);
        to.push_back(newStart);
        from.push_back(e[i]);
        to.push_back(newEnd);
    }

    // b and e refer to vectors rewritten below, so the map has to be complete before the first of
    // them changes. Tool times, interval bounds and knots all pass through the same map, which
    // keeps them matched.
    const TimeMap map(std::move(from), std::move(to));
    for (double &v : path.vecT)
        v = map(v);
    for (double &v : path.vecIntervalStart)
        v = map(v);
    for (double &v : path.vecIntervalEnd)
        v = map(v);
    for (double &v : knots.vecT)
        v = map(v);
}

int64_t IfovRampSamples(const TIfovPlanContext &context, const TIfovPlatformKnots &knots, int h)
{
    const TIfovPlanPara &para = context.para;
    const double a = para.fProcVel * para.fTimeStep;
    double speed = 0.0;
    if (knots.vecT.size() >= 2) {
        const CubicSpline sx(knots.vecT, knots.vecX), sy(knots.vecT, knots.vecY);
        const double end = knots.vecT.back();
        // Speed is the largest change on either axis over one sample, taken at the start and at
        // the end, so one ramp length serves both.
        speed = std::max({std::fabs(sx.Evaluate(a) - sx.Evaluate(0)), std::fabs(sy.Evaluate(a) - sy.Evaluate(0)),
                          std::fabs(sx.Evaluate(end) - sx.Evaluate(end - a)),
                          std::fabs(sy.Evaluate(end) - sy.Evaluate(end - a))})
                / para.fTimeStep;
    }
    const double accel = context.bSmallArea ? 500.0 : 1000.0;
    // At least 26 coarse steps are always given. Speed 105 at 1000 with a time step of 0.001 and h
    // 10 adds 10.5, which floors to 36 steps and returns 360 samples.
    const double steps = std::floor(speed / accel / para.fTimeStep / double(h) + 26.0);
    // A runaway speed would only ask for more samples than the budget.
    return int64_t(std::min(steps, double(kIfovMaxSamples))) * h;
}

namespace {

// The platform on the coarse step of h samples, ramps included.
std::vector<TPathPoint> coarsePlatform(TIfovPlanContext &context, TIfovToolPath &path, int h, int64_t &r,
                                       int64_t &samples, bool &planned)
{
    planned = false;
    const double a = path.fStep;
    // The order matters: knots come from the old times, retiming changes path and knots together,
    // and only then are ramp and job length worked out, as both depend on the new times.
    TIfovPlatformKnots knots = IfovPlatformKnots(context, path);
    if (context.bSlowPlatform) {
        RetimeIfovForSlowPlatform(context, path, knots);
        if (!context.bSmallArea)
            resampleSlowKnots(context, path, knots);
    }
    r = IfovRampSamples(context, knots, h);
    if (!IfovJobLength(context, path, r, samples))
        return {};

    const CubicSpline sx(knots.vecT, knots.vecX), sy(knots.vecT, knots.vecY);
    const double c = double(h) * a;
    std::vector<TPathPoint> coarse;
    coarse.reserve(size_t((4 * r + samples + 10) / h));
    const TPathPoint begin{sx.Evaluate(0), sy.Evaluate(0)};
    // The leading ramp is walked backwards from the start position, against the first coarse step,
    // and then reversed so that it ends beside the start.
    rampSteps(coarse, begin, begin.x - sx.Evaluate(c), begin.y - sy.Evaluate(c), r, h);
    std::reverse(coarse.begin(), coarse.end());
    const double last = path.lastTime();
    for (int64_t k = 0; double(k) * c < last; ++k)
        coarse.push_back({sx.Evaluate(double(k) * c), sy.Evaluate(double(k) * c)});
    if (coarse.size() >= 2) {
        const TPathPoint end = coarse.back(), before = coarse[coarse.size() - 2];
        rampSteps(coarse, end, end.x - before.x, end.y - before.y, r, h);
    }
    planned = true;
    return coarse;
}

// Smooths the coarse samples over their index and evaluates them at every step.
std::vector<TPathPoint> rebuildPlatform(std::vector<TPathPoint> coarse, int h, int64_t count)
{
    // Coarse position i belongs to sample i * h, which makes the sample number the spline's
    // parameter.
    std::vector<double> index(coarse.size()), xs(coarse.size()), ys(coarse.size());
    for (size_t i = 0; i < coarse.size(); ++i) {
        index[i] = double(i) * h;
        xs[i] = coarse[i].x;
        ys[i] = coarse[i].y;
    }
    // Gives the coarse positions back before the much longer platform list is allocated.
    coarse = std::vector<TPathPoint>();
    SmoothKnotsInner(xs, 30);
    SmoothKnotsInner(ys, 30);
    const CubicSpline fx(index, xs), fy(index, ys);
    std::vector<TPathPoint> platform;
    platform.reserve(size_t(count));
    for (int64_t i = 0; i < count; ++i)
        platform.push_back({fx.Evaluate(double(i)), fy.Evaluate(double(i))});
    return platform;
}

} // namespace

bool PlanIfovPlatform(TIfovPlanContext &context, TIfovToolPath &path, std::vector<TPathPoint> &platform,
                      int64_t &ramp)
{
    platform.clear();
    ramp = 0;
    int64_t samples = 0;
    // Checked without ramps first, which refuses an oversized job before any knots are built and
    // yields the sample count for the still platform.
    if (!IfovJobLength(context, path, 0, samples))
        return false;
    if (context.bJobFits) {
        platform = IfovStillPlatform(context, samples);
        return true;
    }

    TIfovPlanStats *stats = context.pStats;
    const int h = IfovStepMultiplier(context);
    int64_t r = 0;
    bool planned = false;
    std::vector<TPathPoint> coarse = IfovTimedStage(stats ? &stats->fKnotsMs : nullptr, [&] {
        return coarsePlatform(context, path, h, r, samples, planned);
    });
    if (!planned)
        return false;

    // With a multiplier of 1 the coarse list already has one position per sample and is used as it
    // is.
    if (h == 1) {
        platform = std::move(coarse);
    } else {
        int passes = 0;
        IfovTimedStage(stats ? &stats->fJerkMs : nullptr, [&] { LimitJerk(coarse, kJerkStep, &passes); });
        if (stats)
            stats->nJerkPasses += passes;
        // Each of the two ramps spans 2 * r samples: a last time of 1000 at step 0.1 with r 360
        // gives 10000 + 1440.
        const int64_t count = int64_t(std::round(path.lastTime() / path.fStep)) + 4 * r;
        platform = IfovTimedStage(stats ? &stats->fRebuildMs : nullptr,
                                  [&] { return rebuildPlatform(std::move(coarse), h, count); });
    }
    ramp = r;
    return true;
}

} // namespace NS_ORV_OFS2
