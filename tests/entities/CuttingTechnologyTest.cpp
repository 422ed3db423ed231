/*
 * Tests how the technology values in an entity's user data reshape its cut path: start position,
 * repeated passes, micro joints, overcut or gap, ring cuts, corner points and leads. Joints,
 * corner points and the start position are placed by ratio along the contour, while their lengths
 * are in path units, so the default square of perimeter 40 has its corner (10, 0) at 0.25. Some
 * stages switch others off, above all the repeat value "mc". Most cases call buildCutPath, which
 * reads the current values; those that use cutPath must have a dirty entity, and that call also
 * writes the resolved start position back.
 */
#include "entities/KEntityArc.h"
#include "entities/KEntityCircle.h"
#include "entities/KEntityLine.h"
#include "entities/KEntityPolyline.h"
#include "entities/MicroJoints.h"
#include "settings/KUserSetting.h"
#include "tests/support/VarnokTest.h"

#include <QLineF>
#include <cmath>
#include <gtest/gtest.h>

namespace {
using V = QList<KPolylineVertex>;
KEntityHandle poly(const V &v)
{
    return KEntityHandle(new KEntityPolyline(v));
}
KEntityHandle square(double side = 10)
{
    return poly({{0, 0, 0}, {side, 0, 0}, {side, side, 0}, {0, side, 0}, {0, 0, 0}});
}
ManualMicroJoint joint(double len, int leadType = 0, double leadLen = 0, double leadAng = 0, bool avoid = false)
{
    // The struct holds the length and lead only; the position is the key in the map.
    ManualMicroJoint j;
    j.mjLen = len;
    j.leadType = unsigned(leadType);
    j.leadLen = leadLen;
    j.leadAng = leadAng;
    j.hasAvoid = avoid ? 1 : 0;
    return j;
}
void setJoints(const KEntityHandle &e, const ManualMicroJointMap &m, double avoidAngle = 0, double avoidLen = 0)
{
    // "mmj" holds the joints and "mj" the limits for avoiding corners. Neither call marks the
    // entity dirty, so a later cutPath could return the old path.
    e->setUserValue("mmj", QVariant::fromValue(m));
    e->setUserValue("mj", QVariantMap{{"avoidAngle", avoidAngle}, {"avoidLen", avoidLen}});
}
void expectPoint(const QPointF &got, const QPointF &want, double tol = 1e-9)
{
    EXPECT_NEAR(got.x(), want.x(), tol);
    EXPECT_NEAR(got.y(), want.y(), tol);
}
// Flag bytes of the path in order.
QList<int> flagsOf(const KCutPath &p)
{
    QList<int> out;
    for (const KPathSegment &s : p.segments)
        out.append(s.flags);
    return out;
}
double cutLength(const KCutPath &p)
{
    double sum = 0;
    for (const KPathSegment &s : p.segments)
        if (!(s.flags & KPathSegment::LaserOff))
            sum += s.segmentLength();
    return sum;
}
} // namespace

