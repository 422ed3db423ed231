/*
 * Tests the library's interpolation both as a whole and stage by stage. A path first goes through
 * the corner pass, which splits it at sharp reversals and rounds moderate corners; each resulting
 * piece is then fitted and sampled at a fixed time step, and solve joins the pieces and cuts the
 * result where input polylines met. The stage tests pin the thresholds, while the whole-path tests
 * check what a machine depends on: distance from the path, speed per step and rest at the ends.
 * Distances are measured either from the input path or from the rounded path, and the two bounds
 * differ.
 */
#include "interpolation/core/CubicSpline.h"
#include "interpolation/library/CornerPass.h"
#include "interpolation/library/KInterpolation.h"
#include "interpolation/library/SectionPlanner.h"
#include "tests/interpolation/PathChecks.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

using namespace PathChecks;
namespace lib = interp::library;

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// The arguments are maximum speed, maximum acceleration, tolerance, time step and jerk factor, in
// that order.
KInterpolation standard()
{
    return KInterpolation(200, 5000, 0.05, 0.001, 10);
}

} // namespace

TEST(LibraryInterpolation, ConstructorClamps)
{
    // Three constructor arguments, then the values the getters should return for them.
    struct Case
    {
        double tolerance, timeStep, jerk;
        double wantTolerance, wantTimeStep, wantJerk;
    };
    // The rows go below, above, inside and again below the accepted ranges: tolerance 0.01 to 0.3,
    // time step 0.001 to 0.1, jerk factor 2 to 20.
    const Case cases[] = {
        {0.001, 0.0, 1.0, 0.01, 0.001, 2.0},
        {0.5, 0.5, 50.0, 0.3, 0.1, 20.0},
        {0.05, 0.002, 7.0, 0.05, 0.002, 7.0},
        {-1.0, -1.0, -1.0, 0.01, 0.001, 2.0},
    };
    for (const Case &c : cases) {
        // Speed and acceleration are stored as given, even when negative or zero; it is solve that
        // turns such limits down.
        const KInterpolation k(-3, 0, c.tolerance, c.timeStep, c.jerk);
        EXPECT_EQ(k.tolerance(), c.wantTolerance);
        EXPECT_EQ(k.timeStep(), c.wantTimeStep);
        EXPECT_EQ(k.jerkFactor(), c.wantJerk);
        EXPECT_EQ(k.maxSpeed(), -3.0);
        EXPECT_EQ(k.maxAcceleration(), 0.0);
    }
    // NaN survives the clamping, so solve has to catch it later.
    const KInterpolation nan(1, 1, kNaN, kNaN, kNaN);
    EXPECT_TRUE(std::isnan(nan.tolerance()) && std::isnan(nan.timeStep()) && std::isnan(nan.jerkFactor()));

    // The copied and the moved-from objects differ from the target in every setting, so a member
    // left out of an assignment keeps a visibly old value.
    KInterpolation a(1, 2, 0.02, 0.003, 4), b(9, 8, 0.2, 0.05, 15);
    a = b;
    EXPECT_EQ(a.maxSpeed(), 9.0);
    EXPECT_EQ(a.tolerance(), 0.2);
    KInterpolation c(5, 5, 0.05, 0.001, 5);
    c = KInterpolation(7, 6, 0.03, 0.004, 3);
    EXPECT_EQ(c.maxSpeed(), 7.0);
    EXPECT_EQ(c.maxAcceleration(), 6.0);
    EXPECT_EQ(c.tolerance(), 0.03);
    EXPECT_EQ(c.timeStep(), 0.004);
    EXPECT_EQ(c.jerkFactor(), 3.0);
}

TEST(LibraryInterpolation, EmptyAndTooShortInputs)
{
    KInterpolation k = standard();
    EXPECT_TRUE(k.solve({}).empty());
    EXPECT_TRUE(k.solve({{}, {}}).empty());
    EXPECT_TRUE(k.solve({{{3, 4}}}).empty());
    // A path of length 0.005 is too short to give any samples.
    EXPECT_TRUE(k.solve({{{0, 0}, {0.005, 0}}}).empty());
    // Points up to 1e-7 apart count as the same point, so nothing remains to travel.
    EXPECT_TRUE(k.solve({{{0, 0}, {0, 0}, {0, 1e-7}}}).empty());
    // Only one of the three points is finite, and one point makes no path.
    EXPECT_TRUE(k.solve({{{0, 0}, {kNaN, 1}, {kInf, 0}}}).empty());
    // The flag set to true gives an empty result even for a path that solves normally; the next
    // line shows that the flag alone decides it.
    EXPECT_TRUE(k.solve({square(10)}, true).empty());
    EXPECT_FALSE(k.solve({square(10)}, false).empty());
}

