// One-axis flying planning: a unit's blocks and flying line, its segments,
// the two-level zigzag of each segment and the row sort that must survive
// its intransitive comparators.

#include "FlyPlanFixture.h"

#include "flycut/Fly2DCutPara.h"
#include "flycut/KFlyingCutImp.h"
#include "tests/documents/DxfTestSupport.h"
#include "tests/jobedit/SplitFixture.h"

#include <algorithm>
#include <random>

namespace {

class FlyUnitPlanning : public FlyPlanFixture
{
protected:
    // The holes' positions (box centres, job coordinates) in list order.
    static std::vector<QPointF> centres(const QList<KEntityHandle> &entities)
    {
        std::vector<QPointF> out;
        for (const KEntityHandle &e : entities)
            out.push_back(e->boundingRect().center());
        return out;
    }
};

} // namespace

TEST_F(FlyUnitPlanning, TheFlyingLineRunsFromTheFirstBlockToTheLastInMachineCoordinates)
{
    struct Case
    {
        bool alongX;
        QList<QPointF> centres; // of 10 x 20 blocks
        int direction;
        double startX, startY, endX, endY, jumpVel;
    };
    const Case cases[] = {
        // One block along X runs -X, along Y +Y: equal centres take those sides.
        {true, {{30, 40}}, 1, 35 + zeroX, 40 + zeroY, 25 + zeroX, 40 + zeroY, 300},
        {false, {{30, 40}}, 2, 30 + zeroX, 30 + zeroY, 30 + zeroX, 50 + zeroY, 250},
        {true, {{30, 40}, {40, 40}, {50, 40}}, 0, 25 + zeroX, 40 + zeroY, 55 + zeroX, 40 + zeroY, 300},
        {true, {{50, 40}, {40, 40}}, 1, 55 + zeroX, 40 + zeroY, 35 + zeroX, 40 + zeroY, 300},
        {false, {{30, 40}, {30, 60}}, 2, 30 + zeroX, 30 + zeroY, 30 + zeroX, 70 + zeroY, 250},
        {false, {{30, 60}, {30, 40}}, 3, 30 + zeroX, 70 + zeroY, 30 + zeroX, 30 + zeroY, 250},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "alongX " << c.alongX << " blocks " << c.centres.size());
        QList<KBlockRecordPtr> blocks;
        for (const QPointF &p : c.centres)
            blocks << block(10, 20, p.x(), p.y(), {hole(p.x(), p.y())});
        scan->flyAlongX = c.alongX;
        scan->blockEntities.clear();
        TFlyUnit unit;
        scan->buildUnit(nullptr, blocks, 1, blocks.size(), unit);
        EXPECT_EQ(unit.direction, c.direction);
        EXPECT_DOUBLE_EQ(unit.startX, c.startX);
        EXPECT_DOUBLE_EQ(unit.startY, c.startY);
        EXPECT_DOUBLE_EQ(unit.endX, c.endX);
        EXPECT_DOUBLE_EQ(unit.endY, c.endY);
        EXPECT_EQ(unit.jumpVel, c.jumpVel);
        EXPECT_EQ(unit.galvoFollowTimeUs, 80);
        EXPECT_EQ(unit.firstBlockWidth, 10);
        EXPECT_EQ(unit.firstBlockHeight, 20);
        EXPECT_EQ(unit.entities.size(), blocks.size());
        EXPECT_EQ(int(scan->blockEntities.size()), blocks.size());
    }
}

TEST_F(FlyUnitPlanning, AUnitTakesTheBlocksOfItsRangeThatExist)
{
    QList<KBlockRecordPtr> blocks;
    for (int i = 0; i < 5; ++i)
        blocks << block(10, 10, 5 + 10 * i, 5, {hole(5 + 10 * i, 5), hole(6 + 10 * i, 5)});
    TFlyUnit unit;
    // Unit 2 of 3 blocks each: blocks 4 and 5, the sixth is missing.
    scan->buildUnit(nullptr, blocks, 2, 3, unit);
    ASSERT_EQ(scan->blockEntities.size(), 2u);
    EXPECT_EQ(scan->blockEntities[0].entities, blocks[3]->entities);
    EXPECT_EQ(scan->blockEntities[1].entities, blocks[4]->entities);
    EXPECT_EQ(unit.entities, blocks[3]->entities + blocks[4]->entities);
    EXPECT_DOUBLE_EQ(unit.startX, 30 + zeroX);
    EXPECT_DOUBLE_EQ(unit.endX, 50 + zeroX);

    // Nothing of the range exists, or no block per unit: an empty unit.
    for (auto range : {std::make_pair(3, 3), std::make_pair(1, 0), std::make_pair(0, 2)}) {
        scan->blockEntities.clear();
        unit.startX = 7;
        unit.entities << hole(0, 0);
        scan->buildUnit(nullptr, blocks, range.first, range.second, unit);
        EXPECT_TRUE(unit.entities.isEmpty());
        EXPECT_TRUE(scan->blockEntities.empty());
        EXPECT_EQ(unit.startX, 0);
    }
}

