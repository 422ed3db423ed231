/*
 * Checks how lead segments are tested against the cut outlines held in a tree, and how blocked
 * leads are repaired. The scenarios build entities with small helpers, put them into a tree, ask
 * an entity for its blocked leads and pass that list to the repair call, which moves the start or
 * shortens leads and hands back those still blocked. Lead settings live in user values on the
 * entity, so a repair shows there first and in the next path built from them. The last test
 * compares the verdicts with a plain pairwise segment check on random scenes.
 */
#include "entities/CutPathConversions.h"
#include "entities/KEntityCircle.h"
#include "entities/KEntityLine.h"
#include "entities/KEntityPolyline.h"
#include "entities/KEntityTree.h"
#include "entities/LeadInterference.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <random>

namespace {
using V = QList<KPolylineVertex>;

// The order number is what the lead checks use to tell an entity's own outline from its
// neighbours, so entities sharing a tree need different ones.
KEntityHandle line(double x1, double y1, double x2, double y2, int order)
{
    KEntityHandle e(new KEntityLine(x1, y1, x2, y2));
    e->setOrder(order);
    return e;
}

// Counter-clockwise square from (0, 0) along +x.
KEntityHandle square(int order, double side = 10)
{
    // The first vertex is repeated to close the outline. With the default side the perimeter is
    // 40, so position 0.45 lies 18 mm along it, at (10, 8).
    KEntityHandle e(new KEntityPolyline(V{{0, 0, 0}, {side, 0, 0}, {side, side, 0}, {0, side, 0}, {0, 0, 0}}));
    e->setOrder(order);
    return e;
}

// The settings map stored under "li" for a lead-in or "lo" for a lead-out. The angle is in radians
// and is measured against the contour's direction at the joint.
QVariantMap lead(int type, double angle, double length)
{
    return {{"t", type}, {"a", angle}, {"l", length}};
}

// The gap length and the lead length are separate: cutting resumes mjLen after the joint's
// position, and the restart lead ends at that point.
ManualMicroJoint joint(double mjLen, double leadLen, double leadAng = M_PI / 2)
{
    ManualMicroJoint j;
    j.mjLen = mjLen;
    j.leadType = 1;
    j.leadLen = leadLen;
    j.leadAng = leadAng;
    return j;
}

// The joint map is keyed by position as a share of the outline length, so its entries are sorted
// along the contour and not by distance from the start position.
void setJoints(const KEntityHandle &e, const ManualMicroJointMap &m)
{
    e->setUserValue("mmj", QVariant::fromValue(m));
    e->setUserValue("mj", QVariantMap{{"avoidAngle", 0.0}, {"avoidLen", 0.0}});
}

// Reduces leads to their numbers: -1 is the lead-in, -2 the lead-out, and 0 upwards are the
// restart leads after joints, counted from the start position.
QList<int> numbers(const QList<KLeadLine> &leads)
{
    QList<int> out;
    for (const KLeadLine &l : leads)
        out.append(l.number);
    return out;
}

// The tree takes its outlines from the entities as they are now, so geometry has to be set before
// this call. Lead settings may change later, and several tests reuse one tree for that.
KEntityTree treeOf(const QList<KEntityHandle> &entities)
{
    KEntityTree tree;
    compensateCutPathTree(tree, entities);
    return tree;
}

// Compares each coordinate separately, so the tolerance is a box around the wanted point and not a
// circle.
void expectPoint(const QPointF &got, const QPointF &want, double tol = 1e-9)
{
    EXPECT_NEAR(got.x(), want.x(), tol);
    EXPECT_NEAR(got.y(), want.y(), tol);
}
} // namespace

