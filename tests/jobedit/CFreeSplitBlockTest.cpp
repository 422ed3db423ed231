/*
 * Splits a drawing into blocks of one fixed size, each centred on a hole, and checks what the
 * split leaves behind. A call of executeSplitBlock() reads the sizes and the row and column counts
 * from the shared splitter object, and its results are then read in three places: the frames on
 * blockLayer, the records of groupOne() and the undo stack. The helpers number the same frames
 * once by position and once by list order, so that the cutting order and the record order can be
 * compared. Tests with several parts empty the job in between, because a job that already holds
 * frames is refused.
 */
#include "SplitFixture.h"

#include "editor/KModifyEntityCommand.h"
#include "jobedit/CFreeSplitBlock.h"
#include "jobedit/KSplitStepCommand.h"
#include "tests/documents/DxfTestSupport.h"

#include <QSignalSpy>

namespace {

// The base setting for these tests is a 15 x 15 block, a 3 x 3 grid and a scanner limit of 50 x
// 50, which suits the nine holes at pitch 20: neighbouring frames stay 5 apart.
class FreeSplit : public SplitFixture
{
protected:
    void SetUp() override
    {
        // The settings below sit in shared instances and keep their values from one test to the
        // next. Tests in this class leave other sizes and counts behind, such as 10 x 50 or 2 x 4,
        // so all of them are written again here.
        SplitFixture::SetUp();
        GalvoSettingParameter::instance()->setMaxBlockWidth(50);
        GalvoSettingParameter::instance()->setMaxBlockHeight(50);
        free()->setFreeSplitlockWidth(15);
        free()->setFreeSplitBlockHeight(15);
        free()->setRow(3);
        free()->setCol(3);
    }

    static CFreeSplitBlock *free() { return CFreeSplitBlock::instance(); }

    // Nine holes of radius 2 in three rows of three at pitch 20, from (20, 20).
    static void addNineHoles()
    {
        for (double y : {20.0, 40.0, 60.0})
            for (double x : {20.0, 40.0, 60.0})
                documents()->addEntity(BlockTest::circle(x, y, 2, 1));
    }

    // "blockIndex" of the frames listed by base position (row from the bottom, then x).
    static QList<int> indexByPosition()
    {
        QList<int> out;
        QList<KEntityHandle> frames = onLayer(blockLayer);
        // Rows are told apart by the rounded y, so that rounding noise in a centre cannot break a
        // row up: 20.0000001 and 20 both round to 20 and are then ordered by x.
        std::sort(frames.begin(), frames.end(), [](const KEntityHandle &a, const KEntityHandle &b) {
            const QPointF ca = a->boundingRect().center(), cb = b->boundingRect().center();
            return qRound(ca.y()) != qRound(cb.y()) ? ca.y() < cb.y() : ca.x() < cb.x();
        });
        for (const KEntityHandle &frame : frames)
            out << key(frame, KBlockKeys::BlockIndex);
        return out;
    }

    // The entity edit of the split step on top of the stack.
    static const KModifyEntityCommand &lastEdit()
    {
        // index() - 1 is the command executed last, not the last one in the list, which matters
        // once something has been undone. A split must have been pushed before the call: with
        // index 0 there is no command to read the child from.
        const QUndoCommand *step = stack()->command(stack()->index() - 1);
        // The last child has to be the entity edit, since the cast result is dereferenced
        // unchecked. The reference lives only as long as the step stays on the stack.
        return *dynamic_cast<const KModifyEntityCommand *>(step->child(step->childCount() - 1));
    }

    // Reads the numbers in record order. A result of 0, 1, 2 and so on means that the records
    // themselves are sorted by number, which the frames' positions alone would not show.
    static QList<int> listIndexes()
    {
        QList<int> out;
        for (const KBlockRecordPtr &block : groupOne().blocks)
            out << key(block->frame, KBlockKeys::BlockIndex);
        return out;
    }
};

} // namespace

