/*
 * Generates hatch lines for closed contours and checks them first against hand-computed positions
 * on squares, then against Boost.Geometry on random regions. Contours go in as one list, outer
 * ring and islands alike, and the fill is even-odd. The scan modes return one two-point contour
 * per piece of a line, while the bow mode joins pieces into zigzag paths. Input out of range gives
 * an empty result, which is tested in all modes under a time limit.
 */
#include "entities/KHatchGenerator.h"
#include "VarnokTest.h"

#include <gtest/gtest.h>

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/linestring.hpp>
#include <boost/geometry/geometries/multi_linestring.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>

#include <QElapsedTimer>

#include <algorithm>
#include <cmath>
#include <random>

namespace bg = boost::geometry;

namespace {

// The first corner is not repeated at the end; the closed flag alone stands for the last edge.
HatchContour rect(double x1, double y1, double x2, double y2)
{
    HatchContour c;
    c.closed = true;
    c.addPoint(x1, y1);
    c.addPoint(x2, y1);
    c.addPoint(x2, y2);
    c.addPoint(x1, y2);
    return c;
}

std::vector<HatchContour> run(const KHatchGenerator &g, const std::vector<HatchContour> &contours)
{
    std::vector<HatchContour> out;
    g.makeHatchLines(contours, out);
    return out;
}

} // namespace