TEST(LeadInterference, BlockedLeadInIsShortenedToHalfTheFirstFreeLength)
{
    // The lead-in runs from (0, -4) to (0, 0); the neighbour at y = -1.5 blocks it at 4 and 2 mm, not at 1.
    const KEntityHandle part = square(1);
    part->setUserValue("li", lead(1, M_PI / 2, 4));
    const KEntityHandle neighbour = line(-5, -1.5, 5, -1.5, 2);
    const KEntityTree tree = treeOf({part, neighbour});

    // Returns just the leads that are blocked, taken from the entity's processed path, so an empty
    // list means that all its leads are free.
    const QList<KLeadLine> blocked = part->leadLines(tree);
    ASSERT_EQ(numbers(blocked), QList<int>{-1});
    expectPoint(blocked.first().segment.startPoint(), {0, -4});
    EXPECT_TRUE(neighbour->leadLines(tree).isEmpty());

    // Lengths 4 and 2 start at y = -4 and y = -2 and reach across the neighbour. Length 1 starts
    // at y = -1 and is free, and the value returned is half of that.
    EXPECT_EQ(shortenLead(blocked.first().segment, true, 1, tree), 0.5);
    // The first flag permits moving the start position, the second permits shortening. The result
    // holds the leads that are still blocked afterwards.
    EXPECT_TRUE(part->checkLeadInterference(false, true, blocked, tree).isEmpty());
    EXPECT_DOUBLE_EQ(part->userValue("li").toMap().value("l").toDouble(), 0.5);
    EXPECT_DOUBLE_EQ(part->userValue("li").toMap().value("a").toDouble(), M_PI / 2);
    // The new length exists only in the settings until the path is rebuilt. The dirty flag makes
    // the next leadLines call see the 0.5 mm lead.
    EXPECT_TRUE(part->testFlag(KEntity::CutPathDirty));
    EXPECT_TRUE(part->leadLines(tree).isEmpty());

    // With both settings off, or no free start and no shortening, the list comes back unchanged.
    part->setUserValue("li", lead(1, M_PI / 2, 4));
    // Requests a rebuild after the setting was put back, so the list below describes the 4 mm lead
    // and not the shortened one.
    part->setFlag(KEntity::CutPathDirty);
    // Together the four lines run 1.5 mm outside each side of the square. A 4 mm outward lead
    // crosses one of them whichever side it starts from, so moving the start cannot help.
    const KEntityHandle wall = line(-20, -1.5, 20, -1.5, 3);
    const KEntityTree boxed = treeOf({part, wall, line(-1.5, -20, -1.5, 20, 4), line(11.5, -20, 11.5, 20, 5),
                                      line(-20, 11.5, 20, 11.5, 6)});
    const QList<KLeadLine> stuck = part->leadLines(boxed);
    ASSERT_EQ(numbers(stuck), QList<int>{-1});
    EXPECT_EQ(numbers(part->checkLeadInterference(false, false, stuck, boxed)), QList<int>{-1});
    EXPECT_EQ(numbers(part->checkLeadInterference(true, false, stuck, boxed)), QList<int>{-1});
    // Neither the call with both settings off nor the failed search for a start may leave a
    // changed length behind.
    EXPECT_DOUBLE_EQ(part->userValue("li").toMap().value("l").toDouble(), 4);
}

