/*
 * Checks that a grid's block list is reordered along a chosen path and that the numbers stored on
 * frames and entities follow the new order. The fixture builds blocks row by row from the bottom
 * left and numbers them by base position. Each record's row and column stay tied to its place, so
 * the reordered list can be read back as base positions and compared with literal sequences.
 * Further cases cover unknown types, a list shorter than its grid, empty grids and the label
 * texts.
 */
#include "BlockTestSupport.h"
#include "VarnokTest.h"

#include "jobedit/KBlockKeys.h"
#include "jobedit/KBlockOrder.h"
#include "jobedit/KBlockSplitter.h"


#include <gtest/gtest.h>

namespace {

// A grid in base order: block p has a frame numbered p and two holes.
KBlockGrid baseGrid(int rows, int cols)
{
    KBlockGrid grid;
    grid.rows = rows;
    grid.cols = cols;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            // Row and column indices start at 1 while the loops start at 0, hence the + 1 here and
            // the - 1 in basePositions.
            KBlockRecordPtr block(new KBlockRecord(10, 10, c * 10 + 5, r * 10 + 5, r + 1, c + 1));
            block->frame = KBlockSplitter::makeBlockFrame(block->centreX, block->centreY, 10, 10);
            block->entities << BlockTest::circle(c * 10 + 4, r * 10 + 4, 0.5)
                            << BlockTest::circle(c * 10 + 6, r * 10 + 6, 0.5);
            // In a grid of 3 columns, r = 1 and c = 2 give number 5.
            KBlockKeys::writeBlockKeys(*block, r * cols + c, 1);
            grid.blocks << block;
        }
    return grid;
}

// The new list as base positions (read from the records' grid places).
QList<int> basePositions(const KBlockGrid &grid)
{
    // The stored block numbers can't serve here, because ordering rewrites them; row 2, column 1
    // of 3 columns gives 1 * 3 + 0 = 3.
    QList<int> out;
    for (const KBlockRecordPtr &b : grid.blocks)
        out << (b->rowIndex - 1) * grid.cols + (b->colIndex - 1);
    return out;
}

QList<int> ordered(int rows, int cols, int type)
{
    // Ordering changes the grid in place, so each call needs a fresh one.
    KBlockGrid grid = baseGrid(rows, cols);
    KBlockOrder::orderBlockGrid(grid, rows, cols, type);
    return basePositions(grid);
}

} // namespace

TEST(KBlockOrder, TwoByThreeGridFollowsEachSerpentine)
{
    // The list index is the type. Type 0 runs along the bottom row 0, 1, 2 and returns along the
    // top 5, 4, 3; type 1 goes up the first column 0, 3 and down the next 4, 1.
    const QList<QList<int>> expected = {
        {0, 1, 2, 5, 4, 3}, {0, 3, 4, 1, 2, 5}, {3, 0, 1, 4, 5, 2}, {3, 4, 5, 2, 1, 0}, {2, 1, 0, 3, 4, 5},
        {2, 5, 4, 1, 0, 3}, {5, 2, 1, 4, 3, 0}, {5, 4, 3, 0, 1, 2}, {0, 1, 2, 3, 4, 5}, {0, 1, 2, 3, 4, 5},
    };
    for (int type = 0; type < expected.size(); ++type) {
        EXPECT_EQ(ordered(2, 3, type), expected[type]) << "type " << type;
        EXPECT_EQ(KBlockOrder::visitSequence(2, 3, type), expected[type]) << "type " << type;
    }
    EXPECT_EQ(ordered(2, 3, -1), (QList<int>{0, 1, 2, 3, 4, 5}));
}

