/*
 * Checks the clipping of single segments and of whole polylines against a fixed 10 by 10 box at
 * the origin. A table drives the segment clipper, whose return code tells which ends were moved.
 * The chain test passes polygons that may cross the box edge and looks at the verdict returned and
 * at the tags of the points written to the output list.
 */
#include "entities/PolylineClipping.h"

#include <array>
#include <gtest/gtest.h>

namespace {
const QRectF box(QPointF(0, 0), QPointF(10, 10));

// Plain arrays compare with == and print their numbers when an expectation fails.
std::vector<std::array<double, 3>> tagged(const std::vector<KClipPoint> &out)
{
    std::vector<std::array<double, 3>> v;
    for (const KClipPoint &p : out)
        v.push_back({p.x, p.y, double(p.tag)});
    return v;
}
} // namespace

TEST(PolylineClipping, SegmentCodes)
{
    // Code 0 is a miss, 1 keeps both ends, 2 moves the start, 3 the end and 4 both. From (5, 5) to
    // (20, 12) the edge x = 10 is met a third of the way along, so y = 5 + 7 / 3.
    const struct { QPointF p0, p1; int code; QPointF e0, e1; } table[] = {
        {{2, 2}, {10, 5}, 1, {2, 2}, {10, 5}},           // ends on the edge: inside
        {{-5, 5}, {5, 5}, 2, {0, 5}, {5, 5}},
        {{5, 5}, {15, 15}, 3, {5, 5}, {10, 10}},
        {{5, 5}, {20, 12}, 3, {5, 5}, {10, 5 + 7.0 / 3}},
        {{-5, 5}, {15, 5}, 4, {0, 5}, {10, 5}},
        {{-1, -10}, {3, 12}, 4, {-1 + 40.0 / 22, 0}, {-1 + 80.0 / 22, 10}}, // crosses x = 0 below the box, enters through the top
        {{-5, -5}, {-1, 20}, 0, {}, {}},
        {{-5, 12}, {12, 30}, 0, {}, {}},
    };
    for (const auto &row : table) {
        QPointF e0, e1;
        const int code = clipSegmentToRect(row.p0, row.p1, box, e0, e1);
        EXPECT_EQ(code, row.code) << row.p0.x() << "," << row.p0.y();
        // A miss has no end points to compare, and a wrong code is already reported.
        if (code == row.code && code != 0) {
            EXPECT_NEAR(e0.x(), row.e0.x(), 1e-12);
            EXPECT_NEAR(e0.y(), row.e0.y(), 1e-12);
            EXPECT_NEAR(e1.x(), row.e1.x(), 1e-12);
            EXPECT_NEAR(e1.y(), row.e1.y(), 1e-12);
        }
    }
}

TEST(PolylineClipping, ChainVerdicts)
{
    std::vector<KClipPoint> out;
    // Tags are 0 outside, 1 at a cut and 2 inside; this mixed chain gives verdict 1.
    EXPECT_EQ(polygonToVertexList(QPolygonF({QPointF(-5, 5), QPointF(5, 5), QPointF(15, 5)}), box, out), 1);
    EXPECT_EQ(tagged(out), (std::vector<std::array<double, 3>>{{-5, 5, 0}, {0, 5, 1}, {5, 5, 2}, {10, 5, 1}, {15, 5, 0}}));
    out.clear();
    EXPECT_EQ(polygonToVertexList(QPolygonF({QPointF(1, 1), QPointF(5, 5), QPointF(9, 1)}), box, out), 2);
    for (const KClipPoint &p : out)
        EXPECT_EQ(p.tag, 2);
    out.clear();
    // Surrounds the box without crossing it.
    EXPECT_EQ(polygonToVertexList(QPolygonF({QPointF(-5, -5), QPointF(15, -5), QPointF(15, 15), QPointF(-5, 15), QPointF(-5, -5)}), box, out), 0);
    for (const KClipPoint &p : out)
        EXPECT_EQ(p.tag, 0);
    out.clear();
    EXPECT_EQ(polygonToVertexList(QPolygonF({QPointF(1, 1)}), box, out), -1);
    EXPECT_TRUE(out.empty());
    // Starting on the boundary and running out: one of the coinciding points stays.
    EXPECT_EQ(polygonToVertexList(QPolygonF({QPointF(10, 5), QPointF(20, 5), QPointF(30, 5)}), box, out), 1);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].x, 10);
    EXPECT_EQ(out[1].x, 20);
    // A touching point takes its neighbours' tag.
    out.clear();
    // The last segment enters the box at (0, 8), hence verdict 1, while the mere touch at (0, 5)
    // stays tagged as outside.
    EXPECT_EQ(polygonToVertexList(QPolygonF({QPointF(-5, 5), QPointF(0, 5), QPointF(-5, 8), QPointF(5, 8)}), box, out), 1);
    EXPECT_EQ(out[1].tag, 0);
}
