// The nine processing orders as sorted copies: the nesting step, the chain's
// reversals, bands and size runs, layer grouping, drawings that no band fully
// reaches, deep nesting, and every order against the plain reference.

#include "editor/KActionDispatch.h"
#include "editor/KEntitySorter.h"
#include "entities/KEntityCircle.h"
#include "entities/KEntityCustom.h"
#include "entities/KEntityGroup.h"
#include "entities/KEntityLine.h"
#include "entities/KEntityPoint.h"
#include "entities/KEntityPolyline.h"
#include "entities/KEntityRectangle.h"
#include "settings/KUserSetting.h"

#include "SortReference.h"
#include "tests/support/VarnokTest.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace {

using Order = KEntitySorter::Order;

const QList<Order> kAllOrders = {KEntitySorter::Nearest,     KEntitySorter::LeftToRight, KEntitySorter::RightToLeft,
                                 KEntitySorter::TopToBottom, KEntitySorter::BottomToTop, KEntitySorter::InToOut,
                                 KEntitySorter::OutToIn,     KEntitySorter::SmallToBig,  KEntitySorter::BigToSmall};
const QList<Order> kBandOrders = {KEntitySorter::LeftToRight, KEntitySorter::RightToLeft, KEntitySorter::TopToBottom,
                                  KEntitySorter::BottomToTop, KEntitySorter::InToOut,     KEntitySorter::OutToIn};

KEntitySorter::Options plain(bool byLayer = false, bool noReverse = false)
{
    KEntitySorter::Options o;
    o.byLayer = byLayer;
    o.noReverse = noReverse;
    return o;
}

KEntityHandle line(double x1, double y1, double x2, double y2, int layer = 1)
{
    KEntityHandle e(new KEntityLine(x1, y1, x2, y2));
    e->setLayer(layer);
    return e;
}

KEntityHandle circle(double cx, double cy, double r, int layer = 1)
{
    KEntityHandle e(new KEntityCircle(cx, cy, r, 0, false));
    e->setLayer(layer);
    return e;
}

// Takes two corners, while the rectangle entity wants centre and size: (0, 0, 100, 60) becomes
// centre (50, 30), 100 by 60.
KEntityHandle rect(double x0, double y0, double x1, double y1, int layer = 1)
{
    KEntityHandle e(new KEntityRectangle((x0 + x1) / 2, (y0 + y1) / 2, x1 - x0, y1 - y0, 0, 0, false, 0));
    e->setLayer(layer);
    return e;
}

// A closed polyline: its box is exactly the corners given.
KEntityHandle square(double x0, double y0, double x1, double y1)
{
    // The fifth vertex repeats the first, which closes the outline and leaves its start and end at
    // (x0, y0).
    QList<KPolylineVertex> v{{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}, {x0, y0, 0}};
    return KEntityHandle(new KEntityPolyline(v));
}

KEntityHandle point(double x, double y)
{
    return KEntityHandle(new KEntityPoint(x, y));
}

KEntityHandle polyline(const QList<QPointF> &points)
{
    QList<KPolylineVertex> v;
    for (const QPointF &p : points)
        v.append({p.x(), p.y(), 0});
    return KEntityHandle(new KEntityPolyline(v));
}

// Positions of the input's entities in the output (-1 for one not there).
QList<int> positions(const QList<KEntityHandle> &input, const QList<KEntityHandle> &output)
{
    QList<int> out;
    // indexOf compares handles, so an entity that the sort replaced by a reversed copy also counts
    // as not there.
    for (const KEntityHandle &e : input)
        out << output.indexOf(e);
    return out;
}

} // namespace

TEST(KEntitySorterNesting, InnerEntityComesFirstInEveryOrder)
{
    // The rectangle's box reaches further left, right, up, down and out than
    // the circle's: every order alone would take it first. Both entities are
    // closed, so neither is reversed.
    for (Order order : kAllOrders) {
        SCOPED_TRACE(int(order));
        const KEntityHandle outer = rect(0, 0, 100, 60);
        const KEntityHandle inner = circle(50, 30, 10);
        const KEntityHandle far = line(300, 300, 301, 301);
        const QList<KEntityHandle> out = KEntitySorter::sorted({outer, far, inner}, order, plain());
        ASSERT_EQ(out.size(), 3);
        // A missing inner entity would give -1 and pass this comparison, so its presence is
        // checked as well.
        EXPECT_LT(out.indexOf(inner), out.indexOf(outer));
        EXPECT_GE(out.indexOf(inner), 0);
    }
}