TEST_F(FlyUnitPlanning, AStopAfterTheFirstBlockLeavesTheGeometryZero)
{
    QList<KBlockRecordPtr> blocks;
    for (int i = 0; i < 3; ++i)
        blocks << block(10, 10, 5 + 10 * i, 5, {hole(5 + 10 * i, 5)});
    std::atomic<bool> stop{true};
    TFlyUnit unit;
    scan->buildUnit(&stop, blocks, 1, 3, unit);
    EXPECT_EQ(unit.entities, blocks[0]->entities);
    ASSERT_EQ(scan->blockEntities.size(), 1u);
    for (double v : {unit.startX, unit.startY, unit.endX, unit.endY, unit.jumpVel, unit.firstBlockWidth})
        EXPECT_EQ(v, 0);
    EXPECT_EQ(unit.galvoFollowTimeUs, 0);
}

TEST_F(FlyUnitPlanning, SegmentsOfTheFlyingDistanceTakeTheBlocksInOrder)
{
    // Backwards along Y (direction 3): segments start at the unit's start and
    // go down by the flying distance; n blocks give n + 1 segments.
    scan->flyAlongX = false;
    QList<KBlockRecordPtr> blocks;
    for (int i = 0; i < 3; ++i)
        blocks << block(20, 10, 15, 45 - 10 * i, {hole(15, 45 - 10 * i), hole(18, 44 - 10 * i)});
    TFlyUnit unit;
    scan->firstUnit = true;
    scan->buildUnit(nullptr, blocks, 1, 3, unit);
    scan->planUnit(nullptr, unit);
    ASSERT_EQ(unit.segments.size(), 4u);
    for (int k = 0; k < 4; ++k) {
        const TFlySegment &s = unit.segments[k];
        EXPECT_DOUBLE_EQ(s.startY, 50 + zeroY - 10 * k);
        EXPECT_DOUBLE_EQ(s.endY, 40 + zeroY - 10 * k);
        EXPECT_DOUBLE_EQ(s.startX, 15 + zeroX);
        EXPECT_DOUBLE_EQ(s.endX, 15 + zeroX);
        EXPECT_EQ(s.length, 10);
        if (k < 3) {
            EXPECT_EQ(s.entities.size(), 2);
            for (const KEntityHandle &e : s.entities)
                EXPECT_TRUE(blocks[k]->entities.contains(e));
            EXPECT_GT(s.velocity, 0);
            EXPECT_LE(s.velocity, 150); // the X cap: the block order is along X first
        } else {
            EXPECT_TRUE(s.entities.isEmpty());
            EXPECT_EQ(s.velocity, 0);
        }
    }

    FlyCutPara::instance()->setFlyDist(0);
    scan->planUnit(nullptr, unit);
    EXPECT_TRUE(unit.segments.empty());
    FlyCutPara::instance()->setFlyDist(-5);
    scan->planUnit(nullptr, unit);
    EXPECT_TRUE(unit.segments.empty());
}

TEST_F(FlyUnitPlanning, AFlyingDistanceFarBelowTheUnitMakesNoEndlessListOfEmptySegments)
{
    QList<KBlockRecordPtr> blocks{block(10, 10, 5, 5, {hole(5, 5)}), block(10, 10, 15, 5, {hole(15, 5)})};
    TFlyUnit unit;
    scan->buildUnit(nullptr, blocks, 1, 2, unit);
    FlyCutPara::instance()->setFlyDist(1e-9);
    scan->planUnit(nullptr, unit);
    ASSERT_EQ(unit.segments.size(), 100000u);
    EXPECT_EQ(unit.segments[0].entities, blocks[0]->entities);
    EXPECT_EQ(unit.segments[1].entities, blocks[1]->entities);
    EXPECT_TRUE(unit.segments[2].entities.isEmpty());
}