TEST(LibraryInterpolation, RefusedLimitsReturnAtOnce)
{
    // The time check guards against a bad limit being noticed only after long planning or an
    // endless loop; the ten solves together get one second.
    const auto start = std::chrono::steady_clock::now();
    for (double bad : {kNaN, kInf, 0.0, -5.0}) {
        EXPECT_TRUE(KInterpolation(bad, 5000, 0.05, 0.001, 10).solve({square(10)}).empty()) << bad;
        EXPECT_TRUE(KInterpolation(200, bad, 0.05, 0.001, 10).solve({square(10)}).empty()) << bad;
    }
    // For tolerance and jerk factor only NaN is tried, because a negative value is clamped into
    // range by the constructor and never reaches solve.
    EXPECT_TRUE(KInterpolation(200, 5000, kNaN, 0.001, 10).solve({square(10)}).empty());
    EXPECT_TRUE(KInterpolation(200, 5000, 0.05, 0.001, kNaN).solve({square(10)}).empty());
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 1.0);
}

TEST(LibraryInterpolation, CornerPassThresholds)
{
    const double tol = 0.05;
    // Two points: one piece of those two points.
    const auto two = lib::splitAndRoundCorners({{0, 0}, {10, 0}}, tol);
    // A fatal check, since the next line indexes the first piece.
    ASSERT_EQ(two.size(), 1u);
    EXPECT_EQ(two[0], (Polyline{{0, 0}, {10, 0}}));

    // A hairpin splits; both pieces share the corner.
    const Polyline hairpin = corner(20, 3.0);
    const auto split = lib::splitAndRoundCorners(hairpin, tol);
    ASSERT_EQ(split.size(), 2u);
    EXPECT_EQ(split[0], (Polyline{hairpin[0], hairpin[1]}));
    EXPECT_EQ(split[1], (Polyline{hairpin[1], hairpin[2]}));

    // Just at 2.5: rounded, not split; the corner point itself is replaced.
    for (double angle : {2.5 - 1e-12, M_PI / 2, 0.2 + 1e-9}) {
        // The angles sit just inside both ends of the rounding range, 0.2 to 2.5, with a right
        // angle between them.
        const Polyline bend = corner(20, angle);
        const auto rounded = lib::splitAndRoundCorners(bend, tol);
        ASSERT_EQ(rounded.size(), 1u) << angle;
        const Polyline &piece = rounded[0];
        EXPECT_EQ(piece.front(), bend.front());
        EXPECT_EQ(piece.back(), bend.back());
        // More than three points means the single corner was replaced by a run of points.
        EXPECT_GT(piece.size(), 3u) << angle;
        double nearest = INFINITY;
        for (const Point &p : piece) {
            nearest = std::min(nearest, distance(p, bend[1]));
            EXPECT_LT(distanceToPolyline(p, bend), tol) << angle;
        }
        EXPECT_GT(nearest, 1e-6) << "corner point kept at " << angle;
    }

    // Just at 0.2: passed through unchanged.
    const Polyline gentle = corner(20, 0.2 - 1e-9);
    const auto passed = lib::splitAndRoundCorners(gentle, tol);
    ASSERT_EQ(passed.size(), 1u);
    EXPECT_EQ(passed[0], gentle);
}

TEST(LibraryInterpolation, TwoCornersCloseTogetherAndNearTheStart)
{
    // A corner right after the start may eat the start into its back part,
    // which keeps the first point; a second corner within reach is rounded too.
    const Polyline path{{0, 0}, {0.05, 0}, {0.05, 0.05}, {0.1, 0.05}, {10, 0.05}};
    const auto pieces = lib::splitAndRoundCorners(path, 0.05);
    ASSERT_EQ(pieces.size(), 1u);
    // Whatever the roundings consume, the path's two end points must survive exactly.
    EXPECT_EQ(pieces[0].front(), path.front());
    EXPECT_EQ(pieces[0].back(), path.back());
    for (const Point &p : pieces[0])
        EXPECT_LT(distanceToPolyline(p, path), 0.05);
}