TEST(KEntitySorterNesting, LaterOfTwoEqualBoxesComesFirstAndPositionsBecomeOrderNumbers)
{
    // The circle's box is (0, 0) to (10, 10) as well, so a and b contain each other and only their
    // place in the list can decide.
    const KEntityHandle a = square(0, 0, 10, 10), b = circle(5, 5, 5), c = line(20, 0, 30, 0);
    EXPECT_EQ(KEntitySorter::nested({a, b, c}), (QList<KEntityHandle>{b, a, c}));
    // The numbers are places in the input, not in the result: b comes out first and still holds 1.
    EXPECT_EQ(a->order(), 0);
    EXPECT_EQ(b->order(), 1);
    EXPECT_EQ(c->order(), 2);

    // One entity: its number is left alone.
    const KEntityHandle single = line(0, 0, 1, 1);
    single->setOrder(42);
    EXPECT_EQ(KEntitySorter::nested({single}), QList<KEntityHandle>{single});
    EXPECT_EQ(single->order(), 42);
}

TEST(KEntitySorterNesting, EqualsTheLevelByLevelDefinitionOnMixedNests)
{
    // Rings within rings, side by side, touching edges and equal boxes, in a
    // shuffled list.
    std::mt19937 rng(7);
    QList<KEntityHandle> list;
    for (int nest = 0; nest < 6; ++nest) {
        const double cx = 100 * nest;
        // Ring r reaches 4 * r from the centre, 32 at most, and the centres are 100 apart, so no
        // nest touches its neighbour.
        for (int r = 1; r <= 8; ++r)
            list << rect(cx - r * 4, -r * 4, cx + r * 4, r * 4);
        // At the centre the smallest ring, the circle and the last rectangle share one box, which
        // tries the rule for equal boxes. The line's box has no height and touches the sides of
        // ring 2, from -8 to 8.
        list << circle(cx, 0, 4) << circle(cx + 2, 0, 1) << line(cx - 8, 0, cx + 8, 0) << rect(cx - 4, -4, cx + 4, 4);
    }
    std::shuffle(list.begin(), list.end(), rng);
    EXPECT_EQ(SortReference::signatures(KEntitySorter::nested(list)),
              SortReference::signatures(SortReference::nested(list)));
}

TEST(KEntitySorterNesting, SelectedGroupBecomesANewGroupThatKeepsItsAttributes)
{
    const KEntityHandle frame = rect(0, 0, 40, 40, 5);
    const KEntityHandle hole = circle(20, 20, 5, 5);
    // The members go in with the frame first, so the nesting step has to swap them inside the
    // group.
    KEntityHandle group(new KEntityGroup({frame, hole}));
    group->setLayer(5);
    group->setFlag(KEntity::Marker);
    group->setFlag(KEntity::Selected);
    group->setModule(3);
    group->setUsrExt({{QStringLiteral("part"), QStringLiteral("A-17")}});
    const KEntityHandle other = line(100, 0, 110, 0);

    for (Order order : kAllOrders) {
        SCOPED_TRACE(int(order));
        const QList<KEntityHandle> out = KEntitySorter::sorted({group, other}, order, plain());
        ASSERT_EQ(out.size(), 2);
        const int at = out[0]->type() == KEntity::Group ? 0 : 1;
        const KEntityHandle fresh = out[at];
        ASSERT_EQ(fresh->type(), KEntity::Group);
        EXPECT_NE(fresh, group);
        // The members compare equal by handle, so only the group is new; the entities within it
        // are the given ones.
        EXPECT_EQ(static_cast<KEntityGroup *>(fresh.data())->members(), (QList<KEntityHandle>{hole, frame}));
        EXPECT_EQ(fresh->layer(), 5);
        EXPECT_TRUE(fresh->testFlag(KEntity::Marker));
        EXPECT_TRUE(fresh->isSelected());
        EXPECT_EQ(fresh->module(), 3);
        EXPECT_EQ(fresh->usrExt().value(QStringLiteral("part")).toString(), QStringLiteral("A-17"));
        EXPECT_TRUE(fresh->isClosed());
    }
}

