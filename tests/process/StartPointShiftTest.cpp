/*
 * Checks that shiftStartPoint(h, n) moves the start of a closed outline to where a ray from its
 * box centre, turned by n times the global offset angle away from the present start, meets the
 * outline. A restarted polyline is replaced through the handle passed in, so the tests keep a
 * second handle and compare: different means shifted, equal means left alone. Straight outlines
 * keep their corners, circles turn their start angle, and an ellipse becomes a sampled polyline.
 * The offset angle is shared state that the fixture sets around a test.
 */
#include "process/StartPointShift.h"

#include "entities/KEntityCircle.h"
#include "entities/KEntityEllipse.h"
#include "entities/KEntityPolyline.h"
#include "machineparams/CGlobalParameter.h"

#include <gtest/gtest.h>
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

// The bulge of 0 makes the sides straight. An outline is closed by repeating its first point at
// the end; without that it stays open.
KEntityHandle polyline(const QList<QPointF> &points)
{
    QList<KPolylineVertex> v;
    for (const QPointF &p : points)
        v.append({p.x(), p.y(), 0.0});
    return KEntityHandle(new KEntityPolyline(v));
}

// Side 20 about the origin, from the corner (10, 10), counter-clockwise.
KEntityHandle square()
{
    return polyline({{10, 10}, {-10, 10}, {-10, -10}, {10, -10}, {10, 10}});
}

// The cast is unchecked, so h must hold a polyline.
QList<KPolylineVertex> verticesOf(const KEntityHandle &h)
{
    return static_cast<const KEntityPolyline &>(*h).vertices();
}

// The expected positions rest on a step of 10 degrees. TearDown sets it again because the table of
// unchanged cases leaves 0 or 360 behind in the singleton.
class StartPointShiftTest : public ::testing::Test
{
protected:
    void SetUp() override { CGlobalParameter::instance()->setOffsetAngle(10); }
    void TearDown() override { CGlobalParameter::instance()->setOffsetAngle(10); }
};

TEST_F(StartPointShiftTest, SquareRestartsWhereTheTurnedRayMeetsIt)
{
    KEntityHandle h = square();
    h->setLayer(5);
    h->setOrder(42);
    h->setFlag(KEntity::Negative);
    h->setFlag(KEntity::Marker);
    h->setUserValue(QStringLiteral("li"), QVariantMap{{QStringLiteral("t"), 1}});
    // Keeps the old entity alive, both to detect the replacement and to read its vertices
    // afterwards.
    const KEntityHandle before = h;

    shiftStartPoint(h, 1);

    ASSERT_NE(h, before);
    ASSERT_EQ(h->type(), KEntity::Polyline);
    // The start corner lies at 45 degrees, so one step of 10 gives 55; the ray meets the top side
    // y = 10 at x = 10 / tan 55.
    const double x = 10 / std::tan(55 * kPi / 180); // 7.0021
    // Five vertices become six: the old closing duplicate goes, the four corners stay in walking
    // order, and the new start stands at both ends.
    const QList<QPointF> expected = {{x, 10}, {-10, 10}, {-10, -10}, {10, -10}, {10, 10}, {x, 10}};
    const QList<KPolylineVertex> v = verticesOf(h);
    ASSERT_EQ(v.size(), expected.size());
    for (int i = 0; i < v.size(); ++i) {
        EXPECT_NEAR(v[i].x, expected[i].x(), 1e-4) << i;
        EXPECT_NEAR(v[i].y, expected[i].y(), 1e-4) << i;
        EXPECT_EQ(v[i].bulge, 0) << i;
    }
    EXPECT_TRUE(h->isClosed());
    EXPECT_FALSE(h->isClockwise());
    // Layer and order carry over to the new entity, while the user value and the two flags set
    // above do not.
    EXPECT_EQ(h->layer(), 5);
    EXPECT_EQ(h->order(), 42);
    EXPECT_FALSE(h->hasUserValue(QStringLiteral("li")));
    EXPECT_FALSE(h->testFlag(KEntity::Negative));
    EXPECT_FALSE(h->testFlag(KEntity::Marker));
    // The old entity is not touched.
    EXPECT_EQ(verticesOf(before).first().x, 10);
}

TEST_F(StartPointShiftTest, ClockwiseOutlineKeepsItsDirection)
{
    KEntityHandle h = polyline({{10, 10}, {10, -10}, {-10, -10}, {-10, 10}, {10, 10}});
    // Guards the premise: if the input did not count as clockwise, the check at the end would
    // prove nothing.
    ASSERT_TRUE(h->isClockwise());
    shiftStartPoint(h, 2); // 65 degrees: the top side again, further left
    const QList<KPolylineVertex> v = verticesOf(h);
    ASSERT_EQ(v.size(), 6);
    // 10 / tan 65 is about 4.663. The crossing lies on the last side of the input, from (-10, 10)
    // to (10, 10).
    EXPECT_NEAR(v.first().x, 10 / std::tan(65 * kPi / 180), 1e-9);
    EXPECT_NEAR(v.first().y, 10, 1e-9);
    // Walking clockwise from the top side leads to the corner (10, 10) next.
    EXPECT_NEAR(v[1].x, 10, 1e-12);
    EXPECT_NEAR(v[1].y, 10, 1e-12);
    EXPECT_TRUE(h->isClockwise());
}

