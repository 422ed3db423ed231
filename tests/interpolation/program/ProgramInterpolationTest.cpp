/*
 * Tests the interpolation built into the program, which keeps corners instead of rounding them.
 * Points are added beside each corner, turned into knots, given speed limits and thinned into
 * junction records; between two records a speed profile supplies the steps, which are then placed
 * on the path. Cubic splines through the knots serve only to find the speed limits, whereas linear
 * splines give the positions, so samples should lie on the input polyline up to rounding. The
 * tests call these stages in that order, each taking the previous one's result, and also run solve
 * as a whole.
 */
#include "interpolation/core/CubicSpline.h"
#include "interpolation/program/KInterpolation.h"
#include "interpolation/program/PathPlanner.h"
#include "interpolation/program/SpeedProfile.h"
#include "tests/interpolation/PathChecks.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <numeric>

using namespace PathChecks;
namespace prog = interp::program;

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// The cutter's settings: tolerance 0.01, 1 ms.
KInterpolation cutterLike(double speed)
{
    return KInterpolation(speed, 5000, 0.01, 0.001, 10);
}

// The same settings as cutterLike(200), so the stage tests and the tests through solve describe
// the same motion.
const prog::Limits kLimits{200, 5000, 0.01, 0.001, 10};

// Speed (per second) of the slowest step within `radius` of `point`.
double slowestNear(const Polyline &s, const Point &point, double radius, double dt)
{
    // Stays infinite if no sample comes within the radius, so a path that misses the point also
    // fails an upper bound on the speed.
    double slowest = INFINITY;
    for (size_t i = 1; i < s.size(); ++i)
        if (distance(s[i], point) < radius)
            slowest = std::min(slowest, distance(s[i - 1], s[i]) / dt);
    return slowest;
}

} // namespace

TEST(ProgramInterpolation, IsExportedFromTheExecutable)
{
    // A null name gives a handle on the running program itself, so the lookups succeed only for
    // symbols it exports dynamically.
    void *self = dlopen(nullptr, RTLD_NOW);
    ASSERT_NE(self, nullptr);
    // The names are mangled because dlsym compares raw symbol names.
    for (const char *symbol : {"_ZN14KInterpolationC1Eddddd", "_ZN14KInterpolationaSERKS_", "_ZN14KInterpolationaSEOS_",
                               "_ZN14KInterpolation5solveERKSt6vectorIS0_ISt5arrayIdLm2EESaIS2_EESaIS4_EE",
                               "_ZN14KInterpolation5solveERKSt6vectorIS0_ISt5arrayIdLm2EESaIS2_EESaIS4_EERKb"})
        EXPECT_NE(dlsym(self, symbol), nullptr) << symbol;
    dlclose(self);
}

TEST(ProgramInterpolation, ConstructorClamps)
{
    struct Case
    {
        double tolerance, timeStep, jerk;
        double wantTolerance, wantTimeStep, wantJerk;
    };
    // Here the tolerance is held to 0.01 to 0.1 and the jerk factor to 2 to 20, while the time
    // step comes back unchanged, even 0.0 or 0.5.
    const Case cases[] = {
        {0.2, 0.0005, 1.0, 0.1, 0.0005, 2.0},
        {0.001, 0.5, 50.0, 0.01, 0.5, 20.0},
        {0.05, 0.0, 7.0, 0.05, 0.0, 7.0},
    };
    for (const Case &c : cases) {
        // Speed and acceleration are not clamped either; solve refuses unusable ones.
        const KInterpolation k(0, -7, c.tolerance, c.timeStep, c.jerk);
        EXPECT_EQ(k.tolerance(), c.wantTolerance);
        EXPECT_EQ(k.timeStep(), c.wantTimeStep);
        EXPECT_EQ(k.jerkFactor(), c.wantJerk);
        EXPECT_EQ(k.maxSpeed(), 0.0);
        EXPECT_EQ(k.maxAcceleration(), -7.0);
    }
    KInterpolation a(1, 2, 0.02, 0.003, 4);
    // The temporary selects the move assignment; the const object further down selects the copy
    // assignment.
    a = KInterpolation(9, 8, 0.09, 0.05, 15);
    EXPECT_EQ(a.maxSpeed(), 9.0);
    EXPECT_EQ(a.tolerance(), 0.09);
    EXPECT_EQ(a.timeStep(), 0.05);
    const KInterpolation b(3, 3, 0.03, 0.002, 3);
    a = b;
    EXPECT_EQ(a.maxAcceleration(), 3.0);
    EXPECT_EQ(a.jerkFactor(), 3.0);
}

