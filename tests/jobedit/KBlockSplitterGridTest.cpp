// Laying the grid: counts, margins, centring, flat jobs, refusals, the grid
// along split lines and one block per entity.

#include "BlockTestSupport.h"

#include "jobedit/KBlockSplitter.h"
#include "tests/support/VarnokTest.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>
#include <limits>

using namespace BlockTest;

namespace {

// These tests lay a block grid over small hand-built jobs and compare the result with figures that
// can be worked out on paper. Each one sets up a KBlockSplitter, passes it a KBlockGrid to fill,
// and then checks the returned flag, the row and column counts, the block rectangles and the
// entities each block received. The three ways of splitting are covered: by block size, along
// given lines, and one block per entity. World y grows upwards, so a rectangle's top() is its
// lower edge and row 1 is the lowest row. Margins and centring have to be set before the split
// call.
QRectF gridBox(const KBlockGrid &g)
{
    QRectF box;
    for (const KBlockRecordPtr &b : g.blocks)
        box |= b->rect();
    return box;
}

// The entities of a block, whatever came whole, as their source boxes.
int entityCount(const KBlockGrid &g)
{
    // An entity cut at block borders counts once for each piece, so the sum can exceed the number
    // of entities in the job.
    int n = 0;
    for (const KBlockRecordPtr &b : g.blocks)
        n += b->entities.size();
    return n;
}

} // namespace

TEST(KBlockSplitterGrid, CountsMarginsAndCentring)
{
    struct Row
    {
        // The margins are listed in the order setMargins takes them: top, bottom, left, right.
        double width, height, block;
        bool centred;
        double top, bottom, left, right;
        int cols, rows;
        QRectF grid;
    };
    // An excess of 0.00001 over two blocks still gives two columns, while 0.0001 opens a third.
    // The centred 250 x 50 job needs 300 x 100, so half of each 50 surplus puts the origin at
    // (-25, -25). With margins, 100 + 4 + 5 = 109 and 100 + 2 + 3 = 105 both need 11 blocks.
    // Uncentred, that grid starts at minus the left and bottom margins, (-4, -3). Centring moves
    // it by half the surpluses 1 and 5, to (-4.5, -5.5).
    const Row table[] = {
        {20.0, 5, 10, false, 0, 0, 0, 0, 2, 1, QRectF(0, 0, 20, 10)},
        {20.00001, 5, 10, false, 0, 0, 0, 0, 2, 1, QRectF(0, 0, 20, 10)},
        {20.0001, 5, 10, false, 0, 0, 0, 0, 3, 1, QRectF(0, 0, 30, 10)},
        {5, 30.000005, 10, false, 0, 0, 0, 0, 1, 3, QRectF(0, 0, 10, 30)},
        {5, 30.0001, 10, false, 0, 0, 0, 0, 1, 4, QRectF(0, 0, 10, 40)},
        {250, 50, 100, true, 0, 0, 0, 0, 3, 1, QRectF(-25, -25, 300, 100)},
        {100, 100, 10, false, 2, 3, 4, 5, 11, 11, QRectF(-4, -3, 110, 110)},
        {100, 100, 10, true, 2, 3, 4, 5, 11, 11, QRectF(-4.5, -5.5, 110, 110)},
    };
    for (const Row &row : table) {
        SCOPED_TRACE(testing::Message() << row.width << " x " << row.height << " centred " << row.centred);
        KBlockSplitter splitter(row.block, row.block, 0.02);
        splitter.setMargins(row.top, row.bottom, row.left, row.right);
        splitter.setCentred(row.centred);
        KBlockGrid g;
        // The job is a closed rectangle with its corner at the origin, so its bounding box has
        // exactly the row's width and height.
        const KEntityHandle job = polyline({{0, 0}, {row.width, 0}, {row.width, row.height}, {0, row.height}, {0, 0}});
        ASSERT_TRUE(splitter.splitIntoBlocks(g, {job}, 0.0005, 0.02));
        EXPECT_EQ(g.cols, row.cols);
        EXPECT_EQ(g.rows, row.rows);
        EXPECT_EQ(g.blockWidth, row.block);
        // This has to be an ASSERT, because the box below means nothing if blocks are absent or
        // doubled.
        ASSERT_EQ(g.blocks.size(), row.cols * row.rows);
        const QRectF box = gridBox(g);
        EXPECT_NEAR(box.left(), row.grid.left(), 1e-9);
        EXPECT_NEAR(box.top(), row.grid.top(), 1e-9);
        EXPECT_NEAR(box.right(), row.grid.right(), 1e-9);
        EXPECT_NEAR(box.bottom(), row.grid.bottom(), 1e-9);
    }
}

