/*
 * Runs CSplitBlock on small jobs, mostly circles, and checks what a split leaves in the document,
 * the undo stack, the block grids and the program's signals and log. A split puts frames on
 * blockLayer and numbered copies of the cut entities on their own layers, and files the blocks of
 * group n in blockGrids[n - 1]. It counts as one undo step, which a re-split replaces while it is
 * still on top of the stack; after later edits, split and removal push steps of their own. The
 * flags for layers, flying and coil scaling are read during the call, so a test sets them before
 * it splits.
 */
#include "SplitFixture.h"

#include "editor/KModifyEntityCommand.h"
#include "jobedit/KBlockOrder.h"
#include "jobedit/KSplitStepCommand.h"
#include "layers/LayerParameter.h"
#include "tests/documents/DxfTestSupport.h"

#include <QSignalSpy>

namespace {

class SplitBlock : public SplitFixture
{
};

// Base position of a frame's cell in the 3-column grid.
int basePosition(const KEntityHandle &frame)
{
    // Rows and columns are stored from 1, so row 2, column 1 gives (2 - 1) * 3 + 1 - 1 = 3. The
    // factor 3 fits jobs three columns wide; with a fourth column, cells of different rows would
    // share a number.
    return (frame->usrExt().value(KBlockKeys::RowIndex).toInt() - 1) * 3 +
           frame->usrExt().value(KBlockKeys::ColIndex).toInt() - 1;
}

} // namespace

TEST_F(SplitBlock, SixCirclesFromADrawingBecomeAnOrderedTwoByThreeGridInOneStep)
{
    DxfTest::python(R"(
doc = ezdxf.new('R2000')
doc.layers.add('1')
m = doc.modelspace()
for y in (20, 60):
    for x in (20, 60, 100):
        m.add_circle((x, y), 2, dxfattribs={'layer': '1'})
doc.saveas('six.dxf')
)");
    ASSERT_TRUE(documents()->openFile(VarnokTest::workDir() + QStringLiteral("/six.dxf")));
    // Starts from an empty stack, so that the count of 1 checked below can only be the split.
    stack()->clear();
    ASSERT_EQ(onLayer(1).size(), 6);
    CUserParaConfig::instance()->setIsSave(true);
    // A QSignalSpy records only what is emitted after it was built, so both must exist before the
    // split.
    QSignalSpy rows(splitter(), &CSplitBlock::blockRowChanged);
    QSignalSpy cols(splitter(), &CSplitBlock::blockColChanged);

    ASSERT_TRUE(splitter()->splitBlock());

    EXPECT_EQ(splitter()->blockRow(), 2);
    EXPECT_EQ(splitter()->blockCol(), 3);
    EXPECT_EQ(rows.count(), 1);
    EXPECT_EQ(cols.count(), 1);
    const QList<KEntityHandle> frames = onLayer(blockLayer);
    ASSERT_EQ(frames.size(), 6);
    EXPECT_TRUE(layerFrozenFlags[blockLayer]);
    // The second row is cut backwards. The index in this list is the block's number: position 3
    // stands at index 5, so the block in row 2, column 1 is cut last.
    const QList<int> cutOrder = {0, 1, 2, 5, 4, 3}; // base positions in cutting order
    for (const KEntityHandle &frame : frames) {
        EXPECT_EQ(frame->usrExt().value(KBlockKeys::EntType).toString(), KBlockKeys::BlockEnt);
        EXPECT_DOUBLE_EQ(frame->usrExt().value(KBlockKeys::BlockWidth).toDouble(), 40);
        EXPECT_EQ(key(frame, KBlockKeys::BlockGroup), 1);
        EXPECT_EQ(key(frame, KBlockKeys::BlockIndex), cutOrder.indexOf(basePosition(frame)));
    }
    // Each circle's copy lies in its own block and carries that block's number.
    const QList<KEntityHandle> holes = onLayer(1);
    ASSERT_EQ(holes.size(), 6);
    for (const KEntityHandle &hole : holes) {
        EXPECT_EQ(hole->usrExt().value(KBlockKeys::EntType).toString(), KBlockKeys::CutEnt);
        const QPointF centre = hole->boundingRect().center();
        // Works out the cell from the geometry alone, without the frame's keys. A centre at (100,
        // 60) gives row 2 and column int(2.5) + 1 = 3, so position 5 and block number 3.
        const int row = centre.y() < 40 ? 1 : 2, col = int(centre.x() / 40) + 1;
        EXPECT_EQ(key(hole, KBlockKeys::EntInblockPosIndex), cutOrder.indexOf((row - 1) * 3 + col - 1));
    }
    EXPECT_EQ(stack()->count(), 1);
    EXPECT_EQ(stack()->text(0), QStringLiteral("编辑"));
    EXPECT_TRUE(KSplitStepCommand::splitStepOnTop(stack()));
    EXPECT_EQ(groupOne().rows, 2);
    EXPECT_EQ(groupOne().cols, 3);
    EXPECT_EQ(groupOne().blocks.size(), 6);
    EXPECT_TRUE(log->contains("Rows 2"));
    EXPECT_TRUE(log->contains("Cols 3"));
    EXPECT_TRUE(log->contains("entsBlocksList 6"));
    EXPECT_TRUE(log->contains("用户配置参数保存成功"));

    // Undo and redo bring back the same, renumbered entities.
    stack()->undo();
    EXPECT_TRUE(onLayer(blockLayer).isEmpty());
    stack()->redo();
    for (const KEntityHandle &frame : onLayer(blockLayer))
        EXPECT_EQ(key(frame, KBlockKeys::BlockIndex), cutOrder.indexOf(basePosition(frame)));
}