TEST(ProgramInterpolation, EmptyShortAndRefusedInputs)
{
    KInterpolation k = cutterLike(200);
    EXPECT_TRUE(k.solve({}).empty());
    EXPECT_TRUE(k.solve({{}, {}}).empty());
    EXPECT_TRUE(k.solve({{{3, 4}}}).empty());
    EXPECT_TRUE(k.solve({{{0, 0}, {0.005, 0}}}).empty());
    // With the flag set to true even a good path gives nothing.
    EXPECT_TRUE(k.solve({square(10)}, true).empty());

    const auto start = std::chrono::steady_clock::now();
    for (double bad : {kNaN, kInf, 0.0, -5.0}) {
        EXPECT_TRUE(KInterpolation(bad, 5000, 0.01, 0.001, 10).solve({square(10)}).empty()) << bad;
        EXPECT_TRUE(KInterpolation(200, bad, 0.01, 0.001, 10).solve({square(10)}).empty()) << bad;
        // The time step belongs in this loop because the constructor lets zero, negative and NaN
        // values through, and solve must refuse them before dividing time into steps.
        EXPECT_TRUE(KInterpolation(200, 5000, 0.01, bad, 10).solve({square(10)}).empty()) << bad;
    }
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 1.0);
}

TEST(ProgramInterpolation, SharedEndGivesTwoPolylines)
{
    KInterpolation k = cutterLike(200);
    const Polylines out = k.solve({{{0, 0}, {30, 0}}, {{30, 0}, {30, 30}}});
    ASSERT_EQ(out.size(), 2u);
    // The cut need not fall exactly on the shared point, only on a sample near it.
    EXPECT_LT(distance(out[0].back(), {30, 0}), 0.05);
    EXPECT_LT(distance(out[1].back(), {30, 30}), 1e-9);
    // With no rounding, samples of the first leg stay on y = 0 and those of the second on x = 30,
    // so the bounds allow for rounding error only.
    for (const Point &p : out[0])
        EXPECT_LT(p[1], 1e-9);
    for (const Point &p : out[1])
        EXPECT_GT(p[0], 30 - 1e-9);
}

TEST(ProgramInterpolation, SquareCircleAndHairpin)
{
    const struct
    {
        const char *name;
        Polyline path;
    } shapes[] = {{"square", square(40)}, {"circle", circle(20, 360)}, {"hairpin", corner(30, 3.0)}};
    for (double speed : {100.0, 400.0}) {
        KInterpolation k = cutterLike(speed);
        for (const auto &shape : shapes) {
            const Polylines out = k.solve({shape.path});
            ASSERT_EQ(out.size(), 1u) << shape.name;
            const Polyline &s = out[0];
            ASSERT_GT(s.size(), 100u);
            // The start is hit exactly and sent twice, and the final point is repeated too, so the
            // motion opens and closes with a step of zero.
            EXPECT_EQ(s[0], shape.path.front()) << shape.name;
            EXPECT_EQ(s[0], s[1]);
            EXPECT_LT(distance(s.back(), shape.path.back()), 1e-9) << shape.name;
            EXPECT_EQ(s[s.size() - 1], s[s.size() - 2]);
            // The samples lie on the input polyline: no corner is cut.
            EXPECT_LT(largestDeviation(out, shape.path), 1e-9) << shape.name;
            // One percent of slack on the speed limit, measured over windows of samples.
            EXPECT_LE(fastestWindowSpeed(s, 0.001), 1.01 * speed) << shape.name;
        }
    }
}

TEST(ProgramInterpolation, CornersGetTwoClosePoints)
{
    // The closed square has five points. Its first and last coincide but are path ends, not
    // interior corners, and get no extra points.
    const Polyline points = prog::cornerPoints(square(10));
    // Three interior corners, each with a point 1e-5 of a leg to either side.
    ASSERT_EQ(points.size(), 5u + 3u * 2u);
    // The leg is 10 long, so the extra point lies 10 * 1e-5 = 1e-4 before the corner.
    EXPECT_EQ(points[1], (Point{10 - 1e-4, 0}));
    EXPECT_EQ(points[2], (Point{10, 0}));
    EXPECT_EQ(points[3], (Point{10, 1e-4}));
    // A gentle bend (0.05 rad) keeps its one point.
    EXPECT_EQ(prog::cornerPoints(corner(10, 0.05)).size(), 3u);
}