TEST(KBlockSplitterGrid, BlockOrderIndicesAndFrames)
{
    KBlockSplitter splitter(10, 5, 0.02);
    KBlockGrid g;
    // Two unit squares in opposite corners stretch the job to 30 x 10, which makes 3 x 2 blocks of
    // 10 x 5 with the middle ones empty. Empty blocks stay in the list.
    ASSERT_TRUE(splitter.splitIntoBlocks(g, {square(0, 0, 1), square(29, 9, 1)}, 0.0005, 0.02));
    ASSERT_EQ(g.cols, 3);
    ASSERT_EQ(g.rows, 2);
    // Blocks run row by row from the lower left, with indices counted from 1. For k = 4 that gives
    // row 2, column 2 and the centre (15, 7.5).
    for (int k = 0; k < g.blocks.size(); ++k) {
        const KBlockRecord &b = *g.blocks[k];
        EXPECT_EQ(b.rowIndex, k / 3 + 1);
        EXPECT_EQ(b.colIndex, k % 3 + 1);
        EXPECT_DOUBLE_EQ(b.centreX, 5 + 10 * (k % 3));
        EXPECT_DOUBLE_EQ(b.centreY, 2.5 + 5 * (k / 3));
        EXPECT_EQ(b.state, 0);
        ASSERT_TRUE(b.frame);
        const std::vector<QPointF> v = vertices(b.frame);
        const double x0 = b.centreX - 5, y0 = b.centreY - 2.5;
        // The frame starts at the lower left corner, runs counterclockwise and repeats its first
        // point at the end.
        const std::vector<QPointF> expected{{x0, y0}, {x0 + 10, y0}, {x0 + 10, y0 + 5}, {x0, y0 + 5}, {x0, y0}};
        EXPECT_EQ(v, expected);
        EXPECT_TRUE(b.frame->isClosed());
        EXPECT_FALSE(b.frame->isClockwise());
    }
    // The squares must land in the first and the last block, which ties the list order to the
    // geometry.
    EXPECT_EQ(g.blocks[0]->entities.size(), 1);
    EXPECT_EQ(g.blocks[5]->entities.size(), 1);
}

TEST(KBlockSplitterGrid, FlatJobsGetOneRow)
{
    const KEntityHandle horizontal = line(1, 5, 9, 5);
    const KEntityHandle thin = polyline({{0, 0}, {8, 1e-5}});
    struct Row
    {
        KEntityHandle job;
        double joinTol;
        bool centred;
        double bottom; // of the row
    };
    // With no height to divide, the row is placed relative to the line: a quarter of the block
    // height below it, or half when centred. For y = 5 and blocks of 10 the row starts at 2.5 or
    // at 0. The thin polyline, 1e-5 high, counts as flat even with a join tolerance of 0.
    const Row table[] = {
        {horizontal, 0.02, false, 5 - 2.5},
        {horizontal, 0.02, true, 5 - 5},
        {horizontal, 0, false, 5 - 2.5},
        {thin, 0, false, -2.5},
    };
    for (const Row &row : table) {
        SCOPED_TRACE(testing::Message() << "joinTol " << row.joinTol << " centred " << row.centred);
        KBlockSplitter splitter(10, 10, 0.02);
        splitter.setCentred(row.centred);
        KBlockGrid g;
        ASSERT_TRUE(splitter.splitIntoBlocks(g, {row.job}, 0.0005, row.joinTol));
        ASSERT_EQ(g.rows, 1);
        ASSERT_EQ(g.cols, 1);
        EXPECT_NEAR(g.blocks[0]->rect().top(), row.bottom, 1e-9);
        // The line lies inside the row, not on its edge, so it stays whole,
        // as a copy.
        ASSERT_EQ(g.blocks[0]->entities.size(), 1);
        const KEntityHandle taken = g.blocks[0]->entities[0];
        EXPECT_NE(taken, row.job);
        EXPECT_EQ(taken->type(), row.job->type());
        EXPECT_EQ(taken->boundingRect(), row.job->boundingRect());
    }
    // An empty job gives a grid without blocks.
    KBlockGrid g;
    // A stale value shows that a successful split of nothing resets the grid instead of leaving it
    // alone.
    g.rows = 7;
    ASSERT_TRUE(KBlockSplitter(10, 10, 0.02).splitIntoBlocks(g, {}, 0.0005, 0.02));
    EXPECT_EQ(g.rows, 0);
    EXPECT_EQ(g.cols, 0);
    EXPECT_TRUE(g.blocks.isEmpty());
    // A job of one point still gets its block around the point.
    const KEntityHandle point = polyline({{42, 17}});
    ASSERT_TRUE(KBlockSplitter(10, 10, 0.02).splitIntoBlocks(g, {point}, 0.0005, 0.02));
    ASSERT_EQ(g.blocks.size(), 1);
    // The point is flat in both directions, so the quarter rule applies to x and y alike: 42 - 2.5
    // = 39.5 and 17 - 2.5 = 14.5.
    EXPECT_EQ(g.blocks[0]->rect(), QRectF(39.5, 14.5, 10, 10));
    EXPECT_EQ(g.blocks[0]->entities.size(), 1);
}