TEST(KHatchGenerator, ScanLinesOnTheSquare)
{
    struct Case
    {
        const char *name;
        int mode;
        bool average;
        double startOffset;
        double top;
        std::vector<double> ys;
    };
    // The height modulo the spacing is split between bottom and top: 10.5 leaves 0.5, so the first
    // line lies at 0.25 and the eleventh at 10.25. At height 10 nothing is left, so lines start on
    // the bottom edge, and the one on the top edge is left out. averageSpace also drops the line
    // on the bottom edge, and startOffset 2 moves the first line to y 2.
    const std::vector<Case> cases = {
        {"one-way", KHatchGenerator::OneWay, false, 0, 10, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"kind 6", KHatchGenerator::ScanLines, false, 0, 10, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"averageSpace", KHatchGenerator::OneWay, true, 0, 10, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"startOffset", KHatchGenerator::OneWay, false, 2, 10, {2, 3, 4, 5, 6, 7, 8, 9}},
        {"centred remainder", KHatchGenerator::OneWay, false, 0, 10.5,
         {0.25, 1.25, 2.25, 3.25, 4.25, 5.25, 6.25, 7.25, 8.25, 9.25, 10.25}},
        {"two-way", KHatchGenerator::TwoWay, false, 0, 10, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
    };
    for (const Case &tc : cases) {
        SCOPED_TRACE(tc.name);
        KHatchGenerator g;
        g.spacing = 1;
        g.mode = tc.mode;
        g.averageSpace = tc.average;
        g.startOffset = tc.startOffset;
        const auto out = run(g, {rect(0, 0, 10, tc.top)});
        ASSERT_EQ(out.size(), tc.ys.size());
        for (size_t i = 0; i < out.size(); ++i) {
            ASSERT_EQ(out[i].size(), 2);
            EXPECT_FALSE(out[i].closed);
            // In two-way mode the lines with an odd index run from right to left; their positions
            // are the same as in one-way mode.
            const bool reversed = tc.mode == KHatchGenerator::TwoWay && i % 2 == 1;
            EXPECT_NEAR(out[i].points[0].y(), tc.ys[i], 1e-12);
            EXPECT_NEAR(out[i].points[1].y(), tc.ys[i], 1e-12);
            EXPECT_DOUBLE_EQ(out[i].points[0].x(), reversed ? 10 : 0);
            EXPECT_DOUBLE_EQ(out[i].points[1].x(), reversed ? 0 : 10);
        }
    }
}

TEST(KHatchGenerator, IslandSplitsLinesAndVerticalAngle)
{
    KHatchGenerator g;
    g.spacing = 1;
    auto island = rect(3, 3, 7, 7);
    // The island is wound against the outer square here, but the random test below passes rings
    // that all turn the same way, so callers need not rely on a winding.
    std::reverse(island.points.begin(), island.points.end());
    const auto out = run(g, {rect(0, 0, 10, 10), island});
    // Lines 0..2 and 8..9 whole, 3..7 in two pieces.
    ASSERT_EQ(out.size(), 5u + 5u * 2u);
    for (const HatchContour &h : out) {
        const double y = h.points[0].y();
        // Lines exactly on the island's lower and upper edge, y 3 and y 7, are split as well,
        // which makes five split lines and not three.
        if (y >= 3 && y <= 7) {
            const bool left = h.points[0].x() == 0;
            EXPECT_DOUBLE_EQ(h.points[0].x(), left ? 0 : 7);
            EXPECT_DOUBLE_EQ(h.points[1].x(), left ? 3 : 10);
        } else {
            EXPECT_DOUBLE_EQ(h.points[1].x() - h.points[0].x(), 10);
        }
    }

    // Angles are in radians. The tolerances allow for the rounding of turning the region and
    // turning the lines back.
    g.angle = M_PI / 2;
    const auto vertical = run(g, {rect(0, 0, 10, 10)});
    ASSERT_EQ(vertical.size(), 10u);
    for (const HatchContour &h : vertical) {
        EXPECT_NEAR(h.points[0].x(), h.points[1].x(), 1e-12);
        EXPECT_NEAR(std::fabs(h.points[1].y() - h.points[0].y()), 10, 1e-12);
    }
    // Spacing measured along x: ten distinct columns one apart.
    std::vector<double> xs;
    for (const HatchContour &h : vertical)
        xs.push_back(h.points[0].x());
    // Sorted first, because only the spacing is checked here and not the order in which the
    // columns come out.
    std::sort(xs.begin(), xs.end());
    for (size_t i = 1; i < xs.size(); ++i)
        EXPECT_NEAR(xs[i] - xs[i - 1], 1, 1e-9);
}

TEST(KHatchGenerator, BowZigzagOnTheSquare)
{
    KHatchGenerator g;
    g.spacing = 1;
    g.mode = KHatchGenerator::Bow;
    const auto out = run(g, {rect(0, 0, 10, 10)});
    ASSERT_EQ(out.size(), 1u);
    const auto &p = out[0].points;
    // (0,1) (10,1) (10,2) (0,2) (0,3) ... ending with the scan segment at y 10.
    ASSERT_EQ(p.size(), 20u);
    for (int line = 1; line <= 10; ++line) {
        const bool leftFirst = line % 2 == 1;
        const QPointF a = p[size_t(2 * (line - 1))], b = p[size_t(2 * (line - 1) + 1)];
        EXPECT_NEAR(a.y(), line, 1e-12);
        EXPECT_NEAR(b.y(), line, 1e-12);
        EXPECT_DOUBLE_EQ(a.x(), leftFirst ? 0 : 10);
        EXPECT_DOUBLE_EQ(b.x(), leftFirst ? 10 : 0);
    }

    // An island: every scan segment of the even-odd fill is covered once,
    // nothing crosses the island.
    auto island = rect(3.5, 3.5, 6.5, 6.5);
    std::reverse(island.points.begin(), island.points.end());
    const auto withIsland = run(g, {rect(0, 0, 10, 10), island});
    ASSERT_GE(withIsland.size(), 2u);
    for (const HatchContour &h : withIsland) {
        for (size_t i = 1; i < h.points.size(); ++i) {
            const QPointF a = h.points[i - 1], b = h.points[i];
            // Joining strokes are tested like scan strokes. A stroke at y 4 from x 0 to x 10 has
            // its middle at (5, 4), inside the island, and would be reported. The margin of 1e-9
            // lets strokes run along the island's edge.
            const QPointF mid = (a + b) / 2;
            EXPECT_FALSE(mid.x() > 3.5 + 1e-9 && mid.x() < 6.5 - 1e-9 && mid.y() > 3.5 + 1e-9
                         && mid.y() < 6.5 - 1e-9)
                << "segment crosses the island at " << mid.x() << "," << mid.y();
        }
    }
}

TEST(KHatchGenerator, OpenOrShortContoursGiveNothing)
{
    KHatchGenerator g;
    g.spacing = 1;
    // The same square gives ten lines in the first test, so only the closed flag makes the
    // difference here. The second contour is closed but encloses no area with its two points.
    HatchContour open = rect(0, 0, 10, 10);
    open.closed = false;
    HatchContour two;
    two.closed = true;
    two.addPoint(0, 0);
    two.addPoint(10, 10);
    for (int mode : {0, 1, 2, 3}) {
        g.mode = mode;
        EXPECT_TRUE(run(g, {open, two}).empty());
        EXPECT_TRUE(run(g, {}).empty());
    }
}

TEST(KHatchGenerator, HostileNumbersAreRefusedQuickly)
{
    QElapsedTimer timer;
    timer.start();
    struct Case
    {
        const char *name;
        double spacing;
        double angle;
        double size;
    };
    // NaN makes every ordered comparison false, so a guard that only asks whether the spacing is
    // too small would let it pass. 2000 / 0.001 would be two million lines, and in the huge region
    // the count exceeds any integer type.
    const std::vector<Case> cases = {
        {"zero spacing", 0, 0, 10},
        {"tiny spacing", 0.0009, 0, 10},
        {"negative spacing", -1, 0, 10},
        {"NaN spacing", std::nan(""), 0, 10},
        {"NaN angle", 1, std::nan(""), 10},
        {"too many lines", 0.001, 0, 2000},
        {"huge region", 1, 0, 1e300},
    };
    for (const Case &tc : cases) {
        SCOPED_TRACE(tc.name);
        for (int mode : {0, 1, 2, 3}) {
            KHatchGenerator g;
            g.spacing = tc.spacing;
            g.angle = tc.angle;
            g.mode = mode;
            EXPECT_TRUE(run(g, {rect(0, 0, tc.size, tc.size)}).empty());
        }
    }
    HatchContour bad = rect(0, 0, 10, 10);
    // One bad coordinate is enough: the extent of the region, and with it the number of lines, is
    // no longer finite.
    bad.points[2].setY(std::numeric_limits<double>::infinity());
    for (int mode : {0, 1, 2, 3}) {
        KHatchGenerator g;
        g.spacing = 1;
        g.mode = mode;
        EXPECT_TRUE(run(g, {bad}).empty());
    }
    EXPECT_LT(timer.elapsed(), kHangBoundMs);

    // The limit is on lines, not on legitimate fine work.
    KHatchGenerator fine;
    fine.spacing = 0.001;
    // A spacing of 0.001 is accepted while 0.0009 is refused above. 10 / 0.001 gives 10000 lines.
    EXPECT_EQ(run(fine, {rect(0, 0, 10, 10)}).size(), 10000u);
}

namespace {

using BPoint = bg::model::d2::point_xy<double>;
using BPolygon = bg::model::polygon<BPoint>;
using BLine = bg::model::linestring<BPoint>;
using BLines = bg::model::multi_linestring<BLine>;

// Places one corner in each of n equal sectors around the centre. The jitter of at most 0.3 of a
// sector keeps neighbouring corners at least 0.4 of a sector apart, so they go round in order and
// the ring does not cross itself.
std::vector<QPointF> starShape(std::mt19937 &rng, QPointF centre, double rMin, double rMax, int n)
{
    std::uniform_real_distribution<double> radius(rMin, rMax), jitter(-0.3, 0.3);
    std::vector<QPointF> pts;
    for (int i = 0; i < n; ++i) {
        const double a = (i + 0.5 + jitter(rng)) * 2 * M_PI / n;
        const double r = radius(rng);
        pts.emplace_back(centre.x() + r * std::cos(a), centre.y() + r * std::sin(a));
    }
    return pts;
}

} // namespace

TEST(KHatchGenerator, MatchesBoostGeometryClipOnRandomRegions)
{
    std::mt19937 rng(21);
    std::uniform_real_distribution<double> angleDist(-M_PI, M_PI), spacingDist(0.2, 0.9);
    for (int trial = 0; trial < 40; ++trial) {
        SCOPED_TRACE(trial);
        // The sizes keep the rings apart. With at least 7 corners the outer edges stay about 6
        // from the origin, 8 * cos(41 degrees), while an island reaches at most 3.54 + 2.2 = 5.74.
        // The islands lie on either side of x 0 and end at least 1.3 from it.
        const auto outer = starShape(rng, QPointF(0, 0), 8, 10, 7 + trial % 13);
        const auto isle1 = starShape(rng, QPointF(-3.5, 0.5), 0.8, 2.2, 5 + trial % 7);
        const auto isle2 = starShape(rng, QPointF(3.5, -0.5), 0.8, 2.2, 3 + trial % 9);

        KHatchGenerator g;
        g.spacing = spacingDist(rng);
        // Every fifth trial uses angle 0, where no turning takes place; the mode alternates
        // between trials.
        g.angle = trial % 5 == 0 ? 0 : angleDist(rng);
        g.mode = trial % 2 ? KHatchGenerator::TwoWay : KHatchGenerator::OneWay;

        std::vector<HatchContour> contours;
        for (const auto *ring : {&outer, &isle1, &isle2}) {
            HatchContour c;
            c.closed = true;
            for (const QPointF &p : *ring)
                c.addPoint(p);
            contours.push_back(c);
        }
        const auto out = run(g, contours);

        // Oracle in the frame turned by -angle, where lines are horizontal.
        const double c = std::cos(-g.angle), s = std::sin(-g.angle);
        auto turn = [&](const QPointF &p) {
            return QPointF(p.x() * c - p.y() * s, p.x() * s + p.y() * c);
        };
        BPolygon poly;
        double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
        auto addRing = [&](const std::vector<QPointF> &ring, bool inner) {
            bg::model::ring<BPoint> r;
            for (const QPointF &p0 : ring) {
                const QPointF p = turn(p0);
                r.push_back(BPoint(p.x(), p.y()));
                minX = std::min(minX, p.x());
                maxX = std::max(maxX, p.x());
                minY = std::min(minY, p.y());
                maxY = std::max(maxY, p.y());
            }
            // Boost polygons are closed by default and repeat the first point, unlike
            // HatchContour.
            r.push_back(r.front());
            if (inner)
                poly.inners().push_back(r);
            else
                poly.outer() = r;
        };
        addRing(outer, false);
        addRing(isle1, true);
        addRing(isle2, true);
        // Brings the rings into the winding Boost expects. The validity check then makes sure that
        // the reference itself can be relied on, since intersection() has no defined result for an
        // invalid polygon.
        bg::correct(poly);
        ASSERT_TRUE(bg::is_valid(poly));

        std::vector<QLineF> expected;
        const double span = maxY - minY;
        for (double k = 0;; ++k) {
            // Same placement as the centred remainder case: half of what is left over goes below
            // the first line. A line closer than 9.7e-5 to the top is dropped, as with y 10 on the
            // square, but the first line is never dropped.
            const double y = minY + std::fmod(span, g.spacing) / 2 + k * g.spacing;
            if (k > 0 && y > maxY - 9.7e-5)
                break;
            // The line sticks out by 1 on both sides, so it crosses the whole region and its ends
            // never lie on the border.
            BLine line{BPoint(minX - 1, y), BPoint(maxX + 1, y)};
            BLines pieces;
            bg::intersection(line, poly, pieces);
            for (const BLine &piece : pieces) {
                double a = piece.front().x(), b = piece.back().x();
                if (a > b)
                    std::swap(a, b);
                // Passing through a corner can leave a piece of practically no length, which is
                // not a hatch line.
                if (b - a > 1e-12)
                    expected.emplace_back(a, y, b, y);
            }
        }

        std::vector<QLineF> got;
        for (const HatchContour &h : out) {
            ASSERT_EQ(h.size(), 2);
            // Turned into the frame of the reference and put left end first, since two-way mode
            // reverses some lines.
            QPointF a = turn(h.points[0]), b = turn(h.points[1]);
            if (a.x() > b.x())
                std::swap(a, b);
            got.emplace_back(a, b);
        }
        auto byPosition = [](const QLineF &a, const QLineF &b) {
            // Pieces of one line get slightly different y values from the turning. Up to 1e-7 they
            // count as the same line and are ordered by x, far below the smallest spacing of 0.2.
            if (std::fabs(a.y1() - b.y1()) > 1e-7)
                return a.y1() < b.y1();
            return a.x1() < b.x1();
        };
        std::sort(expected.begin(), expected.end(), byPosition);
        std::sort(got.begin(), got.end(), byPosition);
        // Guards against a comparison that passes because both lists are almost empty.
        ASSERT_GT(expected.size(), 20u);
        ASSERT_EQ(got.size(), expected.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(got[i].x1(), expected[i].x1(), 1e-9);
            EXPECT_NEAR(got[i].x2(), expected[i].x2(), 1e-9);
            EXPECT_NEAR(got[i].y1(), expected[i].y1(), 1e-9);
            EXPECT_NEAR(got[i].y2(), expected[i].y2(), 1e-9);
        }
    }
}
