/*
 * Checks the geometry helpers for editing outlines: removing needless vertices and fold-backs,
 * merging or splitting pieces, building rectangles and measuring how far two pieces lie apart.
 * Pieces are passed as plain number lists, where four values are a line's end points and five are
 * an arc's centre, radius and two angles. Several helpers write their result into the list they
 * are given, so the tests pass a copy and check both the returned flag and the list afterwards.
 */
#include "entities/OutlineEditing.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

namespace {
using V = QList<KPolylineVertex>;
// The cast is unchecked, so the handle must be non-null and hold a polyline. Callers assert the
// handle first.
int vertexCount(const KEntityHandle &h)
{
    return static_cast<const KEntityPolyline &>(*h).vertexCount();
}
void expectList(const QList<double> &got, const QList<double> &want)
{
    // A failed ASSERT leaves only this helper, not the calling test. It is needed here because the
    // loop indexes both lists by the size of one.
    ASSERT_EQ(got.size(), want.size());
    for (int i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], want[i], 1e-9) << i;
}
} // namespace

TEST(OutlineEditing, SimplifyPolyline)
{
    KEntityHandle straight(new KEntityPolyline({{0, 0, 0}, {5, 0, 0}, {10, 0, 0}, {10, 10, 0}}));
    straight->setLayer(9);
    // The vertex at (5, 0) lies on the straight line between its neighbours and is dropped,
    // leaving three. The result is a new entity, so the layer has to be carried over.
    const KEntityHandle s = simplifyPolyline(straight, 0.001, 4e-5);
    ASSERT_TRUE(s);
    EXPECT_EQ(vertexCount(s), 3);
    EXPECT_EQ(s->layer(), 9);
    const KEntityHandle dup = simplifyPolyline(
        KEntityHandle(new KEntityPolyline({{0, 0, 0}, {0.0005, 0, 0}, {10, 0, 0}, {10, 5, 0}})), 0.001, 4e-5);
    ASSERT_TRUE(dup);
    EXPECT_EQ(vertexCount(dup), 3);
    // A null handle is the answer for a two-point polyline as well as for null input, so the
    // result must be tested before use.
    EXPECT_FALSE(simplifyPolyline(KEntityHandle(new KEntityPolyline({{0, 0, 0}, {1, 0, 0}})), 0.001, 4e-5));
    EXPECT_FALSE(simplifyPolyline(KEntityHandle(), 0.001, 4e-5));
    // A tiny arc goes, a real one stays.
    const KEntityHandle arcs = simplifyPolyline(
        KEntityHandle(new KEntityPolyline({{0, 0, 1}, {0.0001, 0, 0}, {10, 0, 1}, {20, 0, 0}})), 0.001, 4e-5);
    ASSERT_TRUE(arcs);
    const V v = static_cast<const KEntityPolyline &>(*arcs).vertices();
    ASSERT_EQ(v.size(), 3);
    // A bulge of 1 is a half circle. The arc with a chord of 0.0001 is gone, so index 1 is now the
    // vertex that starts the 10 mm arc.
    EXPECT_EQ(v[1].bulge, 1);
}