TEST(LeadInterference, OwnOutlineIsCrossedOnlyAwayFromTheJoint)
{
    const KEntityHandle part = square(1);
    // Leaving (0, 0) outwards along -x touches the square only at the start.
    const KPathSegment out = KPathSegment::line(0, 0, -3, 0, KPathSegment::Lead);
    EXPECT_TRUE(isLeadFreeOfOwnOutline(part, out, false));
    // Running in at 60 degrees it leaves through the top edge.
    const KPathSegment back = KPathSegment::line(0, 0, 10, 10 * std::sqrt(3.0), KPathSegment::Lead);
    // This lead meets the top edge at about (5.77, 10), far from its joint at (0, 0), so the
    // contact counts as a crossing.
    EXPECT_FALSE(isLeadFreeOfOwnOutline(part, back, false));
    // A lead-in ending on the contour in the middle of an edge.
    EXPECT_TRUE(isLeadFreeOfOwnOutline(part, KPathSegment::line(5, -2, 5, 0), true));
    // The last argument says which end is the joint. With false the joint is (5, -2), so the touch
    // at (5, 0) is 2 mm away from it and blocks the lead.
    EXPECT_FALSE(isLeadFreeOfOwnOutline(part, KPathSegment::line(5, -2, 5, 0), false));

    // The same through the processed path: "lo" along -x is free, the one at 60 degrees blocked.
    const KEntityTree tree = treeOf({part});
    part->setUserValue("lo", lead(1, M_PI / 2, 3));
    EXPECT_TRUE(part->leadLines(tree).isEmpty());
    // The contour reaches (0, 0) heading straight down, and a positive lead-out angle turns
    // clockwise from there: 90 degrees gives -x, and -150 degrees gives the 60 degree direction
    // used above.
    part->setUserValue("lo", lead(1, -5 * M_PI / 6, 20));
    part->setFlag(KEntity::CutPathDirty);
    EXPECT_EQ(numbers(part->leadLines(tree)), QList<int>{-2});

    // A tiny outline (area below 1) keeps only 1e-4 around the joint.
    const KEntityHandle tiny = square(7, 0.5);
    // Leaving (0.003, 0) up and to the left, a lead meets the left edge 0.0042 mm from its joint:
    // close enough on the big square, a crossing on the tiny one.
    const KPathSegment nearCorner = KPathSegment::line(0.003, 0, -0.1, 0.103);
    // A bounding area above 1 gives a radius of 0.01 around the joint, and 0.0042 lies inside it.
    EXPECT_TRUE(isLeadFreeOfOwnOutline(part, nearCorner, false));
    EXPECT_FALSE(isLeadFreeOfOwnOutline(tiny, nearCorner, false));
    EXPECT_TRUE(isLeadFreeOfOwnOutline(tiny, KPathSegment::line(0, 0, -0.3, 0), false));
    // Without an entity there is no outline to check against, and the answer is "blocked" rather
    // than "free".
    EXPECT_FALSE(isLeadFreeOfOwnOutline(KEntityHandle(), out, false));
}

TEST(LeadInterference, RecutLeadOutIsNotBlockedByItsOwnContour)
{
    // A re-cut runs on the contour; only other outlines can block it, and it shortens along the contour.
    const KEntityHandle part = square(1);
    part->setUserValue("lo", QVariantMap{{"t", 3}, {"l", 5.0}});
    EXPECT_TRUE(part->leadLines(treeOf({part})).isEmpty());

    // The extra line cuts the bottom edge at x = 3. The 5 mm re-cut reaches past it and 2.5 mm
    // does not, so the stored length becomes half of 2.5.
    const KEntityTree tree = treeOf({part, line(3, -1, 3, 1, 2)});
    const QList<KLeadLine> blocked = part->leadLines(tree);
    ASSERT_EQ(numbers(blocked), QList<int>{-2});
    EXPECT_TRUE(part->checkLeadInterference(false, true, blocked, tree).isEmpty());
    EXPECT_DOUBLE_EQ(part->userValue("lo").toMap().value("l").toDouble(), 1.25);
    EXPECT_EQ(part->userValue("lo").toMap().value("t").toInt(), 3);
    EXPECT_TRUE(part->leadLines(tree).isEmpty());

    // An arc re-cut halves its sweep, staying on the circle.
    const KPathSegment arc = KPathSegment::arc(0, 0, 10, 0, 1.0, KPathSegment::Arc | KPathSegment::Lead);
    const KEntityHandle circle(new KEntityCircle(0, 0, 10, 0, false));
    circle->setOrder(3);
    const QPointF c = QPointF(10 * std::cos(0.8), 10 * std::sin(0.8));
    const KEntityTree arcTree = treeOf({circle, line(c.x() - 1, c.y(), c.x() + 1, c.y(), 4)});
    // The final true marks a re-cut, which takes the circle's own outline out of the check. What
    // blocks here is the short bar at angle 0.8, inside the sweep of 1.0.
    EXPECT_FALSE(isLeadFree(3, arc, false, arcTree, true));
    // For a re-cut arc the size is the length along the arc. A sweep of 0.5 stops short of the
    // bar, half of it is 0.25, and 0.25 times the radius 10 gives 2.5.
    EXPECT_DOUBLE_EQ(shortenLead(arc, false, 3, arcTree, true), 2.5);
}