TEST(KEntitySorterChain, OpenLineIsReversedWhenItsEndIsNearerAndTheChainGoesOnFromItsFormerStart)
{
    const KEntityHandle a = line(10, 0, 0, 0);  // its end (0, 0) lies nearer to the chain start
    const KEntityHandle b = line(11, 0, 20, 0); // 1 from a's former start
    const KEntityHandle c = line(-1, 3, -1, 20); // nearer to a's end than b is
    // The chain enters a at (0, 0) and leaves it at (10, 0), where b is 1 away. Had it gone on
    // from (0, 0), c at about 3.2 would have beaten b at 11. From (20, 0) c's start is 21.2 away
    // and its end 29, so c stays as it is.
    const QList<KEntityHandle> out = KEntitySorter::sorted({c, b, a}, KEntitySorter::Nearest, plain());
    ASSERT_EQ(out.size(), 3);
    // A reversed entity appears as a new one, so a caller must not count on finding the given
    // handle in the result.
    EXPECT_NE(out[0], a);
    EXPECT_EQ(out[0]->type(), KEntity::Line);
    EXPECT_EQ(out[0]->startPoint(), QPointF(0, 0));
    EXPECT_EQ(out[0]->endPoint(), QPointF(10, 0));
    EXPECT_EQ(out[1], b);
    EXPECT_EQ(out[2], c);

    // With the setting on, only start points count and nothing is reversed.
    const QList<KEntityHandle> kept = KEntitySorter::sorted({c, b, a}, KEntitySorter::Nearest, plain(false, true));
    EXPECT_EQ(kept.size(), 3);
    for (const KEntityHandle &e : kept)
        EXPECT_TRUE(e == a || e == b || e == c);
}

TEST(KEntitySorterChain, ClosedEntitiesAreNeverReversed)
{
    // An open polyline ending where it starts, a rectangle and a circle, all
    // reached from far away on the side of their last vertices.
    const KEntityHandle loop = polyline({{0, 0}, {10, 0}, {10, 10}, {0, 0.0005}});
    const KEntityHandle box = rect(20, 0, 30, 10);
    const KEntityHandle ring = circle(50, 5, 5);
    // The last vertex lies 0.0005 from the first. Without this check the test could run on an open
    // polyline and say nothing about closed ones.
    ASSERT_TRUE(loop->isClosed());
    for (Order order : kAllOrders) {
        SCOPED_TRACE(int(order));
        const QList<KEntityHandle> out = KEntitySorter::sorted({ring, box, loop}, order, plain());
        EXPECT_EQ(positions({ring, box, loop}, out).count(-1), 0);
    }
}

TEST(KEntitySorterChain, CurrentPointIsCarriedFromRunToRun)
{
    // Size runs: after the short line the chain stands at (1, 0), from where
    // the end of n is nearer than its start; from the chain start it is not.
    const KEntityHandle first = line(0, 0, 1, 0);
    const KEntityHandle n = line(-50, 0, -48, 0);
    const KEntityHandle m = line(100, 0, 102, 0);
    // The first line is 1 long, n and m are both 2 and form one run. From (1, 0) n's end is 49
    // away, its start 51 and m's start 99, so n comes next, turned round. The chain then stands at
    // (-50, 0), with m's start 150 away and its end 152, so m is not reversed.
    const QList<KEntityHandle> bySize = KEntitySorter::sorted({m, n, first}, KEntitySorter::SmallToBig, plain());
    ASSERT_EQ(bySize.size(), 3);
    EXPECT_EQ(bySize[0], first);
    EXPECT_EQ(bySize[1]->startPoint(), QPointF(-48, 0));
    EXPECT_EQ(bySize[2], m);

    // Bands: the vertical line of the first band ends at (0, 10), so the
    // upper point of the second band comes first.
    const KEntityHandle v = line(0, 0, 0, 10);
    const KEntityHandle upper = point(1.5, 10), lower = point(1.5, 0);
    // From (0, 10) the upper point is 1.5 away and the lower one about 10.1. The lower one stands
    // first in the list, so list order cannot give this result.
    const QList<KEntityHandle> byBand = KEntitySorter::sorted({lower, upper, v}, KEntitySorter::LeftToRight, plain());
    EXPECT_EQ(byBand, (QList<KEntityHandle>{v, upper, lower}));
}