TEST(LibraryInterpolation, StraightPieceAndSampleCount)
{
    const lib::Limits limits{200, 5000, 0.05, 10};
    // Two points shorter than 5: only the two end records, no final smoothing.
    const Polyline samples = lib::fitPiece({{0, 0}, {2.4, 3.2}}, limits);
    // Fatal because the checks below index three samples back from the end.
    ASSERT_GT(samples.size(), 10u);
    // The start point appears twice, and the last sample equals the one two places before it: the
    // motion is at rest at both ends.
    EXPECT_EQ(samples[0], samples[1]);
    EXPECT_EQ(samples[samples.size() - 1], samples[samples.size() - 3]);
    EXPECT_NEAR(distance(samples.back(), {2.4, 3.2}), 0.0, 1e-9);
    // Accelerates from rest, cruises, stops: steps grow, then shrink.
    double fastest = 0;
    for (size_t i = 0; i < samples.size(); ++i) {
        EXPECT_LT(distanceToPolyline(samples[i], {{0, 0}, {2.4, 3.2}}), 1e-9);
        if (i > 0)
            fastest = std::max(fastest, distance(samples[i - 1], samples[i]) / 0.001);
    }
    // Too short to reach 200: it cruises lower.
    EXPECT_GT(fastest, 50.0);
    // Even with unlimited jerk, 2 units of run-up at 5000 reach only sqrt(2 * 5000 * 2), about
    // 141, so 150 is a true ceiling for this length.
    EXPECT_LT(fastest, 150.0);

    // A piece whose points coincide gives its one point.
    const Polyline single = lib::fitPiece({{1, 1}, {1, 1 + 1e-8}}, limits);
    EXPECT_EQ(single, (Polyline{{1, 1}}));
}

TEST(LibraryInterpolation, SharedEndGivesTwoPolylines)
{
    KInterpolation k = standard();
    // The first polyline ends where the second begins, so both are travelled as one path with a
    // corner at (30, 0) and separated again afterwards.
    const Polyline first{{0, 0}, {30, 0}};
    const Polyline second{{30, 0}, {30, 30}};
    const Polylines out = k.solve({first, second});
    ASSERT_EQ(out.size(), 2u);
    // The cut falls at the resampled point nearest the shared end.
    // (the corner there is rounded, so the path passes it at a small distance)
    EXPECT_LT(distance(out[0].back(), {30, 0}), 0.1);
    EXPECT_LT(distance(out[1].front(), {30, 0}), 0.1);
    EXPECT_LT(distance(out[1].back(), {30, 30}), 1e-6);
    // Samples assigned to the wrong side of the cut would lie far up the second leg or far back on
    // the first and break one of these two loops.
    for (const Point &p : out[0])
        EXPECT_LT(p[1], 0.1);
    for (const Point &p : out[1])
        EXPECT_GT(p[0], 29.9);
}

struct ShapeCase
{
    const char *name;
    Polyline path;
    // Largest distance from the input path that a sample may have.
    double allowedDeviation;
};

TEST(LibraryInterpolation, SquareCircleAndHairpin)
{
    // The circle turns by 2 * pi / 360, about 0.017 rad, per vertex, well below the rounding
    // threshold of 0.2. The hairpin turns by 3.0 and is split, so neither of them is rounded.
    const ShapeCase shapes[] = {
        // A rounded corner may cut in by up to the tolerance and the smoothing
        // move by up to the tolerance again; without corners only the latter.
        {"square", square(40), 1.5 * 0.05},
        {"circle", circle(20, 360), 0.05},
        {"hairpin", corner(30, 3.0), 0.05},
    };
    for (const double maxSpeed : {100.0, 400.0}) {
        KInterpolation k(maxSpeed, 5000, 0.05, 0.001, 10);
        for (const ShapeCase &shape : shapes) {
            const Polylines out = k.solve({shape.path});
            // One polyline in gives one out, even for the hairpin, whose two pieces must be joined
            // again.
            ASSERT_EQ(out.size(), 1u) << shape.name;
            const Polyline &s = out[0];
            ASSERT_GT(s.size(), 100u) << shape.name;
            // At rest at both ends, on the path's end points.
            EXPECT_LT(distance(s[0], shape.path.front()), 1e-9) << shape.name;
            EXPECT_LT(distance(s.back(), shape.path.back()), 1e-9) << shape.name;
            // A step below 0.001 in 0.001 of time is a speed below 1, close to rest beside limits
            // of 100 and 400.
            EXPECT_LT(distance(s[0], s[1]) / 0.001, 1.0) << shape.name;
            EXPECT_LT(distance(s[s.size() - 2], s.back()) / 0.001, 1.0) << shape.name;
            EXPECT_LE(largestDeviation(out, shape.path), shape.allowedDeviation) << shape.name;
            EXPECT_LE(fastestWindowSpeed(s, 0.001), 1.01 * maxSpeed) << shape.name;
        }
    }
}

