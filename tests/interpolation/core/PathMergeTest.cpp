#include "interpolation/core/PathGeometry.h"
#include "interpolation/core/PathMerge.h"

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/linestring.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <gtest/gtest.h>
#include <pthread.h>

#include <cmath>
#include <limits>
#include <random>

using interp::Point;
using interp::Polyline;

TEST(PathMerge, JoinsPolylinesAndDropsNearDuplicates)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const interp::Polylines input{
        {},
        {{0, 0}, {3, 4}, {3, 4 + 5e-7}},
        {{3, 4}, {3, 10}},   // starts where the first ends: no duplicate
        {{nan, 1}},          // nothing usable: no end record
        {{6, 10}},           // one point, joined by a straight segment
    };
    const interp::MergedPath merged = interp::mergePolylines(input);
    EXPECT_EQ(merged.points, (Polyline{{0, 0}, {3, 4}, {3, 10}, {6, 10}}));
    ASSERT_EQ(merged.ends.size(), 3u);
    // The dropped point's distance still counts, there and back.
    EXPECT_NEAR(merged.ends[0].length, 5 + 5e-7, 1e-12);
    EXPECT_NEAR(merged.ends[1].length, 5 + 1e-6 + 6 - 5e-7, 1e-9);
    EXPECT_EQ(merged.ends[0].point, (Point{3, 4}));
    EXPECT_EQ(merged.ends[1].point, (Point{3, 10}));
    EXPECT_EQ(merged.ends[2].length, std::numeric_limits<double>::max());
    EXPECT_NEAR(merged.length, 14.0, 1e-6);

    EXPECT_TRUE(interp::mergePolylines({}).ends.empty());
    EXPECT_TRUE(interp::mergePolylines({{}, {}}).points.empty());
}

TEST(PathMerge, SplitsWhereThePathLeavesEachEnd)
{
    // Samples every 0.25 along (0,0)-(10,0)-(10,10), ends recorded at 10 and max.
    Polyline samples;
    for (int i = 0; i <= 40; ++i)
        samples.push_back({0.25 * i, 0});
    for (int i = 1; i <= 40; ++i)
        samples.push_back({10, 0.25 * i});
    const std::vector<interp::PolylineEnd> ends{{10, {10, 0}}, {std::numeric_limits<double>::max(), {10, 10}}};
    const interp::Polylines out = interp::splitAtEnds(samples, ends);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].back(), (Point{10, 0}));
    EXPECT_EQ(out[1].front(), (Point{10, 0.25}));
    EXPECT_EQ(out[0].size() + out[1].size(), samples.size());

    // Never more polylines than ends, even if the path passes an end early.
    const interp::Polylines one = interp::splitAtEnds(samples, {{std::numeric_limits<double>::max(), {10, 10}}});
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0], samples);
    EXPECT_TRUE(interp::splitAtEnds({}, ends).empty());
}

TEST(PathGeometry, DensifyAndSimplify)
{
    const Polyline line{{0, 0}, {10, 0}, {10, 2.5}};
    const Polyline dense = interp::densify(line, 4.0);
    // floor(10 / 4) = 2 inner points, floor(2.5 / 4) = 0.
    const Polyline expected{{0, 0}, {10.0 / 3, 0}, {20.0 / 3, 0}, {10, 0}, {10, 2.5}};
    ASSERT_EQ(dense.size(), expected.size());
    for (size_t i = 0; i < dense.size(); ++i)
        EXPECT_NEAR(interp::distance(dense[i], expected[i]), 0.0, 1e-12) << i;
    EXPECT_EQ(interp::densify({{1, 1}}, 1.0), (Polyline{{1, 1}}));
    // Non-finite lengths are left alone rather than flooding memory.
    EXPECT_EQ(interp::densify({{0, 0}, {1e308, 1e308}}, 1e-9).size(), 2u);

    const Polyline simplified = interp::simplify({{0, 0}, {1, 0.0005}, {2, 0}, {3, 1}}, 0.001);
    EXPECT_EQ(simplified, (Polyline{{0, 0}, {2, 0}, {3, 1}}));
}

TEST(PathGeometry, SimplifyKeepsBoostsPointsWithoutDeepRecursion)
{
    namespace bg = boost::geometry;
    using BPoint = bg::model::d2::point_xy<double>;
    // Random walks with small and large steps, a repeated point and a closed
    // ring: the points kept are Boost.Geometry's own.
    std::mt19937 rng(42);
    std::normal_distribution<double> step(0, 1);
    for (const double scale : {0.0004, 0.002, 0.05}) {
        for (const double tolerance : {0.0005, 0.01}) {
            Polyline walk{{0, 0}, {0, 0}};
            for (int i = 0; i < 3000; ++i)
                walk.push_back({walk.back()[0] + scale * step(rng), walk.back()[1] + scale * step(rng)});
            walk.push_back(walk.front());
            bg::model::linestring<BPoint> line, expected;
            for (const Point &p : walk)
                line.emplace_back(p[0], p[1]);
            bg::simplify(line, expected, tolerance);
            Polyline want;
            for (const BPoint &p : expected)
                want.push_back({p.x(), p.y()});
            EXPECT_EQ(interp::simplify(walk, tolerance), want) << scale << " " << tolerance;
        }
    }
    for (const Polyline &small : {Polyline{}, Polyline{{1, 1}}, Polyline{{1, 1}, {1, 1}}, Polyline{{0, 0}, {2, 0}}})
        EXPECT_EQ(interp::simplify(small, 0.001).size(), small.size() == 2 && small[0] == small[1] ? 1u : small.size());

    // A zigzag widening as it goes keeps every corner, each found last in its
    // span: Boost's own version recursed a level per corner and overflowed a
    // 256 KiB thread stack with 20 000 of them.
    Polyline zigzag;
    for (int k = 0; k < 20000; ++k)
        zigzag.push_back({k % 2 ? 1.0 + 0.01 * k : 0.0, 0.01 * k});
    struct Job
    {
        const Polyline *in;
        size_t kept;
    } job{&zigzag, 0};
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, 256 * 1024);
    pthread_t thread;
    ASSERT_EQ(pthread_create(
                  &thread, &attributes,
                  [](void *arg) -> void * {
                      Job *j = static_cast<Job *>(arg);
                      j->kept = interp::simplify(*j->in, 0.0005).size();
                      return nullptr;
                  },
                  &job),
              0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
    EXPECT_EQ(job.kept, zigzag.size());
}