TEST(KEntitySorterBands, LeftEdgesWithinOneBandAreOrderedByTheChain)
{
    const KEntityHandle anchor = point(0, 0);
    // By left edge alone far (0.3) would precede near (0.7). Both share the anchor's band, though,
    // so distance decides: near is 0.7 from the anchor, far about 100. The left edge of next, 1.5,
    // falls into a later band.
    const KEntityHandle near = point(0.7, 0), far = point(0.3, 100), next = point(1.5, 100);
    const QList<KEntityHandle> out =
        KEntitySorter::sorted({next, far, near, anchor}, KEntitySorter::LeftToRight, plain());
    EXPECT_EQ(out, (QList<KEntityHandle>{anchor, near, far, next}));
}

TEST(KEntitySorterBands, EqualSizesFormOneChainedRun)
{
    // The sizes noted here are width plus height, 60 + 40 for the first, so even and flat tie at
    // 20 although their shapes differ.
    const KEntityHandle big = square(0, 0, 60, 40);        // 100
    const KEntityHandle even = square(200, 0, 210, 10);    // 20, far from the big one
    const KEntityHandle flat = square(70, 0, 85, 5);       // 20, near the big one
    const KEntityHandle small = square(100, 100, 102, 103); // 5
    // The big square ends at its first vertex (0, 0). From there flat starts 70 away and even 200,
    // so the chain picks flat although even stands before it in the list.
    const QList<KEntityHandle> out =
        KEntitySorter::sorted({small, even, flat, big}, KEntitySorter::BigToSmall, plain());
    EXPECT_EQ(out, (QList<KEntityHandle>{big, flat, even, small}));
}

TEST(KEntitySorterBands, OutsideInTakesTheOuterFrameFirstAndTheMiddleLast)
{
    const KEntityHandle c0 = point(0, 0), c1 = point(10, 10), edge = point(0.5, 5);
    const KEntityHandle ring = point(3, 3);
    const KEntityHandle across = line(2, 5, 8, 5), centre = point(5, 5);
    const QList<KEntityHandle> out =
        KEntitySorter::sorted({centre, across, ring, edge, c1, c0}, KEntitySorter::OutToIn, plain());
    ASSERT_EQ(out.size(), 6);
    // The line must keep its direction, or its handle would not be found and its place would be
    // -1. It does: from ring at (3, 3) its start (2, 5) is 2.24 away, the centre point 2.83 and
    // its end 5.39.
    const QList<int> at = positions({c0, c1, edge, ring, across, centre}, out);
    EXPECT_LT(at[0], 3);
    EXPECT_LT(at[1], 3);
    EXPECT_LT(at[2], 3);
    EXPECT_EQ(at[3], 3);
    EXPECT_GE(at[4], 4); // taken once the shrinking box has turned inside out
    EXPECT_GE(at[5], 4);
}

TEST(KEntitySorterBands, LayerGroupingIsStableAndNestingRunsAfterIt)
{
    const KEntityHandle a2 = line(0, 0, 1, 0, 2), b1 = line(5, 0, 6, 0, 1), c2 = line(10, 0, 11, 0, 2);
    const KEntityHandle d1 = line(15, 0, 16, 0, 1);
    // Each layer runs left to right on its own: 5 and 15 for layer 1, then 0 and 10 for layer 2.
    // Without grouping a2 at 0 would lead.
    EXPECT_EQ(KEntitySorter::sorted({d1, c2, b1, a2}, KEntitySorter::LeftToRight, plain(true)),
              (QList<KEntityHandle>{b1, d1, a2, c2}));

    // A layer-2 hole inside a layer-1 outline still comes first.
    const KEntityHandle outline = rect(100, 0, 140, 40, 1), hole = circle(120, 20, 5, 2);
    // Grouping alone puts the outline of layer 1 first. The hole can lead only because the nesting
    // step comes last and may break the layer order.
    const QList<KEntityHandle> out = KEntitySorter::sorted({hole, outline}, KEntitySorter::LeftToRight, plain(true));
    EXPECT_EQ(out, (QList<KEntityHandle>{hole, outline}));
}