TEST(LibraryInterpolation, SmoothingStaysWithinToleranceOfTheRoundedPath)
{
    // The outer values are the ends of the clamping range, so the corner pass called directly and
    // solve work with the same tolerance.
    for (double tol : {0.01, 0.05, 0.3}) {
        const Polyline path = square(40);
        const auto pieces = lib::splitAndRoundCorners(path, tol);
        ASSERT_EQ(pieces.size(), 1u);
        for (const Point &p : pieces[0])
            EXPECT_LE(distanceToPolyline(p, path), tol);
        const Polylines out = KInterpolation(200, 5000, tol, 0.001, 10).solve({path});
        ASSERT_EQ(out.size(), 1u);
        double worst = 0;
        for (const Point &p : out[0])
            worst = std::max(worst, distanceToPolyline(p, pieces[0]));
        // Measured from the rounded path, not from the input, so that the corner pass's own
        // deviation is not counted; for a tolerance of 0.05 the bound is 0.055.
        EXPECT_LE(worst, 1.1 * tol) << tol;
    }
}

TEST(LibraryInterpolation, HairpinStopsAtTheTurn)
{
    KInterpolation k(200, 5000, 0.05, 0.001, 10);
    const Polyline path = corner(30, 3.0);
    const Polyline s = k.solve({path})[0];
    // The strict comparison keeps the first of several equally near samples, so a repeated stop
    // point is followed by a step of zero.
    size_t nearest = 0;
    for (size_t i = 0; i < s.size(); ++i)
        if (distance(s[i], path[1]) < distance(s[nearest], path[1]))
            nearest = i;
    // A rounded corner would miss the turn by more than this; the path has to reach it.
    EXPECT_LT(distance(s[nearest], path[1]), 1e-6);
    EXPECT_LT(distance(s[nearest], s[nearest + 1]) / 0.001, 1.0);
}

TEST(LibraryInterpolation, ConcurrentSolvesOnOneObject)
{
    KInterpolation k = standard();
    const Polylines input{circle(15, 90), square(20)};
    const Polylines reference = k.solve(input);
    // Sized before the threads start, so each thread writes its own element, the vector never
    // reallocates and no lock is needed.
    std::vector<Polylines> results(4);
    std::vector<std::thread> threads;
    // t is captured by value, because the loop changes it while earlier threads may still be
    // running.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] { results[t] = k.solve(input); });
    for (std::thread &t : threads)
        t.join();
    // Exact equality: state shared between the calls would show as a difference in some sample.
    for (const Polylines &r : results)
        EXPECT_EQ(r, reference);
}

// The parameter is the tolerance.
class RandomCornerPaths : public testing::TestWithParam<double>
{
};

TEST_P(RandomCornerPaths, KeepToleranceAndSpeed)
{
    // Rounding keeps within the tolerance of the input path, everything after
    // it (spline, planning, smoothing) within the tolerance of the rounded
    // path, and no step is faster than the limit.
    const double tol = GetParam();
    // The fixed seed gives each tolerance the same 80 paths and makes a failure repeatable.
    std::mt19937_64 random(20240611);
    for (int i = 0; i < 80; ++i) {
        const Polyline path = randomCornerWalk(random, 8, 30);
        const PolylineDistance fromPath(path);
        // Collects the pieces in travel order. A corner shared by two pieces is entered twice,
        // which only adds a segment of zero length.
        Polyline rounded;
        for (const Polyline &piece : lib::splitAndRoundCorners(path, tol)) {
            for (const Point &p : piece)
                ASSERT_LE(fromPath(p), tol) << "path " << i;
            rounded.insert(rounded.end(), piece.begin(), piece.end());
        }
        const Polylines out = KInterpolation(200, 5000, tol, 0.001, 10).solve({path});
        ASSERT_EQ(out.size(), 1u) << "path " << i;
        EXPECT_LE(PolylineDistance(rounded).largest(out), tol * (1 + 1e-9)) << "path " << i;
        // The two deviations add up at worst: for a tolerance of 0.05 a sample may lie 0.1 from
        // the input.
        EXPECT_LE(fromPath.largest(out), 2 * tol * (1 + 1e-9)) << "path " << i;
        // At 200 per unit of time and a time step of 0.001 no step may exceed 0.2; the factor only
        // absorbs rounding.
        EXPECT_LE(largestStep(out[0]), 200 * 0.001 * (1 + 1e-9)) << "path " << i;
    }
}

// All values lie within the constructor's range. One outside would be clamped in solve but not in
// the direct call of the corner pass, and the bounds would no longer match.
INSTANTIATE_TEST_SUITE_P(Tolerances, RandomCornerPaths, testing::Values(0.01, 0.05, 0.1));