TEST(MicroJoints, DistributionByCountAndInterval)
{
    ManualMicroJointMap m;
    // Three joints of 1 on 100 leave 97 to cut, in four equal parts of 24.25. The joints start at
    // 24.25, 49.5 and 74.75.
    ASSERT_TRUE(distributeMicroJoints(m, true, 3, 0, 1, 100, 2, 0.5, 1, true));
    ASSERT_EQ(m.size(), 3);
    const QList<double> keys = m.keys();
    EXPECT_NEAR(keys[0], 0.2425, 1e-12);
    EXPECT_NEAR(keys[1], 0.495, 1e-12);
    EXPECT_NEAR(keys[2], 0.7475, 1e-12);
    EXPECT_EQ(m.first().leadType, 1u);
    EXPECT_EQ(m.first().hasAvoid, 1u);
    ManualMicroJointMap i;
    ASSERT_TRUE(distributeMicroJoints(i, false, 0, 30, 2, 100, 0, 0, 0, false));
    ASSERT_EQ(i.size(), 3);
    // By interval, joints end on the multiples of 30, so with length 2 they start at 28, 58 and
    // 88.
    EXPECT_NEAR(i.keys()[0] * 100, 28, 1e-9);
    EXPECT_NEAR(i.keys()[1] * 100, 58, 1e-9);
    EXPECT_NEAR(i.keys()[2] * 100, 88, 1e-9);
    ManualMicroJointMap none;
    // Refused are a zero interval, an interval shorter than the joint, a count of zero and an
    // interval so small that the number of joints would explode. The map must stay empty.
    EXPECT_FALSE(distributeMicroJoints(none, false, 0, 0, 2, 100, 0, 0, 0, false));
    EXPECT_FALSE(distributeMicroJoints(none, false, 0, 1, 2, 100, 0, 0, 0, false));
    EXPECT_FALSE(distributeMicroJoints(none, true, 0, 0, 2, 100, 0, 0, 0, false));
    EXPECT_FALSE(distributeMicroJoints(none, false, 0, 1e-300, 0, 100, 0, 0, 0, false));
    EXPECT_TRUE(none.isEmpty());
}

TEST(MicroJoints, SetMicroJointsFromTheSettings)
{
    KUserSetting *s = KUserSetting::instance();
    s->setMicroJointByCountOrInterval(false);
    s->setMicroJointInterval(30);
    s->setMicroJointLength(2);
    s->setLeadInType(1);
    s->setLeadInLength(3);
    s->setLeadInAngle(90);
    KEntityHandle line(new KEntityLine(0, 0, 100, 0));
    // A leftover mark that setMicroJoints has to clear, since it refers to the old leads.
    line->setUserValue("invLead", QVariantList{0});
    line->setMicroJoints(true);
    const auto m = line->userValue("mmj").value<ManualMicroJointMap>();
    ASSERT_EQ(m.size(), 3);
    EXPECT_EQ(m.first().leadLen, 3);
    EXPECT_NEAR(m.first().leadAng, M_PI / 2, 1e-15);
    EXPECT_TRUE(line->hasUserValue("mj"));
    EXPECT_FALSE(line->hasUserValue("invLead"));
    // An interval of 0 cannot be distributed, and the joints set before are then removed instead
    // of being kept.
    s->setMicroJointInterval(0);
    line->setMicroJoints(true);
    EXPECT_FALSE(line->hasUserValue("mmj"));
    EXPECT_FALSE(line->hasUserValue("mj"));

    line->addManualMicroJoint(0.5, 1.5);
    // A second joint at a taken position is ignored, so the first length 1.5 stays.
    line->addManualMicroJoint(0.5, 9);
    const auto manual = line->userValue("mmj").value<ManualMicroJointMap>();
    ASSERT_EQ(manual.size(), 1);
    EXPECT_EQ(manual.first().mjLen, 1.5);
    EXPECT_TRUE(line->testFlag(KEntity::CutPathDirty));
}

TEST(MicroJoints, MergeWrapAndShift)
{
    // The first two joints cover 10 to 12 and 11 to 13. They overlap and become one from 10 to 13,
    // length 3, under the lower key, while the one at 50 stays apart.
    ManualMicroJointMap m{{0.10, joint(2)}, {0.11, joint(2, 1)}, {0.5, joint(1)}};
    mergeMicroJoints(m, 100);
    ASSERT_EQ(m.size(), 2);
    EXPECT_NEAR(m.value(0.10).mjLen, 3, 1e-9);
    EXPECT_EQ(m.value(0.10).leadType, 1u) << "lead of the last member";
    ManualMicroJointMap w{{0.99, joint(3)}};
    // A joint from 99 to 102 passes the end at 100, so it is split into 1 at the end and 2 from
    // the start.
    wrapMicroJoints(w, 100);
    ASSERT_EQ(w.size(), 2);
    EXPECT_NEAR(w.value(0.99).mjLen, 1, 1e-9);
    EXPECT_NEAR(w.value(0.0).mjLen, 2, 1e-9);
    ManualMicroJointMap s{{0.2, joint(1)}, {0.7, joint(2)}};
    // Half a turn swaps the two positions, as ratios are folded back into 0 to 1.
    shiftMicroJoints(s, 0.5);
    EXPECT_NEAR(s.firstKey(), 0.2, 1e-12);
    EXPECT_EQ(s.first().mjLen, 2);
    EXPECT_NEAR(s.lastKey(), 0.7, 1e-12);
}

