/*
 * Selects whole blocks of a split job and checks which holes end up selected. By cell, selectBlock
 * marks a place on the screen grid and selectBlockApply maps the marks onto the block list; by
 * point, a click acts at once on the block around it. Both read the block grid, so the split has
 * to come first. The selector is a shared instance whose marks outlast a call, and results are
 * read back from the Selected flags of the entities.
 */
#include "SplitFixture.h"

#include "jobedit/KBlockSplitter.h"

#include <QLineF>
#include <QSignalSpy>

#include <algorithm>

namespace {

class SelectBlock : public SplitFixture
{
protected:
    static CSelectBlock *selection() { return CSelectBlock::instance(); }

    // Positions in group 1's block list whose holes are selected; every
    // other block's holes must be clear.
    static QList<int> selectedPositions()
    {
        QList<int> out;
        const QList<KBlockRecordPtr> &blocks = groupOne().blocks;
        for (int k = 0; k < blocks.size(); ++k) {
            // Counting, rather than looking at one hole, exposes a half-selected block. A block
            // without entities counts as clear.
            int on = 0;
            for (const KEntityHandle &e : blocks[k]->entities)
                on += e->isSelected() ? 1 : 0;
            EXPECT_TRUE(on == 0 || on == blocks[k]->entities.size()) << "block " << k;
            if (on)
                out << k;
        }
        return out;
    }

    // (row, column) of the blocks at the given positions.
    static QList<QPoint> places(const QList<int> &positions)
    {
        QList<QPoint> out;
        for (int k : positions)
            out << QPoint(groupOne().blocks[k]->rowIndex, groupOne().blocks[k]->colIndex);
        return out;
    }

    // Cells 0 (top left) and 5 (bottom right) magenta, then "应用".
    static void applyCornerCells()
    {
        // Cells are numbered row by row over 2 rows of 3, hence 5 for the last.
        selection()->selectBlock(0, true);
        selection()->selectBlock(5, true);
        selection()->selectBlockApply();
    }

    // Null when no frame's box contains the point, so the caller asserts on the result before
    // using it.
    static KBlockRecordPtr blockAt(const QPointF &p)
    {
        for (const KBlockRecordPtr &b : groupOne().blocks)
            if (b->frame->boundingRect().contains(p))
                return b;
        return {};
    }
};

} // namespace

