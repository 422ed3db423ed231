/*
 * Checks the tables of colours and of visible and frozen flags for 20 layers, and the lookup
 * functions that also accept indexes outside them. The flag tables are shared and writable, so a
 * test that changes them has to put them back.
 */
#include "settings/KLayerDefaults.h"

#include <gtest/gtest.h>

TEST(KLayerDefaults, FreshProgramShowsEveryLayerAndFreezesNone)
{
    // Fatal checks, because at() in the loop needs all 20 entries to exist.
    ASSERT_EQ(defaultLayerColors.size(), 20);
    ASSERT_EQ(layerVisibleFlags.size(), 20);
    ASSERT_EQ(layerFrozenFlags.size(), 20);
    for (int i = 0; i < 20; ++i) {
        EXPECT_TRUE(layerVisibleFlags.at(i)) << i;
        EXPECT_FALSE(layerFrozenFlags.at(i)) << i;
    }
}

TEST(KLayerDefaults, ColourTable)
{
    const struct { int layer; QRgb rgb; } table[] = {
        {0, 0xff0000}, {1, 0x00ff00}, {2, 0xffcc80}, {3, 0x3f51b5}, {9, 0x795548},
        {10, 0x607d8b}, {16, 0xc5e1a5}, {17, 0xfff59d}, {18, 0xffcc80}, {19, 0xbcaaa4},
    };
    for (const auto &row : table) {
        const QColor c = defaultLayerColors.at(row.layer);
        EXPECT_EQ(c.rgb() & 0xffffff, row.rgb) << row.layer;
        EXPECT_EQ(c.alpha(), 255) << row.layer;
    }
    // Two layers share a colour, so a colour does not identify a layer.
    EXPECT_EQ(defaultLayerColors.at(2), defaultLayerColors.at(18));
}

TEST(KLayerDefaults, LookUpsPastTheTablesAreBounded)
{
    EXPECT_EQ(layerColor(0), QColor(Qt::red));
    // Index 19 is the last entry; beyond it a layer is white, visible and not frozen.
    EXPECT_EQ(layerColor(20), QColor(Qt::white));
    EXPECT_EQ(layerColor(63), QColor(Qt::white));
    EXPECT_EQ(layerColor(-1), QColor(Qt::white));
    EXPECT_TRUE(isLayerVisible(63));
    EXPECT_FALSE(isLayerFrozen(63));

    layerFrozenFlags[5] = true;
    layerVisibleFlags[5] = false;
    EXPECT_TRUE(isLayerFrozen(5));
    EXPECT_FALSE(isLayerVisible(5));
    // Restores the fresh state that the first test expects.
    layerFrozenFlags[5] = false;
    layerVisibleFlags[5] = true;
}