TEST(LeadInterference, HalvingKeepsTheJointPoint)
{
    // Each case fixes the joint, either the end or the start of the segment, and expects the other
    // end to move halfway towards it.
    struct Case {
        KPathSegment lead;
        bool endsOnContour;
        QPointF start, end;
        double size; // length or radius after halving
    };
    // Runs from (-2, -2) to (0, 0). Halving brings the radius to 1 and moves the centre to (0,
    // -1), so the end at (0, 0) stays in place.
    const KPathSegment arcIn = KPathSegment::arc(0, -2, 2, M_PI, -M_PI / 2, KPathSegment::Arc | KPathSegment::Lead);
    const Case cases[] = {
        {KPathSegment::line(0, -4, 0, 0, KPathSegment::Lead | KPathSegment::InvalidLead), true, {0, -2}, {0, 0}, 2},
        {KPathSegment::line(0, 0, -3, 4, KPathSegment::Lead | KPathSegment::LaserOff), false, {0, 0}, {-1.5, 2}, 2.5},
        {arcIn, true, {-1, -1}, {0, 0}, 1},
        {KPathSegment::arc(0, -2, 2, M_PI / 2, M_PI / 2, KPathSegment::Arc | KPathSegment::Lead), false, {0, 0},
         {-1, -1}, 1},
    };
    for (const Case &c : cases) {
        const KPathSegment h = halveLeadSegment(c.endsOnContour, c.lead);
        expectPoint(h.startPoint(), c.start, 1e-12);
        expectPoint(h.endPoint(), c.end, 1e-12);
        EXPECT_DOUBLE_EQ(h.isArc() ? h.radius() : h.length(), c.size);
        // Only the Arc bit may survive, as it describes the shape. The Lead, InvalidLead and
        // LaserOff bits of the inputs must be gone from the halved segment.
        EXPECT_EQ(h.flags, c.lead.flags & KPathSegment::Arc);
        if (h.isArc()) {
            // An ordinary arc lead shrinks by its radius alone. Start angle and sweep stay exactly
            // equal, which keeps its direction at the joint, unlike a re-cut arc, whose sweep is
            // halved.
            EXPECT_EQ(h.startAngle(), c.lead.startAngle());
            EXPECT_EQ(h.sweep(), c.lead.sweep());
        }
    }
}