TEST_F(FlyUnitPlanning, StripsAndRowsZigzagWithEntitiesOutsideTheSegmentInTheEndBands)
{
    // A segment of 10 mm from X 0 (4 strips of 3 mm), a cross size of 10 about
    // Y 5 (4 rows): strip 1 from the far (upper) edge, strip 4 from the near one.
    TFlySegment segment;
    segment.startX = zeroX;
    segment.endX = zeroX + 10;
    segment.startY = segment.endY = zeroY + 5;
    segment.length = 10;
    const QList<KEntityHandle> e = {
        hole(-1, 9),    // 0: before the start: strip 1; row 1 from the top
        hole(1, 1),     // 1: strip 1, row 4 from the top
        hole(2, 5),     // 2: strip 1, row 2
        hole(15, 5),    // 3: beyond the end: strip 4; row 2 from the bottom
        hole(10.5, 12), // 4: strip 4; above the cross size: the last row
        hole(9.5, -2),  // 5: strip 4; below it: row 1
        hole(0.5, 8.5), // 6: strip 1, row 1: right of 0 by more than 1 mm
        hole(0.2, 4.5), // 7: strip 1, row 2: left of 2 by more than 1 mm (descending row)
    };
    segment.entities = e;
    scan->orderSegmentXForward(nullptr, segment, 3, 3, zeroX, zeroY, 10, true);
    EXPECT_EQ(segment.entities, (QList<KEntityHandle>{e[0], e[6], e[2], e[7], e[1], e[5], e[3], e[4]}));

    // The other parity starts at the near edge.
    segment.entities = e;
    scan->orderSegmentXForward(nullptr, segment, 3, 3, zeroX, zeroY, 10, false);
    EXPECT_EQ(segment.entities, (QList<KEntityHandle>{e[1], e[2], e[7], e[6], e[0], e[4], e[3], e[5]}));

    // A stop leaves the list as it was.
    std::atomic<bool> stop{true};
    segment.entities = e;
    scan->orderSegmentXForward(&stop, segment, 3, 3, zeroX, zeroY, 10, true);
    EXPECT_EQ(segment.entities, e);
}