TEST(KEntitySorterCopies, EmptyListsAndListsOutsideAnyDocument)
{
    EXPECT_TRUE(KActionDispatch::sortedNearest({}).isEmpty());
    EXPECT_TRUE(KActionDispatch::sortedBigToSmall({}).isEmpty());
    // A null handle is dropped rather than passed through, so a list holding nothing else comes
    // back empty.
    EXPECT_TRUE(KEntitySorter::sorted({KEntityHandle()}, KEntitySorter::InToOut).isEmpty());

    // These copies take no options; they follow the shared user settings, so a test must set what
    // it depends on.
    KUserSetting::instance()->setSortByLayer(false);
    const KEntityHandle right = circle(50, 0, 1), left = circle(0, 40, 1), low = circle(20, -30, 1);
    EXPECT_EQ(KActionDispatch::sortedLeftToRight({right, low, left}), (QList<KEntityHandle>{left, low, right}));
    EXPECT_EQ(KActionDispatch::sortedBottomToTop({right, low, left}), (QList<KEntityHandle>{low, right, left}));
}

TEST(KEntitySorterCopies, EachCopyFollowsItsOrderCode)
{
    KUserSetting::instance()->setSortByLayer(false);
    KUserSetting::instance()->setSortNoReverse(false);
    // Circles are closed and never reversed, so the results can be compared handle by handle.
    const QList<KEntityHandle> list = {circle(0, 0, 1), circle(30, 12, 4), circle(-20, 40, 2), circle(7, -9, 3)};
    using Copy = QList<KEntityHandle> (*)(const QList<KEntityHandle> &);
    // Listed by order code: code 1 is at index 0, hence code - 1 below. A copy in the wrong place
    // would be compared with another order's result.
    const Copy copies[] = {KActionDispatch::sortedNearest,     KActionDispatch::sortedLeftToRight,
                           KActionDispatch::sortedRightToLeft, KActionDispatch::sortedTopToBottom,
                           KActionDispatch::sortedBottomToTop, KActionDispatch::sortedInToOut,
                           KActionDispatch::sortedOutToIn,     KActionDispatch::sortedSmallToBig,
                           KActionDispatch::sortedBigToSmall};
    for (int code = 1; code <= 9; ++code) {
        SCOPED_TRACE(code);
        EXPECT_EQ(copies[code - 1](list), SortReference::sorted(list, code, false, false));
    }
}

TEST(KEntitySorterReach, FarStrayDoesNotStallTheBandSweeps)
{
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> x(0, 300), y(0, 200), r(0.5, 3);
    QList<KEntityHandle> drawing;
    for (int i = 0; i < 99; ++i)
        drawing << circle(x(rng), y(rng), r(rng));
    // A sweep in steps of one unit would need about 1e12 of them to reach this point, so the empty
    // stretch has to be skipped.
    const QList<KEntityHandle> withStray = drawing + QList<KEntityHandle>{point(1e12, 0)};
    const QList<KEntityHandle> withNear = drawing + QList<KEntityHandle>{point(5000, 0)};

    for (Order order : kBandOrders) {
        SCOPED_TRACE(int(order));
        QElapsedTimer timer;
        timer.start();
        const QList<KEntityHandle> out = KEntitySorter::sorted(withStray, order, plain());
        EXPECT_LT(timer.elapsed(), kHangBoundMs);
        EXPECT_EQ(positions(withStray, out).count(-1), 0);
    }
    // The strays are different entities but stand at the same index, 99, so positions can be
    // compared where handles could not. How far away the stray lies must not change the result.
    EXPECT_EQ(positions(withStray, KEntitySorter::sorted(withStray, KEntitySorter::LeftToRight, plain())),
              positions(withNear, KEntitySorter::sorted(withNear, KEntitySorter::LeftToRight, plain())));
}

