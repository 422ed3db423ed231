// The IFOV planner core end to end through the planner entry: seeded random
// jobs of every path kind, a job that fits the galvo's field, the ramps from
// and to standstill, the jerk of the platform on its 1 ms grid, and the
// retries of a slow platform.

#include "flyscan/IfovPlanCore.h"
#include "flyscan/IfovPathPreparation.h"
#include "flyscan/IfovPlatformPlan.h"
#include "flyscan/IfovSampling.h"
#include "flyscan/IfovTimeLaw.h"
#include "tests/flyscan/IfovPlanFixtures.h"

#include "tests/flyscan/IfovPathFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

using namespace NS_ORV_OFS2;

namespace {

ScanPath square(double x, double y, double side, bool clockwise)
{
    ScanPath p{{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}, {x, y}};
    if (clockwise)
        std::reverse(p.begin(), p.end());
    return p;
}

enum class Kind { Open, Closed, Circles, Dots, Fill, RingFill };

struct Job
{
    TIfovPlanPara para;
    std::vector<ScanPath> polylines;
};

// Slow: a platform at 300 mm/s under a 1000 mm/s process (planned at every
// step); otherwise both at 100 mm/s (planned on the 1 ms grid, jerk limited).
Job randomJob(Kind kind, unsigned seed, bool slow)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> at(0, 150), len(0.5, 6), unit(-1, 1);
    Job job;
    job.para = ifovRecord();
    job.para.fProcVel = slow ? 1000 : 100;
    job.para.fPlatVel = slow ? 300 : 100;
    switch (kind) {
    case Kind::Open:
        for (int i = 0; i < 12; ++i) {
            ScanPath p{{at(rng), at(rng)}};
            for (int k = 0; k < 4; ++k)
                p.push_back({p.back().x + len(rng) * unit(rng), p.back().y + len(rng) * unit(rng)});
            job.polylines.push_back(p);
        }
        break;
    case Kind::Closed:
        for (int i = 0; i < 12; ++i)
            job.polylines.push_back(square(at(rng), at(rng), len(rng), rng() % 2));
        break;
    case Kind::Circles:
        for (int i = 0; i < 12; ++i)
            job.polylines.push_back(circlePath(at(rng), at(rng), 0.1 + 0.2 * len(rng), 36, rng() % 2));
        break;
    case Kind::Dots:
        for (int i = 0; i < 30; ++i) {
            const double x = at(rng), y = at(rng);
            job.polylines.push_back({{x, y}, {x + 0.1, y}});
            job.para.vecDotTimes.push_back(0.0002 * double(rng() % 5));
        }
        break;
    case Kind::Fill:
    case Kind::RingFill:
        job.para.bFill = true;
        job.para.bRingFill = kind == Kind::RingFill;
        job.para.fFillSpacing = 0.5;
        for (int i = 0; i < 3; ++i) {
            const double x = at(rng), y = at(rng), side = 4 + 2 * len(rng);
            job.polylines.push_back(square(x, y, side, false));
            job.polylines.push_back(square(x + 0.3 * side, y + 0.3 * side, 0.3 * side, true));
        }
        break;
    }
    return job;
}

struct Planned
{
    PlanGroups groups;
    std::vector<ScanPath> prepared;
    double a = 0;
};

Planned plan(TIfovPlanPara &para, const std::vector<ScanPath> &polylines, int *attempts = nullptr,
             std::vector<double> *halfScanners = nullptr)
{
    Planned out;
    out.a = para.fProcVel * para.fTimeStep;
    out.groups = PlanIfovPaths(para, polylines, [&](TIfovPlanContext &context, PlanGroups &groups) {
        if (attempts)
            ++*attempts;
        if (halfScanners)
            halfScanners->push_back(context.para.fHalfScanner);
        PlanIfovCore(context, groups);
        out.prepared = context.vecPrepared;
    });
    return out;
}

TPathPoint processed(const TPlanSample &s) { return {s.fPlatX + s.fGalvoX, s.fPlatY + s.fGalvoY}; }

} // namespace

