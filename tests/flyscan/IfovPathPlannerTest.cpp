// IFOV planner entry: the record's limits and the conditions handed to the
// core, records that cannot be planned, the polyline clean-up, the restart of
// closed contours and the retry loop around the core.

#include "flyscan/IfovPathPlanner.h"
#include "flyscan/IfovPathPreparation.h"
#include "tests/flyscan/IfovPlanFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace NS_ORV_OFS2;

namespace {

// NaN makes every ordered comparison false, so a check such as "reject when x <= 0" would let it
// pass. The records and points below use it to cover that case apart from zero and negative
// values.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// What one attempt saw.
struct Seen
{
    // Counts up over the attempts, while the other fields are overwritten and so hold what the
    // last attempt saw.
    int attempts = 0;
    bool slow = false;
    bool small = false;
    // The half scanner as the context carries it: the value after the limits, from which the retry
    // loop measures how far the flying area has shrunk.
    double initHalfScanner = 0;
    std::vector<ScanPath> paths;
    std::vector<int32_t> drills;
};

// The returned core keeps a reference to seen, so seen must outlive the planner call. It leaves
// the groups empty and the record unchanged, which the planner takes as a failed attempt with
// nothing lowered; that is why these tests see exactly one attempt.
IfovPlanCore recordingCore(Seen &seen)
{
    return [&seen](TIfovPlanContext &context, PlanGroups &) {
        ++seen.attempts;
        seen.slow = context.bSlowPlatform;
        seen.small = context.bSmallArea;
        seen.initHalfScanner = context.fInitHalfScanner;
        seen.paths = context.vecPaths;
        seen.drills = context.vecPathDrill;
    };
}

// The smallest result that counts as success: one group with one default sample. The retry loop
// stops because the list is not empty; the sample's content plays no part here.
PlanGroups oneGroup()
{
    return PlanGroups{{TPlanSample{}}};
}

// The first corner is repeated at the end, which is what makes the path a closed contour for the
// planner.
ScanPath square(double side)
{
    return {{0, 0}, {side, 0}, {side, side}, {0, side}, {0, 0}};
}

// Zig-zag along x: n corners alternately the amplitude above and below.
ScanPath zigzag(double amplitude, int n)
{
    // The ends lie on the axis and the corners are 0.01 apart in x. With n = 4 that gives six
    // points from (0, 0) to (0.05, 0), so the distance of a corner from the line between the ends
    // is the amplitude itself.
    ScanPath p{{0, 0}};
    for (int i = 1; i <= n; ++i)
        p.push_back({i * 0.01, (i % 2 == 1) ? amplitude : -amplitude});
    p.push_back({(n + 1) * 0.01, 0.0});
    return p;
}

// The planner writes its limits back into the caller's record, so the record is checked after the
// call, and the context's conditions are checked through the recording core.
TEST(IfovPlanLimits, RecordAndConditionsAfterTheLimits)
{
    struct Case
    {
        std::string name;
        // A plain function pointer is enough because the edits capture nothing. Each edit changes
        // a fresh record, so a case lists just what differs from the fixture.
        void (*edit)(TIfovPlanPara &);
        // Expected values after the limits. A half block of 5 becomes 4.9, and 0.2 is raised to
        // 0.4. A scanner that is too large for the block is cut to half of it in a small area (0.5
        // x 0.4 = 0.2) and to nine tenths otherwise (0.9 x 29.9 = 26.91).
        double timeStep, halfScanner, halfBlock, platVel, fillSpacing, spareTol;
        // In the small-area cases the platform speed drops to 60 while processing stays faster, so
        // small and slow are both set there. Elsewhere slow needs more than a one percent gap: 200
        // against 100 is slow, 101 against 100 is not.
        bool slow, small;
    };
    const Case cases[] = {
        {"scanner 2 blocks 10", [](TIfovPlanPara &p) { p.fHalfScanner = 1; p.fHalfBlock = 5; p.fPlatVel = 100; },
         0.0001, 1, 4.9, 60, 1, 0, true, true},
        {"tiny block", [](TIfovPlanPara &p) { p.fHalfScanner = 1; p.fHalfBlock = 0.2; },
         0.0001, 0.2, 0.4, 60, 1, 0, true, true},
        {"scanner above the block", [](TIfovPlanPara &p) { p.fHalfScanner = 40; },
         0.0001, 26.91, 29.9, 100, 1, 0, false, false},
        {"platform faster than processing", [](TIfovPlanPara &p) { p.fPlatVel = 500; },
         0.0001, 15, 29.9, 100, 1, 0, false, false},
        {"slow platform", [](TIfovPlanPara &p) { p.fProcVel = 200; p.fPlatVel = 100; },
         0.0001, 15, 29.9, 100, 1, 0, true, false},
        {"one percent slower is not slow", [](TIfovPlanPara &p) { p.fProcVel = 101; p.fPlatVel = 100; },
         0.0001, 15, 29.9, 100, 1, 0, false, false},
        {"short time step and spacing", [](TIfovPlanPara &p) { p.fTimeStep = 0.00002; p.fFillSpacing = 0.001; },
         0.0001, 15, 29.9, 100, 0.01, 0, false, false},
        {"path type 0xffff", [](TIfovPlanPara &p) { p.nPathType = 0xffff; p.fTimeStep = 0.0005; p.fPlatVel = 20; },
         0.000001, 29.9, 29.9, 100, 1, 0, false, false},
        {"path type 0xfffe", [](TIfovPlanPara &p) { p.nPathType = 0xfffe; p.fPlatVel = 20; },
         0.00001, 29.9, 29.9, 100, 1, 0, false, false},
        {"path type 0xfffd", [](TIfovPlanPara &p) { p.nPathType = 0xfffd; },
         0.00001, 29.9, 29.9, 100, 1, 0.0001, false, false},
        {"path type 0xfffd keeps a larger tolerance", [](TIfovPlanPara &p) { p.nPathType = 0xfffd; p.fSpareTol = 0.5; },
         0.00001, 29.9, 29.9, 100, 1, 0.5, false, false},
        {"0xffff in a small block is a small area",
         [](TIfovPlanPara &p) { p.nPathType = 0xffff; p.fHalfBlock = 1; p.fProcVel = 100; },
         0.000001, 0.45, 0.9, 60, 1, 0, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TIfovPlanPara para = ifovRecord();
        c.edit(para);
        Seen seen;
        // The record is passed by reference and changed in place. The result is empty because the
        // recording core never fills a group.
        EXPECT_TRUE(PlanIfovPaths(para, {square(1)}, recordingCore(seen)).empty());
        ASSERT_EQ(seen.attempts, 1);
        EXPECT_DOUBLE_EQ(para.fTimeStep, c.timeStep);
        // The lengths come from arithmetic such as 0.9 x 29.9, which need not round to the literal
        // in the table, so they get a tolerance.
        EXPECT_NEAR(para.fHalfScanner, c.halfScanner, 1e-12);
        EXPECT_NEAR(para.fHalfBlock, c.halfBlock, 1e-12);
        EXPECT_DOUBLE_EQ(para.fPlatVel, c.platVel);
        EXPECT_DOUBLE_EQ(para.fFillSpacing, c.fillSpacing);
        EXPECT_DOUBLE_EQ(para.fSpareTol, c.spareTol);
        EXPECT_EQ(seen.slow, c.slow);
        EXPECT_EQ(seen.small, c.small);
        // The context must hold the limited half scanner, not the one first given, because the
        // retry loop takes its lower bound from it.
        EXPECT_DOUBLE_EQ(seen.initHalfScanner, c.halfScanner);
    }
}

// Rejection has to come before the first attempt. The core used here would succeed if it were
// called, so an empty result together with zero attempts shows that the record itself was refused.
TEST(IfovPlanLimits, RecordsThatCannotBePlannedGiveNoGroupsAtOnce)
{
    struct Case
    {
        std::string name;
        // Each edit spoils one field and leaves the others as the fixture sets them, so a failing
        // case points to the check of that field. The dwell case has two entries for the two
        // squares planned below, so its length matches and the NaN is the sole reason to refuse
        // it.
        void (*edit)(TIfovPlanPara &);
    };
    const Case cases[] = {
        {"block 0", [](TIfovPlanPara &p) { p.fHalfBlock = 0; }},
        {"block infinite", [](TIfovPlanPara &p) { p.fHalfBlock = std::numeric_limits<double>::infinity(); }},
        {"scanner NaN", [](TIfovPlanPara &p) { p.fHalfScanner = kNaN; }},
        {"scanner 0", [](TIfovPlanPara &p) { p.fHalfScanner = 0; }},
        {"scanner negative", [](TIfovPlanPara &p) { p.fHalfScanner = -3; }},
        {"processing speed 0", [](TIfovPlanPara &p) { p.fProcVel = 0; }},
        {"platform speed NaN", [](TIfovPlanPara &p) { p.fPlatVel = kNaN; }},
        {"time step NaN", [](TIfovPlanPara &p) { p.fTimeStep = kNaN; }},
        {"time step 0", [](TIfovPlanPara &p) { p.fTimeStep = 0; }},
        {"fill spacing NaN", [](TIfovPlanPara &p) { p.fFillSpacing = kNaN; }},
        {"dwell NaN", [](TIfovPlanPara &p) { p.vecDotTimes = {0.5, kNaN}; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TIfovPlanPara para = ifovRecord();
        c.edit(para);
        int attempts = 0;
        const PlanGroups groups = PlanIfovPaths(para, {square(5), square(7)},
                                                [&](TIfovPlanContext &, PlanGroups &g) {
                                                    ++attempts;
                                                    // Would make the planner return one group, so a
                                                    // record that slipped through fails both
                                                    // expectations below.
                                                    g = oneGroup();
                                                });
        EXPECT_TRUE(groups.empty());
        EXPECT_EQ(attempts, 0);
    }
}

// Two steps act one after the other: corners that stray less than the tolerance from the
// simplified line go, then a path left with two points is dropped if it is too short. The cases
// sit on either side of both limits.
TEST(IfovPlanCleanUp, SimplifiesAndDropsWhatIsTooShort)
{
    struct Case
    {
        std::string name;
        ScanPath in;
        // When this is false, out stays unused, since no path comes back to compare.
        bool kept;
        ScanPath out;
    };
    const ScanPath keptZigzag = zigzag(0.0006, 4);
    // The deviation limit lies between 0.0004 and 0.0006. The there-and-back path strays about
    // 0.00028, so it shrinks to two equal points and goes. The length limit lies between 0.009 and
    // 0.011 and applies to two-point paths: the three-point path is shorter than that, but its
    // middle is 0.001 off the chord, so it stays.
    const Case cases[] = {
        {"zig-zag of 0.0004 collapses to its ends", zigzag(0.0004, 4), true, {{0, 0}, {0.05, 0}}},
        {"zig-zag of 0.0006 keeps its corners", keptZigzag, true, keptZigzag},
        {"two equal points", {{3, 4}, {3, 4}}, false, {}},
        {"there and back within the tolerance", {{3, 4}, {3.0002, 4.0002}, {3, 4}}, false, {}},
        {"single point", {{3, 4}}, false, {}},
        {"no points", {}, false, {}},
        {"two points 0.009 apart", {{0, 0}, {0.009, 0}}, false, {}},
        {"two points 0.011 apart", {{0, 0}, {0.011, 0}}, true, {{0, 0}, {0.011, 0}}},
        {"three points of any length", {{0, 0}, {0.001, 0.001}, {0.002, 0}}, true,
         {{0, 0}, {0.001, 0.001}, {0.002, 0}}},
        {"a coordinate that is not finite", {{0, 0}, {kNaN, 1}, {5, 5}}, false, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int32_t> drills;
        const std::vector<ScanPath> out = CleanIfovPolylines({c.in}, drills);
        // Stops the case here when the count is wrong, because front() on an empty vector is
        // undefined.
        ASSERT_EQ(out.size(), c.kept ? 1u : 0u);
        if (c.kept) {
            EXPECT_EQ(out.front(), c.out);
            EXPECT_EQ(drills, std::vector<int32_t>{0});
        }
    }
}

// The drill list runs parallel to the kept paths and holds positions in the caller's list. Here
// entries 0 and 2 are dropped, so the two survivors carry 1 and 3, not 0 and 1.
TEST(IfovPlanCleanUp, KeptPolylinesRememberTheirDrills)
{
    std::vector<int32_t> drills;
    const std::vector<ScanPath> out =
        CleanIfovPolylines({{{0, 0}, {0.005, 0}}, square(2), {{1, 1}}, {{0, 0}, {3, 0}}}, drills);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0], square(2));
    EXPECT_EQ(drills, (std::vector<int32_t>{1, 3}));
}

TEST(IfovPlanCleanUp, EveryDrillWithAPointStaysAsADot)
{
    // A drill-file hole is one point, and the clean-up alone would drop it,
    // and the short ones too; with a dwell for every drill each is a dot at
    // its first point. A dwell list of another length leaves the clean-up as
    // it is.
    const std::vector<ScanPath> polylines{{{3, 4}}, {}, {{5, 5}, {5, 5}}, {{7, 0}, {7.005, 0}}, square(2)};
    // A dot is a segment of 0.1 along +x from the drill's first point, long enough to pass the
    // length limit of the clean-up.
    const auto dot = [](double x, double y) { return ScanPath{{x, y}, {x + 0.1, y}}; };
    struct Case
    {
        std::string name;
        size_t dwells;
        std::vector<ScanPath> paths;
        std::vector<int32_t> drills;
    };
    // With five dwells for five drills, the empty drill 1 is still left out because it has no
    // first point, and the others keep their own numbers 0, 2, 3 and 4. With two dwells the square
    // alone survives.
    const Case cases[] = {
        {"a dwell per drill", polylines.size(), {dot(3, 4), dot(5, 5), dot(7, 0), dot(0, 0)}, {0, 2, 3, 4}},
        {"dwells not one per drill", 2, {square(2)}, {4}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TIfovPlanPara para = ifovRecord();
        para.vecDotTimes.assign(c.dwells, 0.5);
        Seen seen;
        PlanIfovPaths(para, polylines, recordingCore(seen));
        EXPECT_EQ(seen.paths, c.paths);
        EXPECT_EQ(seen.drills, c.drills);
    }
}

TEST(IfovPlanCleanUp, TakenPolylinesPlanAlikeAndAreReleasedBeforeTheCore)
{
    // The planner that takes the polylines sees the same cleaned paths, and
    // the caller's list is already empty when the core runs.
    const std::vector<ScanPath> polylines{square(2), {{7, 0}, {9, 0}}, square(5)};
    TIfovPlanPara kept = ifovRecord();
    Seen fromCopy;
    PlanIfovPaths(kept, polylines, recordingCore(fromCopy));

    std::vector<ScanPath> given = polylines;
    TIfovPlanPara taken = ifovRecord();
    Seen fromTaken;
    // Starts at a value the list cannot have, so a core that never ran is not mistaken for an
    // emptied list.
    size_t leftWhenPlanned = 99;
    PlanIfovPaths(taken, std::move(given), [&](TIfovPlanContext &context, PlanGroups &groups) {
        // Reads the list after the move on purpose: the reference capture shows the caller's
        // vector as it stands while the core is running.
        leftWhenPlanned = given.size();
        recordingCore(fromTaken)(context, groups);
    });
    EXPECT_EQ(leftWhenPlanned, 0u);
    EXPECT_EQ(fromTaken.paths, fromCopy.paths);
    EXPECT_EQ(fromTaken.drills, fromCopy.drills);
    EXPECT_EQ(fromTaken.attempts, fromCopy.attempts);
}

TEST(IfovPlanRestart, ClosedContoursStartAtTheMidpointOfTheirLongestEdge)
{
    // Square of edge 10 at 100 mm/s and 100 us: all edges tie, the first wins.
    TIfovPlanPara para = ifovRecord();
    Seen seen;
    // These coordinates are exact in binary: 0.0078125 is 1/128, and the midpoint (9 + 0.0078125)
    // / 2 = 4.50390625 has no rounding. Exact comparison of the points therefore works.
    PlanIfovPaths(para, {square(10), {{0, 0}, {4, 0}, {4, 9}, {0, 0.0078125}}}, recordingCore(seen));
    ASSERT_EQ(seen.paths.size(), 2u);
    EXPECT_EQ(seen.paths[0], (ScanPath{{5, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}, {5, 0}}));
    // Ends 0.008 apart count as closed; the longest edge is the one back down.
    EXPECT_EQ(seen.paths[1], (ScanPath{{2, 4.50390625}, {0, 0.0078125}, {4, 0}, {4, 9}, {2, 4.50390625}}));

    // Longest edges at the end and in the middle.
    std::vector<ScanPath> paths{{{0, 0}, {1, 0}, {1, 1}, {0, 5}, {0, 0}}, {{0, 0}, {1, 0}, {1, 8}, {0, 1}, {0, 0}}};
    // The second argument is the shortest edge worth a restart, here two samples of 0.01. The new
    // start is also added as the end, and the old doubled start is kept once, so a closed path of
    // five points comes back with six.
    RestartClosedContours(paths, 0.02);
    EXPECT_EQ(paths[0], (ScanPath{{0, 2.5}, {0, 0}, {1, 0}, {1, 1}, {0, 5}, {0, 2.5}}));
    EXPECT_EQ(paths[1], (ScanPath{{1, 4}, {1, 8}, {0, 1}, {0, 0}, {1, 0}, {1, 4}}));
}

// Every case must hand the core the path just as it was given. All but the open path and its own
// geometry use the square that the test above does restart, so the changed setting is what
// prevents it.
TEST(IfovPlanRestart, ContoursThatStayAsTheyAre)
{
    const ScanPath sq = square(10);
    struct Case
    {
        std::string name;
        void (*edit)(TIfovPlanPara &);
        ScanPath path;
    };
    // At 60000 mm/s and 100 us a sample is 6 mm, so two samples are 12 and the edge of 10 is too
    // short. The open path's ends are 0.03 apart. The dwell list has two entries for one path, so
    // no dot is made, yet its presence is enough to stop the restart.
    const Case cases[] = {
        {"edge shorter than two samples", [](TIfovPlanPara &p) { p.fProcVel = 60000; p.fPlatVel = 60000; }, sq},
        {"open path", [](TIfovPlanPara &) {}, {{0, 0}, {10, 0}, {10, 10}, {0, 0.03}}},
        {"fill mode", [](TIfovPlanPara &p) { p.bFill = true; }, sq},
        {"wobble", [](TIfovPlanPara &p) { p.fFillLength = 0.5; }, sq},
        {"dwell list", [](TIfovPlanPara &p) { p.vecDotTimes = {0.5, 0.5}; }, sq},
        {"small area", [](TIfovPlanPara &p) { p.fHalfScanner = 1; }, sq},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TIfovPlanPara para = ifovRecord();
        c.edit(para);
        Seen seen;
        PlanIfovPaths(para, {c.path}, recordingCore(seen));
        ASSERT_EQ(seen.paths.size(), 1u);
        EXPECT_EQ(seen.paths[0], c.path);
    }
}

TEST(IfovPlanRetry, AttemptsGoOnWhileTheFlyingAreaMayShrink)
{
    // Each failed attempt lowers the half scanner by a tenth of the initial
    // 15: attempts at 15, 13.5, ..., 3 fail; 1.5 is below 0.2 x 15.
    TIfovPlanPara para = ifovRecord();
    std::vector<double> tried;
    PlanGroups groups = PlanIfovPaths(para, {square(10)}, [&](TIfovPlanContext &c, PlanGroups &) {
        tried.push_back(c.para.fHalfScanner);
        // The step is a tenth of the initial value, not of the current one, so the values fall
        // evenly by 1.5.
        c.para.fHalfScanner -= 0.1 * c.fInitHalfScanner;
    });
    EXPECT_TRUE(groups.empty());
    ASSERT_EQ(tried.size(), 9u);
    EXPECT_DOUBLE_EQ(tried.back(), 3);

    // Success on the third attempt, seen on the record.
    para = ifovRecord();
    int attempts = 0;
    // The record passes through the attempts unchanged except for what the core lowers: 15, 13.5,
    // then 12, where the group is returned and the loop stops.
    groups = PlanIfovPaths(para, {square(10)}, [&](TIfovPlanContext &c, PlanGroups &g) {
        if (++attempts == 3)
            g = oneGroup();
        else
            c.para.fHalfScanner -= 0.1 * c.fInitHalfScanner;
    });
    EXPECT_EQ(groups.size(), 1u);
    EXPECT_EQ(attempts, 3);
    EXPECT_DOUBLE_EQ(para.fHalfScanner, 12);

    // A lowered platform speed is a change too.
    para = ifovRecord();
    // Makes this a small area, where the limits set the platform speed to 60.
    para.fHalfScanner = 1;
    attempts = 0;
    PlanIfovPaths(para, {square(1)}, [&](TIfovPlanContext &c, PlanGroups &) {
        ++attempts;
        // At 10 the core sets the half scanner to zero, which is below the lower bound, so the
        // loop ends. Until then the half scanner stays put and the falling speed alone keeps the
        // attempts going.
        if (c.para.fPlatVel < 15)
            c.para.fHalfScanner = 0;
        else
            c.para.fPlatVel -= 10;
    });
    EXPECT_EQ(attempts, 6); // at 60, 50, ..., 10 mm/s
}

// The real preparation runs inside the core here. Without anything to plan it sets the half
// scanner to zero, which ends the loop. Path type 0xfffd leaves the record alone, and the loop
// ends because nothing has changed.
TEST(IfovPlanRetry, AttemptsThatEndTheLoop)
{
    struct Case
    {
        std::string name;
        void (*edit)(TIfovPlanPara &);
        std::vector<ScanPath> polylines;
    };
    const Case cases[] = {
        {"path type 0xfffd", [](TIfovPlanPara &p) { p.nPathType = 0xfffd; }, {square(10)}},
        {"no drills", [](TIfovPlanPara &) {}, {}},
        {"nothing left after the clean-up", [](TIfovPlanPara &) {}, {{{0, 0}, {0.001, 0}}}},
        {"fill mode without closed paths", [](TIfovPlanPara &p) { p.bFill = true; }, {{{0, 0}, {10, 0}}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TIfovPlanPara para = ifovRecord();
        c.edit(para);
        int attempts = 0;
        const PlanGroups groups = PlanIfovPaths(para, c.polylines, [&](TIfovPlanContext &context, PlanGroups &) {
            // Counted before the preparation, so an attempt that fails inside it is still seen.
            ++attempts;
            PrepareIfovPaths(context);
        });
        EXPECT_TRUE(groups.empty());
        EXPECT_EQ(attempts, 1);
    }

    // A core that lowers nothing would fail the same way for ever.
    TIfovPlanPara para = ifovRecord();
    int attempts = 0;
    PlanIfovPaths(para, {square(10)}, [&](TIfovPlanContext &, PlanGroups &) { ++attempts; });
    EXPECT_EQ(attempts, 1);
}

} // namespace
