/*
 * Tests how entities become cut paths: raw geometry from toCutPath, the path with leads from
 * buildCutPath, its cached form from cutPath and the view-dependent form from paintPath. Leads are
 * described by maps in the entity's user data, "li" for the lead-in and "lo" for the lead-out.
 * Storing such a value does not by itself invalidate the cache, so the tests either call
 * buildCutPath, which reads the current values, or mark the entity CutPathDirty before calling
 * cutPath again. A new entity starts out dirty, so values set before the first cutPath call are
 * seen.
 */
#include "entities/CutPathConversions.h"
#include "entities/KEntityArc.h"
#include "entities/KEntityCircle.h"
#include "entities/KEntityGroup.h"
#include "entities/KEntityLine.h"
#include "entities/KEntityPoint.h"
#include "entities/KEntityPolyline.h"
#include "entities/KEntitySpline.h"
#include "settings/KUserSetting.h"
#include "tests/support/VarnokTest.h"

#include <QLineF>
#include <cmath>
#include <gtest/gtest.h>

namespace {
KEntityHandle ccwSquare()
{
    return KEntityHandle(new KEntityPolyline({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {0, 0, 0}}));
}
KEntityHandle openPath()
{
    return KEntityHandle(new KEntityPolyline({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}}));
}
QVariantMap lead(int t, double a, double l, bool n = false)
{
    // The angle is in radians, and a true n makes the lead a laser-off move.
    return {{"t", t}, {"a", a}, {"l", l}, {"n", n}};
}
void expectPoint(const QPointF &got, const QPointF &want)
{
    EXPECT_NEAR(got.x(), want.x(), 1e-9);
    EXPECT_NEAR(got.y(), want.y(), 1e-9);
}
} // namespace

TEST(CutPath, RawPathOfKinds)
{
    const KCutPath line = KEntityLine(0, 0, 3, 4).toCutPath(0.01);
    ASSERT_EQ(line.size(), 1);
    EXPECT_EQ(line.segments.front().length(), 5);
    const KCutPath point = KEntityPoint(2, 3).toCutPath(0.01);
    // A point yields one segment of zero length, so its path is not empty.
    ASSERT_EQ(point.size(), 1);
    EXPECT_EQ(point.segments.front().startPoint(), QPointF(2, 3));
    EXPECT_EQ(point.segments.front().length(), 0);
    KEntityHandle group(new KEntityGroup({ccwSquare()}));
    group->setFlag(KEntity::Negative);
    const KCutPath g = group->toCutPath(0.01);
    // A group contributes no segments of its own, yet still reports the closed and negative state,
    // so an empty path can carry meaning.
    EXPECT_TRUE(g.isEmpty());
    EXPECT_EQ(g.closed, 1);
    EXPECT_EQ(g.negative, 1);
    QPainterPath p(QPointF(0, 0));
    p.cubicTo(0, 10, 10, 10, 10, 0);
    // A tolerance of 0 gives the same sampling as 0.001. N points make N - 1 segments, hence the
    // minus one.
    EXPECT_EQ(KEntitySpline(p).toCutPath(0).size(), int(KEntitySpline(p).toPoints(0.001).size()) - 1);
    EXPECT_NEAR(KPathSegment::line(0, 0, 0, 1).endTangentAngle(), M_PI / 2, 1e-15);
}

TEST(CutPathConversions, ArcToPolylineAndBoxes)
{
    KCutPath quarter;
    quarter.segments.push_back(KPathSegment::arc(0, 0, 10, 0, M_PI / 2));
    // With radius 10 and tolerance 0.01 a chord may span 2 * acos(0.999), about 0.0894 rad. The
    // quarter circle needs 1.5708 / 0.0894 = 17.6, rounded up to 18 chords, and so 19 points.
    EXPECT_EQ(cutPathToPolyline(quarter, 0.01).vertexCount(), 19);
    EXPECT_EQ(cutPathToPoints(quarter, 0.01).size(), 19u);
    KCutPath half;
    half.segments.push_back(KPathSegment::arc(0, 0, 1, M_PI, -M_PI)); // over the top, clockwise
    // Both ends of the arc lie at y = 0, so only its highest point (0, 1) can give this value.
    // QRectF calls the larger y the bottom.
    EXPECT_NEAR(cutPathBoundingRect(half).bottom(), 1, 1e-12);
    EXPECT_EQ(segmentToEntity(half.segments.front())->type(), KEntity::Arc);
    EXPECT_EQ(segmentToEntity(KPathSegment::line(0, 0, 1, 1))->type(), KEntity::Line);
    EXPECT_TRUE(cutPathToPoints(KCutPath(), 0.01).empty());
    // With false the points come out in reverse order: x = 1, 2, 3 becomes 3, 2, 1.
    const KRingPolygon ring = pointsToRing({{1, 0}, {2, 0}, {3, 0}}, false);
    ASSERT_EQ(ring.outer().size(), 3u);
    EXPECT_EQ(ring.outer()[0].x(), 3);
    EXPECT_EQ(ring.outer()[2].x(), 1);
}