TEST(OutlineEditing, LinesOverlap)
{
    // The last column is the first piece after the call: the union of both when they overlap,
    // otherwise unchanged. Pieces that only touch end to end, such as 0 to 10 and 10 to 20, do not
    // count as overlapping.
    const struct { QList<double> a, b; bool result; QList<double> after; } table[] = {
        {{0, 0, 10, 0}, {5, 0, 15, 0}, true, {0, 0, 15, 0}},
        {{0, 0, 10, 0}, {10, 0, 20, 0}, false, {0, 0, 10, 0}},
        {{0, 0, 10, 0}, {2, 0, 8, 0}, true, {0, 0, 10, 0}},
        {{0, 0, 10, 0}, {0, 1, 10, 1}, false, {0, 0, 10, 0}},
        {{2, 0, 8, 0}, {0, 0, 10, 0}, true, {0, 0, 10, 0}},
        {{5, 0, 15, 0}, {0, 0, 10, 0}, true, {0, 0, 15, 0}},
        {{0, 0, 10, 0}, {0, 0, 0, 5}, false, {0, 0, 10, 0}},
        {{0, 0, 5, M_PI / 4, M_PI / 2}, {0, 0, 5, 0, M_PI}, true, {0, 0, 5, 0, M_PI}},
        {{0, 0, 5, 0, 2 * M_PI}, {0, 0, 5, 1, 1 + 2 * M_PI}, true, {0, 0, 5, 0, 2 * M_PI}},
        {{0, 0, 5, 0, 1}, {3, 0, 5, 0, 1}, false, {0, 0, 5, 0, 1}},
    };
    for (const auto &row : table) {
        QList<double> a = row.a;
        // A realistic editor tolerance.
        EXPECT_EQ(linesOverlap(a, row.b, 1e-4), row.result);
        expectList(a, row.after);
    }
    QList<double> a = {0, 0, 5, 0, M_PI / 2};
    ASSERT_TRUE(linesOverlap(a, {0, 0, 5, M_PI / 4, M_PI}, 1e-4));
    // The merged arc covers 0 to pi, but which of the two values holds which end is left open,
    // hence the minimum and maximum.
    EXPECT_NEAR(std::min(a[3], a[4]), 0, 1e-12);
    EXPECT_NEAR(std::max(a[3], a[4]), M_PI, 1e-12);
    // Three values describe neither a line nor an arc, so even two equal lists are rejected.
    QList<double> bad = {1, 2, 3};
    EXPECT_FALSE(linesOverlap(bad, {1, 2, 3}, 0));
}

TEST(OutlineEditing, LinesIntersect)
{
    QList<double> a = {0, 0, 10, 0};
    EXPECT_TRUE(linesIntersect(a, {5, -5, 5, 5}, 1e-6));
    // On success the list is replaced by the pieces on both sides of the crossing at (5, 0): first
    // the two of the first line, then the two of the second, four numbers each.
    expectList(a, {0, 0, 5, 0, 5, 0, 10, 0, 5, -5, 5, 0, 5, 0, 5, 5});
    a = {0, 0, 10, 0};
    EXPECT_TRUE(linesIntersect(a, {10, -5, 10, 5}, 1e-6));
    // The crossing is at the end of the first line, so that line stays whole. Three pieces remain
    // instead of four, with none of zero length.
    expectList(a, {0, 0, 10, 0, 10, -5, 10, 0, 10, 0, 10, 5});
    a = {0, 0, 10, 0};
    EXPECT_FALSE(linesIntersect(a, {0, 1, 10, 1}, 1e-6));
    expectList(a, {0, 0, 10, 0});
    a = {0, 0, 10};
    EXPECT_FALSE(linesIntersect(a, {0, 1, 10, 1}, 1e-6));
}