// Entities on a frozen layer take no part in a split, yet must survive it and a second split
// unchanged. The second split runs without an undo in between, so a split that merely added its
// result would show here as 12 frames and a second step.
TEST_F(SplitBlock, FrozenLayersStayAndAReSplitLeavesOneSplitStep)
{
    addSixCircles();
    // Centre (60, 40) and radius 3 give the box (57, 37, 6, 6) expected below, so any shift of the
    // job would show in it.
    const KEntityHandle frozen = BlockTest::circle(60, 40, 3, 5);
    documents()->addEntity(frozen);
    layerFrozenFlags[5] = true;

    // After the blocks, on its layer, without keys (the zero point may have
    // moved it: the job is moved as a whole).
    auto expectFrozenLast = [] {
        const KEntityHandle last = documents()->allEntities().last();
        EXPECT_EQ(last->layer(), 5);
        EXPECT_TRUE(last->usrExt().isEmpty());
        EXPECT_EQ(last->boundingRect(), QRectF(57, 37, 6, 6));
    };
    ASSERT_TRUE(splitter()->splitBlock());
    expectFrozenLast();
    EXPECT_EQ(onLayer(5).size(), 1);
    EXPECT_EQ(onLayer(blockLayer).size(), 6);

    ASSERT_TRUE(splitter()->splitBlock());
    EXPECT_EQ(stack()->count(), 1);
    EXPECT_EQ(onLayer(blockLayer).size(), 6);
    EXPECT_EQ(onLayer(1).size(), 6);
    expectFrozenLast();

    QSignalSpy rows(splitter(), &CSplitBlock::blockRowChanged);
    // The split is still the top step, so it is taken back by a plain undo: the index falls to 0
    // and no removal step is pushed.
    ASSERT_TRUE(splitter()->undoSplitBlock(false));
    EXPECT_EQ(stack()->index(), 0); // one undo
    EXPECT_TRUE(onLayer(blockLayer).isEmpty());
    EXPECT_EQ(onLayer(1).size(), 6);
    EXPECT_TRUE(groupOne().blocks.isEmpty());
    EXPECT_EQ(groupOne().rows, 0);
    // Without a split the splitter reports one row and one column, while the group's own grid goes
    // back to 0 rows.
    EXPECT_EQ(splitter()->blockRow(), 1);
    EXPECT_EQ(splitter()->blockCol(), 1);
    EXPECT_EQ(rows.count(), 1);
    EXPECT_FALSE(splitter()->undoSplitBlock(false)); // nothing left to take back
}