TEST(IfovPlanCore, RandomJobsFollowTheirPathsWithinTheGalvoField)
{
    const struct
    {
        Kind kind;
        const char *name;
    } kinds[] = {{Kind::Open, "open"},   {Kind::Closed, "closed"}, {Kind::Circles, "circles"},
                 {Kind::Dots, "dots"},   {Kind::Fill, "fill"},     {Kind::RingFill, "ring fill"}};
    for (const auto &k : kinds) {
        for (unsigned seed = 1; seed <= 20; ++seed) {
            const bool slow = seed % 2 == 0;
            Job job = randomJob(k.kind, seed, slow);
            const Planned p = plan(job.para, job.polylines);
            const std::string what = std::string(k.name) + (slow ? " slow" : "") + " seed " + std::to_string(seed);
            ASSERT_FALSE(p.groups.empty()) << what << " fHalfScanner " << job.para.fHalfScanner;
            ASSERT_EQ(p.groups.size() % 2, 1u) << what;
            ASSERT_EQ(p.groups.size(), 2 * p.prepared.size() + 1) << what;
            for (size_t g = 1; g < p.groups.size(); g += 2) {
                const ScanPath &path = p.prepared[g / 2];
                const std::vector<TPlanSample> &group = p.groups[g];
                for (size_t i = 0; i < group.size(); ++i) {
                    const TPlanSample &s = group[i];
                    ASSERT_LE(std::fabs(s.fGalvoX), job.para.fHalfBlock) << what;
                    ASSERT_LE(std::fabs(s.fGalvoY), job.para.fHalfBlock) << what;
                    const double d = distanceToPath(path, processed(s));
                    ASSERT_LE(d, i + 1 < group.size() ? 0.001 : p.a + 1e-9) << what << " group " << g << " sample " << i;
                }
            }
            // From and to standstill. Planned at every step, the ramps end with a
            // step of d x (1/r)^2 / 2: well below a millionth of a millimetre. On the
            // 1 ms grid the thirty smoothing passes over the coarse samples, whose
            // ends stay put, lift the ramp's cubic start by a linear term, about 24
            // times the coarse end step; per sample and axis that peaks near 1.2e-5 mm
            // for a platform leaving at 26 mm/s (r = 52 coarse steps). A job inside the
            // galvo field has a still platform and no ramps.
            const std::vector<TPlanSample> &head = p.groups.front(), &tail = p.groups.back();
            const bool still = head.front().fPlatX == tail.back().fPlatX && head.front().fPlatY == tail.back().fPlatY
                               && head.front().fPlatX == p.groups[1].front().fPlatX;
            if (still)
                continue;
            ASSERT_GE(head.size(), 2u) << what;
            ASSERT_GE(tail.size(), 2u) << what;
            const double bound = slow ? 1e-6 : 2e-5;
            EXPECT_LT(std::hypot(head[1].fPlatX - head[0].fPlatX, head[1].fPlatY - head[0].fPlatY), bound) << what;
            const size_t n = tail.size();
            EXPECT_LT(std::hypot(tail[n - 1].fPlatX - tail[n - 2].fPlatX, tail[n - 1].fPlatY - tail[n - 2].fPlatY), bound)
                << what;
        }
    }
}

TEST(IfovPlanCore, AJobInsideTheGalvoFieldKeepsThePlatformAtItsCentre)
{
    TIfovPlanPara para = ifovRecord();
    para.fProcVel = 1000;
    const std::vector<ScanPath> job{{{1, 1}, {9, 1}, {9, 5}}, circlePath(4, 3, 1, 24, false)};
    const Planned p = plan(para, job);
    ASSERT_EQ(p.groups.size(), 5u);
    // The box of the prepared paths: x 1 .. 9, y 1 .. 5.
    for (const std::vector<TPlanSample> &group : p.groups)
        for (const TPlanSample &s : group) {
            ASSERT_DOUBLE_EQ(s.fPlatX, 5);
            ASSERT_DOUBLE_EQ(s.fPlatY, 3);
        }
    const TPlanSample &first = p.groups[1].front();
    EXPECT_NEAR(first.fGalvoX, 1 - 5, 1e-9);
    EXPECT_NEAR(first.fGalvoY, 1 - 3, 1e-9);
}