TEST(OutlineEditing, RectangleOutline)
{
    const auto pts = [](const KEntityPolyline &p) {
        QList<QPointF> out;
        // Rounding to nine decimals removes noise from the corner calculation, so the points can
        // be compared as whole lists.
        for (const KPolylineVertex &v : p.vertices())
            out.append(QPointF(std::round(v.x * 1e9) / 1e9, std::round(v.y * 1e9) / 1e9));
        return out;
    };
    // The rectangle is given by its centre, width and height. Corner 0 is the lower left and
    // corner 2 the upper right, and the flag after the corner reverses the direction to clockwise.
    EXPECT_EQ(pts(rectangleToPolyline(0, 0, 10, 4, 0, 0, false, 0)),
              (QList<QPointF>{{-5, -2}, {5, -2}, {5, 2}, {-5, 2}, {-5, -2}}));
    EXPECT_EQ(pts(rectangleToPolyline(0, 0, 10, 4, 0, 2, false, 0)),
              (QList<QPointF>{{5, 2}, {-5, 2}, {-5, -2}, {5, -2}, {5, 2}}));
    EXPECT_EQ(pts(rectangleToPolyline(0, 0, 10, 4, 0, 0, true, 0)),
              (QList<QPointF>{{-5, -2}, {-5, 2}, {5, 2}, {5, -2}, {-5, -2}}));
    EXPECT_EQ(rectangleToPolyline(0, 0, 10, 4, 2.5, 0, false, 0).vertexCount(), 5); // 2.5 > hh: sharp
    // A radius of exactly half the side is still accepted. Each corner contributes two vertices,
    // and the closing one makes nine.
    const KEntityPolyline round = rectangleToPolyline(0, 0, 10, 10, 5, 0, false, 0);
    EXPECT_EQ(round.vertexCount(), 9);
    EXPECT_FALSE(round.isClockwise());
    // Bulge is the tangent of a quarter of the swept angle, so a 90 degree corner gives tan(pi /
    // 8).
    EXPECT_NEAR(round.vertices()[1].bulge, std::tan(M_PI / 8), 1e-15);
    const KEntityPolyline rev = rectangleToPolyline(0, 0, 10, 10, 2, 1, true, M_PI / 6);
    EXPECT_TRUE(rev.isClockwise());
    EXPECT_TRUE(rev.isClosed());
    // Without a width there is no rectangle, and the result is an empty polyline rather than a
    // flat one.
    EXPECT_EQ(rectangleToPolyline(0, 0, 0, 4, 0, 0, false, 0).vertexCount(), 0);
    // A start corner outside 0..3 is taken modulo 4.
    EXPECT_EQ(pts(rectangleToPolyline(0, 0, 10, 4, 0, 6, false, 0)), pts(rectangleToPolyline(0, 0, 10, 4, 0, 2, false, 0)));
    // In C++ -1 % 4 is -1, so negative corners need a modulo that wraps upwards: -1 becomes 3.
    EXPECT_EQ(pts(rectangleToPolyline(0, 0, 10, 4, 0, -1, false, 0)), pts(rectangleToPolyline(0, 0, 10, 4, 0, 3, false, 0)));
}

TEST(OutlineEditing, DropFoldBacks)
{
    // Closed outlines as cyclic vertex lists (no closing vertex), tol 0.01.
    struct Row
    {
        const char *what;
        V cyclic;
        bool dropped;
        QPointF joined; // the vertex that takes the tip's place
    };
    // When a fold-back is dropped, the two vertices at the tip are replaced by their midpoint:
    // (30, 10) and (29.985, 10.003) become (29.9925, 10.0015). The second row is the first outline
    // listed from another vertex, which checks the wrap from last to first.
    const Row table[] = {
        {"back along the side before", {{10, 10, 0}, {30, 10, 0}, {29.985, 10.003, 0}, {30, 30, 0}, {10, 30, 0}}, true,
         {29.9925, 10.0015}},
        {"the tip first", {{30, 10, 0}, {29.985, 10.003, 0}, {30, 30, 0}, {10, 30, 0}, {10, 10, 0}}, true,
         {29.9925, 10.0015}},
        {"onto the side after and back", {{10, 10, 0}, {29.997, 10.015, 0}, {30, 10, 0}, {30, 30, 0}, {10, 30, 0}}, true,
         {29.9985, 10.0075}},
        {"back farther than twice the tolerance", {{10, 10, 0}, {30, 10, 0}, {29.979, 10.001, 0}, {30, 30, 0}, {10, 30, 0}},
         false, {}},
        {"back onto an arc", {{10, 10, 0}, {30, 10, 0}, {29.985, 10.003, 0.2}, {30, 30, 0}, {10, 30, 0}}, false, {}},
        {"a chamfer", {{10, 10, 0}, {29.995, 10, 0}, {30, 10.005, 0}, {30, 30, 0}, {10, 30, 0}}, false, {}},
        {"a spike on a triangle", {{0, 0, 0}, {20, 0, 0}, {19.99, 0.002, 0}, {0, 20, 0}}, true, {19.995, 0.001}},
        {"a triangle", {{0, 0, 0}, {20, 0, 0}, {0, 20, 0}}, false, {}},
    };
    for (const Row &row : table) {
        SCOPED_TRACE(row.what);
        V v = row.cyclic;
        ASSERT_EQ(dropFoldBacks(v, 0.01), row.dropped);
        if (!row.dropped) {
            EXPECT_EQ(v.size(), row.cyclic.size());
            continue;
        }
        ASSERT_EQ(v.size(), row.cyclic.size() - 1);
        // Searches by position because the index of the joined vertex depends on where the list
        // starts.
        const bool found = std::any_of(v.begin(), v.end(), [&row](const KPolylineVertex &w) {
            return std::hypot(w.x - row.joined.x(), w.y - row.joined.y()) < 1e-12;
        });
        EXPECT_TRUE(found);
    }
}

