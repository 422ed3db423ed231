// Sampling of a timed IFOV job into groups: alternation and path fidelity on
// a still platform, the constant galvo offsets on the ramps, the galvo range
// failures with their retry parameters, a job that ends inside its last path,
// and the arc marks on small circles.

#include "flyscan/IfovSampling.h"
#include "flyscan/IfovTimeLaw.h"

#include "tests/flyscan/IfovPathFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace NS_ORV_OFS2;

namespace {

// At 1000 mm/s the time step sets the step length a: 0.001 gives 1 mm, 0.0001 gives 0.1 mm. Tests
// pick the time step to choose a.
TIfovPlanPara record(double timeStep)
{
    TIfovPlanPara para;
    para.fTimeStep = timeStep;
    para.fProcVel = 1000;
    para.fPlatVel = 1000;
    para.fHalfScanner = 15;
    para.fHalfBlock = 30;
    return para;
}

// Keeps the time law beside the groups, because the checks need its step and last time and
// MarkIfovArcs takes it as input.
struct Sampled
{
    TIfovToolPath path;
    PlanGroups groups;
    bool ok = false;
};

// The time law and a still platform at the centre of the job's box.
Sampled sampleStill(TIfovPlanContext &context, std::vector<ScanPath> w)
{
    Sampled out;
    // Infinite start values let the first point set the box. A job without points would leave them
    // infinite and make the centre NaN, so callers pass at least one point.
    double minX = INFINITY, maxX = -INFINITY, minY = INFINITY, maxY = -INFINITY;
    for (const ScanPath &p : w)
        for (const TPathPoint &q : p) {
            minX = std::min(minX, q.x), maxX = std::max(maxX, q.x);
            minY = std::min(minY, q.y), maxY = std::max(maxY, q.y);
        }
    context.fJobCentreX = 0.5 * (minX + maxX);
    context.fJobCentreY = 0.5 * (minY + maxY);
    // Recorded before sampling, since a failed attempt may lower para.fHalfScanner.
    context.fInitHalfScanner = context.para.fHalfScanner;
    // The box must be complete by now, because the move empties w.
    context.vecPrepared = std::move(w);
    // EXPECT rather than ASSERT: the fatal gtest macros work only in functions returning void.
    EXPECT_TRUE(BuildIfovToolPath(context, out.path));
    int64_t n = 0;
    EXPECT_TRUE(IfovJobLength(context, out.path, 0, n));
    // The result is stored, not checked, because some tests expect the sampling to fail.
    out.ok = SampleIfovGroups(context, out.path, IfovStillPlatform(context, n), 0, out.groups);
    return out;
}

// Galvo values are offsets from the platform, so the point on the workpiece is the sum of both.
TPathPoint processed(const TPlanSample &s) { return {s.fPlatX + s.fGalvoX, s.fPlatY + s.fGalvoY}; }

} // namespace

TEST(IfovSampling, GroupsAlternateAndFollowTheirPaths)
{
    // The last path is about 0.054 mm long, shorter than the 0.1 mm step, and its group must still
    // not be empty.
    const std::vector<ScanPath> w{{{0, 0}, {4, 0}, {4, 3}}, circlePath(10, 2, 1.5, 48, false), {{2, 6}, {2.05, 6.02}}};
    for (bool fill : {false, true}) {
        TIfovPlanPara para = record(0.0001);
        para.bFill = fill;
        TIfovPlanContext context(para);
        const Sampled s = sampleStill(context, w);
        ASSERT_TRUE(s.ok) << fill;
        // Three paths give seven groups: a laser-off group before, between and after the paths.
        ASSERT_EQ(s.groups.size(), 2 * w.size() + 1);
        for (size_t g = 0; g < s.groups.size(); ++g)
            EXPECT_FALSE(s.groups[g].empty()) << g;
        size_t total = 0;
        for (size_t g = 0; g < s.groups.size(); ++g) {
            total += s.groups[g].size();
            for (const TPlanSample &q : s.groups[g]) {
                EXPECT_DOUBLE_EQ(q.fPlatX, context.fJobCentreX);
                EXPECT_DOUBLE_EQ(q.fPlatY, context.fJobCentreY);
            }
            if (g % 2 == 0)
                continue;
            // Odd groups hold the paths in order: group 1 is path 0, group 3 path 1, group 5 path
            // 2.
            const ScanPath &path = w[g / 2];
            const std::vector<TPlanSample> &group = s.groups[g];
            for (size_t k = 0; k < group.size(); ++k) {
                const double d = distanceToPath(path, processed(group[k]));
                // Samples must lie on the path within 0.001, except the last one, which may be off
                // by up to a step.
                EXPECT_LE(d, k + 1 < group.size() ? 0.001 : s.path.fStep) << fill << " group " << g << " sample " << k;
            }
            // The group covers its path from end to end.
            const TPathPoint a = processed(group.front()), b = processed(group.back());
            EXPECT_LE(std::hypot(a.x - path.front().x, a.y - path.front().y), s.path.fStep) << g;
            EXPECT_LE(std::hypot(b.x - path.back().x, b.y - path.back().y), s.path.fStep) << g;
        }
        // The groups together hold each whole step once, so no sample is lost or doubled where one
        // group passes to the next.
        EXPECT_EQ(int64_t(total), int64_t(std::floor(s.path.lastTime() / s.path.fStep)));
    }
}