TEST(Leads, LeadInSidesAndShapes)
{
    // The contour starts at (0, 0) and heads along +x. An angle of 0 therefore puts the start of a
    // line lead at (-2, 0), and a quarter turn moves it to y = -2 or y = 2, depending on the side
    // that is waste.
    const struct { bool negative; int type; double angle; QPointF start; } table[] = {
        {false, 1, M_PI / 2, {0, -2}}, // outside the positive square
        {true, 1, M_PI / 2, {0, 2}},   // inside the hole
        {false, 1, 0, {-2, 0}},        // continuing the first side backwards
        {false, 2, M_PI / 2, {-2, -2}},
    };
    for (const auto &row : table) {
        KEntityHandle sq = ccwSquare();
        sq->setFlag(KEntity::Negative, row.negative);
        sq->setUserValue("li", lead(row.type, row.angle, 2));
        const KCutPath &path = sq->cutPath();
        // Four sides plus the lead-in.
        ASSERT_EQ(path.size(), 5);
        const KPathSegment &li = path.segments.front();
        EXPECT_TRUE(li.flags & KPathSegment::Lead);
        EXPECT_FALSE(li.flags & KPathSegment::LaserOff);
        expectPoint(li.startPoint(), row.start);
        expectPoint(li.endPoint(), QPointF(0, 0));
        // The arc of radius 2 runs from (-2, -2) about (0, -2) and must arrive along +x to join
        // the first side without a kink. The remainder folds full turns away, since a tangent of 2
        // * pi is as good as 0.
        if (row.type == 2) {
            EXPECT_NEAR(li.cx(), 0, 1e-12);
            EXPECT_NEAR(li.cy(), -2, 1e-12);
            EXPECT_NEAR(std::remainder(li.endTangentAngle(), 2 * M_PI), 0, 1e-12);
        }
        // The entity's start point is that of the lead-in, not of the contour.
        EXPECT_EQ(sq->startPoint(), li.startPoint());
    }
}

TEST(Leads, LeadOuts)
{
    KEntityHandle sq = ccwSquare();
    // Type 3 runs on along the first side of a closed contour: length 5 ends at (5, 0), while 50
    // is cut short at the end of that side, (10, 0).
    sq->setUserValue("lo", lead(3, 0, 5, true));
    const KCutPath recut = sq->buildCutPath(0.001);
    ASSERT_EQ(recut.size(), 5);
    EXPECT_EQ(recut.segments.back().flags, KPathSegment::Lead | KPathSegment::LaserOff);
    expectPoint(recut.segments.back().endPoint(), QPointF(5, 0));
    sq->setUserValue("lo", lead(3, 0, 50));
    expectPoint(sq->buildCutPath(0.001).segments.back().endPoint(), QPointF(10, 0));
    KEntityHandle open = openPath();
    open->setUserValue("lo", lead(3, 0, 5));
    // An open path has no first side to run on along, so type 3 adds nothing to its two segments.
    EXPECT_EQ(open->buildCutPath(0.001).size(), 2);
    open->setUserValue("lo", lead(1, M_PI / 2, 3));
    open->setUserValue("li", lead(2, M_PI / 2, 1));
    const KCutPath both = open->buildCutPath(0.001);
    // Lead-in, two sides and lead-out. The last side ends at (10, 10) heading up, so its right is
    // +x and a length of 3 reaches x = 13.
    ASSERT_EQ(both.size(), 4);
    EXPECT_TRUE(both.segments.front().isArc());
    // The open path runs counter-clockwise (positive area): matched side is the right.
    expectPoint(both.segments.back().endPoint(), QPointF(13, 10));
    EXPECT_EQ(both.segments.back().flags, KPathSegment::Lead);
    KEntityHandle arcOut = ccwSquare();
    arcOut->setUserValue("lo", lead(2, M_PI / 2, 2));
    const KPathSegment a = arcOut->buildCutPath(0.001).segments.back();
    EXPECT_EQ(a.flags, KPathSegment::Lead | KPathSegment::Arc);
    expectPoint(a.startPoint(), QPointF(0, 0));
    // The last side comes down to (0, 0), so a quarter arc of radius 2 to its right is centred on
    // (-2, 0) and ends at (-2, -2).
    expectPoint(a.endPoint(), QPointF(-2, -2));
}

