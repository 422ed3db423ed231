// Path preparation of the IFOV planner core, mode by mode: fill patterns
// over regions, box sorting of work mode 9, corner splitting of mode 10,
// wobble joining, dots with their drills through both small-area ordering
// trials, slow-platform splitting, the job-fits test and the small-area
// extension.

#include "flyscan/FillPatterns.h"
#include "flyscan/IfovPathPlanner.h"
#include "flyscan/IfovPathPreparation.h"
#include "tests/flyscan/IfovPlanFixtures.h"
#include "flyscan/PathOrdering.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace NS_ORV_OFS2;

namespace {

// The first attempt's preparation, run through the planner's entry so that
// the limits, the clean-up and the restart come first.
struct Prepared
{
    // Stays false both when the preparation fails and when the planner refuses the record before
    // any attempt.
    bool planned = false;
    std::vector<ScanPath> paths;
    // For each prepared path, the position of its drill in the caller's list.
    std::vector<int32_t> drills;
    bool jobFits = false;
    double centreX = 0, centreY = 0;
    // Read after the preparation, this tells two failures apart: zero means there is nothing to
    // plan, any other value means the record was left as it was.
    double halfScannerAfter = 0;
    bool slow = false, small = false;
};

// The core returns no groups, so the planner sees a failed attempt even when the preparation
// worked. The record passed in keeps the applied limits and the order, and the tests read both
// from it afterwards.
Prepared prepare(TIfovPlanPara &para, const std::vector<ScanPath> &polylines)
{
    Prepared out;
    int attempts = 0;
    PlanIfovPaths(para, polylines, [&](TIfovPlanContext &context, PlanGroups &) {
        // A later attempt would overwrite what the first one saw, so it returns at once. It also
        // changes nothing, which ends the planner's loop.
        if (attempts++ > 0)
            return;
        // Must come before the copies below: the preparation fills these context fields.
        out.planned = PrepareIfovPaths(context);
        out.paths = context.vecPrepared;
        out.drills = context.vecPreparedDrill;
        out.jobFits = context.bJobFits;
        out.centreX = context.fJobCentreX;
        out.centreY = context.fJobCentreY;
        out.halfScannerAfter = context.para.fHalfScanner;
        out.slow = context.bSlowPlatform;
        out.small = context.bSmallArea;
    });
    return out;
}

// Starts and ends at the lower left corner and runs counter-clockwise. Tests that expect joining
// or a dot rely on (x, y) being the first point.
ScanPath square(double x, double y, double side)
{
    return {{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}, {x, y}};
}

ScanPath line(double x0, double y0, double x1, double y1)
{
    return {{x0, y0}, {x1, y1}};
}

// The same 0.1 segment along +x that the planner makes from a drill with a dwell, so results can
// be compared exactly.
ScanPath dot(const TPathPoint &p)
{
    return {p, {p.x + 0.1, p.y}};
}

// An empty or single-point path has length 0.
double pathLength(const ScanPath &p)
{
    double length = 0;
    for (size_t i = 1; i < p.size(); ++i)
        length += std::hypot(p[i].x - p[i - 1].x, p[i].y - p[i - 1].y);
    return length;
}

// For points that come out of divisions or projections; points that are merely copied are compared
// exactly.
void expectNear(const TPathPoint &a, const TPathPoint &b, double tolerance = 1e-9)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
}

// ---------------------------------------------------------------- splitting