TEST(ProgramInterpolation, HairpinKnotStops)
{
    const Polyline path = corner(30, 3.0);
    // The bend has three points and its one corner adds two, giving five knots with the turn at
    // index 2.
    const prog::Knots knots = prog::buildKnots(prog::cornerPoints(path));
    const interp::CubicSpline x(knots.s, knots.x), y(knots.s, knots.y);
    const std::vector<double> v = prog::knotSpeedLimits(knots, x, y, kLimits);
    ASSERT_EQ(v.size(), 5u);
    // The limit at the turn must be exactly zero, like the limits at both path ends; a merely
    // small value would let the machine run through the reversal.
    EXPECT_EQ(v[2], 0.0);
    EXPECT_EQ(v.front(), 0.0);
    EXPECT_EQ(v.back(), 0.0);

    const Polyline s = cutterLike(200).solve({path})[0];
    // Below 0.5 means that some step ending within 1e-3 of the turn is shorter than 0.0005.
    EXPECT_LT(slowestNear(s, path[1], 1e-3, 0.001), 0.5);

    // A short leg before the hairpin drops near-duplicate corner points from
    // the knots; the hairpin still stops the machine.
    const Polyline shortLeg{{0, 0}, {10, 0}, {10, 0.05}, {20, 0.05}, {10, 0.6}};
    const prog::Knots k2 = prog::buildKnots(prog::cornerPoints(shortLeg));
    // Confirms that points really were dropped; otherwise the checks below would not cover that
    // case.
    EXPECT_LT(k2.s.size(), prog::cornerPoints(shortLeg).size());
    const Polyline s2 = cutterLike(200).solve({shortLeg})[0];
    EXPECT_LT(slowestNear(s2, shortLeg[3], 1e-3, 0.001), 0.5);
    EXPECT_LT(largestDeviation({s2}, shortLeg), 1e-9);
}

TEST(ProgramInterpolation, ThinningOfCloseRecords)
{
    // Reduces records to their positions, which is enough to see which ones were thinned out.
    auto positions = [](const std::vector<interp::JunctionRecord> &records) {
        std::vector<double> p;
        for (const auto &r : records)
            p.push_back(r.position);
        return p;
    };
    prog::Knots knots;
    // The knots at 3 and 3.05 are closer than 0.1, so one of the two records must go. The speeds
    // passed in below decide which.
    knots.s = {0, 3, 3.05, 6};
    knots.x = knots.s;
    knots.y = {0, 0, 0, 0};
    // Equal speeds 0.05 apart: the earlier record goes.
    EXPECT_EQ(positions(prog::junctionRecords(knots, {0, 1, 1, 0}, kLimits)), (std::vector<double>{0, 3.05, 6}));
    // Unequal: the faster one goes.
    EXPECT_EQ(positions(prog::junctionRecords(knots, {0, 1, 2, 0}, kLimits)), (std::vector<double>{0, 3, 6}));

    // A stop within 0.1 of the start removes the start record; the samples
    // still begin at the path's start.
    prog::Knots nearStart;
    nearStart.s = {0, 0.05, 2, 4, 6};
    nearStart.x = nearStart.s;
    nearStart.y = {0, 0, 0, 0, 0};
    // The first two knots both have speed 0 and lie 0.05 apart, so the rule for equal speeds
    // removes the earlier one, here the start itself.
    std::vector<interp::JunctionRecord> records = prog::junctionRecords(nearStart, {0, 0, 50, 50, 0}, kLimits);
    ASSERT_GE(records.size(), 2u);
    EXPECT_EQ(records.front().position, 0.05);
    EXPECT_EQ(records.back().position, 6.0);
    // Linear splines, as positions must follow the straight legs between the knots.
    const interp::CubicSpline x(nearStart.s, nearStart.x, interp::CubicSpline::Linear);
    const interp::CubicSpline y(nearStart.s, nearStart.y, interp::CubicSpline::Linear);
    const Polyline s = prog::planAndSample(x, y, records, kLimits);
    // The first record is at 0.05, yet sampling has to begin at position 0.
    EXPECT_EQ(s.front(), (Point{0, 0}));
    EXPECT_EQ(s.back(), (Point{6, 0}));
}