TEST(Leads, NumberingAndInvalidMarks)
{
    KCutPath path(0, 1, 0);
    const quint8 L = KPathSegment::Lead;
    path.segments = {KPathSegment::line(0, 0, 1, 0, L), KPathSegment::line(1, 0, 2, 0), KPathSegment::line(2, 0, 3, 0, L),
                     KPathSegment::line(3, 0, 4, 0), KPathSegment::line(4, 0, 5, 0, L), KPathSegment::line(5, 0, 6, 0),
                     KPathSegment::line(6, 0, 7, 0, L)};
    QList<int> numbers;
    for (const KLeadLine &l : path.leadSegments())
        numbers.append(l.number);
    // A lead on the first segment is numbered -1 and one on the last segment -2; those between
    // count up from 0. Marking -1 and 1 thus hits segments 0 and 4.
    EXPECT_EQ(numbers, (QList<int>{-1, 0, 1, -2}));
    path.markInvalidLeads({-1, 1});
    QList<int> marked;
    int i = 0;
    for (const KPathSegment &s : path.segments) {
        if (s.flags & KPathSegment::InvalidLead)
            marked.append(i);
        ++i;
    }
    EXPECT_EQ(marked, (QList<int>{0, 4}));
    KCutPath plain(0, 1, 0);
    plain.segments = {KPathSegment::line(0, 0, 1, 0), KPathSegment::line(1, 0, 2, 0, L)};
    // A lone lead at the end is still -2, because the number follows its place and not its count.
    EXPECT_EQ(plain.leadSegments().front().number, -2);
    plain.markInvalidLeads({});
    KCutPath().markInvalidLeads({-1});
    EXPECT_TRUE(KCutPath().leadSegments().isEmpty());

    KEntityHandle sq = ccwSquare();
    sq->setUserValue("li", lead(1, 0, 2));
    sq->setUserValue("lo", lead(1, 0, 2));
    // Only the numbers matter here, as the segments are left at their defaults.
    sq->setInvalidLeads({{KPathSegment(), -1}, {KPathSegment(), -2}});
    const KCutPath &built = sq->cutPath();
    EXPECT_TRUE(built.segments.front().flags & KPathSegment::InvalidLead);
    EXPECT_TRUE(built.segments.back().flags & KPathSegment::InvalidLead);
    sq->setInvalidLeads({});
    EXPECT_FALSE(sq->hasUserValue("invLead"));
    // The flag is gone without marking the entity by hand, so setInvalidLeads must have made the
    // cached path stale.
    EXPECT_FALSE(sq->cutPath().segments.front().flags & KPathSegment::InvalidLead);
}

TEST(Leads, LaserOffLeadIn)
{
    KEntityHandle sq = ccwSquare();
    sq->setUserValue("li", lead(1, M_PI / 4, 3, true));
    const KCutPath path = sq->buildCutPath(0.001);
    EXPECT_EQ(path.segments.front().flags, KPathSegment::Lead | KPathSegment::LaserOff);
    sq->setUserValue("li", lead(7, 0, 3));
    EXPECT_EQ(sq->buildCutPath(0.001).size(), 4) << "an unknown type adds nothing";
}

TEST(Leads, SetLeadsFromTheSettings)
{
    KUserSetting *s = KUserSetting::instance();
    s->setLeadInType(2);
    s->setLeadInAngle(90);
    s->setLeadInRadius(3);
    s->setLeadInLength(7);
    s->setLeadInNoLaser(true);
    s->setLeadOutType(1);
    s->setLeadOutAngle(45);
    s->setLeadOutLength(4);
    s->setStartPointType(2);
    s->setStartPointRatio(0.25);
    KEntityHandle sq = ccwSquare();
    sq->setUserValue("invLead", QVariantList{-1});
    // Builds the path to clear the dirty flag, so that finding it set below is due to setLeads.
    sq->cutPath();
    sq->setLeads(true);
    EXPECT_TRUE(sq->testFlag(KEntity::CutPathDirty));
    const QVariantMap li = sq->userValue("li").toMap();
    EXPECT_EQ(li.value("t").toInt(), 2);
    EXPECT_NEAR(li.value("a").toDouble(), M_PI / 2, 1e-15);
    // An arc lead takes the radius setting 3 and not the length setting 7; the line lead-out below
    // takes its length 4. Angles go from degrees to radians.
    EXPECT_EQ(li.value("l").toDouble(), 3);
    EXPECT_TRUE(li.value("n").toBool());
    EXPECT_EQ(sq->userValue("lo").toMap().value("l").toDouble(), 4);
    EXPECT_FALSE(sq->hasUserValue("invLead"));
    EXPECT_EQ(sq->userValue("sp").toMap().value("r").toDouble(), 0.25);

    sq->setLeads(false);
    EXPECT_FALSE(sq->hasUserValue("li"));
    EXPECT_FALSE(sq->hasUserValue("lo"));
    // Removing the leads keeps the start position.
    EXPECT_TRUE(sq->hasUserValue("sp"));

    s->setStartPointType(1);
    KEntityHandle rect(new KEntityPolyline({{0, 0, 0}, {20, 0, 0}, {20, 10, 0}, {0, 10, 0}, {0, 0, 0}}));
    rect->setLeads(true);
    // Start type 1 resolves to the middle of the first side, 10 of a perimeter of 60, and is
    // stored as type 2 with that ratio.
    EXPECT_NEAR(rect->userValue("sp").toMap().value("r").toDouble(), 1.0 / 6, 1e-12);
    EXPECT_EQ(rect->userValue("sp").toMap().value("t").toInt(), 2);

    KEntityHandle pt(new KEntityPoint(1, 1));
    pt->setLeads(true);
    // Points take no leads, so nothing may be written to their user data.
    EXPECT_TRUE(pt->userData().isEmpty());
}

