/*
 * Drives CDataModelManger's decoding of a job: frames and cut entities with keys in "usrExt" go
 * into the shared document, decodeBlockList() turns them into blockGrids, and the tests compare
 * the lists, the log and the loadMarkData signal with what was put in. The slot in blockGrids is
 * the group number minus one, and the order in which entities are added is the document order that
 * many expectations rest on. Document, model, layer flags and sort setting are process-wide, so
 * the fixture resets what the tests depend on before each one. Later tests send the keys through a
 * saved job file, with or without damage from a Python script, and updateBlockModel() is checked
 * for reattaching replaced entities to blocks already decoded.
 */
#include "BlockTestSupport.h"
#include "JobMarksStandIn.h"
#include "VarnokTest.h"

#include "documents/KDocumentManager.h"
#include "jobedit/CDataModelManger.h"
#include "jobedit/KBlockKeys.h"
#include "layers/CUserParaConfig.h"
#include "settings/KLayerDefaults.h"
#include "settings/KUserSetting.h"

#include "jobedit/KBlockModelView.h"
#include "jobedit/KBlockSplitter.h"
#include "machineparams/CGlobalParameter.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <random>

namespace {

// Layer on which the helper draws frames, also used as the index into layerFrozenFlags. A decode
// that finds blocks sets that flag; one that finds no frames leaves it alone.
constexpr int blockLayer = 13;

// A job built in the current document from frames and cut entities that carry
// their keys in "usrExt", as a split writes them.
class DecodeBlockList : public ::testing::Test
{
protected:
    // A successful decode leaves the block layer frozen, and some tests change the sort type
    // without restoring it. Resetting both here keeps the outcome of a test independent of the
    // order they run in.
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
        // BlockTest::square takes a corner, so half the side is subtracted: a centre of (20, 0)
        // gives a corner of (15, -5), and the decoded centreX must come back as 20.
        KEntityHandle e = BlockTest::square(cx - 5, cy - 5, 10, blockLayer);
        // Group and block index stay QVariant so that a test can store text, huge numbers or
        // nothing under those keys. Row and column describe the place in the grid and play no part
        // in the order of the block list.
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
        // Cut entities name their block under other keys than frames do: EntInblockPosIndex
        // matches a frame's BlockIndex, and BlockGroupIndex matches its BlockGroup. Swapping the
        // two sets would leave the hole without a block.
        KEntityHandle e = BlockTest::circle(x, y, 0.5, layer);
        e->setUsrExt({{KBlockKeys::EntType, KBlockKeys::CutEnt},
                      {KBlockKeys::EntInblockPosIndex, blockIndex},
                      {KBlockKeys::BlockGroupIndex, group}});
        KDocumentManager::instance()->addEntity(e);
        return e;
    }

    static QList<KEntityHandle> blockEntities(int slot, int block)
    {
        // The block argument is a position in the decoded list, not a BlockIndex key. With frames
        // keyed 0, 2 and 5, position 2 holds the block keyed 5. The position must exist, so tests
        // that could end up with a shorter list assert its size first.
        return CDataModelManger::instance()->blockGrids[slot].blocks.at(block)->entities;
    }
};

