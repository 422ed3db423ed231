#include "BlockTestSupport.h"
#include "VarnokTest.h"

#include "documents/KDocumentManager.h"
#include "jobedit/CDataModelManger.h"
#include "jobedit/KBlockKeys.h"
#include "layers/CUserParaConfig.h"
#include "settings/KLayerDefaults.h"
#include "settings/KUserSetting.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

constexpr int blockLayer = 13;

// A job built in the current document from frames and cut entities that carry
// their keys in "usrExt", as a split writes them.
class DecodeBlockList : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KDocumentManager::instance()->clearEntities();
        layerFrozenFlags[blockLayer] = false;
        CUserParaConfig::instance()->setLayerSortType(1); // left to right
    }
    void TearDown() override { KDocumentManager::instance()->clearEntities(); }

    // A frame of a 10 x 10 block centred on (cx, cy).
    static KEntityHandle frame(double cx, double cy, QVariant group, QVariant blockIndex, int row = 1, int col = 1)
    {
        KEntityHandle e = BlockTest::square(cx - 5, cy - 5, 10, blockLayer);
        QVariantMap keys{{KBlockKeys::EntType, KBlockKeys::BlockEnt}, {KBlockKeys::BlockWidth, 10.0},
                         {KBlockKeys::BlockHeight, 10.0},           {KBlockKeys::RowIndex, row},
                         {KBlockKeys::ColIndex, col},               {KBlockKeys::BlockIndex, blockIndex},
                         {KBlockKeys::BlockGroup, group}};
        e->setUsrExt(keys);
        KDocumentManager::instance()->addEntity(e);
        return e;
    }

    static KEntityHandle hole(double x, double y, int layer, QVariant group, QVariant blockIndex)
    {
        KEntityHandle e = BlockTest::circle(x, y, 0.5, layer);
        e->setUsrExt({{KBlockKeys::EntType, KBlockKeys::CutEnt},
                      {KBlockKeys::EntInblockPosIndex, blockIndex},
                      {KBlockKeys::BlockGroupIndex, group}});
        KDocumentManager::instance()->addEntity(e);
        return e;
    }

    static QList<KEntityHandle> blockEntities(int slot, int block)
    {
        return CDataModelManger::instance()->blockGrids[slot].blocks.at(block)->entities;
    }
};

TEST_F(DecodeBlockList, TwoGroupsInBlockOrderWithHolesByLayerLeftToRight)
{
    CDataModelManger *model = CDataModelManger::instance();
    // Group 1 stored out of order: block 1 first in the document.
    const KEntityHandle f1 = frame(20, 0, 1, 1, 1, 2);
    const KEntityHandle f0 = frame(0, 0, 1, 0, 1, 1);
    const KEntityHandle f2 = frame(0, 20, 1, 2, 2, 1);
    const KEntityHandle g2a = frame(100, 0, 2, 0);
    const KEntityHandle g2b = frame(120, 0, 2, 1, 1, 3);
    // Block 0 of group 1: layer 2 before layer 1 in the document, x descending.
    const KEntityHandle a = hole(3, 0, 2, 1, 0);
    const KEntityHandle b = hole(2, 0, 1, 1, 0);
    const KEntityHandle c = hole(-2, 0, 1, 1, 0);
    const KEntityHandle d = hole(-3, 0, 2, 1, 0);
    hole(0, 1, 0, 1, 0); // layer 0 is never cut
    const KEntityHandle e = hole(21, 0, 1, 1, 1);
    // Group 2 keeps document order (x descending).
    const KEntityHandle p = hole(103, 0, 4, 2, 0);
    const KEntityHandle q = hole(101, 0, 4, 2, 0);

    VarnokTest::MessageCapture log;
    QSignalSpy loaded(model, &CDataModelManger::loadMarkData);
    model->decodeBlockList(true);

    const KBlockGrid &g1 = model->blockGrids[0];
    ASSERT_EQ(g1.blocks.size(), 3);
    EXPECT_EQ(g1.blocks[0]->frame, f0);
    EXPECT_EQ(g1.blocks[1]->frame, f1);
    EXPECT_EQ(g1.blocks[2]->frame, f2);
    EXPECT_DOUBLE_EQ(g1.blocks[1]->centreX, 20);
    EXPECT_DOUBLE_EQ(g1.blocks[1]->centreY, 0);
    EXPECT_DOUBLE_EQ(g1.blocks[1]->width, 10);
    EXPECT_EQ(g1.blocks[1]->colIndex, 2);
    EXPECT_EQ(g1.blocks[2]->rowIndex, 2);
    EXPECT_EQ(g1.rows, 2);
    EXPECT_EQ(g1.cols, 2);
    EXPECT_DOUBLE_EQ(g1.blockWidth, 10);
    EXPECT_EQ(blockEntities(0, 0), (QList<KEntityHandle>{c, b, d, a}));
    EXPECT_EQ(blockEntities(0, 1), QList<KEntityHandle>{e});
    EXPECT_TRUE(blockEntities(0, 2).isEmpty());

    const KBlockGrid &g2 = model->blockGrids[1];
    ASSERT_EQ(g2.blocks.size(), 2);
    EXPECT_EQ(g2.blocks[0]->frame, g2a);
    EXPECT_EQ(g2.blocks[1]->frame, g2b);
    EXPECT_EQ(g2.cols, 3);
    EXPECT_EQ(blockEntities(1, 0), (QList<KEntityHandle>{p, q}));
    for (int slot = 2; slot < 12; ++slot)
        EXPECT_TRUE(model->blockGrids[slot].isEmpty()) << slot;

    EXPECT_TRUE(layerFrozenFlags[blockLayer]);
    EXPECT_EQ(loaded.count(), 1);
    EXPECT_TRUE(log.contains(QStringLiteral("切割孔使用左到右排序")));
    EXPECT_FALSE(log.contains(QStringLiteral("块数据无效")));
    EXPECT_FALSE(KUserSetting::instance()->sortNoReverse());

    // Decoding again rebuilds rather than appends; false does not reload marks.
    model->decodeBlockList(false);
    EXPECT_EQ(loaded.count(), 1);
    EXPECT_EQ(model->blockGrids[0].blocks.size(), 3);
    EXPECT_EQ(blockEntities(0, 0).size(), 4);
}