TEST(IfovPrepareSplit, LongLineIsCutIntoPiecesShiftedByOneSample)
{
    const double step = 0.02; // 200 mm/s at 100 us
    // The toggle chooses whether the cuts of a path are shifted by one sample. Starting from 0 and
    // from 1 covers both variants.
    for (int startToggle : {0, 1}) {
        SCOPED_TRACE(startToggle);
        // 50 mm along (0.6, 0.8): the shift runs along the line.
        std::vector<ScanPath> paths{line(0, 0, 30, 40)};
        std::vector<int32_t> drills{7};
        int toggle = startToggle;
        // Paths, drills and toggle are changed in place. The limit of 8 applies to the extent
        // along each axis.
        ASSERT_TRUE(SplitPathsForSlowPlatform(paths, drills, 8, step, toggle));
        EXPECT_EQ(toggle, 1 - startToggle);
        ASSERT_EQ(paths.size(), 7u); // m = floor(50 / 8 + 1)
        EXPECT_EQ(drills, std::vector<int32_t>(7, 7));
        // Toggle 0 shifts the cuts, toggle 1 leaves them at even division.
        const double shift = startToggle == 0 ? step : 0.0;
        for (size_t i = 0; i < paths.size(); ++i) {
            SCOPED_TRACE(i);
            ASSERT_EQ(paths[i].size(), 2u);
            // The line has length 50 and seven pieces, so the first cut is at 50 / 7 = 7.1429, or
            // 7.1629 when shifted. The last piece ends at 50 and takes no shift, so it is one
            // sample shorter than the middle ones.
            const double along = (i + 1 < paths.size()) ? 50.0 * (i + 1) / 7 + shift : 50.0;
            expectNear(paths[i].back(), {0.6 * along, 0.8 * along});
            // Neighbouring pieces must share their cut point exactly, otherwise a gap or an
            // overlap would remain in the line.
            if (i > 0)
                EXPECT_EQ(paths[i].front(), paths[i - 1].back());
            EXPECT_LE(std::fabs(paths[i].back().x - paths[i].front().x), 8.0);
            EXPECT_LE(std::fabs(paths[i].back().y - paths[i].front().y), 8.0);
        }
        EXPECT_EQ(paths.front().front(), (TPathPoint{0, 0}));
    }
}

// Here the limit of 8 is passed inside the last segment, which is itself shorter than the limit.
// The cut depends on k, which is 1 for toggle 0 and 0 for toggle 1.
TEST(IfovPrepareSplit, ShortSegmentsAreCutAtThirdsOrWholeMillimetres)
{
    struct Case
    {
        std::string name;
        ScanPath path;
        int toggle;
        double cutX;
    };
    // The 2 mm segment is cut at (k + 1) thirds: 7 + 2 x 2 / 3 = 8.333 or 7 + 2 / 3 = 7.667. The 5
    // mm segment is cut k + 1 whole millimetres after its start, at 5 + 2 = 7 or 5 + 1 = 6.
    const Case cases[] = {
        {"2 mm segment, k = 1", {{0, 0}, {7, 0}, {9, 0}}, 0, 7 + 4.0 / 3},
        {"2 mm segment, k = 0", {{0, 0}, {7, 0}, {9, 0}}, 1, 7 + 2.0 / 3},
        {"5 mm segment, k = 1", {{0, 0}, {5, 0}, {10, 0}}, 0, 7},
        {"5 mm segment, k = 0", {{0, 0}, {5, 0}, {10, 0}}, 1, 6},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<ScanPath> paths{c.path};
        std::vector<int32_t> drills{0};
        int toggle = c.toggle;
        ASSERT_TRUE(SplitPathsForSlowPlatform(paths, drills, 8, 0.02, toggle));
        ASSERT_EQ(paths.size(), 2u);
        // The first piece keeps the points before the cut segment's end and then gets the cut
        // point; the second runs from there to the original end.
        ScanPath first(c.path.begin(), c.path.end() - 1);
        first.push_back({c.cutX, 0});
        ASSERT_EQ(paths[0].size(), first.size());
        for (size_t i = 0; i < first.size(); ++i)
            expectNear(paths[0][i], first[i]);
        ASSERT_EQ(paths[1].size(), 2u);
        expectNear(paths[1][0], {c.cutX, 0});
        EXPECT_EQ(paths[1][1], c.path.back());
    }
}