// Once edits lie above the split, a plain undo would lose them. Taking the split back must then
// remove the frames in a step of its own and leave the edited entities alone.
TEST_F(SplitBlock, TakingASplitBackKeepsLaterEdits)
{
    addSixCircles();
    ASSERT_TRUE(splitter()->splitBlock());
    KActionDispatch *dispatch = KActionDispatch::instance();
    // The edit replaces one of the split's own copies, so the removal has to cope with an entity
    // that the split step no longer finds in the document.
    const KEntityHandle copy = onLayer(1).first();
    const KEntityHandle moved = copy->translated(1, 1);
    dispatch->push(new KModifyEntityCommand({copy}, {moved}, QStringLiteral("编辑")));
    const KEntityHandle line = BlockTest::line(0, -30, 30, -30);
    dispatch->push(new KModifyEntityCommand({}, {line}, QStringLiteral("编辑")));
    ASSERT_EQ(stack()->count(), 3);

    ASSERT_TRUE(splitter()->undoSplitBlock(false));
    // Split, move, line and now the removal of the frames make four steps.
    EXPECT_EQ(stack()->count(), 4);
    EXPECT_TRUE(onLayer(blockLayer).isEmpty());
    QList<KEntityHandle> all = documents()->allEntities();
    EXPECT_TRUE(all.contains(moved));
    EXPECT_TRUE(all.contains(line));
    EXPECT_FALSE(all.contains(copy));
    EXPECT_TRUE(groupOne().blocks.isEmpty());

    // One undo takes back only the removal of the frames.
    stack()->undo();
    all = documents()->allEntities();
    EXPECT_EQ(onLayer(blockLayer).size(), 6);
    EXPECT_TRUE(all.contains(moved));
    EXPECT_TRUE(all.contains(line));

    // A re-split with the line above the split keeps the line (cut into the blocks).
    const int before = stack()->index();
    ASSERT_TRUE(splitter()->splitBlock());
    EXPECT_EQ(stack()->index(), before + 1);
    // The line at y = -30 lies below the circles' two rows and adds a third. All 3 * 3 cells get a
    // frame, also those that hold nothing.
    EXPECT_EQ(onLayer(blockLayer).size(), 9); // the line widens the grid by a row
    // The line may be cut into several pieces, so their widths are added up instead of counting
    // entities. Only flat pieces pass the height test, which leaves the circles out.
    int lineLength = 0;
    for (const KEntityHandle &e : onLayer(1))
        if (e->boundingRect().height() < 1e-6)
            lineLength += qRound(e->boundingRect().width());
    EXPECT_EQ(lineLength, 30);
    // Undoing the re-split brings back the earlier split and both edits.
    stack()->undo();
    EXPECT_TRUE(documents()->allEntities().contains(line));
    EXPECT_EQ(onLayer(blockLayer).size(), 6);
}

// Clearing the stack removes the split step but not its frames, so there is nothing to undo. The
// frames then go in a newly pushed step, and the grids of all groups are emptied with them.
TEST_F(SplitBlock, AClearedStackRemovesTheFramesInANewStep)
{
    addSixCircles();
    ASSERT_TRUE(splitter()->splitBlock());
    stack()->clear();
    ASSERT_TRUE(splitter()->undoSplitBlock(false));
    EXPECT_EQ(stack()->count(), 1);
    EXPECT_TRUE(onLayer(blockLayer).isEmpty());
    EXPECT_EQ(onLayer(1).size(), 6);
    for (const KBlockGrid &grid : CDataModelManger::instance()->blockGrids)
        EXPECT_TRUE(grid.blocks.isEmpty());
}