TEST(OutlineEditing, DropFoldBacksTakesOutStretchesDrawnTwice)
{
    struct Row
    {
        const char *what;
        V cyclic;
        QLineF stretch; // empty: nothing taken out
    };
    // Each stretch runs from the tip back to the nearer of its two neighbours. In the third row
    // the path returns past (10, 0), yet only the part from (10, 0) to (10, 5) was drawn twice.
    const Row table[] = {
        {"back 0.03 along the side before", {{10, 10, 0}, {30, 10, 0}, {29.97, 10.003, 0}, {30, 30, 0}, {10, 30, 0}},
         {30, 10, 29.97, 10.003}},
        {"a stub out and back", {{0, 0, 0}, {10, 0, 0}, {10, 5, 0}, {15, 5, 0}, {10, 5.002, 0}, {10, 10, 0}, {0, 10, 0}},
         {10, 5, 15, 5}},
        {"back past the corner it came from", {{0, 0, 0}, {10, 0, 0}, {10, 5, 0}, {10, -2, 0}}, {10, 0, 10, 5}},
        {"back 0.012 off the side", {{10, 10, 0}, {30, 10, 0}, {29.97, 10.012, 0}, {30, 30, 0}, {10, 30, 0}}, {}},
    };
    for (const Row &row : table) {
        SCOPED_TRACE(row.what);
        V v = row.cyclic;
        QList<QLineF> doubled;
        // Passing a list for the doubled stretches also permits longer fold-backs: 0.03 is
        // accepted here, though without the list 0.021 was too far. The sideways limit still
        // holds, so 0.012 off the side is refused at a tolerance of 0.01.
        ASSERT_EQ(dropFoldBacks(v, 0.01, &doubled), !row.stretch.isNull());
        if (row.stretch.isNull()) {
            EXPECT_EQ(v.size(), row.cyclic.size());
            EXPECT_TRUE(doubled.isEmpty());
            continue;
        }
        EXPECT_EQ(v.size(), row.cyclic.size() - 1) << "only the tip went";
        ASSERT_EQ(doubled.size(), 1);
        const QLineF &d = doubled[0];
        // The direction of a reported stretch is not fixed, so either order of its ends is
        // accepted.
        EXPECT_TRUE(d == row.stretch || QLineF(d.p2(), d.p1()) == row.stretch);
    }
}

TEST(OutlineEditing, PieceSpreadAcrossKinds)
{
    // A flat arc over the line from (0, 0) to (10, 0): its middle rises 0.005.
    const double sweep = 4 * std::atan(0.001), r = 5 / std::sin(sweep / 2);
    const double arc[5] = {5, 0.005 - r, r, M_PI / 2 + sweep / 2, M_PI / 2 - sweep / 2};
    const double line[4] = {0, 0, 10, 0};
    EXPECT_NEAR(pieceSpread(arc, 5, line, 4), 0.005, 1e-6);
    // The arguments are not interchangeable across kinds: an arc can be measured against a line,
    // but a line against an arc gives infinity.
    EXPECT_TRUE(std::isinf(pieceSpread(line, 4, arc, 5)));
    // A sweep of 4 radians is more than a half turn, and such an arc is not comparable with a
    // line.
    const double halfTurnAndMore[5] = {5, 0, 5, 0, 4};
    EXPECT_TRUE(std::isinf(pieceSpread(halfTurnAndMore, 5, line, 4)));
    const double shifted[4] = {0, 0.003, 10, 0.003};
    EXPECT_DOUBLE_EQ(pieceSpread(shifted, 4, line, 4), 0.003);
}