TEST(IfovPrepareSplit, TheToggleRunsOnAcrossPaths)
{
    // Each 20 mm line takes one cut (m = 3): shifted, then not, then again.
    std::vector<ScanPath> paths{line(0, 0, 20, 0), line(0, 5, 20, 5), line(0, 10, 20, 10), line(0, 20, 5, 20)};
    std::vector<int32_t> drills{0, 1, 2, 3};
    int toggle = 0;
    // A step of 0.5 makes the shift easy to tell from rounding. Three lines give three pieces each
    // and the short one stays whole, ten in total, so indexes 0, 3 and 6 are the first pieces of
    // the long lines.
    ASSERT_TRUE(SplitPathsForSlowPlatform(paths, drills, 8, 0.5, toggle));
    ASSERT_EQ(paths.size(), 10u);
    EXPECT_NEAR(paths[0].back().x, 20.0 / 3 + 0.5, 1e-9);
    EXPECT_NEAR(paths[3].back().x, 20.0 / 3, 1e-9);
    EXPECT_NEAR(paths[6].back().x, 20.0 / 3 + 0.5, 1e-9);
    EXPECT_EQ(paths[9], line(0, 20, 5, 20)); // short enough: untouched
    EXPECT_EQ(drills, (std::vector<int32_t>{0, 0, 0, 1, 1, 1, 2, 2, 2, 3}));
}

// Runs the split through the whole preparation, where the pieces are also put into a new order.
// Drill 1 is too short and is dropped, so the order may name 0 and 2 but never 1.
TEST(IfovPrepareSplit, SlowPlatformJobIsSplitAndOrderedWithItsDrills)
{
    TIfovPlanPara para = ifovRecord();
    para.fHalfScanner = 10;
    para.fProcVel = 200; // slow
    const std::vector<ScanPath> drills{line(0, 0, 50, 0), {{0, 0}, {0.001, 0}}, {{0, 30}, {40, 30}, {40, 0}}};
    const Prepared p = prepare(para, drills);
    ASSERT_TRUE(p.planned);
    ASSERT_TRUE(p.slow);
    // Guards the loop below against passing on an unsplit job: 50 and 70 mm cannot be covered by
    // ten pieces of this extent along the axes.
    ASSERT_GT(p.paths.size(), 10u);
    ASSERT_EQ(para.vecOrder.size(), p.paths.size());
    double length = 0;
    for (size_t i = 0; i < p.paths.size(); ++i) {
        // Start values far outside the job, so the first point replaces all four.
        double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
        for (const TPathPoint &q : p.paths[i]) {
            minX = std::min(minX, q.x), maxX = std::max(maxX, q.x);
            minY = std::min(minY, q.y), maxY = std::max(maxY, q.y);
        }
        EXPECT_LE(maxX - minX, 8 + 1e-9);
        EXPECT_LE(maxY - minY, 8 + 1e-9);
        // Every piece lies on the drill its order entry names.
        const int32_t drill = para.vecOrder[i];
        ASSERT_TRUE(drill == 0 || drill == 2) << drill;
        for (const TPathPoint &q : p.paths[i])
            EXPECT_TRUE(drill == 0 ? std::fabs(q.y) < 1e-9 : (std::fabs(q.y - 30) < 1e-9 || std::fabs(q.x - 40) < 1e-9))
                << drill << " " << q.x << " " << q.y;
        length += pathLength(p.paths[i]);
    }
    // The total length of both drills, 50 and 40 + 30. Losing a piece or running one twice would
    // change it.
    EXPECT_NEAR(length, 50 + 70, 1e-6);
}

// ------------------------------------------------------------------- dots

TEST(IfovPrepareDots, EveryDrillBecomesAShortDotWithItsOwnIndex)
{
    TIfovPlanPara para = ifovRecord();
    const std::vector<ScanPath> drills{square(20, 0, 1), square(0, 0, 1), square(10, 10, 1), square(0, 20, 1)};
    para.vecDotTimes = {0.1, 0.2, 0.3, 0.4};
    const Prepared p = prepare(para, drills);
    ASSERT_TRUE(p.planned);
    ASSERT_EQ(p.paths.size(), 4u);
    ASSERT_EQ(para.vecOrder.size(), 4u);
    // Sorted as a copy, because the record's own order is needed afterwards to match paths and
    // drills.
    std::vector<int32_t> seen = para.vecOrder;
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<int32_t>{0, 1, 2, 3}));
    for (size_t k = 0; k < p.paths.size(); ++k)
        EXPECT_EQ(p.paths[k], dot(drills[size_t(para.vecOrder[k])].front())) << k;
}