// A side outside 10 to 300 mm is set to the nearer limit, and the call still refuses to split.
// Both sides are checked before it gives up, so a job wrong in both gets two messages.
TEST_F(SplitBlock, BlockSizesOutsideTheGalvoLimitsAreCorrectedAndRefused)
{
    struct Case
    {
        double width, height;
        QStringList texts;
        double newWidth, newHeight;
    };
    // A width of 5 is raised to 10 and one of 500 lowered to 300; a side already within the limits
    // keeps its value.
    const Case cases[] = {
        {500, 40, {"当前分块宽度(500mm)大于振镜最大分块宽度(300mm);不能分块!"}, 300, 40},
        {5, 40, {"当前分块宽度(5mm)小于振镜最小分块宽度(10mm);不能分块!"}, 10, 40},
        {40, 400, {"当前分块高度(400mm)大于振镜最大分块高度(300mm);不能分块!"}, 40, 300},
        {500, 400,
         {"当前分块宽度(500mm)大于振镜最大分块宽度(300mm);不能分块!",
          "当前分块高度(400mm)大于振镜最大分块高度(300mm);不能分块!"},
         300, 300},
    };
    addSixCircles();
    for (const Case &c : cases) {
        // Fresh dialogs for each case, so that boxTexts() holds only the messages of that case.
        newDialogs();
        setUser("blockWidth", c.width);
        setUser("blockHeight", c.height);
        // Built after the sizes are set, so that it counts the correction alone: one signal for
        // 500 to 300, none in the case where only the height is wrong.
        QSignalSpy widthChanged(CUserParaConfig::instance(), &CUserParaConfig::blockWidthChanged);
        EXPECT_FALSE(splitter()->splitBlock());
        EXPECT_EQ(boxTexts(), c.texts);
        EXPECT_EQ(CUserParaConfig::instance()->blockWidth(), c.newWidth);
        EXPECT_EQ(CUserParaConfig::instance()->blockHeight(), c.newHeight);
        EXPECT_EQ(CUserParaManager::instance()->blockWidth(), c.newWidth);
        EXPECT_EQ(widthChanged.count(), c.width != c.newWidth ? 1 : 0);
        // A refusal leaves the stack empty and the six circles without frames.
        EXPECT_EQ(stack()->count(), 0);
        EXPECT_EQ(documents()->allEntities().size(), 6);
    }
    ASSERT_FALSE(dialogs->messages().isEmpty());
    EXPECT_TRUE(dialogs->messages().first().title.isEmpty());
}

// Two refusals with different causes: nothing left to split because the only used layer is frozen,
// and a job that was loaded with its blocks already in place.
TEST_F(SplitBlock, LoadedSplitJobsAndEmptySelectionsAreRefused)
{
    addSixCircles();
    layerFrozenFlags[1] = true;
    EXPECT_FALSE(splitter()->splitBlock());
    EXPECT_EQ(boxTexts(), QStringList{"没有选择孔！"});
    EXPECT_EQ(stack()->count(), 0);
    layerFrozenFlags[1] = false;

    // A job opened with blocks: no new split; the frames can only be dropped.
    ASSERT_TRUE(splitter()->splitBlock());
    // Leaves the frames in the document without a step that made them, the state of a job opened
    // with blocks.
    stack()->clear();
    CDataModelManger::instance()->splitJobLoaded = true;
    newDialogs();
    EXPECT_FALSE(splitter()->splitBlock());
    EXPECT_EQ(boxTexts(), QStringList{"vks模式下不可再分块!"});
    // Called with true, undoSplitBlock reports success but keeps the frames and pushes nothing.
    // Only the call with false below drops them, in one step.
    EXPECT_TRUE(splitter()->undoSplitBlock(true));
    EXPECT_EQ(onLayer(blockLayer).size(), 6);
    EXPECT_EQ(stack()->count(), 0);
    EXPECT_TRUE(splitter()->undoSplitBlock(false));
    EXPECT_TRUE(onLayer(blockLayer).isEmpty());
    EXPECT_EQ(onLayer(1).size(), 6);
    EXPECT_EQ(stack()->count(), 1);
}