TEST_F(DecodeBlockList, TwoGroupsInBlockOrderWithHolesByLayerLeftToRight)
{
    CDataModelManger *model = CDataModelManger::instance();
    // Group 1 stored out of order: block 1 first in the document.
    const KEntityHandle f1 = frame(20, 0, 1, 1, 1, 2);
    // Reading the keys puts f0, f1 and f2 at positions 0, 1 and 2 although f1 was added first;
    // keeping document order would swap the first two.
    const KEntityHandle f0 = frame(0, 0, 1, 0, 1, 1);
    const KEntityHandle f2 = frame(0, 20, 1, 2, 2, 1);
    const KEntityHandle g2a = frame(100, 0, 2, 0);
    // Column 3 in a group of only two blocks shows that cols is the largest column index found,
    // not a count of blocks or of distinct columns.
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
    // The spy has to exist before the decode, since it only records emissions made after its
    // construction.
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
    // The largest row index among the frames is 2 (f2), and the largest column index is 2 (f1), so
    // a grid of three blocks still reports 2 by 2.
    EXPECT_EQ(g1.rows, 2);
    EXPECT_EQ(g1.cols, 2);
    EXPECT_DOUBLE_EQ(g1.blockWidth, 10);
    // Layer comes first and x second: layer 1 gives c (-2) then b (2), layer 2 gives d (-3) then a
    // (3). Sorting by x alone would have put d first.
    EXPECT_EQ(blockEntities(0, 0), (QList<KEntityHandle>{c, b, d, a}));
    EXPECT_EQ(blockEntities(0, 1), QList<KEntityHandle>{e});
    EXPECT_TRUE(blockEntities(0, 2).isEmpty());

    const KBlockGrid &g2 = model->blockGrids[1];
    ASSERT_EQ(g2.blocks.size(), 2);
    EXPECT_EQ(g2.blocks[0]->frame, g2a);
    EXPECT_EQ(g2.blocks[1]->frame, g2b);
    EXPECT_EQ(g2.cols, 3);
    // p at x 103 stays ahead of q at x 101, so the left-to-right sort that reordered group 1 does
    // not reach group 2.
    EXPECT_EQ(blockEntities(1, 0), (QList<KEntityHandle>{p, q}));
    for (int slot = 2; slot < 12; ++slot)
        EXPECT_TRUE(model->blockGrids[slot].isEmpty()) << slot;

    EXPECT_TRUE(layerFrozenFlags[blockLayer]);
    EXPECT_EQ(loaded.count(), 1);
    EXPECT_TRUE(log.contains(QStringLiteral("切割孔使用左到右排序")));
    // The layer 0 hole was dropped, yet nothing is reported: leaving out layer 0 is normal and
    // does not count as invalid data.
    EXPECT_FALSE(log.contains(QStringLiteral("块数据无效")));
    EXPECT_FALSE(KUserSetting::instance()->sortNoReverse());

    // Decoding again rebuilds rather than appends; false does not reload marks.
    model->decodeBlockList(false);
    // The same spy is still listening, so a total that stays at 1 means the second decode emitted
    // nothing.
    EXPECT_EQ(loaded.count(), 1);
    EXPECT_EQ(model->blockGrids[0].blocks.size(), 3);
    // Four entities again rather than eight: the lists are emptied before they are filled.
    EXPECT_EQ(blockEntities(0, 0).size(), 4);
}