TEST(LeadInterference, CandidateStartPositionsAreSegmentMiddles)
{
    const QList<double> quarters{0.125, 0.375, 0.625, 0.875};
    // Positions are shares of the total length. A circle has no corners, so it is treated as four
    // quarters, whatever its centre, start angle or direction.
    const QList<double> circle = candidateStartPositions(KEntityHandle(new KEntityCircle(3, 4, 10, 1.0, true)));
    ASSERT_EQ(circle.size(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_DOUBLE_EQ(circle[i], quarters[i]);
    EXPECT_EQ(candidateStartPositions(square(1)), quarters);
    // Segments of 0.001 or less give no position but count in the length.
    const KEntityHandle p(new KEntityPolyline(V{{0, 0, 0}, {0.001, 0, 0}, {10.001, 0, 0}, {10.001, 10, 0}}));
    const QList<double> got = candidateStartPositions(p);
    ASSERT_EQ(got.size(), 2);
    EXPECT_DOUBLE_EQ(got[0], 5.001 / 20.001);
    EXPECT_DOUBLE_EQ(got[1], 15.001 / 20.001);
    EXPECT_TRUE(candidateStartPositions(KEntityHandle()).isEmpty());
    // A single vertex forms no segment, so there is nothing to take a middle of and no length to
    // divide by.
    EXPECT_TRUE(candidateStartPositions(KEntityHandle(new KEntityPolyline(V{{1, 1, 0}}))).isEmpty());
}

TEST(LeadInterference, ChangePosMovesACircleStartToTheFirstFreeCandidate)
{
    // Radial lead-in of 3 mm outside the circle; a short bar at radius 11.5 on the 45 degree ray blocks 0.125.
    const KEntityHandle circle(new KEntityCircle(0, 0, 10, 0, false));
    circle->setOrder(1);
    const QVariantMap li = lead(1, M_PI / 2, 3);
    circle->setUserValue("li", li);
    circle->setStartPosition(0.125);
    // The centre of the bar. It extends 1 mm to both sides at right angles to the ray, so it
    // crosses a lead running from radius 13 to 10 at 45 degrees but is far from the next candidate
    // at 135 degrees.
    const QPointF m = 11.5 * QPointF(std::cos(M_PI / 4), std::sin(M_PI / 4));
    const QPointF u(std::cos(3 * M_PI / 4), std::sin(3 * M_PI / 4));
    const KEntityHandle bar = line(m.x() - u.x(), m.y() - u.y(), m.x() + u.x(), m.y() + u.y(), 2);
    const KEntityTree tree = treeOf({circle, bar});

    const QList<KLeadLine> blocked = circle->leadLines(tree);
    ASSERT_EQ(numbers(blocked), QList<int>{-1});
    EXPECT_DOUBLE_EQ(findLeadFreeStartPosition(circle, tree), 0.375);
    EXPECT_EQ(circle->userValue("sp").toMap().value("r").toDouble(), 0.125); // the search works on a copy

    // With both settings on, moving the start is tried first. It succeeds, so the lead-in settings
    // checked below keep their full 3 mm.
    EXPECT_TRUE(circle->checkLeadInterference(true, true, blocked, tree).isEmpty());
    EXPECT_DOUBLE_EQ(circle->userValue("sp").toMap().value("r").toDouble(), 0.375);
    EXPECT_EQ(circle->userValue("sp").toMap().value("t").toInt(), 2);
    EXPECT_EQ(circle->userValue("li").toMap(), li);
    EXPECT_TRUE(circle->leadLines(tree).isEmpty());
    // The lead-in is the first segment of the path, and its end is the new start point on the
    // circle: position 0.375, or 135 degrees.
    expectPoint(circle->cutPath().segments.front().endPoint(), 10 * QPointF(-std::sqrt(0.5), std::sqrt(0.5)), 1e-9);
}

TEST(LeadInterference, LeadsBlockedDownToTheLimitAreReturnedAndTheirJointsFail)
{
    // Joints at 0.45 (restart at (10, 9)) and 0.7 (restart at (1, 10)), leads of 2 mm outwards.
    const KEntityHandle part = square(1);
    part->setUserValue("li", lead(1, M_PI / 2, 2));
    part->setUserValue("lo", lead(1, M_PI / 2, 2));
    // Position 0.45 is 18 mm along the square, and the 1 mm gap puts the restart at 19 mm, which
    // is (10, 9). Position 0.7 gives 28 + 1 = 29 mm, which is (1, 10).
    setJoints(part, {{0.45, joint(1, 2)}, {0.7, joint(1, 2)}});
    const KEntityTree tree = treeOf({
        part,
        line(-2, 2, 1, -1, 2),     // through (0, 0): the lead-in and the lead-out can never be freed
        line(10, 9, 13, 12, 3),    // through the first restart point
        line(0, 11.5, 2, 11.5, 4), // across the second restart lead, 1.5 mm out
    });

    const QList<KLeadLine> blocked = part->leadLines(tree);
    // Leads are listed in cutting order: lead-in, restart leads, then lead-out.
    ASSERT_EQ(numbers(blocked), (QList<int>{-1, 0, 1, -2}));
    expectPoint(blocked[1].segment.endPoint(), {10, 9});
    expectPoint(blocked[2].segment.endPoint(), {1, 10});

    const QList<KLeadLine> left = part->checkLeadInterference(false, true, blocked, tree);
    EXPECT_EQ(numbers(left), (QList<int>{-1, 0, -2}));
    // A lead that cannot be freed keeps its original length. It must not be left at the last size
    // tried.
    EXPECT_DOUBLE_EQ(part->userValue("li").toMap().value("l").toDouble(), 2);
    EXPECT_DOUBLE_EQ(part->userValue("lo").toMap().value("l").toDouble(), 2);
    const ManualMicroJointMap joints = part->userValue("mmj").value<ManualMicroJointMap>();
    ASSERT_EQ(joints.size(), 2);
    // A failed restart lead is recorded on its own joint, while the joint at 0.7 was freed: 2 mm
    // is blocked, 1 mm is free, and 0.5 is stored.
    EXPECT_EQ(joints.value(0.45).leadFailed, 1u);
    EXPECT_DOUBLE_EQ(joints.value(0.45).leadLen, 2);
    EXPECT_EQ(joints.value(0.7).leadFailed, 0u);
    EXPECT_DOUBLE_EQ(joints.value(0.7).leadLen, 0.5);

    // Stored as "invLead", the returned numbers mark exactly the leads still blocked.
    part->setInvalidLeads(left);
    QList<int> marked;
    for (const KLeadLine &l : part->cutPath().leadSegments())
        if (l.segment.flags & KPathSegment::InvalidLead)
            marked.append(l.number);
    EXPECT_EQ(marked, (QList<int>{-1, 0, -2}));
    EXPECT_EQ(numbers(part->leadLines(tree)), (QList<int>{-1, 0, -2}));
}

TEST(LeadInterference, RestartLeadsCountedFromTheStartFindTheirJoints)
{
    // Joints at 0.2, 0.5, 0.8 and the start at 0.6: restart leads 0, 1, 2 follow the joints at 0.8, 0.2, 0.5.
    const KEntityHandle part = square(1);
    // The restart points are 1 mm behind each joint, at 9, 21 and 33 mm. The start at 24 mm lies
    // between the last two, so the joint at 0.8 comes first in cutting order.
    setJoints(part, {{0.2, joint(1, 2)}, {0.5, joint(1, 2)}, {0.8, joint(1, 2)}});
    part->setStartPosition(0.6);
    const KEntityTree tree = treeOf({part, line(9, 0, 12, -3, 2)}); // through the restart after 0.2

    const QList<KLeadLine> leads = part->cutPath().leadSegments();
    ASSERT_EQ(numbers(leads), (QList<int>{0, 1, 2}));
    expectPoint(leads[0].segment.endPoint(), {0, 7});
    expectPoint(leads[1].segment.endPoint(), {9, 0});
    expectPoint(leads[2].segment.endPoint(), {9, 10});

    const QList<KLeadLine> blocked = part->leadLines(tree);
    ASSERT_EQ(numbers(blocked), QList<int>{1});
    // Lead 1 belongs to the joint at 0.2, although the entry with index 1 in the sorted map is
    // 0.5. Using the number as a plain map index would mark the wrong joint.
    EXPECT_EQ(numbers(part->checkLeadInterference(false, true, blocked, tree)), QList<int>{1});
    const ManualMicroJointMap joints = part->userValue("mmj").value<ManualMicroJointMap>();
    EXPECT_EQ(joints.value(0.2).leadFailed, 1u);
    EXPECT_EQ(joints.value(0.5).leadFailed, 0u);
    EXPECT_EQ(joints.value(0.8).leadFailed, 0u);
    // Restart leads that name no joint stay blocked.
    const QList<KLeadLine> stray{{KPathSegment::line(0, 0, 1, 1), 7}};
    EXPECT_EQ(numbers(part->checkLeadInterference(false, true, stray, tree)), QList<int>{7});
}

TEST(LeadInterference, MalformedLeadsAreBlockedWithoutHanging)
{
    const KEntityTree tree = treeOf({square(1)});
    const KPathSegment nan = KPathSegment::line(std::nan(""), 0, 1, 1);
    EXPECT_FALSE(isLeadFree(2, nan, true, tree));
    // DBL_MAX is the answer for "no free size found". Callers must test for it before storing the
    // result as a length.
    EXPECT_EQ(shortenLead(nan, true, 2, tree), DBL_MAX);
    EXPECT_EQ(shortenLead(KPathSegment::line(0, 0, 0, 0), true, 2, tree), DBL_MAX);
    // A lead 1e300 long crossing the square's top edge is halved about a thousand times until free.
    const double size = shortenLead(KPathSegment::line(5, 5, 5, 5 + 1e300), false, 2, tree);
    EXPECT_GT(size, 1.25);
    EXPECT_LT(size, 2.5);
    EXPECT_TRUE(chainIntersections({}, {{0, 0}, {1, 1}}).empty());
    // A chain shrunk to one point on the other chain still counts as touching it, and is reported
    // once.
    EXPECT_EQ(chainIntersections({{0.5, 0.5}, {0.5, 0.5}}, {{0, 0}, {1, 1}}).size(), 1u);
}

namespace {
// Orientation of c against the line ab.
int side(const QPointF &a, const QPointF &b, const QPointF &c)
{
    // The cross product of ab and ac, positive when c lies to the left of ab. It is compared with
    // exact zero, with no tolerance.
    const double v = (b.x() - a.x()) * (c.y() - a.y()) - (b.y() - a.y()) * (c.x() - a.x());
    return (v > 0) - (v < 0);
}

// Tests only the bounding box of a and b. It proves that c is on the segment just when c is
// already known to lie on the line through them.
bool within(const QPointF &a, const QPointF &b, const QPointF &c)
{
    return std::min(a.x(), b.x()) <= c.x() && c.x() <= std::max(a.x(), b.x()) && std::min(a.y(), b.y()) <= c.y()
        && c.y() <= std::max(a.y(), b.y());
}

// Every pair of segments that cross or touch, with the crossing point (generic pairs only).
std::vector<QPointF> bruteCrossings(const std::vector<QPointF> &a, const std::vector<QPointF> &b)
{
    std::vector<QPointF> out;
    for (size_t i = 0; i + 1 < a.size(); ++i) {
        for (size_t j = 0; j + 1 < b.size(); ++j) {
            const QPointF &p = a[i], &q = a[i + 1], &r = b[j], &s = b[j + 1];
            const int d1 = side(r, s, p), d2 = side(r, s, q), d3 = side(p, q, r), d4 = side(p, q, s);
            // A true crossing needs the ends of each segment on opposite sides of the other. A
            // touch shows as a zero orientation, and then the box test decides whether the point
            // is on the segment or merely on its extension.
            const bool meet = (d1 * d2 < 0 && d3 * d4 < 0) || (d1 == 0 && within(r, s, p))
                || (d2 == 0 && within(r, s, q)) || (d3 == 0 && within(p, q, r)) || (d4 == 0 && within(p, q, s));
            if (!meet)
                continue;
            const double den = (q.x() - p.x()) * (s.y() - r.y()) - (q.y() - p.y()) * (s.x() - r.x());
            // The share of the way from p to q at which the crossing lies. Parallel segments have
            // no single crossing, so p stands for them and the division by zero is avoided.
            const double t =
                den == 0 ? 0 : ((r.x() - p.x()) * (s.y() - r.y()) - (r.y() - p.y()) * (s.x() - r.x())) / den;
            out.push_back(p + t * (q - p));
        }
    }
    return out;
}
} // namespace

TEST(LeadInterference, VerdictsMatchABruteForceSegmentCheckOnRandomScenes)
{
    // The fixed seed makes a failing trial number repeatable. Adding or reordering random draws
    // changes all the scenes after that point.
    std::mt19937 rng(1405);
    std::uniform_real_distribution<double> coord(0, 100), small(-6, 6), unit(0, 1);
    QList<KEntityHandle> scene;
    for (int i = 0; i < 70; ++i) {
        const double x = coord(rng), y = coord(rng);
        KEntityHandle e;
        if (i % 7 == 3) {
            e.reset(new KEntityCircle(x, y, 0.5 + 4 * unit(rng), 6 * unit(rng), i % 2));
            if (i % 3 == 0)
                e->setUserValue("cs", QVariantMap{{"t", 0}, {"v", 0.3}});
        } else {
            V v;
            // Gives two to six vertices. The first is not repeated at the end, so these outlines
            // are open.
            const int n = 2 + int(5 * unit(rng));
            for (int k = 0; k < n; ++k)
                v.append({x + small(rng), y + small(rng), 0});
            e.reset(new KEntityPolyline(v));
        }
        // Orders start at 1, so outlines[i] belongs to order i + 1. The owner lookup and the
        // comparison loop below rely on this.
        e->setOrder(i + 1);
        scene.append(e);
    }
    const KEntityTree tree = treeOf(scene);
    std::vector<std::vector<QPointF>> outlines;
    // The reference outlines are the compensated paths, flattened to 0.005, the same tolerance
    // used for the lead's points.
    for (const KEntityHandle &e : scene)
        outlines.push_back(cutPathToPoints(e->buildCompensatedCutPath(0.005), 0.005));

    int blockedCount = 0, freeCount = 0, ownCount = 0;
    for (int trial = 0; trial < 400; ++trial) {
        // Leads of an entity outside the scene, and leads of a scene polyline that start on its outline.
        int order = -5;
        bool endsOnContour = trial % 3 != 0;
        QPointF a(coord(rng), coord(rng));
        if (trial % 4 == 1) {
            const int owner = int(unit(rng) * scene.size());
            if (scene[owner]->type() == KEntity::Polyline) {
                const std::vector<QPointF> &o = outlines[size_t(owner)];
                // Picks a segment and not a point: k stops at size - 2, so o[k + 1] exists.
                const size_t k = size_t(unit(rng) * (o.size() - 1));
                a = o[k] + unit(rng) * (o[k + 1] - o[k]);
                order = owner + 1;
                endsOnContour = false;
                ++ownCount;
            }
        }
        const QPointF d(small(rng), small(rng));
        // The centre is a - d and the start angle is that of d, so the arc begins at a just as the
        // line does. Its sweep is at most 1 radian either way.
        const KPathSegment seg = trial % 5 == 2
            ? KPathSegment::arc(a.x() - d.x(), a.y() - d.y(), std::hypot(d.x(), d.y()), std::atan2(d.y(), d.x()),
                                unit(rng) * 2 - 1, KPathSegment::Arc)
            : KPathSegment::line(a, a + d);
        if (!endsOnContour && seg.isArc())
            ASSERT_LT(std::hypot(seg.startPoint().x() - a.x(), seg.startPoint().y() - a.y()), 1e-9);

        const std::vector<QPointF> leadPoints = segmentToEntity(seg)->toPoints(0.005);
        bool expectedFree = true;
        for (size_t i = 0; i < outlines.size() && expectedFree; ++i) {
            if (int(i) + 1 == order) {
                const KEntityHandle &own = scene[int(i)];
                // The radius around the joint in which contact with the own outline is ignored. It
                // depends on the bounding box area, as in the test with the tiny square.
                const double dd = own->boundingRect().width() * own->boundingRect().height() > 1 ? 0.01 : 1e-4;
                // The own outline is checked on the uncompensated path, while neighbours are
                // checked on the compensated one.
                const std::vector<QPointF> raw = cutPathToPoints(own->toCutPath(0.05), dd);
                for (const QPointF &p : bruteCrossings(raw, segmentToEntity(seg)->toPoints(dd)))
                    if (std::hypot(p.x() - a.x(), p.y() - a.y()) > dd)
                        expectedFree = false;
                continue;
            }
            const std::vector<QPointF> brute = bruteCrossings(outlines[i], leadPoints);
            if (!seg.isArc() && scene[int(i)]->type() == KEntity::Polyline) {
                // Generic straight chains: one point per crossing pair.
                EXPECT_EQ(chainIntersections(outlines[i], leadPoints).size(), brute.size()) << "trial " << trial;
            }
            // Plain assignment cannot hide an earlier crossing, because the loop ends as soon as
            // expectedFree turns false.
            expectedFree = brute.empty();
        }
        EXPECT_EQ(isLeadFree(order, seg, endsOnContour, tree), expectedFree) << "trial " << trial;
        (expectedFree ? freeCount : blockedCount)++;
    }
    // The scene exercises both verdicts and the own-outline rule.
    EXPECT_GT(blockedCount, 40);
    EXPECT_GT(freeCount, 40);
    EXPECT_GT(ownCount, 40);
}