TEST(IfovPrepareDots, JoinedContoursTakeTheDrillOfTheirFirstPart)
{
    // The band ordering joins closed contours with a common start; each
    // prepared path starts with the drill its order entry names. Fast
    // enough that no edge is longer than two samples: no restart.
    TIfovPlanPara para = ifovRecord();
    // At 60000 mm/s two samples are 12 mm, longer than the edges of these squares, so the contours
    // keep their first corner and can still be joined there.
    para.fProcVel = para.fPlatVel = 60000;
    const std::vector<ScanPath> drills{line(30, 0, 40, 0), square(0, 0, 4), {{0, 0}, {0.004, 0}},
                                       square(0, 0, 2), square(10, 10, 3)};
    const Prepared p = prepare(para, drills);
    ASSERT_TRUE(p.planned);
    ASSERT_EQ(p.paths.size(), 3u);
    ASSERT_EQ(para.vecOrder.size(), 3u);
    for (size_t k = 0; k < p.paths.size(); ++k) {
        const ScanPath &drill = drills[size_t(para.vecOrder[k])];
        // A joined path is longer than the drill it names, so just its beginning is compared. The
        // size check keeps the iterator range valid.
        ASSERT_GE(p.paths[k].size(), drill.size());
        EXPECT_EQ(ScanPath(p.paths[k].begin(), p.paths[k].begin() + long(drill.size())), drill) << k;
    }
    // The two squares at the origin became one path: five points, plus five less the shared start.
    EXPECT_EQ(p.paths[0].size(), 9u);
}

// Three dots given as C, A, B (after an empty drill the clean-up drops), in a small
// flying area, where the winning order is A, B, C.
struct SmallAreaCase
{
    std::string name;
    // Named by their place in the wanted order, not by the order in which the drills are given.
    TPathPoint a, b, c;
    bool secondTrialWins;
};

TEST(IfovPrepareDots, SmallAreaOrderMapsTheWinningTrialToTheDrills)
{
    const SmallAreaCase cases[] = {
        {"first trial wins", {0, 0}, {1.2, 0}, {2.4, 0}, false},
        {"second trial wins", {0, 0}, {1.2, 0.3}, {0.3, 2.0}, true},
    };
    for (const SmallAreaCase &c : cases) {
        SCOPED_TRACE(c.name);
        // The trials as the preparation runs them, to know which one wins.
        std::vector<ScanPath> first{dot(c.c), dot(c.a), dot(c.b)};
        std::vector<int> order;
        // The first trial works on the dots in the order given.
        OrderPathsByBands(first, 0.5, order, 1, false, false);
        std::vector<ScanPath> second = first;
        // The second trial starts from the first one's result, not from the drills. An order entry
        // of this trial therefore means a place in the first result, and it takes both orders
        // together to get back to a drill.
        OrderPathsByBands(second, 0.5, order, 1, false, true);
        const std::vector<ScanPath> wanted{dot(c.a), dot(c.b), dot(c.c)};
        // Exactly one of the trials must give the wanted order. If both did, the test could not
        // tell which one the preparation took.
        ASSERT_EQ(c.secondTrialWins ? second : first, wanted);
        ASSERT_NE(c.secondTrialWins ? first : second, wanted);
        // The lower jump score wins. The comparison is strict, so equal scores would leave the
        // first trial in place.
        ASSERT_EQ(BandJumpScore(second) < BandJumpScore(first), c.secondTrialWins);

        for (bool dropped : {false, true}) {
            SCOPED_TRACE(dropped ? "after a dropped drill" : "no drill dropped");
            TIfovPlanPara para = ifovRecord();
            para.fHalfScanner = 0.5;
            para.fHalfBlock = 5;
            // Given as C, A, B. The dwells turn each square into a dot at its first corner, so the
            // size of the square does not matter for the result.
            std::vector<ScanPath> drills{square(c.c.x, c.c.y, 0.05), square(c.a.x, c.a.y, 0.05),
                                         square(c.b.x, c.b.y, 0.05)};
            if (dropped)
                drills.insert(drills.begin(), ScanPath{});
            // Set after the insertion: the dwell count has to match the full list, empty drill
            // included, or no dots would be made.
            para.vecDotTimes.assign(drills.size(), 0.5);
            const Prepared p = prepare(para, drills);
            ASSERT_TRUE(p.small);
            ASSERT_TRUE(p.planned);
            EXPECT_EQ(p.paths, wanted);
            const int32_t base = dropped ? 1 : 0;
            // A is at position 1, B at 2 and C at 0 of the given list, so the order reads 1, 2, 0.
            // An empty drill in front moves it to 2, 3, 1.
            EXPECT_EQ(para.vecOrder, (std::vector<int32_t>{base + 1, base + 2, base + 0}));
        }
    }
}

