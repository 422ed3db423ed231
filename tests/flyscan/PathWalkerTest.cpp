#include "flyscan/ArcGeometry.h"
#include "flyscan/PathWalker.h"
#include "tests/flyscan/DrillFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace NS_ORV_OFS2;
using DrillFixtures::makeDrill;
using DrillFixtures::V;

namespace {

struct Expected
{
    double x, y, angle;
    int segment;
};

std::vector<TFillPoint> walk(const std::vector<V> &vertices, double step)
{
    PathWalker walker(makeDrill(vertices));
    std::vector<TFillPoint> points;
    TFillPoint p;
    if (!walker.Advance(0, p))
        return points;
    points.push_back(p);
    while (points.size() < 100 && walker.Advance(step, p))
        points.push_back(p);
    return points;
}

} // namespace

TEST(PathWalker, StepsAlongLinesArcsAndCircles)
{
    const double slope = std::atan2(8.0, 6.0);
    const double h = kOfsPi / 2;
    struct Case
    {
        const char *name;
        std::vector<V> vertices;
        double step;
        std::vector<Expected> points;
    } cases[] = {
        {"10 mm with 3",
         {{0, 0, 0, 0, 0}, {6, 8, 0, 0, 0}},
         3,
         {{0, 0, slope, 0}, {1.8, 2.4, slope, 0}, {3.6, 4.8, slope, 0}, {5.4, 7.2, slope, 0}}},
        {"exactly 9 mm ends on the last vertex",
         {{0, 0, 0, 0, 0}, {9, 0, 0, 0, 0}},
         3,
         {{0, 0, 0, 0}, {3, 0, 0, 0}, {6, 0, 0, 0}, {9, 0, 0, 0}}},
        {"2 + 2 mm with 3",
         {{0, 0, 0, 0, 0}, {2, 0, 0, 0, 0}, {2, 2, 0, 0, 0}},
         3,
         {{0, 0, 0, 0}, {2, 1, h, 1}}},
        {"a step over several segments",
         {{0, 0, 0, 0, 0}, {1, 0, 0, 0, 0}, {2, 0, 0, 0, 0}, {3, 0, 0, 0, 0}, {4, 0, 0, 0, 0}},
         2.5,
         {{0, 0, 0, 0}, {2.5, 0, 0, 2}}},
        {"a zero-length segment between two others is stepped over",
         {{0, 0, 0, 0, 0}, {2, 0, 0, 0, 0}, {2, 0, 0, 0, 0}, {4, 0, 0, 0, 0}},
         1,
         {{0, 0, 0, 0}, {1, 0, 0, 0}, {2, 0, 0, 0}, {3, 0, 0, 2}, {4, 0, 0, 2}}},
        {"a zero-length first segment",
         {{0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, {0, 3, 0, 0, 0}},
         1.5,
         {{0, 0, h, 1}, {0, 1.5, h, 1}, {0, 3, h, 1}}},
        {"a counter-clockwise half circle",
         {{1, 0, 0, 0, 0}, {-1, 0, 2, 0, 0}},
         h,
         {{1, 0, h, 0}, {0, 1, kOfsPi, 0}, {-1, 0, 3 * h, 0}}},
        {"a clockwise quarter circle",
         {{0, 1, 0, 0, 0}, {1, 0, 1, 0, 0}},
         0.7,
         {{0, 1, 0, 0},
          {std::cos(h - 0.7), std::sin(h - 0.7), -0.7, 0},
          {std::cos(h - 1.4), std::sin(h - 1.4), -1.4, 0}}},
        {"a full circle",
         {{2, 0, 0, 0, 0}, {2, 0, 2, 1, 0}},
         kOfsPi / 2,
         {{2, 0, h, 0}, {1, 1, kOfsPi, 0}, {0, 0, 3 * h, 0}, {1, -1, 2 * kOfsPi, 0}, {2, 0, 5 * h, 0}}},
        {"a path without length", {{1, 1, 0, 0, 0}, {1, 1, 0, 0, 0}}, 1, {}},
        {"one vertex", {{1, 1, 0, 0, 0}}, 1, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<TFillPoint> got = walk(c.vertices, c.step);
        ASSERT_EQ(got.size(), c.points.size());
        for (size_t i = 0; i < got.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_NEAR(got[i].x, c.points[i].x, 1e-5);
            EXPECT_NEAR(got[i].y, c.points[i].y, 1e-5);
            EXPECT_NEAR(got[i].fAngle, c.points[i].angle, 1e-5);
            EXPECT_EQ(got[i].nSegment, c.points[i].segment);
        }
    }
}

TEST(PathWalker, PathLengthAddsLinesArcsAndCircles)
{
    // 3 along x, a half circle of radius 1, a full circle of radius 1.
    const auto path = makeDrill(
        {{0, 0, 0, 0, 0}, {3, 0, 0, 0, 0}, {3, 2, 2, 3, 1}, {3, 2, 1, 3, 1}});
    EXPECT_NEAR(PathLength(*path), 3 + kOfsPi + 2 * kOfsPi, 1e-9);
    EXPECT_EQ(PathLength(*makeDrill({{5, 5, 0, 0, 0}})), 0.0);
    EXPECT_EQ(PathWalker(path).fTotalLength, PathLength(*path));
}
