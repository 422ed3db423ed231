/*
 * Builds small jobs of holes, groups and barcodes in the shared document, runs the preparation
 * steps of CProcessAction on them and compares what comes out. Block runs read a source grid
 * filled by setGroup and leave their result in the model's run grid, while the mixed runs and the
 * two-axis flying lists start from the document's selection without a grid. The document, the
 * model and the switches are process-wide, so the fixture clears them around each test. Within a
 * test, entities and settings stay until they are changed, so the order of the steps matters.
 */
#include "RunPreparationFixture.h"

#include "MarkLocatingStandIn.h"
#include "documents/KDocumentManager.h"
#include "editor/KActionDispatch.h"
#include "entities/KEntityGroup.h"
#include "tests/jobedit/CoilProductionStandIn.h"
#include "tests/jobedit/FlyingCutStandIn.h"

#include <QSignalSpy>

namespace {

using BlockTest::circle;
using BlockTest::square;

// The run list keeps the order of the source group, not the order of position: the block at x = 40
// stands first there and so gives the first block centre. The count is of holes taken, here b, a
// and c.
TEST_F(RunPreparation, AllBlocksTakeSelectableHolesOffLayerZero)
{
    // The flags are indexed by layer number, so this freezes the hole on layer 2 although it is
    // selected.
    layerFrozenFlags[2] = true;
    const KEntityHandle a = hole(0, 0, 1);
    const KEntityHandle unselected = hole(1, 0, 1, false);
    const KEntityHandle zero = hole(2, 0, 0);
    const KEntityHandle frozen = hole(3, 0, 2);
    const KEntityHandle b = hole(41, 0, 1);
    const KEntityHandle c = hole(21, 20, 1);
    setGroup(0, {block(40, 0, {b}, 1, 3), block(20, 0, {unselected, frozen}, 1, 2),
                 block(0, 0, {zero, a, unselected}, 1, 1), block(20, 20, {c}, 2, 2)});

    // Both start with values the call must not leave behind, so the checks below prove that it
    // writes them.
    int count = -1;
    bool out = true;
    EXPECT_TRUE(action.prepareAllBlocks(count, out));
    EXPECT_EQ(count, 3);
    EXPECT_FALSE(out);
    EXPECT_EQ(run().blockWidth, 10);
    EXPECT_EQ(run().rows, 2);
    EXPECT_EQ(run().cols, 3);
    ASSERT_EQ(run().blocks.size(), 3); // the block without selectable holes is dropped
    const KBlockRecord &first = *run().blocks.at(0);
    // The frame runs from 35 to 45 in x while the source record's own centre is (0, 0), so 40 can
    // only have been worked out from the frame.
    EXPECT_EQ(QPointF(first.centreX, first.centreY), QPointF(40, 0));
    EXPECT_EQ(first.colIndex, 3);
    EXPECT_EQ(first.entities, QList<KEntityHandle>{b});
    const KBlockRecordPtr &source = model->blockGrids[0].blocks.at(0);
    EXPECT_NE(first.frame, source->frame); // a copy of the frame
    EXPECT_EQ(first.frame->boundingRect(), source->frame->boundingRect());
    EXPECT_NE(run().blocks.at(0), source); // new records: the source grid is untouched
    EXPECT_EQ(run().blocks.at(1)->entities, QList<KEntityHandle>{a});
    EXPECT_EQ(run().blocks.at(2)->entities, QList<KEntityHandle>{c});
    EXPECT_EQ(source->entities.size(), 1);
    EXPECT_EQ(action.firstBlockCentre(), QPointF(40, 0));

    // Platform flying keeps the empty block.
    FlyingCutStandIn &flying = FlyingCutStandIn::plugged();
    // The block at index 1 holds just an unselected and a frozen hole. It is kept with an empty
    // entity list, which makes four blocks instead of three.
    flying.platFly = true;
    EXPECT_TRUE(action.prepareAllBlocks(count, out));
    EXPECT_EQ(run().blocks.size(), 4);
    EXPECT_TRUE(run().blocks.at(1)->entities.isEmpty());

    // Nothing selected: an empty run list, centre (0, 0).
    flying.platFly = false;
    // The blocks hold handles to the same entities as the document, so clearing the selection here
    // also empties what the blocks can offer.
    for (const KEntityHandle &e : KDocumentManager::instance()->allEntities())
        e->setFlag(KEntity::Selected, false);
    EXPECT_FALSE(action.prepareAllBlocks(count, out));
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(run().blocks.isEmpty());
    EXPECT_EQ(action.firstBlockCentre(), QPointF(0, 0));
}

TEST_F(RunPreparation, AllBlocksRangeCheckedUntilTheFirstHit)
{
    // The range ends at x = 500: the block centred on 495 touches it.
    setGroup(0, {block(0, 0, {hole(0, 0, 1)}), block(495, 0, {hole(495, 0, 1)}), block(600, 0, {hole(600, 0, 1)})});
    int count = 0;
    bool out = false;
    EXPECT_TRUE(action.prepareAllBlocks(count, out));
    EXPECT_TRUE(out);
    EXPECT_EQ(count, 3); // counting goes on past the hit
    EXPECT_EQ(run().blocks.size(), 3);

    // Just the frame moves: its right edge is now 494.9 + 5 = 499.9, inside the range. The hole
    // still stands at 495, so the check goes by the block frame.
    setGroup(0, {block(0, 0, {hole(0, 0, 1)}), block(494.9, 0, {hole(495, 0, 1)})});
    EXPECT_TRUE(action.prepareAllBlocks(count, out));
    EXPECT_FALSE(out);
}

TEST_F(RunPreparation, CoilProductionTakesTheCurrentSection)
{
    auto inSection = [](double x, int section) {
        const KEntityHandle e = hole(x, 0, 1);
        // The section number sits in the module bits from bit 17 up, so section 2 is stored as 2
        // << 17. The old bits are masked out first and the other flags, such as the selection, are
        // kept.
        e->setFlags((e->flags() & ~quint32(KEntity::ModuleMask)) | (quint32(section) << 17));
        return e;
    };
    const KEntityHandle s1 = inSection(0, 1), s2 = inSection(1, 2), s3 = inSection(2, 3);
    setGroup(0, {block(0, 0, {s1, s2, s3})});
    openCardKeepingZero(2);
    CUserParaConfig::instance()->setUseAutoProcess(true);
    CoilProductionStandIn &coil = CoilProductionStandIn::plugged();
    coil.sections = 2;
    // The current section counts from 0 while the entities' numbers count from 1, so 1 picks s2,
    // which carries 2.
    coil.section = 1;
    int count = 0;
    bool out = false;
    EXPECT_TRUE(action.prepareAllBlocks(count, out));
    EXPECT_EQ(run().blocks.at(0)->entities, QList<KEntityHandle>{s2});

    // The filter needs all three: machine mode 2, automatic production and sections.
    coil.sections = 0;
    EXPECT_TRUE(action.prepareAllBlocks(count, out));
    EXPECT_EQ(count, 3);
}

// Unlike the run over all blocks, a layer run ignores the selection: a and far are both unselected
// and both counted. The hole on layer 0 is still left out.
TEST_F(RunPreparation, LayerBlocksTakeEveryHoleAndKeepEmptyBlocksForOneAxisFlying)
{
    const KEntityHandle a = hole(0, 0, 4, false);
    const KEntityHandle zero = hole(1, 0, 0);
    const KEntityHandle far = hole(2000, 0, 4, false); // never range checked
    setGroup(3, {block(0, 0, {a, zero}), block(20, 0, {zero}), block(2000, 0, {far})});
    int count = 0;
    // Slot 3 belongs to layer 4, as slots count from 0 and layers from 1.
    EXPECT_TRUE(action.prepareLayerBlocks(count, 3));
    EXPECT_EQ(count, 2);
    ASSERT_EQ(run().blocks.size(), 3); // layer 4 flies on one axis
    EXPECT_EQ(run().blocks.at(0)->entities, QList<KEntityHandle>{a});
    EXPECT_TRUE(run().blocks.at(1)->entities.isEmpty());
    EXPECT_EQ(run().rows, 2);

    // Layer 4 no longer flies, so the block holding just the layer 0 hole is dropped and two of
    // three remain.
    LayerParameter::instance()->setProcessMode({0, 0, 0, 3, 0, 0});
    EXPECT_TRUE(action.prepareLayerBlocks(count, 3));
    EXPECT_EQ(run().blocks.size(), 2);
    EXPECT_EQ(action.firstBlockCentre(), QPointF(0, 0));

    // The run list still holds two blocks from the call before, so a refused slot must clear it,
    // not merely return false.
    for (int outside : {-1, 12}) {
        EXPECT_FALSE(action.prepareLayerBlocks(count, outside));
        EXPECT_EQ(count, 0);
        EXPECT_TRUE(run().blocks.isEmpty());
    }
}

TEST_F(RunPreparation, DataCheckRefusals)
{
    // Nothing selected.
    const KEntityHandle a = hole(0, 0, 1, false);
    setGroup(0, {block(0, 0, {a})});
    EXPECT_EQ(check(false), QStringList{"选择加工的孔为0，请重新选择！"});

    // Out of the galvo range; the selection is reset.
    KActionDispatch *dispatch = KActionDispatch::instance();
    // The operation is set before the spy is created, so the one reset counted comes from the
    // check.
    dispatch->setCurrentOperation(QStringLiteral("select"));
    const KEntityHandle far = hole(600, 0, 1);
    setGroup(0, {block(600, 0, {far})});
    QSignalSpy resets(dispatch, &KActionDispatch::notifyReset);
    EXPECT_EQ(check(false), QStringList{"选择加工的孔超过振镜加工范围"});
    EXPECT_EQ(resets.count(), 1);
    EXPECT_FALSE(far->isSelected());
    // A refused block run leaves this flag alone; the refused mixed runs in the tests below set
    // it.
    EXPECT_FALSE(action.abortLayerLoop());

    // Marks that were not located.
    far->setFlag(KEntity::Selected, false);
    a->setFlag(KEntity::Selected, true);
    setGroup(0, {block(0, 0, {a})});
    CGlobalParameter::instance()->setCheckMarkLocBeforeCut(true);
    EXPECT_TRUE(check(true).isEmpty()); // no marks
    MarkLocatingStandIn::plugged().modules = 1;
    EXPECT_EQ(check(false), QStringList{"勾选了加工前检查定位是否完成，检查未进行定位，不能加工"});
}

TEST_F(RunPreparation, DataCheckOfAMixedRunCountsTheRunsHead)
{
    openCardKeepingZero(3);
    CGlobalParameter::instance()->setMixCut(true);
    hole(0, 0, 1);
    // With a radius of 0.5 the right edge lies at 499.5 + 0.5 = 500, and touching the limit
    // already counts as outside.
    hole(499.5, 0, 3); // contour layer, at the right limit

    KCutter *cutterInstance = KCutter::instance();
    // In mode 0 the contour hole at the limit does not matter; in mode 3 the same job is refused
    // because of it.
    cutterInstance->setProcessMode(0);
    EXPECT_TRUE(check(true).isEmpty());
    EXPECT_FALSE(action.abortLayerLoop());

    cutterInstance->setProcessMode(3);
    EXPECT_EQ(check(false), QStringList{"选择加工的孔超过切割头加工范围"});
    EXPECT_TRUE(action.abortLayerLoop());
    // The cutter is a shared instance, so its mode is put back for the tests that follow.
    cutterInstance->setProcessMode(0);
}

TEST_F(RunPreparation, DataCheckSelectsAllOrClearsTheSelectionsCutMarks)
{
    const KEntityHandle a = hole(0, 0, 1, false);
    const KEntityHandle b = hole(1, 0, 1);
    a->setFlag(KEntity::CutDone);
    b->setFlag(KEntity::CutDone);
    setGroup(0, {block(0, 0, {a, b})});
    EXPECT_TRUE(check(true).isEmpty());
    EXPECT_TRUE(a->testFlag(KEntity::CutDone)); // not selected: its mark stays
    EXPECT_FALSE(b->testFlag(KEntity::CutDone));
    EXPECT_EQ(run().blocks.at(0)->entities.size(), 1);

    // With this switch on, the check selects a as well, so the run takes two holes instead of one.
    CGlobalParameter::instance()->setNoAllProcess(true);
    EXPECT_TRUE(check(true).isEmpty());
    EXPECT_TRUE(a->isSelected());
    EXPECT_EQ(run().blocks.at(0)->entities.size(), 2);
}


TEST_F(RunPreparation, DataCheckRefusesABarcodeThatFailedToEncode)
{
    const KEntityHandle code = failedBarcode(1);
    ASSERT_TRUE(static_cast<const KEntityBarcode &>(*code).isEncodingFailed());
    const KEntityHandle a = hole(0, 0, 1);

    // In a galvo block run.
    setGroup(0, {block(0, 0, {a, add(code)})});
    EXPECT_EQ(check(false), QStringList{"条码生成失败，不能加工"});

    // Inside a group.
    KDocumentManager::instance()->clearEntities();
    // The group itself is no barcode, so the failed one is found only if the check looks at the
    // members.
    KEntityHandle group(new KEntityGroup({circle(5, 5, 1), failedBarcode(1)}));
    group->setLayer(1);
    add(group);
    add(a);
    setGroup(0, {block(0, 0, {a, group})});
    EXPECT_EQ(check(false), QStringList{"条码生成失败，不能加工"});

    // A run that does not take it passes.
    setGroup(0, {block(0, 0, {a})});
    // The group is still selected in the document; a block run is judged by what its blocks hold.
    EXPECT_TRUE(check(true).isEmpty());

    // A mixed run refuses it on any layer cut, whatever layer runs now.
    openCardKeepingZero(3);
    CGlobalParameter::instance()->setMixCut(true);
    KDocumentManager::instance()->clearEntities();
    add(a);
    add(failedBarcode(4));
    EXPECT_EQ(check(false), QStringList{"条码生成失败，不能加工"});
    EXPECT_TRUE(action.abortLayerLoop());

    // ...but not on a layer that is not cut.
    action.setAbortLayerLoop(false);
    KDocumentManager::instance()->clearEntities();
    add(a);
    add(failedBarcode(5));
    EXPECT_TRUE(check(true).isEmpty());
    EXPECT_FALSE(action.abortLayerLoop());
}

TEST_F(RunPreparation, MixedRunRefusesAContourWhoseCompensationFails)
{
    openCardKeepingZero(3);
    CGlobalParameter::instance()->setMixCut(true);
    VarnokTest::MessageCapture log;
    const KEntityHandle shrunk = circle(0, 0, 1, 3);
    shrunk->setUserValue("cs", QVariantMap{{"t", 0}, {"v", -2.0}}); // reduced past its radius
    add(shrunk);
    hole(10, 0, 1);
    EXPECT_EQ(check(false), QStringList{"补偿失败，不能加工"});
    EXPECT_TRUE(action.abortLayerLoop());
    EXPECT_TRUE(log.contains(QStringLiteral("补偿失败，不能加工 1")));

    // On a galvo layer the same circle is not cut compensated.
    action.setAbortLayerLoop(false);
    // The compensation value stays on the circle; changing the layer alone lets the run pass.
    shrunk->setLayer(2);
    EXPECT_TRUE(check(true).isEmpty());
    EXPECT_FALSE(action.abortLayerLoop());
}

// Layers 1 to 12 go to slots 0 to 11, so layer 12 fills the last slot, and layers 0 and 13 have
// none. The unselected hole is skipped.
TEST_F(RunPreparation, TwoAxisFlyingListsFromTheSelection)
{
    FlyingCutStandIn::plugged(); // takes every entity
    const KEntityHandle a = hole(0, 0, 1);
    const KEntityHandle b = hole(1, 0, 12);
    hole(2, 0, 0);
    hole(3, 0, 13);
    hole(4, 0, 1, false);
    const KEntityHandle m1 = circle(5, 5, 1, 2), m2 = circle(9, 5, 1, 2), m3 = circle(20, 5, 1, 2);
    // Groups are nested two deep to show that the list receives the single members m1, m2 and m3
    // in order, not the groups.
    KEntityHandle inner(new KEntityGroup({m2, m3}));
    KEntityHandle group(new KEntityGroup({m1, inner}));
    group->setLayer(2);
    add(group);

    int count = -1;
    VarnokTest::ScriptedDialogs dialogs;
    EXPECT_TRUE(CProcessAction::prepareFly2DBlockLists(count));
    // a, b and the outer group make 3, although the lists hold five entities together.
    EXPECT_EQ(count, 3); // the group counts once
    EXPECT_EQ(model->fly2DLayerLists[0], QList<KEntityHandle>{a});
    EXPECT_EQ(model->fly2DLayerLists[1], (QList<KEntityHandle>{m1, m2, m3}));
    EXPECT_EQ(model->fly2DLayerLists[11], QList<KEntityHandle>{b});
    for (int slot = 2; slot < 11; ++slot)
        EXPECT_TRUE(model->fly2DLayerLists[size_t(slot)].isEmpty());
    EXPECT_TRUE(dialogs.messages().isEmpty());
}

} // namespace
