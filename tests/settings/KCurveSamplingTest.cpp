/*
 * Checks the two functions that evaluate a curve from its points: sampleCurve() builds the polygon
 * to draw and curveValueAt() gives the height at one x. Type 0 is a staircase, 1 straight lines
 * and 2 a spline supplied by the caller. The polygon runs flat out to x 0 and 1, while
 * curveValueAt() answers -1 outside the points.
 */
#include "settings/KCurveSampling.h"

#include "settings/TkSplineFunc.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

const QList<QPointF> three = {QPointF(0.2, 10), QPointF(0.5, 20), QPointF(0.8, 15)};

// Gives both sides of a comparison the same type, so brace lists can serve as expected values.
QList<QPointF> toList(const QPolygonF &p)
{
    return QList<QPointF>(p.begin(), p.end());
}

} // namespace

TEST(KCurveSampling, StaircaseAndLines)
{
    auto spline = std::make_shared<TkSplineFunc>();
    // A step holds its height up to the next x and then jumps, so each inner x appears twice, as
    // with (0.5, 10) and (0.5, 20).
    EXPECT_EQ(toList(sampleCurve(2000, three, spline, 0)),
              QList<QPointF>({{0, 10}, {0.2, 10}, {0.5, 10}, {0.5, 20}, {0.8, 20}, {0.8, 15}, {1, 15}}));
    EXPECT_EQ(toList(sampleCurve(2000, three, spline, 1)),
              QList<QPointF>({{0, 10}, {0.2, 10}, {0.5, 20}, {0.8, 15}, {1, 15}}));
    // An unknown type or fewer than two points gives an empty polygon.
    EXPECT_TRUE(sampleCurve(2000, three, spline, 3).isEmpty());
    EXPECT_TRUE(sampleCurve(2000, three, spline, -1).isEmpty());
    EXPECT_TRUE(sampleCurve(2000, {QPointF(0.5, 1)}, spline, 0).isEmpty());
    EXPECT_TRUE(sampleCurve(2000, {}, spline, 2).isEmpty());
}

TEST(KCurveSampling, SplineSamplesRunFlatToBothEnds)
{
    auto spline = std::make_shared<TkSplineFunc>();
    const QList<QPointF> points = {QPointF(0.2, 0.2), QPointF(0.8, 0.8)};
    const QPolygonF polygon = sampleCurve(2000, points, spline, 2);
    // 1001 samples from the spline plus the two flat ends.
    ASSERT_EQ(polygon.size(), 1003);
    EXPECT_EQ(polygon.first(), QPointF(0, 0.2));
    // Index 0 is the flat end, so the spline samples take indexes 1 to 1001.
    EXPECT_EQ(polygon.at(1), QPointF(0.2, 0.2));
    EXPECT_EQ(polygon.at(1001), QPointF(0.8, 0.8));
    EXPECT_EQ(polygon.last(), QPointF(1, 0.8));
    // The function received the points: it answers without another hand-over.
    EXPECT_NEAR(spline->valueAt(0.35), 0.2937434, 1e-7);
    EXPECT_TRUE(sampleCurve(2000, points, nullptr, 2).isEmpty());
}

TEST(KCurveSampling, ValueAt)
{
    auto spline = std::make_shared<TkSplineFunc>();
    // At 0.35, halfway between 0.2 and 0.5, lines give 15 and the staircase 10. At exactly 0.5 the
    // earlier gap decides, so the staircase still gives 10.
    const struct { double x; int type; double expected; } cases[] = {
        {0.35, 1, 15}, {0.35, 0, 10}, {0.5, 1, 20}, {0.5, 0, 10}, {0.2, 0, 10}, {0.8, 1, 15},
        {0.1, 0, -1}, {0.1, 1, -1}, {0.9, 0, -1}, {0.9, 1, -1}, {0.35, -1, -1},
    };
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(curveValueAt(c.x, three, spline, c.type), c.expected) << c.x << " type " << c.type;

    spline->setControlPoints(three);
    EXPECT_DOUBLE_EQ(curveValueAt(0.5, three, spline, 2), spline->valueAt(0.5));
    // Type 7 is answered by the spline here, whereas sampleCurve() rejects types above 2.
    EXPECT_DOUBLE_EQ(curveValueAt(0.5, three, spline, 7), spline->valueAt(0.5));
    EXPECT_EQ(curveValueAt(0.5, three, nullptr, 2), -1.0);

    for (double x : {0.0, 0.3, 1.0})
        for (int type : {0, 1, 2}) {
            EXPECT_EQ(curveValueAt(x, {QPointF(0.3, 1)}, spline, type), -1.0);
            EXPECT_EQ(curveValueAt(x, {}, spline, type), -1.0);
        }
    // Comparisons with NaN are false, so no gap holds it.
    EXPECT_EQ(curveValueAt(std::nan(""), three, spline, 1), -1.0);
    // Points out of order: the first gap in list order that holds x decides.
    EXPECT_EQ(curveValueAt(0.5, {QPointF(0.2, 1), QPointF(0.9, 2), QPointF(0.4, 3), QPointF(0.95, 4)}, spline, 1),
              1.0 + (0.5 - 0.2) / 0.7);
    // The gap from 0.2 to 0.1 does not hold 0.3; the next one, from 0.1 to 0.6, does, and its left
    // point gives 2.
    EXPECT_EQ(curveValueAt(0.3, {QPointF(0.2, 1), QPointF(0.1, 2), QPointF(0.6, 3)}, spline, 0), 2.0);
}