TEST(KBlockSplitterGrid, LineOnARowBorderGoesToTheLowerBlock)
{
    for (double overlap : {0.0, 0.02}) {
        SCOPED_TRACE(overlap);
        KBlockSplitter splitter(10, 10, overlap);
        // A polyline's box has no height there. (A line entity's box is a
        // hair taller, so the upper block takes a line whole.)
        const KEntityHandle border = polyline({{3, 10}, {8, 10}}, 2);
        KBlockGrid g;
        // The two squares stretch the job from y = 0 to 20, which puts the border between the rows
        // exactly at y = 10, where the polyline lies.
        ASSERT_TRUE(splitter.splitIntoBlocks(g, {square(1, 0, 1), border, square(1, 19, 1)}, 0.0005, 0.02));
        ASSERT_EQ(g.rows, 2);
        ASSERT_EQ(g.cols, 1);
        // The lower block holds its square and the whole polyline, the upper one only its own
        // square, so the line is neither lost nor doubled, with or without overlap.
        ASSERT_EQ(g.blocks[0]->entities.size(), 2);
        EXPECT_EQ(g.blocks[1]->entities.size(), 1);
        const KEntityHandle piece = g.blocks[0]->entities.last();
        EXPECT_EQ(piece->layer(), 2);
        EXPECT_EQ(vertices(piece), (std::vector<QPointF>{{3, 10}, {8, 10}}));
    }
}

TEST(KBlockSplitterGrid, RefusedParametersLeaveTheResult)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const KEntityHandle plate = square(0, 0, 1000);
    struct Row
    {
        const char *what;
        double width, height, margin, band, overlap;
        bool alongLinesToo; // the grid along lines takes its cells from the lines
    };
    // Blocks of 0.5 on the 1000 plate would make 2000 x 2000 of them. Blocks of 1e-300 would need
    // a column count far beyond what an int holds, so the limit must be applied before any
    // conversion to int.
    const Row table[] = {
        {"width 0", 0, 10, 0, 0, 0.02, true},       {"width -5", -5, 10, 0, 0, 0.02, true},
        {"width NaN", nan, 10, 0, 0, 0.02, true},   {"height inf", 10, inf, 0, 0, 0.02, true},
        {"margin NaN", 10, 10, nan, 0, 0.02, true}, {"band inf", 10, 10, 0, inf, 0.02, true},
        {"overlap NaN", 10, 10, 0, 0, nan, true},   {"4 000 000 blocks", 0.5, 0.5, 0, 0, 0.02, false},
        {"tiny blocks", 1e-300, 1e-300, 0, 0, 0.02, false},
    };
    for (const Row &row : table) {
        SCOPED_TRACE(row.what);
        KBlockSplitter splitter(row.width, row.height, row.overlap);
        splitter.setMarginLeft(row.margin);
        splitter.setBandY(row.band);
        KBlockGrid g;
        // Recognisable contents go in first, so that a refused call which had already written to
        // the grid would show up below.
        g.blockWidth = 77;
        g.rows = 3;
        g.blocks << KBlockRecordPtr(new KBlockRecord);
        QElapsedTimer timer;
        timer.start();
        EXPECT_FALSE(splitter.splitIntoBlocks(g, {plate}, 0.0005, 0.02));
        if (row.alongLinesToo) {
            EXPECT_FALSE(splitter.splitAlongLines(g, {plate}, {0, 500, 1000}, {0, 1000}, 0.0005, 0.02));
        }
        // The refusal has to come before any blocks are laid. Both calls share this one time
        // limit.
        EXPECT_LT(timer.elapsed(), kHangBoundMs);
        EXPECT_EQ(g.blockWidth, 77);
        EXPECT_EQ(g.rows, 3);
        EXPECT_EQ(g.blocks.size(), 1);
    }
    // A negative margin counts as 0.
    KBlockSplitter splitter(10, 10, 0.02);
    splitter.setMargins(-3, -3, -3, -3);
    KBlockGrid g;
    ASSERT_TRUE(splitter.splitIntoBlocks(g, {square(0, 0, 20)}, 0.0005, 0.02));
    EXPECT_EQ(gridBox(g), QRectF(0, 0, 20, 20));
    // The grid is 2 x 2 and each block holds one corner of the square, hence four pieces.
    EXPECT_EQ(entityCount(g), 4);
}