TEST(IfovSampling, RampsHoldConstantGalvoOffsets)
{
    TIfovPlanPara para = record(0.001);
    TIfovPlanContext context(para);
    context.vecPrepared = {{{0, 0}, {5, 0}}};
    TIfovToolPath path;
    ASSERT_TRUE(BuildIfovToolPath(context, path));
    const int64_t ramp = 4, n = int64_t(path.lastTime() / path.fStep);
    // A platform creeping along x, ramps included.
    std::vector<TPathPoint> platform;
    // The platform track is longer than the job by two ramp lengths at each end.
    for (int64_t i = 0; i < n + 4 * ramp; ++i)
        platform.push_back({0.01 * double(i) - 3, 0.5});
    PlanGroups groups;
    ASSERT_TRUE(SampleIfovGroups(context, path, platform, ramp, groups));
    ASSERT_EQ(groups.size(), 3u);
    const int64_t count = int64_t(platform.size());
    // The platform points at the first and last job sample. With n = 12 the track has 28 points,
    // so these are points 8 and 19.
    const TPathPoint start = platform[size_t(2 * ramp)], end = platform[size_t(count - 2 * ramp - 1)];
    // The bound is inclusive: sample 2 * ramp is the job's first, still at the path's start, so it
    // has the same offset as the ramp.
    for (int64_t i = 0; i <= 2 * ramp; ++i) {
        EXPECT_DOUBLE_EQ(groups[0][size_t(i)].fGalvoX, path.vecX.front() - start.x) << i;
        EXPECT_DOUBLE_EQ(groups[0][size_t(i)].fGalvoY, path.vecY.front() - start.y) << i;
    }
    EXPECT_NE(groups[0][size_t(2 * ramp + 1)].fGalvoX, path.vecX.front() - start.x);
    const std::vector<TPlanSample> &tail = groups[2];
    // Counts back from the end of the last group, which must hold at least 2 * ramp - 1 = 7
    // samples or the unsigned start index would wrap.
    for (size_t k = tail.size() - size_t(2 * ramp - 1); k < tail.size(); ++k) {
        EXPECT_DOUBLE_EQ(tail[k].fGalvoX, path.vecX.back() - end.x) << k;
        EXPECT_DOUBLE_EQ(tail[k].fGalvoY, path.vecY.back() - end.y) << k;
    }
}

TEST(IfovSampling, GalvoBeyondItsFieldFailsTheAttempt)
{
    // Each row gives the parameters left for the next attempt. A normal job cuts the half scanner
    // from 15 to 13.5. A small area keeps it and lowers the platform speed by 10: 100 becomes 90,
    // but 12 becomes 2 and the half scanner goes to 0, which rules out a retry.
    struct Case
    {
        bool small;
        double platVel;
        double halfScanner, platVelAfter;
    };
    const Case cases[] = {{false, 1000, 13.5, 1000}, {true, 100, 15, 90}, {true, 12, 0, 2}};
    for (const Case &c : cases) {
        // a = 0.001 mm: a small area's processing ends 8a before the path end.
        TIfovPlanPara para = record(0.000001);
        para.fHalfBlock = 5;
        para.fPlatVel = c.platVel;
        TIfovPlanContext context(para);
        context.bSmallArea = c.small;
        // 10.02 mm long around its centre: 5.01 from the still platform.
        const Sampled s = sampleStill(context, {{{0, 0}, {10.02, 0}}});
        EXPECT_FALSE(s.ok);
        EXPECT_TRUE(s.groups.empty());
        // The context works on the caller's record, so the retry values show up in para.
        EXPECT_DOUBLE_EQ(para.fHalfScanner, c.halfScanner) << c.small << c.platVel;
        EXPECT_DOUBLE_EQ(para.fPlatVel, c.platVelAfter) << c.small << c.platVel;
    }
    // Laser-off samples may reach further: 4.99 is planned.
    TIfovPlanPara para = record(0.000001);
    para.fHalfBlock = 5;
    TIfovPlanContext context(para);
    EXPECT_TRUE(sampleStill(context, {{{0, 0}, {9.98, 0}}}).ok);
}