// ------------------------------------------------------- special path types

TEST(IfovPrepareSpecial, ProgramOfOneMicrosecondSortsByBoxesAlongTheFirstSegment)
{
    for (bool steep : {true, false}) {
        SCOPED_TRACE(steep);
        std::vector<ScanPath> drills;
        for (double y : {0.0, 1.0})
            for (double x : {0.0, 1.0})
                drills.push_back(steep ? line(x, y, x, y + 0.5) : line(x, y, x + 0.5, y));
        // Puts the lines out of grid order without touching drill 0, whose direction drives the
        // sorting.
        std::swap(drills[1], drills[3]);
        TIfovPlanPara para = ifovRecord();
        para.nPathType = 0xffff;
        const Prepared p = prepare(para, drills);
        ASSERT_TRUE(p.planned);
        std::vector<ScanPath> expected = drills, other = drills;
        SortPathsByBoxes(expected, steep, 0.01);
        SortPathsByBoxes(other, !steep, 0.01);
        // If both directions gave the same order, the test would pass whichever one the
        // preparation chose.
        ASSERT_NE(expected, other);
        EXPECT_EQ(p.paths, expected);
    }
}

// Ordering comes first and the corner split second. The line at x = 0 moves to the front, then the
// L is cut at (25, 0) into two paths that both keep drill 0, hence 1, 0, 0.
TEST(IfovPrepareSpecial, ProgramOfTenMicrosecondsSplitsAtCorners)
{
    TIfovPlanPara para = ifovRecord();
    para.nPathType = 0xfffe;
    const std::vector<ScanPath> drills{{{20, 0}, {25, 0}, {25, 5}}, line(0, 0, 0, 3)};
    const Prepared p = prepare(para, drills);
    ASSERT_TRUE(p.planned);
    std::vector<ScanPath> ordered = drills;
    std::vector<int> order;
    OrderPathsByBands(ordered, 0.5 * 15, order, 0xfffe, false, false);
    EXPECT_EQ(p.paths, SplitPathsAtCorners(ordered));
    EXPECT_EQ(p.paths.size(), 3u);
    EXPECT_EQ(p.drills, (std::vector<int32_t>{1, 0, 0}));
}

// The paths are prepared, yet the result is false. The half scanner stays at 29.9, the limited
// half block, and not at zero as it would when there is nothing to plan.
TEST(IfovPrepareSpecial, PrepareOnlyEndsEveryAttemptEmptyAndLeavesTheRecord)
{
    TIfovPlanPara para = ifovRecord();
    para.nPathType = 0xfffd;
    const Prepared p = prepare(para, {square(0, 0, 5)});
    EXPECT_FALSE(p.planned);
    EXPECT_FALSE(p.paths.empty());
    EXPECT_DOUBLE_EQ(p.halfScannerAfter, 29.9);
}

// ------------------------------------------------------------------ wobble