// With platform flying, xFirst decides which side becomes the flying distance of 30: the height
// when it is false, the width when it is true. The other side follows from the block size and the
// coil scale of its own axis.
TEST_F(SplitBlock, PlatformFlyingSetsOneSideToTheFlyingDistance)
{
    addSixCircles();
    flyingCut.platFly = true;
    coil.scaling = true;
    coil.scaleX = 0.002;
    coil.scaleY = -0.003;
    ASSERT_TRUE(splitter()->splitBlock());
    // The coil scale makes the free side smaller whatever its sign: 0.002 in X gives a width of
    // 37.999, and -0.003 in Y gives a height of 36.999 further down.
    EXPECT_NEAR(groupOne().blockWidth, 37.999, 1e-9);
    EXPECT_NEAR(groupOne().blockHeight, 30, 1e-9);

    flyingCut.xFirst = true;
    ASSERT_TRUE(splitter()->splitBlock());
    EXPECT_NEAR(groupOne().blockWidth, 30, 1e-9);
    EXPECT_NEAR(groupOne().blockHeight, 36.999, 1e-9);
    EXPECT_EQ(stack()->count(), 1);

    // A flying distance of 0 leaves no block: refused, and the split stays as it was.
    flyingCut.distance = 0;
    // Notes the state of the standing split, since a refused re-split has to leave the entities,
    // the row and column counts and the group as they are.
    const int rows = splitter()->blockRow(), cols = splitter()->blockCol();
    const QList<KEntityHandle> before = documents()->allEntities();
    EXPECT_FALSE(splitter()->splitBlock());
    EXPECT_EQ(boxTexts(), QStringList{"分块失败，请检查分块参数是否有误！"});
    EXPECT_EQ(stack()->count(), 1);
    // An index of 0 would mean that the earlier split was undone to make room for the new one and
    // never brought back.
    EXPECT_EQ(stack()->index(), 1);
    EXPECT_EQ(documents()->allEntities(), before);
    EXPECT_EQ(splitter()->blockRow(), rows);
    EXPECT_EQ(splitter()->blockCol(), cols);
    EXPECT_NEAR(groupOne().blockWidth, 30, 1e-9);
}