TEST(KEntitySorterReach, EntitiesNoBandReachesComeLastAndEverySweepEnds)
{
    // The drawing lies below the origin; a custom entity's box sits at the
    // origin, above the drawing and within its x range, outside every band of
    // left to right, right to left and top to bottom.
    QList<KEntityHandle> list;
    // Centres run from x = -45 to 50.5 and the tops stay below y = -107, so the origin is above
    // the drawing.
    for (int i = 0; i < 20; ++i)
        list << circle(-45 + 5 * i + 0.1 * (i % 7), -150 + (i % 3) * 20 + 0.05 * i, 1.5); // no equal distances
    const KEntityHandle custom(new KEntityCustom(7, 9));
    // Ordered comparisons with NaN are false, so this line falls into no band and would hold up a
    // sweep that ends only when everything is taken.
    const KEntityHandle broken = line(std::numeric_limits<double>::quiet_NaN(), 0, 1, 1);
    list.insert(4, custom);
    list.insert(9, broken);

    for (Order order : kBandOrders) {
        SCOPED_TRACE(int(order));
        QElapsedTimer timer;
        timer.start();
        const QList<KEntityHandle> out = KEntitySorter::sorted(list, order, plain());
        EXPECT_LT(timer.elapsed(), kHangBoundMs);
        ASSERT_EQ(out.size(), list.size());
        EXPECT_EQ(positions(list, out).count(-1), 0);
        if (order == KEntitySorter::LeftToRight || order == KEntitySorter::RightToLeft
            || order == KEntitySorter::TopToBottom) {
            // Appended after the sweep in their list order.
            EXPECT_EQ(out.mid(out.size() - 2), (QList<KEntityHandle>{custom, broken}));
        }
        EXPECT_EQ(SortReference::signatures(out), SortReference::signatures(SortReference::sorted(list, order, false, false)));
    }
    for (Order order : {KEntitySorter::Nearest, KEntitySorter::SmallToBig, KEntitySorter::BigToSmall})
        EXPECT_EQ(KEntitySorter::sorted(list, order, plain()).size(), list.size());
}

TEST(KEntitySorterDeepNesting, TwentyThousandConcentricSquaresInnermostFirst)
{
    const int n = 20000;
    std::mt19937 rng(11);
    QList<KEntityHandle> squares;
    for (int i = 1; i <= n; ++i)
        squares << rect(-i, -i, i, i);
    QList<KEntityHandle> shuffled = squares;
    std::shuffle(shuffled.begin(), shuffled.end(), rng);

    // Taken alone, these orders prefer the largest square, which reaches furthest and has the
    // greatest size, so nesting has to turn the whole list round.
    for (Order order : {KEntitySorter::LeftToRight, KEntitySorter::OutToIn, KEntitySorter::BigToSmall}) {
        SCOPED_TRACE(int(order));
        QElapsedTimer timer;
        timer.start();
        const QList<KEntityHandle> out = KEntitySorter::sorted(shuffled, order, plain());
        EXPECT_LT(timer.elapsed(), kHangBoundMs);
        EXPECT_EQ(out, squares);
    }

    const QList<KEntityHandle> some = shuffled.mid(0, 500);
    for (Order order : {KEntitySorter::Nearest, KEntitySorter::InToOut, KEntitySorter::BigToSmall}) {
        SCOPED_TRACE(int(order));
        EXPECT_EQ(KEntitySorter::sorted(some, order, plain()), SortReference::sorted(some, order, false, false));
    }
}