TEST_F(FreeSplit, NineHolesFromADrawingGetCentredBlocksInTheCutOrder)
{
    DxfTest::python(R"(
doc = ezdxf.new('R2000')
doc.layers.add('1')
m = doc.modelspace()
for y in (20, 40, 60):
    for x in (20, 40, 60):
        m.add_circle((x, y), 2, dxfattribs={'layer': '1'})
doc.saveas('nine.dxf')
)");
    ASSERT_TRUE(documents()->openFile(VarnokTest::workDir() + QStringLiteral("/nine.dxf")));
    // Emptied after the file is opened, so that the count of 1 further down can only be the
    // split's own step.
    stack()->clear();
    ASSERT_EQ(onLayer(1).size(), 9);
    // A line on layer 0, outside the holes. It gets no block and no keys, and the same handle must
    // come through the split.
    const KEntityHandle mark = BlockTest::line(0, -10, 5, -10, 0);
    documents()->addEntity(mark);
    const QRectF markBox = mark->boundingRect();

    free()->executeSplitBlock();

    const QList<KEntityHandle> frames = onLayer(blockLayer);
    ASSERT_EQ(frames.size(), 9);
    EXPECT_TRUE(layerFrozenFlags[blockLayer]);
    for (const KEntityHandle &frame : frames) {
        const QRectF box = frame->boundingRect();
        EXPECT_NEAR(box.width(), 15, 1e-9);
        EXPECT_NEAR(box.height(), 15, 1e-9);
        // The holes sit at x = 20, 40 and 60, so a frame centred on its hole has a rounded x that
        // divides by 20. A frame laid out from a corner would miss this.
        EXPECT_EQ(qRound(box.center().x()) % 20, 0);
        EXPECT_EQ(frame->usrExt().value(KBlockKeys::EntType).toString(), KBlockKeys::BlockEnt);
        // RowIndex is 1 on all nine frames, including those of the second and third rows, so it
        // cannot be used to find a frame's row. The order is in BlockIndex.
        EXPECT_EQ(key(frame, KBlockKeys::RowIndex), 1);
        EXPECT_EQ(key(frame, KBlockKeys::BlockGroup), 1);
    }
    // Bottom row from the left, middle row from the right, top row from the left.
    EXPECT_EQ(indexByPosition(), (QList<int>{0, 1, 2, 5, 4, 3, 6, 7, 8}));
    EXPECT_EQ(listIndexes(), (QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
    // Each hole's copy carries the number of the frame around it.
    for (const KEntityHandle &hole : onLayer(1)) {
        EXPECT_EQ(hole->usrExt().value(KBlockKeys::EntType).toString(), KBlockKeys::CutEnt);
        EXPECT_EQ(key(hole, KBlockKeys::BlockGroupIndex), 1);
        // Stays -1 when no frame encloses the hole, which then fails the comparison below. At most
        // one frame can match: the first spans 12.5 to 27.5 and the next begins at 32.5.
        int around = -1;
        for (const KEntityHandle &frame : frames)
            if (frame->boundingRect().contains(hole->boundingRect()))
                around = key(frame, KBlockKeys::BlockIndex);
        EXPECT_EQ(key(hole, KBlockKeys::EntInblockPosIndex), around);
    }
    EXPECT_EQ(groupOne().rows, 3);
    EXPECT_EQ(groupOne().cols, 3);
    EXPECT_EQ(groupOne().blocks.size(), 9);
    EXPECT_TRUE(log->contains(QStringLiteral("分块总数:9")));
    EXPECT_EQ(stack()->count(), 1);
    EXPECT_EQ(stack()->text(0), QStringLiteral("编辑"));
    EXPECT_TRUE(KSplitStepCommand::splitStepOnTop(stack()));
    // The layer 0 line is part of the edit's new list, at its end, as the same handle and not a
    // copy. Its box and its empty keys are checked next.
    EXPECT_EQ(lastEdit().newList().last(), mark);
    EXPECT_EQ(mark->boundingRect(), markBox);
    EXPECT_TRUE(mark->usrExt().isEmpty());

    // The split back-end takes it back in one step.
    ASSERT_TRUE(splitter()->undoSplitBlock(false));
    EXPECT_TRUE(onLayer(blockLayer).isEmpty());
    EXPECT_EQ(onLayer(1).size(), 9);
}

TEST_F(FreeSplit, OtherCountsStayInBaseOrderAndCloseCentresShareARow)
{
    // Rows and columns that do not account for the blocks: base order, grid untouched.
    addNineHoles();
    // 2 x 4 makes 8 places for 9 blocks. The counts then do not fit, the middle row is not
    // reversed and the grid's rows and cols stay 0.
    free()->setRow(2);
    free()->setCol(4);
    free()->executeSplitBlock();
    EXPECT_EQ(indexByPosition(), (QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(listIndexes(), (QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(groupOne().rows, 0);
    EXPECT_EQ(groupOne().cols, 0);

    // Centres 5e-7 apart in y are one row, ordered by x.
    clearJob();
    // The right hole is lower by 5e-7 and is also added first, so both a strict sort by y and the
    // document order would put it first. Only treating the two as one row gives the left hole
    // number 0.
    const KEntityHandle right = BlockTest::circle(30, 10, 2, 1), left = BlockTest::circle(10, 10 + 5e-7, 2, 1);
    documents()->addEntity(right);
    documents()->addEntity(left);
    // 1 x 2 matches the two blocks, so this time the counts are written to the grid.
    free()->setRow(1);
    free()->setCol(2);
    free()->executeSplitBlock();
    ASSERT_EQ(groupOne().blocks.size(), 2);
    EXPECT_NEAR(groupOne().blocks.at(0)->centreX, 10, 1e-9);
    EXPECT_EQ(listIndexes(), (QList<int>{0, 1}));
    EXPECT_EQ(key(groupOne().blocks.at(0)->entities.first(), KBlockKeys::EntInblockPosIndex), 0);
    EXPECT_EQ(key(groupOne().blocks.at(1)->entities.first(), KBlockKeys::EntInblockPosIndex), 1);
    EXPECT_EQ(groupOne().rows, 1);
    EXPECT_EQ(groupOne().cols, 2);
}

TEST_F(FreeSplit, LayerZeroOnlyGivesNoBlockAndASplitJobIsRefused)
{
    // The line is 100 long, well beyond the block and the scanner limit, but layer 0 is neither
    // framed nor measured, so no message appears.
    const KEntityHandle a = BlockTest::circle(10, 10, 2, 0), b = BlockTest::line(0, 0, 100, 0, 0);
    documents()->addEntity(a);
    documents()->addEntity(b);
    free()->executeSplitBlock();
    EXPECT_TRUE(onLayer(blockLayer).isEmpty());
    EXPECT_EQ(documents()->allEntities(), (QList<KEntityHandle>{a, b}));
    // A split that finds nothing to frame still pushes its step and logs a total of 0.
    EXPECT_EQ(stack()->count(), 1);
    EXPECT_TRUE(log->contains(QStringLiteral("分块总数:0")));
    EXPECT_TRUE(boxTexts().isEmpty());

    // A job holding frames (here from the automatic split) is not split again.
    clearJob();
    addSixCircles();
    ASSERT_TRUE(splitter()->splitBlock());
    const QList<KEntityHandle> before = documents()->allEntities();
    newDialogs();
    free()->executeSplitBlock();
    EXPECT_EQ(boxTexts(), QStringList{"vks模式下不可再分块!"});
    EXPECT_EQ(documents()->allEntities(), before);
    // The single step is the automatic split's own; the refused call adds none.
    EXPECT_EQ(stack()->count(), 1);

    clearJob();
    addNineHoles();
    // The flag alone is enough for the refusal: this job has holes and no frames, and the stack
    // stays empty.
    CDataModelManger::instance()->splitJobLoaded = true;
    newDialogs();
    free()->executeSplitBlock();
    EXPECT_EQ(boxTexts(), QStringList{"vks模式下不可再分块!"});
    EXPECT_EQ(stack()->count(), 0);
}

TEST_F(FreeSplit, SizesOutsideTheGalvoAreCorrectedAndHolesLargerThanABlockStopIt)
{
    GalvoSettingParameter::instance()->setMinBlockWidth(10);
    GalvoSettingParameter::instance()->setMinBlockHeight(10);
    addNineHoles();
    struct Case
    {
        double width, height;
        QStringList texts;
        double newWidth, newHeight;
    };
    // A size outside the limits is replaced by the limit it crossed: 60 becomes 50 and 5 becomes
    // 10. Width and height are both checked on one press, so the third case shows two messages,
    // width first.
    const Case cases[] = {
        {60, 15, {"当前分块宽度(60mm)大于振镜最大分块宽度(50mm);不能分块!"}, 50, 15},
        {15, 5, {"当前分块高度(5mm)小于振镜最小分块高度(10mm);不能分块!"}, 15, 10},
        {5, 60, {"当前分块宽度(5mm)小于振镜最小分块宽度(10mm);不能分块!",
                 "当前分块高度(60mm)大于振镜最大分块高度(50mm);不能分块!"}, 10, 50},
    };
    for (const Case &c : cases) {
        newDialogs();
        free()->setFreeSplitlockWidth(c.width);
        free()->setFreeSplitBlockHeight(c.height);
        // Created after the setters, so that it counts only the correction. In the second case the
        // width of 15 is within the limits and no signal is due.
        QSignalSpy widthChanged(free(), &CFreeSplitBlock::freeSplitlockWidthChanged);
        free()->executeSplitBlock();
        EXPECT_EQ(boxTexts(), c.texts);
        EXPECT_EQ(free()->freeSplitlockWidth(), c.newWidth);
        EXPECT_EQ(free()->freeSplitBlockHeight(), c.newHeight);
        EXPECT_EQ(widthChanged.count(), c.width != c.newWidth ? 1 : 0);
        EXPECT_EQ(stack()->count(), 0);
        EXPECT_TRUE(onLayer(blockLayer).isEmpty());
    }
    // The next press splits with the corrected sizes.
    newDialogs();
    // The last case left 10 x 50. Frames 50 high overlap at a row pitch of 20, yet each hole still
    // gets its own, so there are nine.
    free()->executeSplitBlock();
    EXPECT_TRUE(boxTexts().isEmpty());
    EXPECT_EQ(onLayer(blockLayer).size(), 9);
    EXPECT_NEAR(onLayer(blockLayer).first()->boundingRect().width(), 10, 1e-9);

    // A hole wider, or taller, than the block: logged, shown, nothing split.
    struct Hole
    {
        double w, h;
        QString text;
    };
    // Each shape exceeds the 15 x 15 block by 1 in one direction only, so each of the two messages
    // is tested alone.
    const Hole holes[] = {{16, 4, "选择的孔宽度超过振镜分块宽度，不能分块!"},
                          {4, 16, "选择的孔高度超过振镜分块高度，不能分块!"}};
    for (const Hole &hole : holes) {
        clearJob();
        newDialogs();
        log->clear();
        free()->setFreeSplitlockWidth(15);
        free()->setFreeSplitBlockHeight(15);
        addNineHoles();
        // Three points are enough, as their bounding box is exactly w by h. One oversized shape
        // stops the split for the nine fitting holes as well.
        documents()->addEntity(BlockTest::polyline({{100, 100}, {100 + hole.w, 100}, {100 + hole.w, 100 + hole.h}}));
        free()->executeSplitBlock();
        EXPECT_EQ(boxTexts(), QStringList{hole.text});
        EXPECT_TRUE(log->contains(hole.text));
        EXPECT_EQ(stack()->count(), 0);
    }

    // The same size on layer 0 is carried over, not checked.
    clearJob();
    newDialogs();
    addNineHoles();
    // 16 long against a block width of 15, the size refused above, but on layer 0.
    const KEntityHandle wide = BlockTest::line(0, -20, 16, -20, 0);
    documents()->addEntity(wide);
    free()->executeSplitBlock();
    EXPECT_TRUE(boxTexts().isEmpty());
    EXPECT_EQ(onLayer(blockLayer).size(), 9);
    EXPECT_EQ(lastEdit().newList().last(), wide);
    EXPECT_TRUE(documents()->allEntities().contains(wide));
}