TEST(MicroJoints, GapsOnAClosedPathWrapButTheStoredJointStaysMerged)
{
    // Closed 100 mm path: a square of side 25.
    KEntityHandle sq = square(25);
    setJoints(sq, {{0.99, joint(3)}});
    const KCutPath &p = sq->cutPath();
    // One unit is left out at the end and two at the start, so 97 remain. The stored map keeps the
    // single joint of length 3, or repeated builds would work on split pieces.
    EXPECT_NEAR(cutLength(p), 97, 1e-9);
    expectPoint(p.segments.front().startPoint(), QPointF(2, 0)); // the wrapped part at the start is a gap
    const auto stored = sq->userValue("mmj").value<ManualMicroJointMap>();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_NEAR(stored.value(0.99).mjLen, 3, 1e-9);
    // On an open path nothing wraps to the start.
    KEntityHandle open(new KEntityLine(0, 0, 100, 0));
    setJoints(open, {{0.99, joint(3)}});
    const KCutPath o = open->buildCutPath(0.001);
    // The joint stops at the end of the line, so only 1 of its 3 units is taken away.
    EXPECT_NEAR(cutLength(o), 99, 1e-9);
    expectPoint(o.segments.front().startPoint(), QPointF(0, 0));
}

TEST(MicroJoints, JointsCoveringEverythingRestoreThePath)
{
    KEntityHandle sq = square();
    setJoints(sq, {{0.0, joint(40)}});
    // A joint as long as the perimeter would leave nothing to cut, so the contour comes back whole
    // with its four sides.
    EXPECT_NEAR(cutLength(sq->buildCutPath(0.001)), 40, 1e-9);
    EXPECT_EQ(sq->buildCutPath(0.001).size(), 4);
}

TEST(MicroJoints, AvoidingSharpCorners)
{
    // The corner measures 90 degrees. A joint is dropped only if it asks for avoidance and the
    // corner is sharper than the limit: 90 is below 100 but not below 80.
    const struct { bool avoid; double A; bool cut; } table[] = {
        {true, 100, false}, {false, 100, true}, {true, 80, true}};
    for (const auto &row : table) {
        KEntityHandle sq = square();
        // Starts exactly at the corner (10, 0).
        setJoints(sq, {{0.25, joint(2, 0, 0, 0, row.avoid)}}, row.A, 0);
        const double cut = cutLength(sq->buildCutPath(0.001));
        EXPECT_NEAR(cut, row.cut ? 38 : 40, 1e-9) << row.avoid << " " << row.A;
    }
    KCutPath p(0, 1, 0);
    // The angle is the one between the two sides, so going straight on counts as 180 and not as 0.
    EXPECT_NEAR(cornerAngle(0, 0, KPathSegment::line(0, 0, 10, 0), KPathSegment::line(10, 0, 10, 10)), 90, 1e-9);
    EXPECT_NEAR(cornerAngle(0, 0, KPathSegment::line(0, 0, 10, 0), KPathSegment::line(10, 0, 20, 0)), 180, 1e-9);
    EXPECT_EQ(cornerAngle(0, 0, KPathSegment::line(0, 0, 0.0001, 0), KPathSegment::line(10, 0, 20, 0)), 180);
}