TEST(IfovPlanCore, AJobThatKeepsOverflowingStopsBelowAFifthOfTheFlyingArea)
{
    // Jumps of up to 150 mm at 1000 mm/s under a jerk-limited platform: the
    // galvo overflows whatever the flying area.
    Job job = randomJob(Kind::Open, 6, false);
    job.para.fProcVel = 1000;
    job.para.fPlatVel = 1000;
    int attempts = 0;
    std::vector<double> halfScanners;
    const Planned p = plan(job.para, job.polylines, &attempts, &halfScanners);
    EXPECT_TRUE(p.groups.empty());
    ASSERT_GE(halfScanners.size(), 2u);
    EXPECT_EQ(halfScanners.front(), 15);
    for (size_t i = 1; i < halfScanners.size(); ++i)
        EXPECT_NEAR(halfScanners[i], halfScanners[i - 1] - 1.5, 1e-9) << i;
    EXPECT_LT(job.para.fHalfScanner, 0.2 * 15);
    EXPECT_GE(halfScanners.back(), 0.2 * 15 - 1e-9);
}

TEST(IfovPlanCore, PlatformJerkOnTheMillisecondGridStaysWithinTheLimit)
{
    // Circles of 2 mm 120 mm apart at 300 mm/s, platform and process alike:
    // planned on the 1 ms grid, and the unlimited trajectories reach a third
    // difference of 3e-4 to 5e-4 mm between the circles.
    const double limit = 80000.0 * 1e-9; // 80000 mm/s^3 over 1 ms steps
    const size_t reach = 10 + 35;       // the jerk limiter's outer and inner windows
    for (unsigned seed = 1; seed <= 4; ++seed) {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<double> at(0, 120);
        std::vector<ScanPath> job;
        for (int i = 0; i < 10; ++i)
            job.push_back(circlePath(at(rng), at(rng), 2, 36, i % 2));
        TIfovPlanPara para = ifovRecord();
        para.fProcVel = 300;
        para.fPlatVel = 300;
        std::vector<TPathPoint> platform;
        int h = 0;
        const PlanGroups groups = PlanIfovPaths(para, job, [&](TIfovPlanContext &context, PlanGroups &out) {
            out.clear();
            TIfovToolPath path;
            int64_t ramp = 0;
            if (!PrepareIfovPaths(context) || !BuildIfovToolPath(context, path)
                || !PlanIfovPlatform(context, path, platform, ramp))
                return;
            h = IfovStepMultiplier(context);
            SampleIfovGroups(context, path, platform, ramp, out);
        });
        ASSERT_FALSE(groups.empty()) << seed;
        ASSERT_EQ(h, 10);
        std::vector<TPathPoint> grid;
        for (size_t i = 0; i < platform.size(); i += size_t(h))
            grid.push_back(platform[i]);
        ASSERT_GT(grid.size(), 2 * reach + 1);
        for (size_t k = reach + 1; k + reach < grid.size(); ++k) {
            const double jx = grid[k].x - 3 * grid[k - 1].x + 3 * grid[k - 2].x - grid[k - 3].x;
            const double jy = grid[k].y - 3 * grid[k - 1].y + 3 * grid[k - 2].y - grid[k - 3].y;
            ASSERT_LE(std::max(std::fabs(jx), std::fabs(jy)), limit * (1 + 1e-9)) << "seed " << seed << " step " << k;
        }
    }
}

TEST(IfovPlanCore, ASlowPlatformOverflowingOnceSucceedsWithATenthLessFlyingArea)
{
    // A zigzag 120 mm wide with 30 mm teeth under a platform at 150 mm/s: the
    // first attempt's galvo leaves its field, the second one fits.
    ScanPath zigzag;
    for (int k = 0; k < 7; ++k)
        zigzag.push_back({20.0 * k, 30.0 * (k % 2)});
    TIfovPlanPara para = ifovRecord();
    para.fProcVel = 1000;
    para.fPlatVel = 150;
    int attempts = 0;
    std::vector<double> halfScanners;
    const Planned p = plan(para, {zigzag}, &attempts, &halfScanners);
    ASSERT_EQ(halfScanners, (std::vector<double>{15, 13.5}));
    EXPECT_EQ(para.fHalfScanner, 13.5);
    ASSERT_FALSE(p.groups.empty());
    ASSERT_EQ(p.groups.size(), 2 * p.prepared.size() + 1);
    for (size_t g = 1; g < p.groups.size(); g += 2)
        for (const TPlanSample &s : p.groups[g]) {
            ASSERT_LE(std::fabs(s.fGalvoX), para.fHalfBlock);
            ASSERT_LE(std::fabs(s.fGalvoY), para.fHalfBlock);
        }
}