TEST_F(DecodeBlockList, JobWithoutFramesLeavesTheListsEmpty)
{
    CDataModelManger *model = CDataModelManger::instance();
    frame(0, 0, 1, 0);
    model->decodeBlockList(true);
    ASSERT_FALSE(model->blockGrids[0].isEmpty());
    model->runBlockGrids[0].blocks << KBlockRecordPtr(new KBlockRecord);

    KDocumentManager::instance()->clearEntities();
    layerFrozenFlags[blockLayer] = false;
    hole(0, 0, 1, 1, 0);
    VarnokTest::MessageCapture log;
    QSignalSpy loaded(model, &CDataModelManger::loadMarkData);
    model->decodeBlockList(true);
    EXPECT_EQ(log.count(QStringLiteral("层模式不用解析数据")), 1);
    EXPECT_EQ(loaded.count(), 0);
    for (int slot = 0; slot < 12; ++slot) {
        EXPECT_TRUE(model->blockGrids[slot].isEmpty()) << slot;
        EXPECT_TRUE(model->runBlockGrids[slot].isEmpty()) << slot;
    }
    EXPECT_FALSE(layerFrozenFlags[blockLayer]);
}

TEST_F(DecodeBlockList, DamagedKeysAreSkippedAndCountedOnce)
{
    CDataModelManger *model = CDataModelManger::instance();
    const KEntityHandle f0 = frame(0, 0, 1, 0);
    const KEntityHandle f1 = frame(20, 0, 1, 1);
    frame(40, 0, 0, 2);
    frame(60, 0, 13, 0);
    frame(80, 0, -1, 0);
    const KEntityHandle ok0 = hole(0, 0, 1, 1, 0);
    const KEntityHandle ok1 = hole(20, 0, 1, 1, 1);
    hole(1, 0, 1, 40, 0);
    hole(2, 0, 1, 1, 99);
    hole(3, 0, 1, 1, -3);

    VarnokTest::MessageCapture log;
    model->decodeBlockList(true);
    ASSERT_EQ(model->blockGrids[0].blocks.size(), 2);
    EXPECT_EQ(model->blockGrids[0].blocks[0]->frame, f0);
    EXPECT_EQ(model->blockGrids[0].blocks[1]->frame, f1);
    EXPECT_EQ(blockEntities(0, 0), QList<KEntityHandle>{ok0});
    EXPECT_EQ(blockEntities(0, 1), QList<KEntityHandle>{ok1});
    for (int slot = 1; slot < 12; ++slot)
        EXPECT_TRUE(model->blockGrids[slot].isEmpty()) << slot;
    EXPECT_EQ(log.count(QStringLiteral("块数据无效")), 1);
    EXPECT_TRUE(log.contains(QStringLiteral("块数据无效，已忽略6项")));
}

