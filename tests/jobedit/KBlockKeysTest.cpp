/*
 * Tests the keys that tie entities to blocks in their "usrExt" map, and the block record itself. A
 * frame and a cut entity each get a fixed set of keys that replaces whatever the map held, while
 * renumbering changes a single key and keeps the rest. A block is written as a whole by giving its
 * frame and its entities the same index and group.
 */
#include "BlockTestSupport.h"

#include "jobedit/KBlockKeys.h"
#include "jobedit/KBlockSplitter.h"
#include "machineparams/CGlobalParameter.h"
#include "settings/KLayerDefaults.h"

#include <gtest/gtest.h>

using namespace BlockTest;

TEST(KBlockKeys, FrameWriterLeavesExactlyTheFrameKeys)
{
    KBlockRecord block(50, 40, 125, 20, 1, 3);
    // The argument orders differ: the record takes the size first and then the centre,
    // makeBlockFrame the centre first.
    block.frame = KBlockSplitter::makeBlockFrame(125, 20, 50, 40);
    block.frame->setUsrExt({{"li", 1}, {"foreign", "x"}, {"EntInblockPosIndex", 7}});
    block.frame->setUserValue("li", QVariantMap{{"t", 1}}); // outside "usrExt": not a block key
    const int layer = CGlobalParameter::instance()->blockLayer;
    ASSERT_EQ(layer, 13);
    layerFrozenFlags[layer] = false;

    KBlockKeys::writeFrameKeys(block, 4, 2);

    EXPECT_EQ(block.frame->layer(), 13);
    EXPECT_TRUE(layerFrozenFlags[13]);
    const QVariantMap keys = block.frame->usrExt();
    const QVariantMap expected{{"EntType", "BlockEnt"}, {"blockWidth", 50.0}, {"blockHeight", 40.0},
                               {"refPointx", 125.0},    {"refPointy", 20.0},  {"rowIndex", 1},
                               {"colIndex", 3},         {"blockIndex", 4},    {"blockGroup", 2}};
    EXPECT_EQ(keys, expected);
    // QVariant compares numbers by value, so an int 50 would pass the map comparison; the stored
    // types need checks of their own.
    EXPECT_EQ(keys.value("blockWidth").userType(), QMetaType::Double);
    EXPECT_EQ(keys.value("rowIndex").userType(), QMetaType::Int);
    EXPECT_TRUE(block.frame->hasUserValue("li"));
    EXPECT_TRUE(KBlockKeys::isBlockFrame(*block.frame));
    EXPECT_FALSE(KBlockKeys::isCutEntity(*block.frame));
}

TEST(KBlockKeys, CutWriterAndRenumbering)
{
    KEntityHandle e = line(0, 0, 1, 1);
    e->setUsrExt({{"blockWidth", 3.0}, {"EntType", "BlockEnt"}, {"x", 1}});
    KBlockKeys::writeCutKeys(e, 5, 1);
    EXPECT_EQ(e->usrExt(), (QVariantMap{{"EntType", "CutEnt"}, {"EntInblockPosIndex", 5}, {"blockGroupIndex", 1}}));
    EXPECT_EQ(e->layer(), 1);
    EXPECT_TRUE(KBlockKeys::isCutEntity(*e));

    KBlockKeys::renumber(e, KBlockKeys::EntInblockPosIndex, 9);
    EXPECT_EQ(e->usrExt(), (QVariantMap{{"EntType", "CutEnt"}, {"EntInblockPosIndex", 9}, {"blockGroupIndex", 1}}));

    // A whole block: the frame and every entity, through one shared handle.
    KBlockRecord block(10, 10, 5, 5, 1, 1);
    block.frame = KBlockSplitter::makeBlockFrame(5, 5, 10, 10);
    block.entities << line(1, 1, 2, 2) << e;
    // The entity e still has position 9 and group 1 from above; both are overwritten with the
    // block's index 0 and group 3.
    KBlockKeys::writeBlockKeys(block, 0, 3);
    EXPECT_EQ(block.frame->usrExt().value("blockGroup").toInt(), 3);
    for (const KEntityHandle &c : block.entities)
        EXPECT_EQ(c->usrExt(), (QVariantMap{{"EntType", "CutEnt"}, {"EntInblockPosIndex", 0}, {"blockGroupIndex", 3}}));
    KBlockKeys::renumber(block.frame, KBlockKeys::BlockIndex, 2);
    EXPECT_EQ(block.frame->usrExt().value("blockIndex").toInt(), 2);
    EXPECT_EQ(block.frame->usrExt().size(), 9);
}

TEST(KBlockRecord, StateBytesAndRect)
{
    KBlockRecord block(4, 2, 10, 20, 2, 3);
    EXPECT_EQ(block.state, 0);
    block.setSelected(true);
    block.setCut(true);
    // Selected is bit 0 of the low byte and cut is bit 0 of the high byte, so clearing one must
    // leave the other.
    EXPECT_EQ(block.state, 0x0101);
    block.setSelected(false);
    EXPECT_TRUE(block.isCut());
    EXPECT_FALSE(block.isSelected());
    // The record stores its centre: 10 - 4 / 2 = 8 and 20 - 2 / 2 = 19 give the rectangle's
    // corner.
    EXPECT_EQ(block.rect(), QRectF(8, 19, 4, 2));
}