TEST(KBlockSplitterGrid, AlongLines)
{
    KBlockSplitter splitter(30, 40, 0.02);
    splitter.setMargins(5, 5, 5, 5);
    splitter.setCentred(true);
    const QList<KEntityHandle> job{square(10, 10, 10), square(10, 60, 10), circle(50, 80, 5)};
    KBlockGrid g;
    // The cells come from neighbouring lines alone: two x values and three y values give one
    // column and two rows. The block size, margins and centring set above don't move them, yet
    // blockWidth and blockHeight still report 30 and 40.
    ASSERT_TRUE(splitter.splitAlongLines(g, job, {0, 100}, {0, 50, 100}, 0.0005, 0.02));
    EXPECT_EQ(g.cols, 1);
    EXPECT_EQ(g.rows, 2);
    EXPECT_EQ(g.blockWidth, 30);
    EXPECT_EQ(g.blockHeight, 40);
    ASSERT_EQ(g.blocks.size(), 2);
    EXPECT_EQ(g.blocks[0]->rect(), QRectF(0, 0, 100, 50));
    EXPECT_EQ(g.blocks[1]->rect(), QRectF(0, 50, 100, 50));
    EXPECT_EQ(g.blocks[1]->rowIndex, 2);
    EXPECT_EQ(g.blocks[0]->entities.size(), 1);
    EXPECT_EQ(g.blocks[1]->entities.size(), 2);
    EXPECT_EQ(vertices(g.blocks[1]->frame).front(), QPointF(0, 50));

    struct Row
    {
        const char *what;
        QList<double> xs, ys;
    };
    // Each direction needs at least two ascending, finite lines that enclose the job. The job
    // starts at y = 10, so a first line at 11 cuts it off, and the circle reaches x = 55, so a
    // last line at 54.9 is too short.
    const Row refused[] = {
        {"one x", {0}, {0, 100}},
        {"no y", {0, 100}, {}},
        {"box below ys[0]", {0, 100}, {11, 100}},
        {"box right of the last x", {0, 54.9}, {0, 100}},
        {"descending", {100, 0}, {0, 100}},
        {"NaN line", {0, std::numeric_limits<double>::quiet_NaN(), 100}, {0, 100}},
    };
    for (const Row &row : refused) {
        SCOPED_TRACE(row.what);
        KBlockGrid untouched;
        untouched.cols = 9;
        EXPECT_FALSE(splitter.splitAlongLines(untouched, job, row.xs, row.ys, 0.0005, 0.02));
        EXPECT_EQ(untouched.cols, 9);
        EXPECT_TRUE(untouched.blocks.isEmpty());
    }
}

TEST(KBlockSplitterGrid, PerEntity)
{
    KBlockSplitter splitter(8, 6, 0.02);
    // The line is 10 wide, more than the block's 8, and must still arrive whole, since this split
    // never cuts.
    const QList<KEntityHandle> job{circle(1, 2, 1), square(10, 10, 2), line(-5, 0, 5, 4)};
    job[1]->setUsrExt({{"k", 1}});
    KBlockGrid g;
    ASSERT_TRUE(splitter.splitPerEntity(g, job));
    EXPECT_EQ(g.rows, 1);
    EXPECT_EQ(g.cols, 3);
    ASSERT_EQ(g.blocks.size(), 3);
    for (int k = 0; k < 3; ++k) {
        const KBlockRecord &b = *g.blocks[k];
        EXPECT_EQ(b.rowIndex, 1);
        EXPECT_EQ(b.colIndex, k + 1);
        EXPECT_EQ(b.width, 8);
        EXPECT_EQ(b.height, 6);
        // The block is centred on the entity's bounding box, so blocks of neighbouring entities
        // may overlap.
        EXPECT_EQ(QPointF(b.centreX, b.centreY), job[k]->boundingRect().center());
        ASSERT_EQ(b.entities.size(), 1);
        // The block holds a copy with the same geometry and user data, not the job's own entity.
        EXPECT_NE(b.entities[0], job[k]);
        EXPECT_EQ(b.entities[0]->type(), job[k]->type());
        EXPECT_EQ(b.entities[0]->toPoints(0.001), job[k]->toPoints(0.001));
        EXPECT_EQ(b.entities[0]->usrExt(), job[k]->usrExt());
        EXPECT_EQ(vertices(b.frame).front(), QPointF(b.centreX - 4, b.centreY - 3));
    }
}