TEST(MicroJoints, JumpsAndRestartLeads)
{
    KEntityHandle line(new KEntityLine(0, 0, 100, 0));
    setJoints(line, {{0.5, joint(2)}});
    const KCutPath plain = line->buildCutPath(0.001);
    ASSERT_EQ(plain.size(), 3);
    // The cut runs to 50, the laser-off jump crosses to 52, and the rest follows.
    EXPECT_EQ(flagsOf(plain), (QList<int>{0, KPathSegment::LaserOff, 0}));
    expectPoint(plain.segments.front().endPoint(), QPointF(50, 0));
    expectPoint(std::next(plain.segments.begin())->endPoint(), QPointF(52, 0));

    setJoints(line, {{0.5, joint(2, 1, 3, M_PI / 2)}});
    const KCutPath lead = line->buildCutPath(0.001);
    ASSERT_EQ(lead.size(), 4);
    // The restart lead comes after the jump and ends at (52, 0), where the contour resumes.
    EXPECT_EQ(flagsOf(lead), (QList<int>{0, KPathSegment::LaserOff, KPathSegment::Lead, 0}));
    const KPathSegment &restart = *std::next(lead.segments.begin(), 2);
    expectPoint(restart.endPoint(), QPointF(52, 0));
    EXPECT_NEAR(restart.length(), 3, 1e-9);

    // A gap at the very start: the restart lead, no connecting jump.
    setJoints(line, {{0.0, joint(2, 1, 3, M_PI / 2)}});
    const KCutPath start = line->buildCutPath(0.001);
    EXPECT_EQ(flagsOf(start), (QList<int>{KPathSegment::Lead, 0}));
}

TEST(MicroJoints, LaserOffLeadInStaysFirst)
{
    KEntityHandle sq = square();
    sq->setUserValue("li", QVariantMap{{"t", 1}, {"a", M_PI / 2}, {"l", 2}, {"n", true}});
    setJoints(sq, {{0.5, joint(2, 1, 1, M_PI / 2)}});
    const KCutPath p = sq->buildCutPath(0.001);
    ASSERT_GE(p.size(), 2);
    EXPECT_EQ(p.segments.front().flags, KPathSegment::Lead | KPathSegment::LaserOff);
    expectPoint(p.segments.front().startPoint(), QPointF(0, -2));
    // The contour follows the lead-in directly, at (0, 0), so the laser-off lead-in is not taken
    // for a joint's jump.
    expectPoint(std::next(p.segments.begin())->startPoint(), QPointF(0, 0));
    int restartLeads = 0;
    for (const KPathSegment &s : p.segments)
        restartLeads += (s.flags == KPathSegment::Lead);
    // The exact comparison in the loop leaves out the lead-in, which also carries LaserOff.
    EXPECT_EQ(restartLeads, 1);
    // The contour of 40 less the joint of 2, plus the restart lead of 1. The lead-in is laser-off
    // and does not count.
    EXPECT_NEAR(cutLength(p), 38 + 1, 1e-9);
}