TEST(IfovPrepareWobble, KeptOrderJoinsClosedPathsWithACommonStart)
{
    TIfovPlanPara para = ifovRecord();
    para.fFillLength = 0.5;
    para.bKeepOrder = true;
    // The line is reversed: its end is nearer to where the squares end.
    const std::vector<ScanPath> drills{square(0, 0, 4), square(0, 0, 2), line(20, 0, 1, 0)};
    const Prepared p = prepare(para, drills);
    ASSERT_TRUE(p.planned);
    ScanPath joined = square(0, 0, 4);
    const ScanPath second = square(0, 0, 2);
    // Skips the second square's first point, which the joined path already ends with.
    joined.insert(joined.end(), second.begin() + 1, second.end());
    // Taken after the preparation, so the expected wobble is built from the limited values.
    TIfovPlanPara limited = para;
    EXPECT_EQ(p.paths, MakeWobblePaths({joined, line(1, 0, 20, 0)}, limited));
    EXPECT_EQ(p.paths.size(), 2u);
}

// From the lower left the chain is drill 1, then 2, then 0, each starting 5 mm after the previous
// one ends. No path needs turning, so the expected input uses the drills as they are.
TEST(IfovPrepareWobble, WithoutKeptOrderThePathsAreChainedNearestFirst)
{
    TIfovPlanPara para = ifovRecord();
    para.fFillLength = 0.5;
    const std::vector<ScanPath> drills{line(30, 0, 40, 0), line(0, 0, 10, 0), line(15, 0, 25, 0)};
    const Prepared p = prepare(para, drills);
    ASSERT_TRUE(p.planned);
    EXPECT_EQ(p.paths, MakeWobblePaths({drills[1], drills[2], drills[0]}, para));
    EXPECT_EQ(para.vecOrder, (std::vector<int32_t>{1, 2, 0}));
}

// ------------------------------------------------------------ fill modes

struct FillJob
{
    // An outline, a hole inside it and an open line. The line is not part of any region and must
    // not appear in the filled result.
    std::vector<ScanPath> contours{square(0, 0, 20), square(5, 5, 4), line(30, 0, 40, 0)};
    std::vector<FillRegion> regions() const { return BuildRegions({contours[0], contours[1]}); }
};

// The expected list is built from the same pattern and sorting functions, then some properties are
// checked on the result itself, so that a fault common to both sides would still show.
TEST(IfovPrepareFill, SmartFillSortsOutlinesAndHatchTogether)
{
    for (bool cross : {false, true}) {
        SCOPED_TRACE(cross ? "cross fill" : "smart fill");
        TIfovPlanPara para = ifovRecord();
        para.bFill = true;
        para.bCrossFill = cross;
        const FillJob job;
        const Prepared p = prepare(para, job.contours);
        ASSERT_TRUE(p.planned);

        const std::vector<FillRegion> regions = job.regions();
        ASSERT_EQ(regions.size(), 1u);
        ASSERT_EQ(regions[0].holes.size(), 1u);
        // Square: w >= h gives vertical strokes.
        std::vector<ScanPath> expected{regions[0].outer, regions[0].holes[0]};
        std::vector<ScanPath> hatch = MakeLineHatch(regions, para, true);
        ASSERT_GT(hatch.size(), 10u);
        // Outlines and strokes go into one list before sorting, so a ring ends up between the
        // strokes of its band.
        expected.insert(expected.end(), hatch.begin(), hatch.end());
        SortPathsByBoxes(expected, true, 0.5 * para.fFillSpacing);
        // The second hatch is sorted by itself along the other axis and added behind the first.
        // Sorting both together would mix the two directions.
        if (cross) {
            std::vector<ScanPath> across = MakeLineHatch(regions, para, false);
            SortPathsByBoxes(across, false, 0.5 * para.fFillSpacing);
            expected.insert(expected.end(), across.begin(), across.end());
        }
        EXPECT_EQ(p.paths, expected);
        // The outer ring starts the first band, the hole ring sits in the
        // band of its lower left corner (x = 5), and every line that the
        // hole leaves whole runs the same way.
        EXPECT_EQ(p.paths.front(), regions[0].outer);
        const size_t hole = size_t(std::find(p.paths.begin(), p.paths.end(), regions[0].holes[0]) - p.paths.begin());
        // find returns the end when the hole ring is missing, which would make the index equal to
        // the size.
        ASSERT_LT(hole, p.paths.size());
        int up = 0, down = 0;
        for (size_t i = 1; i < p.paths.size(); ++i) {
            const ScanPath &path = p.paths[i];
            // Leaves the rings and, for the cross fill, the horizontal strokes out of the check.
            if (path.size() != 2 || path[0].x != path[1].x)
                continue;
            if (i < hole)
                EXPECT_LT(path[0].x, 5);
            else
                EXPECT_GT(path[0].x, 5);
            // Whole strokes run over about the full 20. Those broken by the hole leave at most 11
            // on one side, so 19 separates them clearly.
            if (std::fabs(path[1].y - path[0].y) > 19)
                (path[1].y > path[0].y ? up : down)++;
        }
        // Without this the direction check below would also pass with no whole stroke found.
        EXPECT_GT(up + down, 10);
        EXPECT_TRUE(up == 0 || down == 0) << up << " " << down;
    }
}