namespace {

// Lines, open polylines, circles, rectangles (some holding a circle) and
// groups, on layers 1 to 3, over 600 x 400.
QList<KEntityHandle> randomDrawing(int count, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> x(0, 600), y(0, 400), len(0.5, 20), unit(-1, 1);
    std::uniform_int_distribution<int> kind(0, 9), layer(1, 3), vertices(3, 6);
    QList<KEntityHandle> out;
    // Kinds 0 to 8 are single entities: three chances for a line, two each for a polyline, a
    // circle and a rectangle. Kind 9, a group, is handled in the loop below.
    auto leaf = [&](int k) -> KEntityHandle {
        const double px = x(rng), py = y(rng);
        switch (k) {
        case 0:
        case 1:
        case 2:
            return line(px, py, px + len(rng) * unit(rng), py + len(rng) * unit(rng));
        case 3:
        case 4: {
            QList<QPointF> pts{{px, py}};
            // Adds one point fewer than the number drawn, since the start is already there: 3 to 6
            // vertices in all.
            for (int v = vertices(rng); v > 1; --v)
                pts << pts.last() + QPointF(len(rng) * unit(rng), len(rng) * unit(rng));
            return polyline(pts);
        }
        case 5:
        case 6:
            return circle(px, py, len(rng) / 2);
        default: {
            const double w = len(rng), h = len(rng);
            return rect(px, py, px + w, py + h);
        }
        }
    };
    while (out.size() < count) {
        const int k = kind(rng);
        KEntityHandle e;
        if (k == 9) {
            QList<KEntityHandle> members;
            // A drawn 9 becomes 0, a line, so groups do not hold groups.
            for (int m = 0; m < 3; ++m)
                members << leaf(kind(rng) % 9);
            e = KEntityHandle(new KEntityGroup(members));
        } else {
            e = leaf(k);
        }
        e->setLayer(layer(rng));
        out << e;
        // The second condition keeps the list at exactly count entities when a rectangle takes the
        // last place. The hole's radius is a quarter of the shorter side, 2 in a rectangle of 12
        // by 8, and its layer is drawn apart, so it may differ from the rectangle's.
        if (k == 8 && out.size() < count) { // a hole in the rectangle
            const double cx = (e->minX() + e->maxX()) / 2, cy = (e->minY() + e->maxY()) / 2;
            out << circle(cx, cy, std::min(e->maxX() - e->minX(), e->maxY() - e->minY()) / 4, layer(rng));
        }
    }
    return out;
}

struct ReferenceCase
{
    Order order;
    bool byLayer;
    bool noReverse;
};

class KEntitySorterReference : public testing::TestWithParam<ReferenceCase>
{
};

} // namespace

TEST_P(KEntitySorterReference, EqualsThePlainReferenceOnTwoThousandEntities)
{
    const ReferenceCase c = GetParam();
    // The seed depends on the order alone, so cases that differ only in their switches sort the
    // same drawing.
    const QList<KEntityHandle> drawing = randomDrawing(2000, 1234 + int(c.order));
    const QList<KEntityHandle> ours = KEntitySorter::sorted(drawing, c.order, plain(c.byLayer, c.noReverse));
    const QList<KEntityHandle> reference = SortReference::sorted(drawing, c.order, c.byLayer, c.noReverse);
    ASSERT_EQ(ours.size(), drawing.size());
    // Each sort makes its own reversed copies and groups, so the two results share no handles for
    // these and are compared by signature.
    EXPECT_EQ(SortReference::signatures(ours), SortReference::signatures(reference));
    // Reversed copies really are there: open entities reached at their ends.
    int reversed = 0;
    // A handle that is not in the drawing is a copy. Groups are left out, as they are rebuilt even
    // when nothing is reversed.
    for (const KEntityHandle &e : ours)
        reversed += e->type() != KEntity::Group && !drawing.contains(e);
    if (c.noReverse)
        EXPECT_EQ(reversed, 0);
    else
        EXPECT_GT(reversed, 0);
}

INSTANTIATE_TEST_SUITE_P(
    AllOrders, KEntitySorterReference,
    testing::Values(ReferenceCase{KEntitySorter::Nearest, false, false},
                    ReferenceCase{KEntitySorter::LeftToRight, false, false},
                    ReferenceCase{KEntitySorter::RightToLeft, false, false},
                    ReferenceCase{KEntitySorter::TopToBottom, false, false},
                    ReferenceCase{KEntitySorter::BottomToTop, false, false},
                    ReferenceCase{KEntitySorter::InToOut, false, false},
                    ReferenceCase{KEntitySorter::OutToIn, false, false},
                    ReferenceCase{KEntitySorter::SmallToBig, false, false},
                    ReferenceCase{KEntitySorter::BigToSmall, false, false},
                    ReferenceCase{KEntitySorter::LeftToRight, true, false},
                    ReferenceCase{KEntitySorter::Nearest, false, true},
                    ReferenceCase{KEntitySorter::SmallToBig, true, true}),
    [](const testing::TestParamInfo<ReferenceCase> &info) {
        // Test names must be unique; the suffix keeps apart the cases that share an order, for
        // instance the two with LeftToRight.
        return std::to_string(int(info.param.order)) + (info.param.byLayer ? "_byLayer" : "")
               + (info.param.noReverse ? "_noReverse" : "");
    });