TEST(KBlockOrder, SingleRowsColumnsAndOddColumnCounts)
{
    for (int type = 0; type <= 8; ++type) {
        // With one row only the starting side matters, with one column only the starting end.
        const bool rightToLeft = type >= 4 && type <= 7;
        const QList<int> leftward{3, 2, 1, 0}, rightward{0, 1, 2, 3};
        EXPECT_EQ(ordered(1, 4, type), rightToLeft ? leftward : rightward) << type;
        const bool upwards = type == 0 || type == 1 || type == 4 || type == 5 || type == 8;
        EXPECT_EQ(ordered(4, 1, type), upwards ? rightward : leftward) << type;
    }
    // Three rows make the second column start at the top: up 2, 5, 8, then down 7, 4, 1.
    EXPECT_EQ(ordered(3, 3, 5).mid(0, 6), (QList<int>{2, 5, 8, 7, 4, 1}));
    EXPECT_EQ(ordered(3, 3, 6).mid(0, 3), (QList<int>{8, 5, 2}));
}

TEST(KBlockOrder, RenumbersFramesAndHolesInPlaceAndKeepsTheOtherKeys)
{
    KBlockGrid grid = baseGrid(2, 3);
    // The copied list shares the records, so before[3] still reaches base block 3 after the
    // reorder.
    const QList<KBlockRecordPtr> before = grid.blocks;
    const QVariantMap topLeftBefore = before[3]->frame->usrExt();
    KBlockOrder::orderBlockGrid(grid, 2, 3, 0);
    for (int s = 0; s < grid.blocks.size(); ++s) {
        const KBlockRecord &b = *grid.blocks[s];
        EXPECT_EQ(b.frame->usrExt().value(KBlockKeys::BlockIndex).toInt(), s);
        for (const KEntityHandle &e : b.entities) {
            EXPECT_EQ(e->usrExt().value(KBlockKeys::EntInblockPosIndex).toInt(), s);
            EXPECT_EQ(e->usrExt().value(KBlockKeys::EntType).toString(), KBlockKeys::CutEnt);
        }
    }
    // Same objects, renumbered: position 3 of the base list is cut last.
    EXPECT_EQ(grid.blocks[5], before[3]);
    QVariantMap after = before[3]->frame->usrExt();
    // take also removes the number from the map, leaving the other keys for the comparison below.
    EXPECT_EQ(after.take(KBlockKeys::BlockIndex).toInt(), 5);
    QVariantMap expected = topLeftBefore;
    expected.remove(KBlockKeys::BlockIndex);
    EXPECT_EQ(after, expected);

    // Type 8 and unknown types touch neither the list nor the keys.
    KBlockGrid plain = baseGrid(2, 3);
    KBlockOrder::orderBlockGrid(plain, 2, 3, 8);
    KBlockOrder::orderBlockGrid(plain, 2, 3, 9);
    for (int p = 0; p < 6; ++p)
        EXPECT_EQ(plain.blocks[p]->frame->usrExt().value(KBlockKeys::BlockIndex).toInt(), p);
}

TEST(KBlockOrder, ShortListsAndEmptyGridsAreSafe)
{
    KBlockGrid grid = baseGrid(2, 3);
    grid.blocks.removeLast(); // position 5 missing
    KBlockOrder::orderBlockGrid(grid, 2, 3, 0);
    // The path 0, 1, 2, 5, 4, 3 skips the absent 5, and numbering stays without a gap: base block
    // 3 gets 4.
    EXPECT_EQ(basePositions(grid), (QList<int>{0, 1, 2, 4, 3}));
    EXPECT_EQ(grid.blocks[4]->frame->usrExt().value(KBlockKeys::BlockIndex).toInt(), 4);

    KBlockGrid empty;
    KBlockOrder::orderBlockGrid(empty, 2, 3, 0);
    EXPECT_TRUE(empty.blocks.isEmpty());
    EXPECT_TRUE(KBlockOrder::visitSequence(0, 3, 0).isEmpty());
}

TEST(KBlockOrder, LabelsAreTheComboTexts)
{
    EXPECT_EQ(KBlockOrder::labels(),
              (QStringList{"左下到右", "左下到上", "左上到下", "左上到右", "右下到左", "右下到上", "右上到下",
                           "右上到左", "默认"}));
    EXPECT_TRUE(KBlockOrder::label(9).isEmpty());
}