TEST(ProcessedCutPath, CacheIsBuiltOnceAndRebuiltWhenDirty)
{
    KEntityHandle sq = ccwSquare();
    const KCutPath &a = sq->cutPath();
    EXPECT_FALSE(sq->testFlag(KEntity::CutPathDirty));
    EXPECT_EQ(a.size(), sq->toCutPath(0.001).size());
    sq->setUserValue("li", lead(1, 0, 2)); // a plain value change does not mark it dirty
    // The cache still holds the four sides; the lead appears only after the entity is marked
    // dirty.
    EXPECT_EQ(sq->cutPath().size(), 4);
    sq->setFlag(KEntity::CutPathDirty);
    EXPECT_EQ(sq->cutPath().size(), 5);
    EXPECT_EQ(sq->buildCutPath(0.0001).size(), 5);
    EXPECT_TRUE(sq->persistedUserData().contains("li"));
}

// The painted path follows the technology whether or not the processed path
// was built in between, and never writes into the user data.
TEST(ProcessedCutPath, PaintedPathFollowsEveryMarkOfDirt)
{
    const auto leadCount = [](const QVector<KPathSegment> &path) {
        return std::count_if(path.begin(), path.end(), [](const KPathSegment &s) { return s.flags & KPathSegment::Lead; });
    };
    KEntityHandle sq = ccwSquare();
    EXPECT_EQ(sq->paintPath(10).size(), 4);
    // Painting must not store a start position, unlike building the processed path, which does.
    EXPECT_FALSE(sq->hasUserValue("sp"));
    // Still dirty from its making: marking it again must still be seen.
    ASSERT_TRUE(sq->testFlag(KEntity::CutPathDirty));
    sq->setUserValue("li", lead(1, 0, 2));
    sq->setFlag(KEntity::CutPathDirty);
    EXPECT_EQ(leadCount(sq->paintPath(10)), 1);
    // Built and clean, then dirtied through the whole flags word.
    sq->cutPath();
    sq->removeUserValue("li");
    sq->setFlags(sq->flags() | KEntity::CutPathDirty);
    EXPECT_EQ(leadCount(sq->paintPath(10)), 0);
    // A setter of the technology.
    sq->setUserValue("li", lead(1, 0, 2));
    sq->setInvalidLeads({});
    EXPECT_EQ(leadCount(sq->paintPath(10)), 1);
    // Selection leaves it as it is.
    const KPathSegment *kept = sq->paintPath(10).constData();
    sq->setFlag(KEntity::Selected);
    // Comparing the data pointers shows that the kept path was handed out again, not an equal one
    // built anew.
    EXPECT_EQ(sq->paintPath(10).constData(), kept);

    // A curve is sampled for the view and refined when the view comes closer.
    QPainterPath wave(QPointF(0, 0));
    wave.cubicTo(10, 20, 20, -20, 30, 0);
    KEntityHandle curve(new KEntitySpline(wave));
    // The coarse scale has to come first: the finer sampling is kept afterwards, so going back to
    // scale 1 returns the larger count.
    const int far = curve->paintPath(1).size();
    const int close = curve->paintPath(1000).size();
    EXPECT_GT(close, 4 * far);
    EXPECT_EQ(curve->paintPath(1).size(), close);
    // The sampling made for the view must not reach the path that is cut.
    EXPECT_EQ(curve->toCutPath(0.001).size(), curve->cutPath().size());
}