TEST_F(DecodeBlockList, JobWithoutFramesLeavesTheListsEmpty)
{
    CDataModelManger *model = CDataModelManger::instance();
    frame(0, 0, 1, 0);
    model->decodeBlockList(true);
    ASSERT_FALSE(model->blockGrids[0].isEmpty());
    // Puts a record in the run lists by hand, so that finding them empty later proves the decode
    // cleared them and not merely that they had never been filled.
    model->runBlockGrids[0].blocks << KBlockRecordPtr(new KBlockRecord);

    KDocumentManager::instance()->clearEntities();
    // The first decode froze the layer. Without this reset the final check could not tell an old
    // flag from one set by the decode without frames.
    layerFrozenFlags[blockLayer] = false;
    hole(0, 0, 1, 1, 0);
    VarnokTest::MessageCapture log;
    QSignalSpy loaded(model, &CDataModelManger::loadMarkData);
    model->decodeBlockList(true);
    // One hole is present but no frame, and the job is then treated as layer mode: a single
    // message, no marks loaded, and both sets of lists emptied all the same.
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
    // Groups run from 1 to 12, one for each slot. These three frames carry 0, 13 and -1, just
    // outside either end and below zero, and must not land in a neighbouring slot.
    frame(40, 0, 0, 2);
    frame(60, 0, 13, 0);
    frame(80, 0, -1, 0);
    const KEntityHandle ok0 = hole(0, 0, 1, 1, 0);
    const KEntityHandle ok1 = hole(20, 0, 1, 1, 1);
    // Three ways for a hole to miss: a group that has no slot, a position no frame of group 1
    // carries, and a negative position.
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
    // Three frames and three holes make the six ignored items, gathered into one message per
    // decode instead of a line for each.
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
    // Holes are matched by the key value and not by the list position. Key 5 ends up at position 2
    // of a three-block list, so using the key as a list index would run past the end.
    const KEntityHandle h5 = hole(60, 0, 1, 1, 5);
    const KEntityHandle h2 = hole(20, 0, 1, 1, 2);

    VarnokTest::MessageCapture log;
    model->decodeBlockList(false);
    const QList<KBlockRecordPtr> &blocks = model->blockGrids[0].blocks;
    ASSERT_EQ(blocks.size(), 3);
    // Gaps are closed in the list: keys 0, 2 and 5 become positions 0, 1 and 2. For the repeated
    // key 2 the frame that comes first in the document wins, which is f2 at x 20.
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
        // The frame is sound in every case and only the hole varies, so exactly one ignored item
        // is expected. A text or NaN key that was quietly read as 0, or a huge one that was cut
        // down to fit, could attach the hole to a block and fail here.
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
    // Together with the hole at position 99 this makes the two ignored items expected after
    // reopening.
    frame(0, 0, 40, 0); // damaged: stays damaged in the file
    hole(21, 0, 1, 1, 1);
    hole(1, 0, 2, 1, 0);
    hole(-1, 0, 2, 1, 0);
    hole(5, 0, 1, 1, 99);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("job.vks"));
    ASSERT_TRUE(KDocumentManager::instance()->saveFile(path));
    // Emptying the document first means that what is decoded below can only come from the file.
    KDocumentManager::instance()->clearEntities();
    ASSERT_TRUE(KDocumentManager::instance()->openFile(path));

    VarnokTest::MessageCapture log;
    CDataModelManger::instance()->decodeBlockList(true);
    const QList<KBlockRecordPtr> &blocks = CDataModelManger::instance()->blockGrids[0].blocks;
    ASSERT_EQ(blocks.size(), 2);
    EXPECT_DOUBLE_EQ(blocks[0]->centreX, 0);
    EXPECT_DOUBLE_EQ(blocks[1]->centreX, 20);
    ASSERT_EQ(blocks[0]->entities.size(), 2);
    // The hole centred on x -1 has radius 0.5, so its left edge is at -1.5. It was added after the
    // one at x 1, which shows that the sort still applies to entities read from a file.
    EXPECT_DOUBLE_EQ(blocks[0]->entities[0]->minX(), -1.5);
    EXPECT_EQ(blocks[1]->entities.size(), 1);
    EXPECT_TRUE(log.contains(QStringLiteral("块数据无效，已忽略2项")));
}