// The cutting order decides where a block sits in the list, not its place on the screen: the two
// corner blocks are at positions 2 and 5 under type 0, but 2 and 3 under type 8. Changing the
// order after the split must not move the selection, because the stored places decide.
TEST_F(SelectBlock, CellsSelectTheBlocksAtTheirPlaceWhateverTheCuttingOrder)
{
    struct Case
    {
        const char *what;
        int orderAtSplit;
        bool flying;
        int orderAtApply;
        QList<int> positions;
    };
    // An empty position list means positions are not compared; the check on places still applies.
    const Case cases[] = {
        {"type 0", 0, false, 0, {2, 5}},
        {"type 8", 8, false, 8, {2, 3}},
        {"cut order changed after the split", 0, false, 8, {2, 5}},
        {"platform flying", 0, true, 8, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        documents()->clearEntities();
        stack()->clear();
        addSixCircles();
        setUser("cutOrder", c.orderAtSplit);
        flyingCut.platFly = c.flying;
        flyingCut.distance = 40;
        ASSERT_TRUE(splitter()->splitBlock());
        ASSERT_EQ(groupOne().blocks.size(), 6);
        const KEntityHandle frame = groupOne().blocks[1]->frame;
        // Selected by hand, so that the last check can tell whether apply clears frames.
        frame->setFlag(KEntity::Selected, true);
        setUser("cutOrder", c.orderAtApply);

        applyCornerCells();
        QList<int> positions = selectedPositions();
        std::sort(positions.begin(), positions.end());
        if (!c.positions.isEmpty())
            EXPECT_EQ(positions, c.positions);
        // Top left on screen is row 2, column 1; bottom right row 1, column 3.
        QList<QPoint> cells = places(positions);
        // The two expected places are in different rows, so sorting by row is enough.
        std::sort(cells.begin(), cells.end(), [](QPoint a, QPoint b) { return a.x() < b.x(); });
        EXPECT_EQ(cells, (QList<QPoint>{{1, 3}, {2, 1}}));
        EXPECT_TRUE(frame->isSelected()); // frames untouched
    }
}

TEST_F(SelectBlock, GridsWithoutPlacesFallBackToTheConfiguredOrder)
{
    addSixCircles();
    ASSERT_TRUE(splitter()->splitBlock()); // ordered by type 0
    for (const KBlockRecordPtr &b : groupOne().blocks)
        b->rowIndex = b->colIndex = 0; // as free splits leave them
    applyCornerCells();
    EXPECT_EQ(selectedPositions(), (QList<int>{2, 5}));

    setUser("cutOrder", 8);
    // The marks survive an apply, so none has to be set again. The list keeps its type 0 order and
    // only the mapping changes; position 5 is clear afterwards, so an apply replaces the earlier
    // selection.
    selection()->selectBlockApply();
    EXPECT_EQ(selectedPositions(), (QList<int>{2, 3}));
}

TEST_F(SelectBlock, CellFlagsResetInitAndIgnoredInput)
{
    addSixCircles();
    ASSERT_TRUE(splitter()->splitBlock());
    // Six cells are numbered 0 to 5, so 10 is dropped without growing the list.
    selection()->selectBlock(10, true);
    EXPECT_EQ(selection()->blockFlags, QList<bool>({false, false, false, false, false, false}));
    selection()->selectBlock(4, true);
    QSignalSpy reset(selection(), &CSelectBlock::reset);
    // Reset clears the marks but keeps their number. Init below empties the list and emits reset
    // as well, which brings the count to 2.
    selection()->selectBlockReset();
    EXPECT_EQ(selection()->blockFlags, QList<bool>({false, false, false, false, false, false}));
    EXPECT_EQ(reset.count(), 1);

    QSignalSpy rows(splitter(), &CSplitBlock::blockRowChanged);
    selection()->selectBlockInit();
    EXPECT_TRUE(selection()->blockFlags.isEmpty());
    EXPECT_EQ(splitter()->blockRow(), 1);
    EXPECT_EQ(splitter()->blockCol(), 1);
    EXPECT_EQ(rows.count(), 1);
    EXPECT_EQ(reset.count(), 2);
    selection()->selectBlockApply(); // no flags: nothing happens
    EXPECT_TRUE(selectedPositions().isEmpty());

    // A block list whose entities carry no block keys keeps every bit.
    KBlockGrid &grid = CDataModelManger::instance()->blockGrids[0];
    grid.clear();
    grid.rows = 1;
    grid.cols = 1;
    KBlockRecordPtr plain(new KBlockRecord(10, 10, 5, 5, 1, 1));
    plain->frame = KBlockSplitter::makeBlockFrame(5, 5, 10, 10);
    plain->entities << BlockTest::circle(5, 5, 1);
    grid.blocks << plain;
    selection()->selectBlock(0, true);
    selection()->selectBlockApply();
    EXPECT_FALSE(plain->entities.first()->isSelected());
}

TEST_F(SelectBlock, PointsSelectWholeBlocksAwayFromHoles)
{
    addSixCircles();
    ASSERT_TRUE(splitter()->splitBlock());
    // The tolerance is in pixels, so the scale must be fixed first. The point at x 23.5 is 23.5 -
    // 20 - 2 = 1.5 mm from the hole's edge, within the 2.5.
    KDrawingView::instance()->setFactor(2); // 5 px = 2.5 mm
    const KBlockRecordPtr block = blockAt(QPointF(20, 20));
    ASSERT_TRUE(block);
    const QRectF frame = block->frame->boundingRect();
    const KEntityHandle hole = block->entities.first();
    QSignalSpy updates(KDrawingView::instance(), &KDrawingView::notifyUpdate);

    // 1.5 mm (3 px) beside the hole: a hit on the hole, nothing changes.
    EXPECT_TRUE(selection()->isInDrill(QPointF(23.5, 20)));
    selection()->selectBlock(true, QPointF(23.5, 20));
    EXPECT_TRUE(selectedPositions().isEmpty());
    // A click asks for a redraw even when it changes nothing, so this count follows the calls.
    EXPECT_EQ(updates.count(), 1);

    // Inside the frame, more than 2.5 mm from the hole and the frame's edges.
    const QPointF free(frame.left() + 5, frame.top() + 5);
    // Guards the choice of the point: nearer to the hole, the click would count as a hit on it and
    // select nothing.
    ASSERT_GT(QLineF(free, QPointF(20, 20)).length() - 2, 2.5);
    EXPECT_FALSE(selection()->isInDrill(free));
    selection()->selectBlock(true, free);
    EXPECT_EQ(selectedPositions(), QList<int>{groupOne().blocks.indexOf(block)});
    EXPECT_TRUE(hole->isSelected());
    EXPECT_FALSE(block->frame->isSelected());
    selection()->selectBlock(false, free);
    EXPECT_TRUE(selectedPositions().isEmpty());
    EXPECT_EQ(updates.count(), 3);

    // On the frame's edge: outside the shrunk box, nothing changes.
    selection()->selectBlock(true, QPointF(frame.left(), frame.center().y()));
    EXPECT_TRUE(selectedPositions().isEmpty());
    EXPECT_EQ(updates.count(), 4);

    // Only frames and layer 0 in the job: never a hole.
    documents()->clearEntities();
    documents()->addEntity(BlockTest::circle(20, 20, 2, 0));
    // The point lies exactly on the circle's outline, so distance cannot be what rules it out.
    EXPECT_FALSE(selection()->isInDrill(QPointF(22, 20)));
}