TEST(StartPosition, RotationTable)
{
    KEntityHandle sq = square();
    sq->setStartPosition(0.3125);
    const KCutPath &p = sq->cutPath();
    // 0.3125 * 40 = 12.5, which is 2.5 up the second side. That side is split there, giving five
    // segments.
    expectPoint(p.segments.front().startPoint(), QPointF(10, 2.5));
    expectPoint(p.segments.back().endPoint(), QPointF(10, 2.5));
    EXPECT_EQ(p.size(), 5);
    EXPECT_NEAR(sq->userValue("sp").toMap().value("r").toDouble(), 0.3125, 1e-15);

    KEntityHandle rect = poly({{0, 0, 0}, {20, 0, 0}, {20, 10, 0}, {0, 10, 0}, {0, 0, 0}});
    rect->setUserValue("sp", QVariantMap{{"t", 1}});
    // Type 1 starts in the middle of the first side, 10 of 60. Building stores the result as type
    // 2 with the ratio, so later builds use a fixed position.
    expectPoint(rect->cutPath().segments.front().startPoint(), QPointF(10, 0));
    EXPECT_NEAR(rect->userValue("sp").toMap().value("r").toDouble(), 1.0 / 6, 1e-12);
    EXPECT_EQ(rect->userValue("sp").toMap().value("t").toInt(), 2);

    // Two arcs, then a line: type 0 starts at the line; a line lead-in continues it.
    KEntityHandle arcs = poly({{0, 0, 0.4}, {10, 0, 0.4}, {10, 10, 0}, {0, 10, 0}, {0, 0, 0}});
    arcs->setUserValue("sp", QVariantMap{{"t", 0}});
    arcs->setUserValue("li", QVariantMap{{"t", 1}, {"a", M_PI / 2}, {"l", 2}});
    const KCutPath &a = arcs->cutPath();
    const KPathSegment &lead = a.segments.front();
    const KPathSegment &first = *std::next(a.segments.begin());
    expectPoint(first.startPoint(), QPointF(10, 10));
    // The first side after the arcs runs from (10, 10) towards -x. The lead extends it backwards
    // to x = 12 despite its angle of 90 degrees, which would otherwise turn it off that line.
    expectPoint(lead.startPoint(), QPointF(12, 10));

    KEntityHandle open(new KEntityLine(0, 0, 10, 0));
    open->setStartPosition(0.5);
    expectPoint(open->cutPath().segments.front().startPoint(), QPointF(0, 0));
    // An open path cannot be rotated, so its start stays put and the stored ratio is reset to 0.
    EXPECT_EQ(open->userValue("sp").toMap().value("r").toDouble(), 0.0);

    KEntityHandle plain = square();
    EXPECT_EQ(plain->cutPath().size(), 4);
    // Even without a start position set, building the cached path stores the default one.
    EXPECT_EQ(plain->userValue("sp").toMap(), (QVariantMap{{"r", 0.0}, {"t", 2}}));

    KEntityHandle late = square();
    setJoints(late, {{0.2, joint(1)}, {0.5, joint(1)}});
    late->setStartPosition(0.7);
    // The ratio 0.7 lies at 28, past the last joint, which ends at 21. The path then begins at (0,
    // 0), yet the stored ratio stays as it was set.
    expectPoint(late->cutPath().segments.front().startPoint(), QPointF(0, 0));
    EXPECT_NEAR(late->userValue("sp").toMap().value("r").toDouble(), 0.7, 1e-15);

    // Within 0.01 mm of a segment start the segment is not split.
    KEntityHandle near = square();
    near->setStartPosition(0.25 + 0.004 / 40);
    expectPoint(near->cutPath().segments.front().startPoint(), QPointF(10, 0));
}

TEST(OvercutAndGap, Table)
{
    KEntityHandle c(new KEntityCircle(0, 0, 5, 0, false));
    c->setUserValue("oc", 5.0);
    // The overcut repeats the first 5 units after the full circle.
    EXPECT_NEAR(c->buildCutPath(0.001).length(), 2 * M_PI * 5 + 5, 1e-9);
    c->setUserValue("oc", 50.0);
    // An overcut longer than the contour itself is ignored, not shortened.
    EXPECT_NEAR(c->buildCutPath(0.001).length(), 2 * M_PI * 5, 1e-9);
    // Even a count of 1 is enough to switch the overcut off.
    c->setUserValue("mc", QVariantMap{{"c", 1}});
    c->setUserValue("oc", 5.0);
    EXPECT_NEAR(c->buildCutPath(0.001).length(), 2 * M_PI * 5, 1e-9) << "repeats disable the overcut";

    KEntityHandle line(new KEntityLine(0, 0, 20, 0));
    // A negative value is a gap left uncut: 20 - 5 = 15. A gap as long as the whole line leaves an
    // empty path.
    line->setUserValue("oc", -5.0);
    EXPECT_NEAR(line->buildCutPath(0.001).length(), 15, 1e-9);
    line->setUserValue("oc", -20.0);
    EXPECT_TRUE(line->buildCutPath(0.001).isEmpty());
    line->setUserValue("oc", 5.0);
    EXPECT_NEAR(line->buildCutPath(0.001).length(), 20, 1e-9) << "no overcut on an open path";

    KUserSetting::instance()->setOverCutValue(3);
    KEntityHandle sq = square();
    sq->setOverCut(true, true);
    // The second argument picks a gap, stored as the setting with its sign turned.
    EXPECT_EQ(sq->userValue("oc").toDouble(), -3);
    sq->setOverCut(false, false);
    EXPECT_FALSE(sq->hasUserValue("oc"));
}