TEST(IfovSampling, SamplesEndingInsideTheLastPathFail)
{
    TIfovPlanPara para = record(0.001);
    TIfovPlanContext context(para);
    context.vecPrepared = {{{0, 0}, {5, 0}}, {{0, 2}, {5, 2}}};
    TIfovToolPath path;
    ASSERT_TRUE(BuildIfovToolPath(context, path));
    PlanGroups groups;
    // The platform's length sets the number of samples. The lead-out takes the last 3 steps, so
    // stopping 6 steps early ends the job 3 steps before the last run does.
    const std::vector<TPathPoint> shortPlatform(size_t(path.vecIntervalEnd.back() / path.fStep) - 6);
    EXPECT_FALSE(SampleIfovGroups(context, path, shortPlatform, 0, groups));
    EXPECT_TRUE(groups.empty());
    // Zero means no retry, as a smaller scanner field could not help here.
    EXPECT_EQ(para.fHalfScanner, 0);
}

TEST(IfovSampling, ArcMarksOnSmallCircles)
{
    const double a = 0.1, r = 2 * a;
    for (bool clockwise : {false, true}) {
        TIfovPlanPara para = record(0.0001);
        TIfovPlanContext context(para);
        Sampled s = sampleStill(context, {circlePath(1, 1, r, 4000, clockwise)});
        ASSERT_TRUE(s.ok);
        // The radius was chosen as two steps, so the step must be what the test assumes.
        ASSERT_DOUBLE_EQ(s.path.fStep, a);
        MarkIfovArcs(context, s.path, s.groups);
        size_t marked = 0;
        for (const TPlanSample &q : s.groups[1]) {
            if (q.arc.empty())
                continue;
            ++marked;
            // A mark holds the centre x and y, the radius and a value whose sign gives the
            // direction, positive for clockwise.
            ASSERT_EQ(q.arc.size(), 4u);
            EXPECT_NEAR(q.arc[0], 1, 1e-5);
            EXPECT_NEAR(q.arc[1], 1, 1e-5);
            EXPECT_NEAR(q.arc[2], r, 1e-5);
            EXPECT_EQ(q.arc[3] > 0, clockwise);
        }
        // About every second sample carries a mark, with two to spare: a group of 14 needs at
        // least 5.
        EXPECT_GE(marked + 2, s.groups[1].size() / 2) << clockwise;
        for (size_t g : {size_t(0), size_t(2)})
            for (const TPlanSample &q : s.groups[g])
                EXPECT_TRUE(q.arc.empty());
    }

    struct Case
    {
        const char *name;
        double timeStep;
        bool fill, small;
        int32_t type;
        bool dots;
        ScanPath path;
    };
    // Each row breaks one condition for marks. The "a 0.01" row keeps the radius at two steps,
    // 0.02 to 0.01, so the small step alone rules them out.
    const Case none[] = {
        {"line", 0.0001, false, false, 0, false, {{0, 0}, {1, 0}, {2, 0}}},
        {"fill", 0.0001, true, false, 0, false, circlePath(1, 1, r, 400, false)},
        {"a 0.01", 0.00001, false, false, 0, false, circlePath(1, 1, 0.02, 400, false)},
        {"0xffff", 0.0001, false, false, kIfovPathTypeProgram1us, false, circlePath(1, 1, r, 400, false)},
        {"0xfffe", 0.0001, false, false, kIfovPathTypeProgram10us, false, circlePath(1, 1, r, 400, false)},
        {"small area", 0.0001, false, true, 0, false, circlePath(1, 1, r, 400, false)},
        {"dot", 0.0001, false, false, 0, true, {{1, 1}, {1.1, 1}}},
    };
    for (const Case &c : none) {
        TIfovPlanPara para = record(c.timeStep);
        para.bFill = c.fill;
        para.nPathType = c.type;
        if (c.dots)
            para.vecDotTimes = {0.01};
        TIfovPlanContext context(para);
        context.bSmallArea = c.small;
        Sampled s = sampleStill(context, {c.path});
        // Without this a failed job would pass, since its groups are empty and the loops below
        // would check nothing.
        ASSERT_TRUE(s.ok) << c.name;
        MarkIfovArcs(context, s.path, s.groups);
        for (const std::vector<TPlanSample> &group : s.groups)
            for (const TPlanSample &q : group)
                EXPECT_TRUE(q.arc.empty()) << c.name;
    }
}