TEST(ProgramInterpolation, SampleCountAndSamplesOnTheKnotPolyline)
{
    const Polyline path = gear(200, 20);
    const prog::Knots knots = prog::buildKnots(prog::cornerPoints(path));
    // These cubic splines feed the speed limits only; the linear pair below places the samples.
    const interp::CubicSpline cx(knots.s, knots.x), cy(knots.s, knots.y);
    std::vector<interp::JunctionRecord> records =
        prog::junctionRecords(knots, prog::knotSpeedLimits(knots, cx, cy, kLimits), kLimits);
    const interp::CubicSpline lx(knots.s, knots.x, interp::CubicSpline::Linear);
    const interp::CubicSpline ly(knots.s, knots.y, interp::CubicSpline::Linear);
    const Polyline samples = prog::planAndSample(lx, ly, records, kLimits);

    // Rebuilds the profile between each pair of neighbouring records and counts its steps, to
    // predict how many samples planAndSample returns.
    size_t steps = 0;
    for (size_t e = 1; e < records.size(); ++e) {
        prog::SpeedProfile p;
        // Profiles work in distance per time step: a speed is multiplied by 0.001, an acceleration
        // by its square and a jerk by its cube. A speed of 200 becomes 0.2 and an acceleration of
        // 5000 becomes 0.005.
        p.cruiseStep = records[e].maxSpeed * 0.001;
        p.accelPerStep = records[e].acceleration * 1e-6;
        p.startJerk = records[e].startJerk * 1e4 * 1e-9;
        p.endJerk = records[e].endJerk * 1e4 * 1e-9;
        // A segment starts at the speed of the record before it and ends at its own, so
        // neighbouring segments join without a jump in speed.
        p.startSpeed = records[e - 1].speed * 0.001;
        p.endSpeed = records[e].speed * 0.001;
        p.buildSteps(records[e].position - records[e - 1].position);
        steps += p.steps.size();
    }
    // One sample per step, plus two at the start and two at the end.
    EXPECT_EQ(samples.size(), 2 + steps + 2);
    for (const Point &p : samples)
        ASSERT_LT(distanceToPolyline(p, path), 1e-9);
}

TEST(ProgramSpeedProfile, RampsAndSteps)
{
    prog::SpeedProfile p;
    // In units per step: 0.2 at a step of 0.001 is a speed of 200, and the profile begins at rest
    // and ends at 0.05, a speed of 50.
    p.cruiseStep = 0.2;
    p.accelPerStep = 5000 * 1e-6;
    p.startJerk = p.endJerk = 10 * 1e4 * 1e-9;
    p.startSpeed = 0.0;
    p.endSpeed = 0.05;
    const std::vector<double> up = p.buildAccelRamp();
    const std::vector<double> down = p.buildDecelRamp();
    ASSERT_GE(up.size(), 2u);
    ASSERT_GE(down.size(), 2u);
    EXPECT_NEAR(up.back(), 0.2, 1e-12);
    // Two equal final values mean that each ramp has levelled off before the next phase takes
    // over.
    EXPECT_NEAR(up[up.size() - 1], up[up.size() - 2], 1e-12);
    EXPECT_NEAR(down.back(), 0.05, 1e-12);
    EXPECT_NEAR(down[down.size() - 1], down[down.size() - 2], 1e-12);
    for (size_t i = 1; i < up.size(); ++i)
        EXPECT_GE(up[i], up[i - 1]);

    // Reaching 0.2 at 0.005 per step takes at least 0.2 * 0.2 / (2 * 0.005) = 4 units, so only the
    // length of 80 has room for full cruising speed; the others must settle for less.
    for (double length : {0.01, 0.5, 3.0, 80.0}) {
        // Each length works on a fresh copy, so steps from one build cannot leak into the next.
        prog::SpeedProfile q = p;
        q.buildSteps(length);
        ASSERT_FALSE(q.steps.empty()) << length;
        // The sum of the steps is the distance travelled. The allowed error grows with the length:
        // 0.0011 for 0.01 and 0.801 for 80.
        const double sum = std::accumulate(q.steps.begin(), q.steps.end(), 0.0);
        // No exact fit in this revision: close, not equal.
        EXPECT_NEAR(sum, length, 0.01 * length + 1e-3) << length;
        for (double step : q.steps)
            EXPECT_LE(step, q.cruiseStep + 1e-15) << length;
    }
    // A NaN acceleration must leave the steps empty instead of producing NaN positions or a ramp
    // that never ends.
    prog::SpeedProfile bad = p;
    bad.accelPerStep = kNaN;
    bad.buildSteps(5);
    EXPECT_TRUE(bad.steps.empty());
}

TEST(ProgramInterpolation, RandomCornerPathsStayOnThePathWithinTheSpeedLimit)
{
    // Every corner is kept, so the samples lie on the input path; no step is
    // faster than the limit. (At corners the direction turns within one
    // step, so the vector acceleration there is not bounded by the limit.)
    std::mt19937_64 random(20240611);
    // The fixed seed makes a failing path number repeatable.
    for (int i = 0; i < 200; ++i) {
        const Polyline path = randomCornerWalk(random, 8, 30);
        const Polylines out = KInterpolation(200, 5000, 0.01, 0.001, 10).solve({path});
        ASSERT_EQ(out.size(), 1u) << "path " << i;
        // No tolerance enters this bound, unlike in an interpolation that rounds corners: the
        // deviation may only be rounding error.
        EXPECT_LE(PolylineDistance(path).largest(out), 1e-9) << "path " << i;
        EXPECT_LE(largestStep(out[0]), 200 * 0.001 * (1 + 1e-9)) << "path " << i;
    }
}