TEST_F(StartPointShiftTest, CasesThatKeepTheHandle)
{
    struct Case
    {
        const char *name;
        KEntityHandle entity;
        int n;
        int offsetAngle;
    };
    // The third outline starts at (0, 0), the centre of its box from -10 to 10, so the ray has no
    // direction. The last three turn by 0, 360 and 3 * 360 = 1080 degrees, which all end at the
    // present start.
    const Case cases[] = {
        {"first pass", square(), 0, 10},
        {"open polyline", polyline({{10, 10}, {-10, 10}, {-10, -10}}), 1, 10},
        {"starts at its box centre", polyline({{0, 0}, {10, 10}, {-10, 10}, {-10, -10}, {10, -10}, {0, 0}}), 1, 10},
        {"ray meets the present start", square(), 1, 0},
        {"a full turn meets it too", square(), 1, 360},
        {"three full turns", square(), 3, 360},
    };
    for (const Case &c : cases) {
        CGlobalParameter::instance()->setOffsetAngle(c.offsetAngle);
        // A second handle to the same entity: a replacement would change h and leave c.entity as
        // the reference.
        KEntityHandle h = c.entity;
        shiftStartPoint(h, c.n);
        EXPECT_EQ(h, c.entity) << c.name;
    }
    // A null handle must pass through without being dereferenced.
    KEntityHandle none;
    shiftStartPoint(none, 1);
    EXPECT_TRUE(none.isNull());
}

TEST_F(StartPointShiftTest, CircleTurnsItsStartAngle)
{
    for (const bool clockwise : {false, true}) {
        KEntityHandle h(new KEntityCircle(3, -4, 7, 0.3, clockwise));
        h->setLayer(9);
        h->setOrder(7);
        shiftStartPoint(h, 2);
        ASSERT_EQ(h->type(), KEntity::Circle);
        const auto &c = static_cast<const KEntityCircle &>(*h);
        EXPECT_EQ(c.centre(), QPointF(3, -4));
        EXPECT_EQ(c.radius(), 7);
        // Two steps add 20 degrees, about 0.349 rad, giving 0.649. The sign of the turn is the
        // same for both directions of travel.
        EXPECT_NEAR(c.startAngle(), 0.3 + 20 * kPi / 180, 1e-12);
        EXPECT_EQ(c.clockwiseDirection(), clockwise);
        EXPECT_EQ(h->isClockwise(), clockwise);
        EXPECT_EQ(h->layer(), 9);
        EXPECT_EQ(h->order(), 7);
    }
}

TEST_F(StartPointShiftTest, CurvedOutlineBecomesSampledPolylineOnTheSameCurve)
{
    // A full ellipse about (5, 5) with semi-axes 20 and 10, starting on the major axis.
    KEntityHandle h(new KEntityEllipse(5, 5, 20, 0, 0.5, 0, 2 * kPi));
    ASSERT_TRUE(h->isClosed());
    shiftStartPoint(h, 9); // 90 degrees: the top of the ellipse
    ASSERT_EQ(h->type(), KEntity::Polyline);
    const QList<KPolylineVertex> v = verticesOf(h);
    ASSERT_GT(v.size(), 100);
    EXPECT_NEAR(v.first().x, 5, 1e-6);
    EXPECT_NEAR(v.first().y, 15, 1e-3);
    // Exact equality, unlike the tolerances around it: the closing vertex must repeat the first
    // without rounding.
    EXPECT_EQ(v.first().x, v.last().x);
    EXPECT_EQ(v.first().y, v.last().y);
    for (const KPolylineVertex &p : v) {
        // The ellipse equation gives 1 on the curve, so a sample that strays from it shows up
        // here.
        const double e = std::pow((p.x - 5) / 20, 2) + std::pow((p.y - 5) / 10, 2);
        EXPECT_NEAR(e, 1, 1e-3);
    }
    EXPECT_FALSE(h->isClockwise());
}

TEST_F(StartPointShiftTest, OnlyOutlinesBackAtTheirStartAreShifted)
{
    // Ends 0.0009 apart count as closed and are restarted.
    KEntityHandle near = polyline({{10, 10}, {-10, 10}, {-10, -10}, {10, -10}, {10.0009, 10}});
    ASSERT_TRUE(near->isClosed());
    const KEntityHandle nearBefore = near;
    shiftStartPoint(near, 1);
    EXPECT_NE(near, nearBefore);

    // Ends 0.0011 apart on an entity flagged closed: the rotation would
    // drop a real segment, so nothing changes.
    KEntityHandle gap = polyline({{10, 10}, {-10, 10}, {-10, -10}, {10, -10}, {10.0011, 10}});
    ASSERT_FALSE(gap->isClosed());
    // The flag alone must not be enough; the distance between the ends decides.
    gap->setFlag(KEntity::Closed);
    const KEntityHandle gapBefore = gap;
    shiftStartPoint(gap, 1);
    EXPECT_EQ(gap, gapBefore);
}

} // namespace