TEST_F(DecodeBlockList, GapsAndRepeatsInBlockIndexKeepAscendingOrder)
{
    CDataModelManger *model = CDataModelManger::instance();
    const KEntityHandle f5 = frame(60, 0, 1, 5);
    const KEntityHandle f2 = frame(20, 0, 1, 2);
    frame(40, 0, 1, 2); // the second "2" is skipped
    const KEntityHandle f0 = frame(0, 0, 1, 0);
    const KEntityHandle h5 = hole(60, 0, 1, 1, 5);
    const KEntityHandle h2 = hole(20, 0, 1, 1, 2);

    VarnokTest::MessageCapture log;
    model->decodeBlockList(false);
    const QList<KBlockRecordPtr> &blocks = model->blockGrids[0].blocks;
    ASSERT_EQ(blocks.size(), 3);
    EXPECT_EQ(blocks[0]->frame, f0);
    EXPECT_EQ(blocks[1]->frame, f2);
    EXPECT_EQ(blocks[2]->frame, f5);
    EXPECT_EQ(blocks[1]->entities, QList<KEntityHandle>{h2});
    EXPECT_EQ(blocks[2]->entities, QList<KEntityHandle>{h5});
    EXPECT_TRUE(log.contains(QStringLiteral("块数据无效，已忽略1项")));
}

TEST_F(DecodeBlockList, UnreadableKeysNeverBecomeIndexes)
{
    struct Case
    {
        const char *what;
        QVariant group;
        QVariant blockIndex;
    };
    const Case cases[] = {
        {"text group", QStringLiteral("x"), 0},
        {"huge group", 1e300, 0},
        {"nan group", std::nan(""), 0},
        {"huge position", 1, 4e12},
        {"text position", 1, QStringLiteral("abc")},
    };
    for (const Case &c : cases) {
        KDocumentManager::instance()->clearEntities();
        frame(0, 0, 1, 0);
        hole(0, 0, 1, c.group, c.blockIndex);
        VarnokTest::MessageCapture log;
        CDataModelManger::instance()->decodeBlockList(false);
        ASSERT_EQ(CDataModelManger::instance()->blockGrids[0].blocks.size(), 1) << c.what;
        EXPECT_TRUE(blockEntities(0, 0).isEmpty()) << c.what;
        EXPECT_TRUE(log.contains(QStringLiteral("块数据无效，已忽略1项"))) << c.what;
    }
}

TEST_F(DecodeBlockList, KeysSurviveAJobFileRoundTrip)
{
    frame(20, 0, 1, 1);
    frame(0, 0, 1, 0);
    frame(0, 0, 40, 0); // damaged: stays damaged in the file
    hole(21, 0, 1, 1, 1);
    hole(1, 0, 2, 1, 0);
    hole(-1, 0, 2, 1, 0);
    hole(5, 0, 1, 1, 99);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("job.jqs"));
    ASSERT_TRUE(KDocumentManager::instance()->saveFile(path));
    KDocumentManager::instance()->clearEntities();
    ASSERT_TRUE(KDocumentManager::instance()->openFile(path));

    VarnokTest::MessageCapture log;
    CDataModelManger::instance()->decodeBlockList(true);
    const QList<KBlockRecordPtr> &blocks = CDataModelManger::instance()->blockGrids[0].blocks;
    ASSERT_EQ(blocks.size(), 2);
    EXPECT_DOUBLE_EQ(blocks[0]->centreX, 0);
    EXPECT_DOUBLE_EQ(blocks[1]->centreX, 20);
    ASSERT_EQ(blocks[0]->entities.size(), 2);
    EXPECT_DOUBLE_EQ(blocks[0]->entities[0]->minX(), -1.5);
    EXPECT_EQ(blocks[1]->entities.size(), 1);
    EXPECT_TRUE(log.contains(QStringLiteral("块数据无效，已忽略2项")));
}

TEST_F(DecodeBlockList, ClearCuttedTouchesOnlyTheSelection)
{
    KEntityHandle selected = BlockTest::circle(0, 0, 1);
    KEntityHandle other = BlockTest::circle(5, 0, 1);
    selected->setFlags(selected->flags() | KEntity::CutDone | KEntity::Selected);
    other->setFlags(other->flags() | KEntity::CutDone);
    KDocumentManager::instance()->addEntity(selected);
    KDocumentManager::instance()->addEntity(other);
    CDataModelManger::instance()->clearCutted();
    EXPECT_FALSE(selected->flags() & KEntity::CutDone);
    EXPECT_TRUE(selected->isSelected());
    EXPECT_TRUE(other->flags() & KEntity::CutDone);
}

} // namespace