TEST(IfovPrepareFill, OtherFillPatterns)
{
    const FillJob job;
    const std::vector<FillRegion> regions = job.regions();
    struct Case
    {
        std::string name;
        void (*edit)(TIfovPlanPara &);
        // Builds the expected paths directly from the pattern functions. It takes the record
        // because spacing and speeds shape the pattern.
        std::vector<ScanPath> (*expected)(const std::vector<FillRegion> &, TIfovPlanPara &);
    };
    const Case cases[] = {
        {"spiral, nearest without reversal",
         [](TIfovPlanPara &p) { p.bSpiral = true; },
         [](const std::vector<FillRegion> &r, TIfovPlanPara &p) {
             std::vector<ScanPath> w{r[0].outer, r[0].holes[0]};
             const std::vector<ScanPath> spiral = MakeSpiralFill(r, p);
             w.insert(w.end(), spiral.begin(), spiral.end());
             // A start far to the lower left makes the first choice fall on the lower left part of
             // the job.
             TPathPoint current{-2147483647.0, -2147483647.0};
             std::vector<int> order;
             OrderPathsNearest(w, current, order, false);
             return w;
         }},
        {"slow platform, stroke grid",
         [](TIfovPlanPara &p) { p.fProcVel = 300; },
         [](const std::vector<FillRegion> &r, TIfovPlanPara &p) { return MakeStrokeGrid(r, p); }},
        {"annular", [](TIfovPlanPara &p) { p.bRingFill = true; },
         [](const std::vector<FillRegion> &r, TIfovPlanPara &p) { return MakeRadialFill(r, p); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TIfovPlanPara para = ifovRecord();
        para.bFill = true;
        c.edit(para);
        const Prepared p = prepare(para, job.contours);
        ASSERT_TRUE(p.planned);
        // Has to follow prepare: the record now holds the limited values, the same ones the
        // preparation worked with.
        const std::vector<ScanPath> expected = c.expected(regions, para);
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(p.paths, expected);
    }
}

// After the square at the origin, the next start is 8 away at x = 8. From there x = 30 is 22 away
// and (10, 30) about 30, so the region given third comes last.
TEST(IfovPrepareFill, RegionsAreTakenNearestFirst)
{
    const std::vector<FillRegion> regions =
        BuildRegions({square(30, 0, 2), square(0, 0, 5), square(10, 30, 1), square(8, 0, 1)});
    const std::vector<FillRegion> ordered = OrderRegionsNearest(regions);
    ASSERT_EQ(ordered.size(), 4u);
    std::vector<TPathPoint> firsts;
    for (const FillRegion &r : ordered)
        firsts.push_back(r.outer.front());
    // From far lower left: the region starting at the origin, then onwards
    // from where each ring ends.
    EXPECT_EQ(firsts[0], (TPathPoint{0, 0}));
    EXPECT_EQ(firsts[1].x, 8);
    EXPECT_EQ(firsts[2].x, 30);
    EXPECT_EQ(firsts[3].x, 10);
}

// The three-point path turns a corner but does not return to its start, so it cannot bound a
// region. The half scanner is set to zero, which also keeps the planner from trying again.
TEST(IfovPrepareFill, NoClosedPathsMeansNothingToFill)
{
    TIfovPlanPara para = ifovRecord();
    para.bFill = true;
    const Prepared p = prepare(para, {line(0, 0, 10, 0), {{0, 0}, {5, 5}, {10, 0}}});
    EXPECT_FALSE(p.planned);
    EXPECT_DOUBLE_EQ(p.halfScannerAfter, 0);
}

// ------------------------------------------------------ after preparation

TEST(IfovPrepareAfter, JobFitsTheGalvoAreaAndItsCentre)
{
    struct Case
    {
        std::string name;
        std::vector<ScanPath> drills;
        bool fits;
        double cx, cy;
    };
    // The centre is the middle of the box around all paths. The first job spans 10 to 18 and 20 to
    // 26, which gives (14, 23).
    const Case cases[] = {
        {"inside 2 x 4.9", {square(10, 20, 6), line(10, 20, 18, 24)}, true, 14, 23},
        {"as wide as the area", {line(0, 0, 9.8, 0), line(0, 1, 0, 2)}, false, 4.9, 1},
        {"as high as the area", {line(0, 0, 0, 9.8), line(1, 0, 2, 0)}, false, 1, 4.9},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TIfovPlanPara para = ifovRecord();
        para.fHalfScanner = 3;
        para.fHalfBlock = 5; // 4.9 after the limits
        const Prepared p = prepare(para, c.drills);
        ASSERT_TRUE(p.planned);
        EXPECT_EQ(p.jobFits, c.fits);
        EXPECT_NEAR(p.centreX, c.cx, 1e-9);
        EXPECT_NEAR(p.centreY, c.cy, 1e-9);
    }
}

// In a small area a path is continued over its own points so that it runs on for 15 more samples.
// At 120 mm/s and 100 us that is 15 x 0.012 = 0.18, and one lap of the small square, 4 x 0.05 =
// 0.2, is enough.
TEST(IfovPrepareAfter, SmallAreaRunsPathsOverTheirOwnPoints)
{
    TIfovPlanPara para = ifovRecord();
    para.fHalfScanner = 1;
    para.fHalfBlock = 5;
    para.fProcVel = 120; // 15 samples: 0.18 mm
    const Prepared closed = prepare(para, {square(0, 0, 0.05)});
    ASSERT_TRUE(closed.small);
    ASSERT_EQ(closed.paths.size(), 1u);
    ScanPath expected = square(0, 0, 0.05);
    const ScanPath again = expected;
    // The repeat starts at the second point because the first equals the end already reached.
    expected.insert(expected.end(), again.begin() + 1, again.end());
    EXPECT_EQ(closed.paths[0], expected);

    // An open path jumps back to its second point.
    para = ifovRecord();
    para.fHalfScanner = 1;
    para.fHalfBlock = 5;
    para.fProcVel = 120;
    // The jump from (0.1, 0.1) back to (0.1, 0) and the way forward again are 0.1 each, so two
    // more points cover the 0.18.
    const Prepared open = prepare(para, {{{0, 0}, {0.1, 0}, {0.1, 0.1}}});
    ASSERT_EQ(open.paths.size(), 1u);
    EXPECT_EQ(open.paths[0], (ScanPath{{0, 0}, {0.1, 0}, {0.1, 0.1}, {0.1, 0}, {0.1, 0.1}}));

    // A dot has no ground to run over again: it stays as it is.
    para = ifovRecord();
    para.fHalfScanner = 1;
    para.fHalfBlock = 5;
    // One dwell for one drill, so the square becomes a dot at its first corner.
    para.vecDotTimes = {0.5};
    const Prepared dots = prepare(para, {square(3, 3, 1)});
    ASSERT_EQ(dots.paths.size(), 1u);
    EXPECT_EQ(dots.paths[0], dot({3, 3}));
}

// At 0.003 the line is below the length limit and the clean-up removes it. The preparation then
// finds no path and sets the half scanner to zero.
TEST(IfovPrepareAfter, NothingToPlanStopsTheRetries)
{
    TIfovPlanPara para = ifovRecord();
    const Prepared p = prepare(para, {line(0, 0, 0.003, 0)});
    EXPECT_FALSE(p.planned);
    EXPECT_TRUE(p.paths.empty());
    EXPECT_DOUBLE_EQ(p.halfScannerAfter, 0);
}

} // namespace