TEST_F(DecodeBlockList, ClearCuttedTouchesOnlyTheSelection)
{
    KEntityHandle selected = BlockTest::circle(0, 0, 1);
    KEntityHandle other = BlockTest::circle(5, 0, 1);
    // Both circles are marked as cut but only one is selected. Afterwards the selection itself
    // must remain, so clearing has to remove the single CutDone bit and not reset all the flags.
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

namespace {

TEST_F(DecodeBlockList, GroupTwelveAndLayersBeyondTheHoleLayers)
{
    CDataModelManger *model = CDataModelManger::instance();
    const KEntityHandle f0 = frame(0, 0, 12, 0, 2, 1);
    const KEntityHandle f1 = frame(20, 0, 12, 1, 1, 3);
    model->decodeBlockList(false);
    // Slot 11 is the last one, for group 12. Rows and columns take their maximum from different
    // frames: row 2 from the first, column 3 from the second.
    const KBlockGrid &g12 = model->blockGrids[11];
    ASSERT_EQ(g12.blocks.size(), 2);
    EXPECT_EQ(g12.blocks[1]->frame, f1);
    EXPECT_EQ(g12.rows, 2);
    EXPECT_EQ(g12.cols, 3);

    // Group 1: a layer-14 entity follows the layer-12 ones, keeping its place
    // among the other entities beyond the hole layers.
    KDocumentManager::instance()->clearEntities();
    frame(0, 0, 1, 0);
    const KEntityHandle high = hole(4, 0, 14, 1, 0);
    const KEntityHandle b = hole(2, 0, 12, 1, 0);
    const KEntityHandle a = hole(1, 0, 12, 1, 0);
    const KEntityHandle low = hole(3, 0, 1, 1, 0);
    const KEntityHandle other = hole(-4, 0, 16, 1, 0);
    model->decodeBlockList(false);
    // Layers 1 and 12 are sorted by x, which puts a (1) before b (2). The entities on layers 14
    // and 16 follow in document order: other lies at x -4, left of everything, and still comes
    // after high.
    EXPECT_EQ(blockEntities(0, 0), (QList<KEntityHandle>{low, a, b, high, other}));
}

TEST_F(DecodeBlockList, AnOrderOutsideTheNineKeepsDocumentOrderWithoutALogText)
{
    frame(0, 0, 1, 0);
    // The x values 3, 1, 2 are in neither ascending nor descending order, so a left-to-right or
    // right-to-left sort would show up as a changed list.
    const KEntityHandle a = hole(3, 0, 1, 1, 0);
    const KEntityHandle b = hole(1, 0, 1, 1, 0);
    const KEntityHandle c = hole(2, 0, 1, 1, 0);
    for (int order : {9, -1, 1000}) {
        // Not restored at the end, because SetUp sets the order to 1 again before the next test.
        CUserParaConfig::instance()->setLayerSortType(order);
        VarnokTest::MessageCapture log;
        CDataModelManger::instance()->decodeBlockList(false);
        EXPECT_EQ(blockEntities(0, 0), (QList<KEntityHandle>{a, b, c})) << order;
        EXPECT_FALSE(log.contains(QStringLiteral("切割孔使用"))) << order;
    }
}

TEST_F(DecodeBlockList, AJobWithoutFramesDoesNotRepaintTheView)
{
    hole(0, 0, 1, 1, 0);
    // Starts with no canvas, so a repaint that attached a view would be visible in canvasView()
    // afterwards.
    KBlockModelView::instance()->setCanvasView(nullptr);
    QSignalSpy loaded(CDataModelManger::instance(), &CDataModelManger::loadMarkData);
    CDataModelManger::instance()->decodeBlockList(true);
    // Lets anything the decode posted to the event loop run before the check; otherwise a deferred
    // repaint would go unnoticed.
    QCoreApplication::processEvents();
    EXPECT_EQ(KBlockModelView::instance()->canvasView(), nullptr);
    EXPECT_EQ(loaded.count(), 0);
}

TEST_F(DecodeBlockList, UpdateReattachesByPositionAndSkipsWhatNamesNoBlock)
{
    CDataModelManger *model = CDataModelManger::instance();
    frame(0, 0, 1, 0);
    frame(20, 0, 1, 1);
    const KEntityHandle h0 = hole(0, 0, 1, 1, 0);
    model->decodeBlockList(false);

    // Entities replaced by an edit: new objects with the same keys.
    KDocumentManager *documents = KDocumentManager::instance();
    // Only the document is emptied. The model keeps its two blocks, and updateBlockModel() has to
    // put the new entities into them.
    documents->clearEntities();
    // Added in reverse order, so that attaching by document order instead of by block index would
    // swap the two frames.
    const KEntityHandle g1 = frame(20, 0, 1, 1);
    const KEntityHandle g0 = frame(0, 0, 1, 0);
    frame(40, 0, 1, 7); // names no block
    // Carries group 5 but position 1, and must join block 1 of the first grid. A decode would have
    // rejected it, as group 5 has no frame.
    const KEntityHandle k1 = hole(21, 0, 2, 5, 1); // the group is not consulted
    const KEntityHandle k0 = hole(1, 0, 1, 1, 0);
    hole(2, 0, 1, 1, -1);
    hole(3, 0, 1, 1, QStringLiteral("x"));

    VarnokTest::MessageCapture log;
    model->updateBlockModel();
    // Refers to the model's own list, so the check after the second updateBlockModel() call sees
    // its current state and not a copy.
    const QList<KBlockRecordPtr> &blocks = model->blockGrids[0].blocks;
    ASSERT_EQ(blocks.size(), 2);
    EXPECT_EQ(blocks[0]->frame, g0);
    EXPECT_EQ(blocks[1]->frame, g1);
    EXPECT_EQ(blocks[0]->entities, QList<KEntityHandle>{k0});
    EXPECT_EQ(blocks[1]->entities, QList<KEntityHandle>{k1});
    EXPECT_EQ(log.count(QStringLiteral("块数据无效")), 1);
    // The three are the frame with index 7, the hole at -1 and the hole with a text position.
    EXPECT_TRUE(log.contains(QStringLiteral("块数据无效，已忽略3项")));

    // Nothing happens while the mixed cut cuts blocks by layer.
    CGlobalParameter *global = CGlobalParameter::instance();
    const bool mix = global->mixCut(), byLayer = global->useBlockCutByLayer();
    // Both settings are needed for the early return. They belong to a shared object, so the old
    // values are saved above and put back below; the check in between is an EXPECT so that a
    // failure still reaches the restoring lines.
    global->setMixCut(true);
    global->setUseBlockCutByLayer(true);
    documents->clearEntities();
    frame(0, 0, 1, 0);
    model->updateBlockModel();
    // The document now holds a different frame with index 0. Still finding g0 shows that the
    // update left the block untouched.
    EXPECT_EQ(blocks[0]->frame, g0);
    global->setMixCut(mix);
    global->setUseBlockCutByLayer(byLayer);
    Q_UNUSED(h0);
}

// Job files are outside input: random groups, indices and positions, with
// repeats and gaps, never index outside a list.
TEST_F(DecodeBlockList, RandomKeysStayInRange)
{
    CDataModelManger *model = CDataModelManger::instance();
    // A fixed seed gives the same sequence each time, so a failing run number can be reproduced.
    std::mt19937 random(98);
    const auto pick = [&random](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    const auto value = [&](int lo, int hi) -> QVariant {
        // Three draws in ten give a missing, text or huge value, and the other seven an integer
        // from the range. That range is itself wider than the valid one: groups are drawn from -5
        // to 20 while only 1 to 12 have a slot.
        switch (pick(0, 9)) {
        case 0:
            return QVariant(); // missing key reads as 0
        case 1:
            return QStringLiteral("x");
        case 2:
            return 1e300;
        default:
            return pick(lo, hi);
        }
    };
    for (int run = 0; run < 10000; ++run) {
        KDocumentManager::instance()->clearEntities();
        const int frames = pick(0, 8);
        for (int i = 0; i < frames; ++i)
            frame(pick(-50, 50), pick(-50, 50), value(-5, 20), value(-2, 8), pick(-3, 4), pick(-3, 4));
        const int holes = pick(0, 12);
        for (int i = 0; i < holes; ++i)
            hole(pick(-50, 50), pick(-50, 50), pick(0, 16), value(-5, 20), value(-2, 8));

        VarnokTest::MessageCapture log;
        // Alternates between reloading the marks and not, so both paths meet damaged keys.
        model->decodeBlockList(run % 2 == 0);
        ASSERT_LE(log.count(QStringLiteral("块数据无效")), 1) << run;
        for (int slot = 0; slot < 12; ++slot) {
            const KBlockGrid &grid = model->blockGrids[slot];
            EXPECT_GE(grid.rows, 0);
            EXPECT_GE(grid.cols, 0);
            for (const KBlockRecordPtr &block : grid.blocks) {
                ASSERT_TRUE(block && block->frame) << run;
                // The fallback of -1 can never equal slot + 1, which lies between 1 and 12, so a
                // frame whose group is unreadable fails here if it was accepted.
                EXPECT_EQ(KBlockKeys::intKey(block->frame->usrExt(), KBlockKeys::BlockGroup, -1), slot + 1) << run;
                const int index = KBlockKeys::intKey(block->frame->usrExt(), KBlockKeys::BlockIndex, -1);
                // Each attached entity must agree with its frame in both group and position. This
                // catches a hole put in the wrong block even when no index left its list.
                for (const KEntityHandle &e : block->entities) {
                    EXPECT_EQ(KBlockKeys::intKey(e->usrExt(), KBlockKeys::BlockGroupIndex, -1), slot + 1) << run;
                    EXPECT_EQ(KBlockKeys::intKey(e->usrExt(), KBlockKeys::EntInblockPosIndex, -1), index) << run;
                    EXPECT_NE(e->layer(), 0);
                }
            }
        }

        // Without this the message from the decode would be added to the one from the update, and
        // the limit of one per call could be exceeded wrongly.
        log.clear();
        model->updateBlockModel();
        ASSERT_LE(log.count(QStringLiteral("块数据无效")), 1) << run;
        const QList<KBlockRecordPtr> &blocks = model->blockGrids[0].blocks;
        for (int i = 0; i < blocks.size(); ++i) {
            // Only the position is compared, since the update ignores the group: a hole of another
            // group may rightly be in these blocks now. Here the key has to equal the list
            // position i, unlike after a decode, where it matches the frame's own key.
            for (const KEntityHandle &e : blocks[i]->entities)
                EXPECT_EQ(KBlockKeys::intKey(e->usrExt(), KBlockKeys::EntInblockPosIndex, -1), i) << run;
        }
        // Stops at the first failing run, so that one fault does not repeat its messages over
        // thousands of iterations.
        if (HasFailure())
            return;
    }
}

// A saved job whose keys another program damaged opens and decodes.
TEST_F(DecodeBlockList, AJobFileDamagedOutsideOpensAndDecodes)
{
    // The script counts frames and cuts in the order it meets them and damages each by its number,
    // so the order of these calls decides which entity gets which damage.
    frame(0, 0, 1, 0);
    frame(20, 0, 1, 1);
    frame(40, 0, 1, 2);
    hole(1, 0, 1, 1, 0);
    hole(21, 0, 1, 1, 1);
    hole(41, 0, 1, 1, 2);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("job.vks"));
    ASSERT_TRUE(KDocumentManager::instance()->saveFile(path));

    // Every key map that names a block gets a damaged value, the first
    // frame's group as text, the second a huge index, the third a repeat.
    const char *script = R"(
import cbor2, sys
data = cbor2.loads(open(sys.argv[1], 'rb').read())
seen = {'frames': 0, 'cuts': 0}
def walk(v):
    if isinstance(v, dict):
        if v.get('EntType') == 'BlockEnt':
            n = seen['frames']; seen['frames'] += 1
            if n == 0: v['blockGroup'] = 'x'
            if n == 1: v['blockIndex'] = 1e300
            if n == 2: v['blockIndex'] = 0
        elif v.get('EntType') == 'CutEnt':
            n = seen['cuts']; seen['cuts'] += 1
            if n == 0: v['EntInblockPosIndex'] = -7
            if n == 1: v['blockGroupIndex'] = [1, 2]
        for x in list(v.values()): walk(x)
    elif isinstance(v, list):
        for x in v: walk(x)
walk(data)
assert seen['frames'] == 3 and seen['cuts'] == 3, seen
open(sys.argv[1], 'wb').write(cbor2.dumps(data))
)";
    // Needs python3 at this path with the cbor2 module. The script rewrites the job file in place,
    // and its closing assert makes it exit with an error if it did not meet three frames and three
    // cuts, so a changed file layout shows up as a failed exit code.
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(script), path});
    ASSERT_TRUE(python.waitForFinished(30000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();

    KDocumentManager::instance()->clearEntities();
    ASSERT_TRUE(KDocumentManager::instance()->openFile(path));
    // Opening keeps all six entities whatever their keys hold; sorting out the damaged ones is
    // left to the decode.
    ASSERT_EQ(KDocumentManager::instance()->allEntities().size(), 6);
    VarnokTest::MessageCapture log;
    CDataModelManger::instance()->decodeBlockList(true);
    // Left: the third frame (index 0 now) with the third hole (position 2,
    // which now names no block) skipped, and the second frame's huge index sorts last.
    const QList<KBlockRecordPtr> &blocks = CDataModelManger::instance()->blockGrids[0].blocks;
    ASSERT_EQ(blocks.size(), 2);
    // The repeated index 0 is no duplicate here, because the first frame drops out through its
    // text group. The third frame, centred on x 40, is then the only one with index 0.
    EXPECT_DOUBLE_EQ(blocks[0]->centreX, 40);
    EXPECT_EQ(log.count(QStringLiteral("块数据无效")), 1);
    // No result is compared; the call only has to get through the damaged keys without failing.
    CDataModelManger::instance()->updateBlockModel();
}

} // namespace

