#include "flyscan/IFOV3Profiler.h"
#include "tests/flyscan/DrillFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

using namespace NS_ORV_OFS2;
using DrillFixtures::makeDrill;
using DrillFixtures::V;

namespace {

TFlyPara field(double size)
{
    TFlyPara para;
    para.FlyScanPara.fScannerSizeX = size;
    para.FlyScanPara.fScannerSizeY = size;
    return para;
}

struct Item
{
    int kind;
    double platX, platY;
    bool partial;
    double x, y;
};

constexpr int P = IFOV3Profiler::kPlatform;
constexpr int G = IFOV3Profiler::kGalvo;

void expectItems(const std::vector<TIfov3Item> &items, const std::vector<Item> &expected, double tol)
{
    ASSERT_EQ(items.size(), expected.size());
    for (size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(items[i].nKind, expected[i].kind);
        EXPECT_NEAR(items[i].fPlatX, expected[i].platX, tol);
        EXPECT_NEAR(items[i].fPlatY, expected[i].platY, tol);
        EXPECT_EQ(bool(items[i].bPartial), expected[i].partial);
        EXPECT_NEAR(items[i].x, expected[i].x, tol);
        EXPECT_NEAR(items[i].y, expected[i].y, tol);
    }
}

} // namespace

TEST(IFOV3Profiler, ProfilesPathsIntoFieldsAndVertices)
{
    struct Case
    {
        const char *name;
        std::vector<V> vertices;
        std::vector<Item> items;
    } cases[] = {
        {"a path inside one field sits at the rectangle centre",
         {{0, 0, 0, 0, 0}, {10, 0, 0, 0, 0}, {10, 10, 0, 0, 0}, {0, 10, 0, 0, 0}},
         {{P, 5, 5, false, 0, 0}, {G, 5, 5, false, 10, 0}, {G, 5, 5, false, 10, 10}, {G, 5, 5, false, 0, 10}}},
        {"one vertex is one platform item", {{3, 4, 0, 0, 0}}, {{P, 3, 4, false, 3, 4}}},
        {"leaving the field moves it a half field on, never beyond the range",
         {{0, 0, 0, 0, 0}, {100, 0, 0, 0, 0}},
         {{P, 15, 0, false, 0, 0},
          {P, 45, 0, true, 30, 0},
          {P, 75, 0, true, 60, 0},
          {P, 85, 0, true, 90, 0},
          {G, 85, 0, false, 100, 0}}},
        {"a vertex on the border within 1e-6 is inside",
         {{0, 0, 0, 0, 0}, {30.0000009, 0, 0, 0, 0}},
         {{P, 15, 0, false, 0, 0}, {G, 15, 0, false, 30.0000009, 0}}},
        {"a vertex 2e-6 beyond the border moves the field",
         {{0, 0, 0, 0, 0}, {30.000002, 0, 0, 0, 0}},
         {{P, 15, 0, false, 0, 0}, {P, 15.000002, 0, true, 30, 0}, {G, 15.000002, 0, false, 30.000002, 0}}},
        {"the move follows the larger axis",
         {{0, 0, 0, 0, 0}, {10, 100, 0, 0, 0}},
         {{P, 5, 15, false, 0, 0},
          {P, 5, 45, true, 3, 30},
          {P, 5, 75, true, 6, 60},
          {P, 5, 85, true, 9, 90},
          {G, 5, 85, false, 10, 100}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<TIfov3Item> items;
        ASSERT_TRUE(IFOV3Profiler::ProfilePath(makeDrill(c.vertices), field(30), items));
        expectItems(items, c.items, 1e-9);
    }
}

TEST(IFOV3Profiler, AnArcLeavesTheFieldWhereTheArcCrossesIt)
{
    // The lower half of the circle of radius 20 about (20, 0), counter-clockwise
    // from (0, 0) to (40, 0); its outside rectangle is the whole circle's, so
    // the first field sits at (15, 0) and spans y from -15 to 15.
    std::vector<TIfov3Item> items;
    ASSERT_TRUE(
        IFOV3Profiler::ProfilePath(makeDrill({{0, 0, 0, 0, 0}, {40, 0, 2, 20, 0}}), field(30), items));
    const double low = 20 - std::sqrt(175.0);
    const double side = -std::sqrt(300.0);
    const std::vector<Item> expected = {{P, 15, 0, false, 0, 0},
                                        // The bottom side, where the chord would leave at (30, 0).
                                        {P, 15, -5, true, low, -15},
                                        // The right side, within its ends.
                                        {P, 25, -5, true, 30, side},
                                        {G, 25, -5, false, 40, 0}};
    expectItems(items, expected, 1e-6);
    for (size_t i = 0; i < items.size(); ++i)
        EXPECT_EQ(items[i].arc.nKind, i == 0 ? 0 : 2);
}

TEST(IFOV3Profiler, AnArcStartingOnTheFieldSideLeavesItFurtherOn)
{
    // The same half circle clockwise from (40, 0): the first field's right
    // side passes through the arc's start, which is not where it leaves.
    std::vector<TIfov3Item> items;
    ASSERT_TRUE(
        IFOV3Profiler::ProfilePath(makeDrill({{40, 0, 0, 0, 0}, {0, 0, 1, 20, 0}}), field(30), items));
    ASSERT_GE(items.size(), 3u);
    EXPECT_DOUBLE_EQ(items[0].fPlatX, 25);
    EXPECT_EQ(items[1].nKind, P);
    EXPECT_TRUE(items[1].bPartial);
    EXPECT_NEAR(items[1].y, -15, 1e-6);
    EXPECT_NEAR(std::hypot(items[1].x - 20, items[1].y), 20, 1e-6);
    EXPECT_EQ(items.back().nKind, G);
    EXPECT_DOUBLE_EQ(items.back().x, 0);
}

namespace {

// Points along the piece from a to b, a line or an arc by the arc data of b.
std::vector<std::pair<double, double>> pieceSamples(double ax, double ay, const TIfov3Item &b)
{
    std::vector<std::pair<double, double>> out;
    const int n = 256;
    if (b.arc.nKind == 0) {
        for (int k = 0; k <= n; ++k)
            out.emplace_back(ax + (b.x - ax) * k / n, ay + (b.y - ay) * k / n);
        return out;
    }
    const double r = std::hypot(ax - b.arc.cx, ay - b.arc.cy);
    const double a0 = std::atan2(ay - b.arc.cy, ax - b.arc.cx);
    const double a1 = std::atan2(b.y - b.arc.cy, b.x - b.arc.cx);
    const double turn = 2 * 3.14159265358979323846;
    double sweep = std::fmod(a1 - a0 + 2 * turn, turn);
    if (b.arc.nKind == 1)
        sweep = sweep - turn;
    for (int k = 0; k <= n; ++k) {
        const double a = a0 + sweep * k / n;
        out.emplace_back(b.arc.cx + r * std::cos(a), b.arc.cy + r * std::sin(a));
    }
    return out;
}

} // namespace

TEST(IFOV3Profiler, AnArcOnlyTouchingAFieldSideStaysInTheField)
{
    // Half circles of radius 40 about (0, 0), counter-clockwise; each runs
    // through fields whose far side its crown only touches on the way.
    struct Case
    {
        const char *name;
        std::vector<V> vertices;
        // Where the arc meets a field side without leaving the field.
        std::vector<std::pair<double, double>> touches;
        // Exact items where given.
        std::vector<Item> items;
    } cases[] = {
        {"touch on the top side", {{40, 0, 0, 0, 0}, {-40, 0, 2, 0, 0}}, {{0, 40}}, {}},
        {"touch on the left side", {{0, 40, 0, 0, 0}, {0, -40, 2, 0, 0}}, {{-40, 0}}, {}},
        {"touch on the bottom side", {{-40, 0, 0, 0, 0}, {40, 0, 2, 0, 0}}, {{0, -40}}, {}},
        {"touch on the right side", {{0, -40, 0, 0, 0}, {0, 40, 2, 0, 0}}, {{40, 0}}, {}},
        {"the whole circle", {{40, 0, 0, 0, 0}, {-40, 0, 2, 0, 0}, {40, 0, 2, 0, 0}}, {{0, 40}, {0, -40}}, {}},
        // Clockwise over the crown of the circle of radius 20, whose crown
        // pokes 0.01 above the first field: it leaves where it first crosses
        // the top side, and the field moves the way the arc runs there.
        {"a crown 0.01 beyond the side leaves the field",
         {{-std::sqrt(400 - 4.99 * 4.99), 4.99, 0, 0, 0}, {20, 0, 1, 0, 0}, {15, -30, 0, 0, 0}},
         {},
         {{P, 15 - std::sqrt(400 - 4.99 * 4.99), 4.99, false, -std::sqrt(400 - 4.99 * 4.99), 4.99},
          {P, 5, 5, true, -std::sqrt(400 - 19.99 * 19.99), 19.99},
          {G, 5, 5, false, 20, 0},
          {P, 5, -15, true, 20 - 5.0 / 3, -10},
          {G, 5, -15, false, 15, -30}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<TIfov3Item> items;
        ASSERT_TRUE(IFOV3Profiler::ProfilePath(makeDrill(c.vertices), field(30), items));
        ASSERT_FALSE(items.empty());
        EXPECT_EQ(items.back().nKind, G);
        EXPECT_DOUBLE_EQ(items.back().x, c.vertices.back().x);
        EXPECT_DOUBLE_EQ(items.back().y, c.vertices.back().y);
        for (size_t i = 0; i < items.size(); ++i) {
            SCOPED_TRACE(i);
            for (const auto &t : c.touches)
                EXPECT_GT(std::hypot(items[i].x - t.first, items[i].y - t.second), 1e-3);
            if (i == 0)
                continue;
            // The piece up to the item is marked in the field the item
            // finds, and a move goes the way the path runs.
            const TIfov3Item &before = items[i - 1];
            const auto way = pieceSamples(before.x, before.y, items[i]);
            double reach = 0.0;
            for (const auto &p : way)
                reach = std::max({reach, std::fabs(p.first - before.fPlatX), std::fabs(p.second - before.fPlatY)});
            EXPECT_LE(reach, 15 + 1e-6);
            if (items[i].bPartial) {
                const auto &a = way[way.size() - 2];
                const auto &b = way.back();
                EXPECT_GT((b.first - a.first) * (items[i].fPlatX - before.fPlatX)
                              + (b.second - a.second) * (items[i].fPlatY - before.fPlatY),
                          0);
            }
        }
        if (!c.items.empty())
            expectItems(items, c.items, 1e-6);
    }
}

TEST(IFOV3Profiler, AFieldWithoutSizeFailsAndTheWalkAlwaysEnds)
{
    const auto path = makeDrill({{0, 0, 0, 0, 0}, {50, 0, 0, 0, 0}, {50, 50, 2, 50, 25}, {0, 80, 0, 0, 0}});
    for (const double size : {0.0, -10.0, std::numeric_limits<double>::quiet_NaN(),
                              std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(size);
        std::vector<TIfov3Item> items;
        EXPECT_FALSE(IFOV3Profiler::ProfilePath(path, field(size), items));
        EXPECT_TRUE(items.empty());
    }
    // A small field over a long path with an arc: every platform item's point
    // lies in its new field, and the path ends at its last vertex.
    std::vector<TIfov3Item> items;
    ASSERT_TRUE(IFOV3Profiler::ProfilePath(path, field(3), items));
    EXPECT_LT(items.size(), 500u);
    for (const TIfov3Item &item : items) {
        if (item.nKind != P)
            continue;
        EXPECT_LE(std::fabs(item.x - item.fPlatX), 1.5 + 1e-6);
        EXPECT_LE(std::fabs(item.y - item.fPlatY), 1.5 + 1e-6);
    }
    EXPECT_EQ(items.back().nKind, G);
    EXPECT_DOUBLE_EQ(items.back().x, 0);
    EXPECT_DOUBLE_EQ(items.back().y, 80);
}

TEST(IFOV3Profiler, ProfileListsEveryPathAndReportsAFailure)
{
    std::vector<std::vector<TIfov3Item>> lists;
    CErrInfoStack errors;
    const std::vector<shared_ptr<CDrill>> paths = {makeDrill({{0, 0, 0, 0, 0}, {1, 1, 0, 0, 0}}),
                                                   makeDrill({{50, 0, 0, 0, 0}})};
    ASSERT_TRUE(IFOV3Profiler::Profile(paths, field(30), lists, errors));
    ASSERT_EQ(lists.size(), 2u);
    EXPECT_EQ(lists[0].size(), 2u);
    EXPECT_EQ(lists[1].size(), 1u);
    EXPECT_TRUE(errors.Entries().empty());

    const std::vector<shared_ptr<CDrill>> broken = {paths[0], shared_ptr<CDrill>()};
    EXPECT_FALSE(IFOV3Profiler::Profile(broken, field(30), lists, errors));
    EXPECT_EQ(lists.size(), 1u);
    std::string text;
    errors.GetErrString(text);
    EXPECT_EQ(text, "[IFOV3Profiler::Profile]-[规划失败！]\n");
}