// Splitting one layer fills only that layer's group: layer 3 writes blockGrids[2], while group 1
// stays empty. The entities to split come from sourceEntities; those in otherEntities pass through
// without keys, even when they lie on the same layer.
TEST_F(SplitBlock, ALayerSplitWritesItsOwnGroupAndKeepsTheRest)
{
    CDataModelManger *manager = CDataModelManger::instance();
    const KEntityHandle a = BlockTest::circle(20, 20, 2, 3), b = BlockTest::circle(60, 20, 2, 3);
    const KEntityHandle unselected = BlockTest::circle(100, 20, 2, 3);
    const KEntityHandle other = BlockTest::circle(20, 60, 2, 1);
    for (const KEntityHandle &e : {a, b, unselected, other})
        documents()->addEntity(e);
    manager->sourceEntities = {a, b};
    manager->otherEntities = {unselected, other};
    // Switched off beforehand to show that the split turns the frames' layer visible again.
    layerVisibleFlags[blockLayer] = false;

    splitter()->splitBlockLayer(3, true);

    const KBlockGrid &group = manager->blockGrids[2];
    ASSERT_EQ(group.blocks.size(), 2);
    EXPECT_NEAR(group.blockHeight, 30, 1e-9);
    for (const KBlockRecordPtr &block : group.blocks) {
        EXPECT_EQ(key(block->frame, KBlockKeys::BlockGroup), 3);
        for (const KEntityHandle &e : block->entities)
            EXPECT_EQ(key(e, KBlockKeys::BlockGroupIndex), 3);
    }
    const QList<KEntityHandle> all = documents()->allEntities();
    // Two frames, two copies and the two untouched circles. The untouched ones come last, with the
    // layer 1 circle ahead of the layer 3 one, although both were added and listed the other way
    // round.
    ASSERT_EQ(all.size(), 6);
    EXPECT_EQ(all.mid(4), (QList<KEntityHandle>{other, unselected}));
    EXPECT_TRUE(other->usrExt().isEmpty());
    EXPECT_TRUE(layerVisibleFlags[blockLayer]);
    EXPECT_TRUE(manager->blockGrids[0].blocks.isEmpty());
    EXPECT_TRUE(log->contains("nLayerIndex = 3"));
    const QStringList texts = log->texts();
    const int layerLine = texts.indexOf(QRegularExpression("nLayerIndex = 3"));
    // indexOf gives -1 for a line that is not found, and -1 would pass the order check below; this
    // check rules that out.
    EXPECT_GE(layerLine, 0);
    EXPECT_LT(layerLine, texts.indexOf(QRegularExpression("Rows 1")));
    EXPECT_EQ(stack()->count(), 1);
    EXPECT_TRUE(KSplitStepCommand::splitStepOnTop(stack()));
}

// Splitting a given list goes on the stack as one step too, and undoing it brings back the very
// same handles in their old order.
TEST_F(SplitBlock, AListSplitIsOneStepAndRefusalsPushNothing)
{
    const QList<KEntityHandle> list = {BlockTest::circle(20, 20, 2), BlockTest::circle(60, 20, 2)};
    for (const KEntityHandle &e : list)
        documents()->addEntity(e);
    splitter()->splitBlockByEntityList(list);
    EXPECT_EQ(onLayer(blockLayer).size(), 2);
    EXPECT_EQ(stack()->count(), 1);
    EXPECT_EQ(splitter()->blockCol(), 2);
    stack()->undo();
    EXPECT_EQ(documents()->allEntities(), list);

    // A width of 0 is not corrected to the limit here but refused with the general message. The
    // stack stays at index 0, and blockCol() keeps the 2 of the earlier split, which the undo did
    // not reset either.
    setUser("blockWidth", 0.0);
    splitter()->splitBlockByEntityList(list);
    EXPECT_EQ(boxTexts(), QStringList{"分块失败，请检查分块参数是否有误！"});
    EXPECT_EQ(stack()->index(), 0);
    EXPECT_EQ(splitter()->blockCol(), 2);
}