TEST(RingCut, CornersOfOpenAndClosedPaths)
{
    KEntityHandle open = poly({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}});
    open->setUserValue("rc", QVariantMap{{"n", false}, {"l", 1}, {"a", 100}});
    const KCutPath p = open->buildCutPath(0.001);
    // Two sides, the ring and a zero-length segment at the corner. The ring leaves 1 beyond the
    // corner along the first side and returns 1 before it on the line of the second.
    ASSERT_EQ(p.size(), 4);
    const KPathSegment &ring = *std::next(p.segments.begin());
    EXPECT_EQ(ring.flags, KPathSegment::RingCut);
    expectPoint(ring.startPoint(), QPointF(11, 0));
    expectPoint(ring.endPoint(), QPointF(10, -1));
    const KPathSegment &dot = *std::next(p.segments.begin(), 2);
    EXPECT_EQ(dot.length(), 0);
    expectPoint(dot.startPoint(), QPointF(10, 0));
    open->setUserValue("rc", QVariantMap{{"n", false}, {"l", 1}, {"a", 90}});
    // The limit is exclusive: a corner of exactly 90 degrees gets no ring.
    EXPECT_EQ(open->buildCutPath(0.001).size(), 2);

    // An L-shaped closed contour: the inner corner turns against the rotation.
    KEntityHandle ell = poly({{0, 0, 0}, {20, 0, 0}, {20, 10, 0}, {10, 10, 0}, {10, 20, 0}, {0, 20, 0}, {0, 0, 0}});
    // The limit of 300 lies above the five corners of 90 degrees and also above the inner one of
    // 270 at (10, 10).
    ell->setUserValue("rc", QVariantMap{{"n", false}, {"l", 1}, {"a", 300}});
    int off = 0, on = 0;
    for (const KPathSegment &s : ell->buildCutPath(0.001).segments) {
        if (s.flags & KPathSegment::RingCut)
            ((s.flags & KPathSegment::LaserOff) ? off : on) += 1;
    }
    EXPECT_EQ(off, 2);
    EXPECT_EQ(on, 8);
}

TEST(RepeatedPasses, CountsAndTheLimit)
{
    KEntityHandle sq = square();
    sq->setUserValue("mc", QVariantMap{{"c", 3}});
    // Three passes over four sides.
    EXPECT_EQ(sq->buildCutPath(0.001).size(), 12);
    KEntityHandle open(new KEntityLine(0, 0, 10, 0));
    open->setUserValue("mc", QVariantMap{{"c", 3}});
    setJoints(open, {{0.5, joint(1)}});
    EXPECT_EQ(open->buildCutPath(0.001).size(), 1) << "no passes and no joints";
    // The capture has to exist before the build that logs the message.
    VarnokTest::MessageCapture log;
    sq->setUserValue("mc", QVariantMap{{"c", 1000}});
    // A count over the limit falls back to a single pass instead of being clamped.
    EXPECT_EQ(sq->buildCutPath(0.001).size(), 4);
    EXPECT_EQ(log.count("repeat count 1000 ignored"), 1);
}