TEST_F(FlyUnitPlanning, EachOrdererCountsStripsFromTheSegmentStartInItsFlyingDirection)
{
    // Two holes per case: one near the segment start, one near its end, on the
    // same cross coordinate; a second pair in the first strip across it.
    struct Case
    {
        const char *name;
        void (CFlyScan::*order)(std::atomic<bool> *, TFlySegment &, double, double, double, double, double, bool);
        QPointF start; // segment start, job coordinates; the cross axis centred on it
        QPointF nearStart, nearEnd, across;
    };
    const Case cases[] = {
        {"X forward", &CFlyScan::orderSegmentXForward, {0, 5}, {1, 5}, {8, 5}, {1, 8}},
        {"X backward", &CFlyScan::orderSegmentXBackward, {10, 5}, {9, 5}, {2, 5}, {9, 8}},
        {"Y forward", &CFlyScan::orderSegmentYForward, {5, 0}, {5, 1}, {5, 8}, {8, 1}},
        {"Y backward", &CFlyScan::orderSegmentYBackward, {5, 10}, {5, 9}, {5, 2}, {8, 9}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TFlySegment segment;
        segment.startX = segment.endX = c.start.x() + zeroX;
        segment.startY = segment.endY = c.start.y() + zeroY;
        segment.length = 10;
        const KEntityHandle a = hole(c.nearStart.x(), c.nearStart.y()), b = hole(c.nearEnd.x(), c.nearEnd.y()),
                            across = hole(c.across.x(), c.across.y());
        segment.entities = {b, a, across};
        // Parity false: the first strip from the near edge (lower or left): a
        // (cross offset 5, row 2) before across (offset 8, row 3).
        (scan.get()->*c.order)(nullptr, segment, 3, 3, zeroX, zeroY, 10, false);
        EXPECT_EQ(segment.entities, (QList<KEntityHandle>{a, across, b}));
        segment.entities = {b, a, across};
        (scan.get()->*c.order)(nullptr, segment, 3, 3, zeroX, zeroY, 10, true);
        EXPECT_EQ(segment.entities, (QList<KEntityHandle>{across, a, b}));
    }
}

TEST_F(FlyUnitPlanning, SegmentsWithoutEntitiesKeepTheParity)
{
    // Blocks 1 and 3 hold a hole low and a hole high in one strip; 2 and 4 are
    // empty. Segment 1 starts from the far (upper) edge, segment 3 from the near one.
    QList<KBlockRecordPtr> blocks;
    QList<KEntityHandle> low, high;
    for (int i = 0; i < 4; ++i) {
        const double x = 5 + 10 * i;
        low << hole(x - 4, 1);
        high << hole(x - 4, 9);
        blocks << block(10, 10, x, 5, i % 2 == 0 ? QList<KEntityHandle>{low.last(), high.last()} :
                                                   QList<KEntityHandle>{});
    }
    TFlyUnit unit;
    scan->buildUnit(nullptr, blocks, 1, 4, unit);
    scan->planUnit(nullptr, unit);
    ASSERT_EQ(unit.segments.size(), 5u);
    EXPECT_EQ(unit.segments[0].entities, (QList<KEntityHandle>{high[0], low[0]}));
    EXPECT_EQ(unit.segments[2].entities, (QList<KEntityHandle>{low[2], high[2]}));
    EXPECT_TRUE(unit.segments[1].entities.isEmpty());
    EXPECT_EQ(unit.segments[1].velocity, 0);
}

TEST_F(FlyUnitPlanning, RowComparatorsTakeTheOtherCoordinateWithinOneMillimetre)
{
    // Keys: the start of each cut path's first element (a circle starts at
    // its right-most point, a line at its first point).
    EXPECT_EQ(CFlyScan::rowKey(hole(2, 3, 0.5)), QPointF(2.5, 3));
    EXPECT_EQ(CFlyScan::rowKey(BlockTest::line(4, 1, 0, 1)), QPointF(4, 1));

    struct Case
    {
        bool (*less)(const KEntityHandle &, const KEntityHandle &);
        KEntityHandle a, b;
        bool aFirst;
    };
    const Case cases[] = {
        // Two holes 0.8 mm apart in X: the lower one first, though the upper has the smaller X.
        {&CFlyScan::startXAscending, hole(1.8, 0.5), hole(1.0, 2.0), true},
        {&CFlyScan::startXAscending, hole(1.0, 2.0), hole(1.8, 0.5), false},
        {&CFlyScan::startXAscending, hole(0.0, 2.0), hole(1.0, 0.5), false}, // exactly 1 mm: by Y
        {&CFlyScan::startXAscending, hole(0.0, 2.0), hole(1.2, 0.5), true},
        {&CFlyScan::startXDescending, hole(0.0, 2.0), hole(1.2, 0.5), false},
        {&CFlyScan::startXDescending, hole(1.0, 0.5), hole(1.5, 2.0), true},
        {&CFlyScan::startYAscending, hole(2.0, 1.0), hole(0.5, 1.8), false},
        {&CFlyScan::startYAscending, hole(2.0, 1.0), hole(0.5, 2.5), true},
        {&CFlyScan::startYDescending, hole(2.0, 1.0), hole(0.5, 2.5), false},
        {&CFlyScan::startYDescending, hole(0.5, 1.0), hole(2.0, 1.8), true},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(cases[i].less(cases[i].a, cases[i].b), cases[i].aFirst);
    }
}

TEST_F(FlyUnitPlanning, RowsOfManyEntitiesWithinTheToleranceComeBackAsAPermutation)
{
    // 10 000 holes in one 3 x 3 mm cell: every comparison is decided by one
    // coordinate or the other, and the answers contradict each other.
    std::mt19937 random(170);
    std::uniform_real_distribution<double> place(0.3, 2.7);
    QList<KEntityHandle> strip;
    for (int i = 0; i < 10000; ++i)
        strip << hole(place(random), place(random), 0.1);
    for (auto order : {&CFlyScan::orderStripUp, &CFlyScan::orderStripDown, &CFlyScan::orderStripRight,
                       &CFlyScan::orderStripLeft}) {
        QList<KEntityHandle> row = strip;
        (scan.get()->*order)(nullptr, row, 3, order == &CFlyScan::orderStripUp || order == &CFlyScan::orderStripRight ? 0 : 3,
                             0, 3);
        ASSERT_EQ(row.size(), strip.size());
        QList<KEntityHandle> a = row, b = strip;
        std::sort(a.begin(), a.end());
        std::sort(b.begin(), b.end());
        EXPECT_EQ(a, b);
    }

    // Keys computed once per row give the order that computing them at every
    // comparison gives.
    QList<KBlockRecordPtr> blocks;
    for (int b = 0; b < 3; ++b) {
        QList<KEntityHandle> holes;
        for (int i = 0; i < 400; ++i)
            holes << hole(10 * b + place(random) * 10 / 3, place(random) * 10 / 3, 0.1);
        blocks << block(10, 10, 10 * b + 5, 5, holes);
    }
    TFlyUnit once, each;
    scan->buildUnit(nullptr, blocks, 1, 3, once);
    scan->planUnit(nullptr, once);
    CFlyScan other;
    other.flyAlongX = true;
    other.layerIndex = 1;
    other.keysPerComparison = true;
    other.buildUnit(nullptr, blocks, 1, 3, each);
    other.planUnit(nullptr, each);
    ASSERT_EQ(once.segments.size(), each.segments.size());
    for (std::size_t k = 0; k < once.segments.size(); ++k)
        EXPECT_EQ(once.segments[k].entities, each.segments[k].entities);
    EXPECT_NE(once.segments[0].entities, blocks[0]->entities) << "the planning has ordered them";

    // Even a comparator that answers at random gives every index once.
    std::bernoulli_distribution coin;
    std::vector<int> order = CFlyScan::mergeOrder(10007, [&](int, int) { return coin(random); });
    std::sort(order.begin(), order.end());
    for (int i = 0; i < 10007; ++i)
        ASSERT_EQ(order[std::size_t(i)], i);
    EXPECT_TRUE(CFlyScan::mergeOrder(0, [](int, int) { return true; }).empty());
}

namespace {

// Hole grids drawn with ezdxf and split with platform flying on: blocks of
// the flying distance along the flying axis.
class FlySplitGrid : public SplitFixture
{
protected:
    void SetUp() override
    {
        SplitFixture::SetUp();
        KFlyingCutImp::connectSeams(); // the split reads the real flying settings
        Fly2DCutPara::instance()->setUsePlatFly(true);
        FlyCutPara *fly = FlyCutPara::instance();
        fly->setBlockMoveOrderXOrYPrior(true);
        fly->setFlyDist(10);
        fly->setFlyProcVelMaxX(150);
        setLayerOne(&LayerParameter::markSpeed, &LayerParameter::setMarkSpeed, 100);
        setLayerOne(&LayerParameter::jumpSpeed, &LayerParameter::setJumpSpeed, 1000.0);
        setLayerOne(&LayerParameter::repeatCnt, &LayerParameter::setRepeatCnt, 1);
    }
};

} // namespace

TEST_F(FlySplitGrid, BlocksOfTheFlyingDistanceGiveOneSegmentMoreThanBlocks)
{
    DxfTest::python(R"(
doc = ezdxf.new('R2000')
doc.layers.add('1')
m = doc.modelspace()
for i in range(10):
    for j in range(4):
        m.add_circle((3 + 3 * i, 4 + 2 * j), 0.2, dxfattribs={'layer': '1'})
doc.saveas('row.dxf')
)");
    ASSERT_TRUE(documents()->openFile(VarnokTest::workDir() + QStringLiteral("/row.dxf")));
    ASSERT_TRUE(splitter()->splitBlock());
    QList<KBlockRecordPtr> blocks = groupOne().blocks;
    std::sort(blocks.begin(), blocks.end(),
              [](const KBlockRecordPtr &a, const KBlockRecordPtr &b) { return a->centreX < b->centreX; });
    ASSERT_GE(blocks.size(), 3);
    int holes = 0;
    for (const KBlockRecordPtr &b : blocks) {
        EXPECT_NEAR(b->width, 10, 1e-9);
        EXPECT_EQ(b->rowIndex, 1) << "one row of blocks";
        holes += b->entities.size();
    }
    ASSERT_EQ(holes, 40);

    CFlyScan scan;
    scan.flyAlongX = true;
    scan.firstUnit = true;
    scan.layerIndex = 1;
    TFlyUnit unit;
    scan.buildUnit(nullptr, blocks, 1, blocks.size(), unit);
    EXPECT_EQ(unit.direction, 0);
    scan.planUnit(nullptr, unit);
    ASSERT_EQ(int(unit.segments.size()), blocks.size() + 1);
    for (int k = 0; k < blocks.size(); ++k) {
        const TFlySegment &s = unit.segments[std::size_t(k)];
        EXPECT_DOUBLE_EQ(s.startX, blocks[0]->centreX - 5 + 10 * k);
        QList<KEntityHandle> a = s.entities, b = blocks[k]->entities;
        std::sort(a.begin(), a.end());
        std::sort(b.begin(), b.end());
        EXPECT_EQ(a, b);
        EXPECT_EQ(s.velocity > 0, !b.isEmpty());
        EXPECT_LE(s.velocity, 150);
    }
    EXPECT_TRUE(unit.segments.back().entities.isEmpty());
    EXPECT_EQ(unit.segments.back().velocity, 0);
}