// The order type comes from one of three sources: the user's cut order, the flying direction when
// platform flying is on, or the layer's own lists when a layer split runs under mixed cutting. The
// layer's process mode then picks which of its lists counts.
TEST_F(SplitBlock, OrderTypeFollowsCutOrderFlyingAndTheLayerUnderMixedCutting)
{
    LayerParameter *layers = LayerParameter::instance();
    const QList<int> processMode = layers->processMode(), layerCutOrder = layers->cutOrder();
    const QList<int> scanX = layers->flyScanOrderX(), scanY = layers->flyScanOrderY();
    // Starts from the saved lists on every call, so nothing of an earlier call remains. Filling
    // them up to 13 entries makes sure that index 3 exists.
    auto setLayer3 = [&](int mode, int cut, int x, int y) {
        QList<int> m = processMode, c = layerCutOrder, sx = scanX, sy = scanY;
        while (m.size() < 13) m << 0;
        while (c.size() < 13) c << 0;
        while (sx.size() < 13) sx << 0;
        while (sy.size() < 13) sy << 0;
        m[3] = mode, c[3] = cut, sx[3] = x, sy[3] = y;
        layers->setProcessMode(m);
        layers->setCutOrder(c);
        layers->setFlyScanOrderX(sx);
        layers->setFlyScanOrderY(sy);
    };
    // The type the grid of group g gets, read back from the order it was put in.
    auto typeOf = [&](int group, bool layerSplit) {
        KBlockGrid &grid = CDataModelManger::instance()->blockGrids[group - 1];
        grid.clear();
        grid.rows = 2;
        grid.cols = 3;
        // Fills the grid in base order: p = 5 becomes row 2, column 3. Any other sequence found
        // afterwards is the work of modifyBlockOrderType.
        for (int p = 0; p < 6; ++p)
            grid.blocks << KBlockRecordPtr(new KBlockRecord(1, 1, p % 3, p / 3, p / 3 + 1, p % 3 + 1));
        EXPECT_FALSE(splitter()->modifyBlockOrderType(group, layerSplit));
        QList<int> order;
        for (const KBlockRecordPtr &b : grid.blocks)
            order << (b->rowIndex - 1) * 3 + b->colIndex - 1;
        // Finds the type by comparing the sequence with that of each type from 0 to 8. The first
        // match counts, and -1 means that the order belongs to none of them.
        for (int type = 0; type <= 8; ++type)
            if (KBlockOrder::visitSequence(2, 3, type) == order)
                return type;
        return -1;
    };
    setUser("cutOrder", 4);
    EXPECT_EQ(typeOf(1, false), 4);
    flyingCut.platFly = true;
    flyingCut.xFirst = true;
    // Platform flying overrides the cut order of 4: type 0 with xFirst, type 1 without.
    EXPECT_EQ(typeOf(1, false), 0);
    flyingCut.xFirst = false;
    EXPECT_EQ(typeOf(1, false), 1);

    setLayer3(1, 0, 4, 2);
    EXPECT_EQ(typeOf(3, true), 1); // without mixed cutting the layer rule is off
    CGlobalParameter::instance()->setMixCut(true);
    // In process mode 1 the layer's scan order decides, the Y list without xFirst and the X list
    // with it: y = 2 gives type 5, x = 4 gives type 8.
    EXPECT_EQ(typeOf(3, true), 5);
    flyingCut.xFirst = true;
    EXPECT_EQ(typeOf(3, true), 8);
    // In mode 0 the layer's cut order is the type itself, even with platform flying on. Mode 2
    // below ignores that same 6 and gives 0.
    setLayer3(0, 6, 0, 0);
    EXPECT_EQ(typeOf(3, true), 6);
    setLayer3(2, 6, 0, 0);
    EXPECT_EQ(typeOf(3, true), 0);

    struct Case
    {
        bool prior;
        int x, y, type;
    };
    // The X and Y lists map to types differently: 0 gives type 1 by Y but 0 by X, and 3 gives 6 by
    // Y but 7 by X. The values 7 and 9 have no entry of their own and give 0.
    const Case flying[] = {{false, 0, 0, 1}, {false, 0, 1, 2}, {false, 0, 3, 6}, {false, 0, 7, 0},
                           {true, 0, 0, 0},  {true, 1, 0, 3},  {true, 3, 0, 7},  {true, 9, 0, 0}};
    for (const Case &c : flying) {
        flyingCut.xFirst = c.prior;
        setLayer3(1, 0, c.x, c.y);
        EXPECT_EQ(CSplitBlock::blockOrderTypeOfLayer(3), c.type) << c.prior << " " << c.x << " " << c.y;
    }
    // LayerParameter is one shared instance, so its lists are put back for the tests that follow.
    // The checks above are all EXPECT, because a failing ASSERT would return before these lines.
    layers->setProcessMode(processMode);
    layers->setCutOrder(layerCutOrder);
    layers->setFlyScanOrderX(scanX);
    layers->setFlyScanOrderY(scanY);
}