namespace {

// A drawing from outside, split, saved as a job and opened again: decoding
// rebuilds the grid the split made and the marks are loaded once.
TEST_F(DecodeBlockList, ASplitPlateSurvivesTheJobFile)
{
    QTemporaryDir dir;
    const QString dxf = dir.filePath(QStringLiteral("plate.dxf"));
    const char *script = R"(
import ezdxf, sys
doc = ezdxf.new('R2000')
msp = doc.modelspace()
for i in range(3):
    for j in range(3):
        msp.add_circle((10 + 30 * i, 10 + 30 * j), 2)
doc.saveas(sys.argv[1])
)";
    QProcess python;
    // Needs the ezdxf module for the same interpreter. The script draws nine circles of radius 2
    // with centres 30 apart, at 10, 40 and 70 on both axes.
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(script), dxf});
    ASSERT_TRUE(python.waitForFinished(30000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();

    KDocumentManager *documents = KDocumentManager::instance();
    ASSERT_TRUE(documents->openFile(dxf));
    QList<KEntityHandle> plate = documents->allEntities();
    ASSERT_EQ(plate.size(), 9);
    // Decoding leaves out holes on layer 0, so the circles are put on layer 1; otherwise the
    // entity counts compared at the end could differ.
    for (const KEntityHandle &e : plate)
        e->setLayer(1);

    KBlockGrid grid;
    ASSERT_TRUE(KBlockSplitter(30, 30, 0).splitIntoBlocks(grid, plate, 0.01, 0.01));
    // With a spacing of 30 and blocks of 30 by 30, each circle gets a block of its own.
    ASSERT_EQ(grid.blocks.size(), 9);
    // Removes the imported plate, so the saved job holds just the frames and the entities of the
    // blocks.
    documents->clearEntities();
    for (int i = 0; i < grid.blocks.size(); ++i) {
        // The list position becomes the block index and the group is 1, so the decode must rebuild
        // the same order in slot 0. The comparison by position below depends on this.
        KBlockKeys::writeBlockKeys(*grid.blocks[i], i, 1);
        documents->addEntity(grid.blocks[i]->frame);
        for (const KEntityHandle &e : grid.blocks[i]->entities)
            documents->addEntity(e);
    }
    const QString job = dir.filePath(QStringLiteral("plate.vks"));
    ASSERT_TRUE(documents->saveFile(job));
    documents->clearEntities();
    ASSERT_TRUE(documents->openFile(job));

    CDataModelManger *model = CDataModelManger::instance();
    model->connectSignals();
    QSignalSpy loaded(model, &CDataModelManger::loadMarkData);
    // Signals and marks are both set up before the decode, since marks.loads can only count a load
    // that reaches it.
    JobMarksStandIn &marks = JobMarksStandIn::plugged();
    model->decodeBlockList(true);
    EXPECT_EQ(loaded.count(), 1);
    EXPECT_EQ(marks.loads, 1) << "the locator's loadMarkPoint ran";

    const KBlockGrid &decoded = model->blockGrids[0];
    ASSERT_EQ(decoded.blocks.size(), grid.blocks.size());
    EXPECT_EQ(decoded.rows, grid.rows);
    EXPECT_EQ(decoded.cols, grid.cols);
    EXPECT_DOUBLE_EQ(decoded.blockWidth, 30);
    for (int i = 0; i < grid.blocks.size(); ++i) {
        // The centres have been through a split and a file, so they are compared with a small
        // tolerance, while indexes and counts must match exactly.
        EXPECT_NEAR(decoded.blocks[i]->centreX, grid.blocks[i]->centreX, 1e-9) << i;
        EXPECT_NEAR(decoded.blocks[i]->centreY, grid.blocks[i]->centreY, 1e-9) << i;
        EXPECT_EQ(decoded.blocks[i]->rowIndex, grid.blocks[i]->rowIndex) << i;
        EXPECT_EQ(decoded.blocks[i]->entities.size(), grid.blocks[i]->entities.size()) << i;
    }
}

} // namespace