TEST(CornerPoints, MarkersDedupeAndGaps)
{
    KEntityHandle sq = square();
    sq->setUserValue("co", QVariant::fromValue(KCornerMap{{0.5, 0.5}, {0.50001, 0.50001}, {0.125, 0.125}}));
    const KCutPath p = sq->buildCutPath(0.001);
    QList<QPointF> marks;
    for (const KPathSegment &s : p.segments)
        if (s.flags & KPathSegment::PointMark)
            marks.append(s.startPoint());
    // 0.50001 lies only 0.0004 past 0.5, so the two merge into one mark at (10, 10). The mark at
    // 0.125 is 5 along and comes first.
    ASSERT_EQ(marks.size(), 2);
    expectPoint(marks[0], QPointF(5, 0));
    expectPoint(marks[1], QPointF(10, 10));

    KEntityHandle auto1 = square();
    // The map is empty because the presence of the key alone turns the mark on.
    auto1->setUserValue("autoLiCo", QVariantMap());
    auto1->setUserValue("li", QVariantMap{{"t", 1}, {"a", M_PI / 2}, {"l", 2}});
    const KCutPath a = auto1->buildCutPath(0.001);
    // Lead-in, point mark and four sides; the mark sits between the lead and the contour.
    ASSERT_EQ(a.size(), 6);
    EXPECT_EQ(flagsOf(a).mid(0, 2), (QList<int>{KPathSegment::Lead, KPathSegment::PointMark}));
    expectPoint(a.segments.front().startPoint(), QPointF(0, -2));

    KEntityHandle gap(new KEntityLine(0, 0, 100, 0));
    setJoints(gap, {{0.5, joint(4)}});
    // 0.51 lies at 51, inside the gap from 50 to 54, where nothing is cut and no mark may remain.
    gap->setUserValue("co", QVariant::fromValue(KCornerMap{{0.51, 0.51}}));
    for (const KPathSegment &s : gap->buildCutPath(0.001).segments)
        EXPECT_FALSE(s.flags & KPathSegment::PointMark);
}

TEST(ProcessedCutPath, GoldenPipelineWithEveryKey)
{
    // Closed square with sp, mc, mmj, oc, co, li and lo: joints, overcut and
    // corner points are off because of mc; start, passes and both leads apply.
    KEntityHandle sq = square();
    sq->setUserValue("sp", QVariantMap{{"r", 0.125}, {"t", 2}});
    sq->setUserValue("mc", QVariantMap{{"c", 2}});
    setJoints(sq, {{0.6, joint(1)}});
    sq->setUserValue("oc", 3.0);
    sq->setUserValue("co", QVariant::fromValue(KCornerMap{{0.75, 0.75}}));
    sq->setUserValue("li", QVariantMap{{"t", 1}, {"a", M_PI / 2}, {"l", 2}});
    sq->setUserValue("lo", QVariantMap{{"t", 1}, {"a", M_PI / 2}, {"l", 2}});
    const KCutPath &p = sq->cutPath();
    const int L = KPathSegment::Lead;
    // Starting at 5 on the first side splits it, so a pass has five segments, and two passes put
    // ten between the leads.
    EXPECT_EQ(flagsOf(p), (QList<int>{L, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, L}));
    expectPoint(p.segments.front().endPoint(), QPointF(5, 0));
    expectPoint(p.segments.front().startPoint(), QPointF(5, -2));
    expectPoint(p.segments.back().startPoint(), QPointF(5, 0));
    expectPoint(p.segments.back().endPoint(), QPointF(5, -2));
    // Two passes of 40 plus two leads of 2.
    EXPECT_NEAR(cutLength(p), 80 + 4, 1e-9);
    EXPECT_TRUE(sq->hasUserValue("mmj")) << "joints stay stored";

    // Without "mc" every stage applies, in order.
    sq->removeUserValue("mc");
    // Removing a value does not invalidate the cached path, so it is marked by hand.
    sq->setFlag(KEntity::CutPathDirty);
    const KCutPath &q = sq->cutPath();
    int marks = 0, jumps = 0, leads = 0;
    for (const KPathSegment &s : q.segments) {
        marks += bool(s.flags & KPathSegment::PointMark);
        jumps += bool(s.flags & KPathSegment::LaserOff);
        leads += bool(s.flags & KPathSegment::Lead);
    }
    EXPECT_EQ(marks, 1);
    EXPECT_EQ(jumps, 1);
    EXPECT_EQ(leads, 2);
    // The contour of 40, less the joint of 1, plus the overcut of 3 and both leads of 2, makes 46.
    EXPECT_NEAR(cutLength(q), 40 - 1 + 3 + 4, 1e-9);
    EXPECT_EQ(q.segments.front().flags, L);
    EXPECT_EQ(q.segments.back().flags, L);
}
