/*
 * Builds blocks by hand in two ways, framing the current selection or laying out a whole grid from
 * one base block, and takes them back again. Each addition or grid split is one step on the undo
 * stack, which adds the frames, writes keys on the holes and fills the records of groupOne().
 * Taking back uses the stack when the split step is on top and otherwise removes the frames in a
 * new step, so that later edits survive. The grid split needs its base size and pitch beforehand,
 * from getBaseData() and getDistance() or from setBase().
 */
#include "ManualBlockFixture.h"

#include "editor/KModifyEntityCommand.h"

#include <QSignalSpy>

namespace {

// Messages are checked both in the dialogs and in the log, because a refusal may have to appear in
// either or both.
class ManualSplit : public ManualBlockFixture
{
protected:
    bool loggedAtInfo(const QString &text) const
    {
        for (const VarnokTest::LoggedMessage &m : log->messages())
            if (m.text == text && m.type == QtInfoMsg)
                return true;
        return false;
    }

    // The frames' boxes of group 1's records, in list order.
    static QList<QRectF> recordFrames()
    {
        QList<QRectF> out;
        for (const KBlockRecordPtr &b : groupOne().blocks)
            out << (b->frame ? b->frame->boundingRect() : QRectF());
        return out;
    }

    // Two single additions: holes around (10, 10) and around (100, 100).
    void addTwoBlocks()
    {
        const KEntityHandle a = add(BlockTest::circle(10, 10, 2));
        const KEntityHandle b = add(BlockTest::circle(100, 100, 2));
        // addDataBlock() works on the current selection, so each hole is selected just before its
        // call. This leaves two steps on the stack and the frames numbered 0 and 1.
        select({a});
        manual->addDataBlock();
        select({b});
        manual->addDataBlock();
        ASSERT_EQ(onLayer(blockLayer).size(), 2);
    }
};

} // namespace

TEST_F(ManualSplit, DefaultsComeFromTheScannerAndWritesSignalOnlyOnChange)
{
    GalvoSettingParameter::instance()->setMaxBlockWidth(70);
    GalvoSettingParameter::instance()->setMaxBlockHeight(60);
    // A new object instead of the shared one: the maxima are taken from the scanner settings on
    // construction, so those are set first.
    CManualSplitBlock fresh;
    EXPECT_EQ(fresh.row(), 1);
    EXPECT_EQ(fresh.col(), 1);
    EXPECT_EQ(fresh.blockSizeOffset(), 0.5);
    EXPECT_EQ(fresh.maxBlockWidth(), 70);
    EXPECT_EQ(fresh.maxBlockHeight(), 60);
    EXPECT_EQ(fresh.offsetX(), 0);
    QSignalSpy rows(&fresh, &CManualSplitBlock::rowChanged);
    // 1 is already the default and the second 3 repeats the first, so only one of the three writes
    // changes the value and signals.
    fresh.setRow(1);
    fresh.setRow(3);
    fresh.setRow(3);
    EXPECT_EQ(rows.count(), 1);
    // Writing by name returns true only for a declared property, so this also shows that baseX can
    // be reached through Qt's property system.
    EXPECT_TRUE(fresh.setProperty("baseX", 2.5));
    EXPECT_EQ(fresh.baseX(), 2.5);
}

TEST_F(ManualSplit, AnAdditionFramesTheSelectionAndKeysItsHoles)
{
    // The holes cover 8 to 38 in x and 8 to 28 in y. The margin of 0.5 on each side makes the
    // frame 31 x 21 with its centre at (23, 18).
    const KEntityHandle left = add(BlockTest::circle(10, 10, 2));
    const KEntityHandle right = add(BlockTest::circle(36, 26, 2)); // together 30 x 20
    const KEntityHandle mark = add(BlockTest::line(15, 15, 20, 15, 0));
    const KEntityHandle other = add(BlockTest::circle(100, 100, 2));
    CDataModelManger::instance()->blockGrids[0].rows = 7; // the grid's own figures stay
    select({left, right, mark});

    manual->addDataBlock();

    const QList<KEntityHandle> frames = onLayer(blockLayer);
    ASSERT_EQ(frames.size(), 1);
    const KEntityHandle frame = frames.first();
    EXPECT_TRUE(layerFrozenFlags[blockLayer]);
    // A closed outline: it starts at the top left, runs counter-clockwise and repeats the first
    // corner at the end.
    const std::vector<QPointF> corners = {{7.5, 28.5}, {7.5, 7.5}, {38.5, 7.5}, {38.5, 28.5}, {7.5, 28.5}};
    EXPECT_EQ(BlockTest::vertices(frame), corners);
    const QVariantMap keys = frame->usrExt();
    EXPECT_EQ(keys.size(), 9);
    EXPECT_EQ(keys.value(KBlockKeys::EntType).toString(), KBlockKeys::BlockEnt);
    EXPECT_DOUBLE_EQ(keys.value(KBlockKeys::BlockWidth).toDouble(), 31);
    EXPECT_DOUBLE_EQ(keys.value(KBlockKeys::BlockHeight).toDouble(), 21);
    EXPECT_DOUBLE_EQ(keys.value(KBlockKeys::RefPointX).toDouble(), 23);
    EXPECT_DOUBLE_EQ(keys.value(KBlockKeys::RefPointY).toDouble(), 18);
    EXPECT_EQ(key(frame, KBlockKeys::RowIndex), 1);
    EXPECT_EQ(key(frame, KBlockKeys::ColIndex), 1);
    EXPECT_EQ(key(frame, KBlockKeys::BlockIndex), 0);
    EXPECT_EQ(key(frame, KBlockKeys::BlockGroup), 1);
    for (const KEntityHandle &hole : {left, right}) {
        EXPECT_EQ(hole->usrExt().size(), 3);
        EXPECT_EQ(hole->usrExt().value(KBlockKeys::EntType).toString(), KBlockKeys::CutEnt);
        EXPECT_EQ(key(hole, KBlockKeys::EntInblockPosIndex), 0);
        EXPECT_EQ(key(hole, KBlockKeys::BlockGroupIndex), 1);
    }
    // The layer 0 line was selected too. It gets no keys but is listed in the block's record,
    // hence the three entities below.
    EXPECT_TRUE(mark->usrExt().isEmpty());
    EXPECT_TRUE(other->usrExt().isEmpty());

    const KBlockGrid &grid = groupOne();
    ASSERT_EQ(grid.blocks.size(), 1);
    const KBlockRecord &record = *grid.blocks.first();
    EXPECT_EQ(record.frame, frame);
    EXPECT_EQ(record.entities.size(), 3);
    EXPECT_TRUE(record.entities.contains(mark));
    // For a block added by hand the record's own size, centre and indexes stay 0. Size and centre
    // have to be read from the frame's keys.
    EXPECT_EQ(record.width, 0);
    EXPECT_EQ(record.centreX, 0);
    EXPECT_EQ(record.rowIndex, 0);
    EXPECT_EQ(record.colIndex, 0);
    EXPECT_EQ(grid.rows, 7);
    EXPECT_EQ(grid.cols, 0);
    EXPECT_EQ(stack()->count(), 1);
    EXPECT_EQ(stack()->text(0), QStringLiteral("编辑"));
    EXPECT_TRUE(KSplitStepCommand::splitStepOnTop(stack()));

    // The next one counts the frames already there.
    select({other});
    manual->addDataBlock();
    ASSERT_EQ(groupOne().blocks.size(), 2);
    const KEntityHandle second = groupOne().blocks.last()->frame;
    // The number is the count of frames already present, so the second block gets 1.
    EXPECT_EQ(key(second, KBlockKeys::BlockIndex), 1);
    EXPECT_EQ(key(other, KBlockKeys::EntInblockPosIndex), 1);
    // The hole covers 98 to 102 and the margin is 0.5 on each side, so the frame is 5 x 5 and
    // starts at 97.5.
    EXPECT_EQ(box(second), QRectF(97.5, 97.5, 5, 5));
    EXPECT_EQ(stack()->count(), 2);
    EXPECT_TRUE(dialogs->messages().isEmpty());
}

TEST_F(ManualSplit, AdditionsThatAreRefusedChangeNothing)
{
    GalvoSettingParameter::instance()->setMaxBlockWidth(50);
    GalvoSettingParameter::instance()->setMaxBlockHeight(50);
    const KEntityHandle a = add(BlockTest::circle(0, 0, 1));
    // Together the two holes reach from x = -1 to x = 60, beyond the limit of 50 even before a
    // margin is added.
    const KEntityHandle b = add(BlockTest::circle(59, 0, 1)); // 60 wide

    manual->addDataBlock();
    EXPECT_EQ(boxTexts(), QStringList{"没有选择孔，不能添加块"});
    EXPECT_TRUE(loggedAtInfo("没有选择孔，不能添加块"));

    newDialogs();
    select({a, b});
    // Any operation other than "select" will do; it shows that the refusal also puts the operation
    // back.
    KActionDispatch::instance()->setCurrentOperation(QStringLiteral("drag"));
    manual->addDataBlock();
    ASSERT_EQ(boxTexts(), QStringList{"选择的孔范围超过振镜最大范围，不能添加块!"});
    EXPECT_TRUE(dialogs->messages().first().title.isEmpty());
    EXPECT_EQ(dialogs->messages().first().icon, QMessageBox::Warning);
    EXPECT_TRUE(loggedAtInfo("选择的孔范围超过振镜最大范围，不能添加块!"));
    EXPECT_EQ(KActionDispatch::instance()->currentOperation(), QStringLiteral("select"));

    newDialogs();
    select({a});
    // With a loaded split job, adding and both ways of taking back return without a message,
    // although a hole is selected.
    CDataModelManger::instance()->splitJobLoaded = true;
    manual->addDataBlock();
    manual->undoLatestBlock();
    manual->undoAllBlock();
    EXPECT_TRUE(dialogs->messages().isEmpty());

    EXPECT_EQ(stack()->count(), 0);
    EXPECT_TRUE(onLayer(blockLayer).isEmpty());
    EXPECT_TRUE(groupOne().blocks.isEmpty());
    EXPECT_TRUE(a->usrExt().isEmpty());
}

TEST_F(ManualSplit, BaseAndPitchComeFromTheSelectionRounded)
{
    const KEntityHandle base = add(rect(0, 0, 10, 8));
    const KEntityHandle neighbour = add(rect(15, 12, 25, 20));
    select({base});
    manual->getBaseData();
    EXPECT_EQ(manual->baseX(), 5);
    EXPECT_EQ(manual->baseY(), 4);
    EXPECT_EQ(manual->maxBlockWidth(), 10);
    EXPECT_EQ(manual->maxBlockHeight(), 8);
    EXPECT_EQ(manual->baseWidth, 10);
    select({base, neighbour});
    // The pitch is the distance between the two centres, (5, 4) and (20, 16), which gives 15 and
    // 12.
    manual->getDistance();
    EXPECT_EQ(manual->offsetX(), 15);
    EXPECT_EQ(manual->offsetY(), 12);

    // Box figures are stored as the dialog shows them; the base size is kept whole.
    const KEntityHandle odd = add(rect(0.00012, 0, 10.0004, 1.23456));
    // Shown figures are rounded to three decimals: a height of 1.23456 becomes 1.235 and the
    // centre 0.61728 becomes 0.617. baseWidth keeps the full 10.00028, so the frame size does not
    // suffer from the rounding.
    select({odd});
    manual->getBaseData();
    EXPECT_EQ(manual->baseX(), 5.0);
    EXPECT_EQ(manual->maxBlockWidth(), 10.0);
    EXPECT_EQ(manual->maxBlockHeight(), 1.235);
    EXPECT_EQ(manual->baseY(), 0.617);
    EXPECT_DOUBLE_EQ(manual->baseWidth, 10.0004 - 0.00012);

    // Nothing selected: centre and size become 0, the maxima stay.
    select({});
    manual->getBaseData();
    EXPECT_EQ(manual->baseX(), 0);
    EXPECT_EQ(manual->baseWidth, 0);
    EXPECT_EQ(manual->maxBlockHeight(), 1.235);
}

TEST_F(ManualSplit, OneKeyPlacesRowsOfFramesThereAndBack)
{
    // Both signs must give the same 11 x 9 frames around a 10 x 8 base, so only the amount of the
    // margin counts.
    for (const double margin : {0.5, -0.5}) {
        SCOPED_TRACE(margin);
        // The first pass leaves six frames, and a job with frames would be refused in the second.
        clearJob();
        const KEntityHandle base = add(rect(0, 0, 10, 8));
        const KEntityHandle far = add(rect(15, 12, 25, 20));
        // Lies inside the third frame, at (35, 4), but on layer 0, so that block has to stay
        // empty.
        const KEntityHandle mark = add(BlockTest::circle(35, 4, 1, 0));
        select({base});
        manual->getBaseData();
        select({base, far});
        manual->getDistance();
        manual->setRow(2);
        manual->setCol(3);
        manual->setBlockSizeOffset(margin);

        manual->oneKeySplitBlock();

        const QList<QPointF> centres = {{5, 4}, {20, 4}, {35, 4}, {35, 16}, {20, 16}, {5, 16}};
        ASSERT_EQ(groupOne().blocks.size(), 6);
        // The first row runs left to right and the second comes back. Block 3 is therefore above
        // block 2, at x = 5 + 2 * 15 = 35 and y = 4 + 12 = 16.
        for (int k = 0; k < 6; ++k) {
            const KBlockRecord &record = *groupOne().blocks.at(k);
            EXPECT_EQ(box(record.frame).size(), QSizeF(11, 9)) << k;
            EXPECT_EQ(box(record.frame).center(), centres.at(k)) << k;
            EXPECT_EQ(key(record.frame, KBlockKeys::BlockIndex), k);
            EXPECT_EQ(record.frame->layer(), blockLayer);
        }
        EXPECT_EQ(groupOne().blocks.at(0)->entities, QList<KEntityHandle>{base});
        // The second rectangle has its centre at (20, 16), the place of block 4 on the way back.
        EXPECT_EQ(groupOne().blocks.at(4)->entities, QList<KEntityHandle>{far});
        EXPECT_TRUE(groupOne().blocks.at(2)->entities.isEmpty()); // layer 0 is never taken
        EXPECT_EQ(key(far, KBlockKeys::EntInblockPosIndex), 4);
        EXPECT_TRUE(mark->usrExt().isEmpty());
        EXPECT_EQ(onLayer(blockLayer).size(), 6);
        EXPECT_EQ(stack()->count(), 1);
        EXPECT_TRUE(KSplitStepCommand::splitStepOnTop(stack()));
    }

    // No rows: an empty step and nothing else.
    clearJob();
    add(rect(0, 0, 10, 8));
    // Zero rows are not refused: a step is pushed that adds no frame, and the document keeps its
    // one rectangle.
    setBase(15, 12, 0, 3);
    manual->oneKeySplitBlock();
    EXPECT_EQ(stack()->count(), 1);
    EXPECT_EQ(documents()->allEntities().size(), 1);
    EXPECT_TRUE(groupOne().blocks.isEmpty());
}

TEST_F(ManualSplit, OneKeyTakesHolesByItsEdgeRules)
{
    // Frame 0 spans x -0.5 .. 10.5 and y -0.5 .. 8.5; frame 1 is 5 to the right.
    const KEntityHandle onTop = add(BlockTest::line(1, 8.5, 2, 8.5));
    const KEntityHandle onBottom = add(BlockTest::line(1, -0.5, 2, -0.5));
    const KEntityHandle onLeft = add(BlockTest::line(-0.5, 3, 1, 3));
    const KEntityHandle justInside = add(BlockTest::line(1, 8.4999, 2, 8.4999));
    const KEntityHandle shared = add(BlockTest::circle(7, 4, 1));
    // Ends at 15.5, exactly on the right edge of frame 1, which spans 4.5 to 15.5.
    const KEntityHandle onRight = add(BlockTest::line(14, 4, 15.5, 4));
    setBase(5, 0, 1, 2);

    manual->oneKeySplitBlock();

    ASSERT_EQ(groupOne().blocks.size(), 2);
    const QList<KEntityHandle> first = groupOne().blocks.at(0)->entities;
    const QList<KEntityHandle> second = groupOne().blocks.at(1)->entities;
    EXPECT_FALSE(first.contains(onTop));
    EXPECT_FALSE(first.contains(onBottom));
    EXPECT_TRUE(onTop->usrExt().isEmpty());
    EXPECT_TRUE(first.contains(onLeft));
    EXPECT_TRUE(first.contains(justInside));
    EXPECT_TRUE(second.contains(onRight));
    EXPECT_TRUE(first.contains(shared));
    EXPECT_TRUE(second.contains(shared));
    // The hole spans 6 to 8 in x and lies in both frames. Both records list it, but its key can
    // hold one number, and the later frame's remains.
    EXPECT_EQ(key(shared, KBlockKeys::EntInblockPosIndex), 1);
}

TEST_F(ManualSplit, OneKeyRefusals)
{
    // The base data is complete here, so the missing holes alone cause the first refusal.
    setBase(15, 12, 2, 3);
    manual->oneKeySplitBlock();
    EXPECT_EQ(boxTexts(), QStringList{"不存在分块孔!"});

    // Frames already there: the operation is reset first.
    newDialogs();
    add(rect(0, 0, 10, 8));
    // One entity on blockLayer is enough for the job to count as split; there need be no record
    // for it.
    add(rect(50, 50, 60, 60, blockLayer));
    KActionDispatch::instance()->setCurrentOperation(QStringLiteral("drag"));
    manual->oneKeySplitBlock();
    EXPECT_EQ(boxTexts(), QStringList{"已经分块情况下不可再分块!"});
    EXPECT_EQ(KActionDispatch::instance()->currentOperation(), QStringLiteral("select"));
    EXPECT_EQ(stack()->count(), 0);

    // No base data: a plain warning with the standard OK button.
    clearJob();
    newDialogs();
    add(rect(0, 0, 10, 8));
    // Only the base size is cleared, with a hole present and no frames, so that this check is the
    // one that answers.
    manual->baseWidth = 0;
    manual->oneKeySplitBlock();
    ASSERT_EQ(boxTexts(), QStringList{"没有获取数据，不能一键分块！"});
    EXPECT_TRUE(dialogs->messages().first().textButtons.isEmpty());
    EXPECT_EQ(dialogs->messages().first().buttons, QMessageBox::Ok);
    EXPECT_TRUE(dialogs->messages().first().title.isEmpty());

    // A frame beyond the scanner: the maxima go back to its limits.
    newDialogs();
    // The frame would be 10 + 2 * 0.5 = 11 wide, just over 10.8. Its height of 9 is within 20, so
    // the width alone causes the refusal.
    GalvoSettingParameter::instance()->setMaxBlockWidth(10.8);
    GalvoSettingParameter::instance()->setMaxBlockHeight(20);
    setBase(15, 12, 2, 3);
    // Set to values that differ from the limits, so that the step back to 10.8 and 20 can be seen.
    manual->setMaxBlockWidth(10);
    manual->setMaxBlockHeight(8);
    manual->oneKeySplitBlock();
    EXPECT_EQ(boxTexts(), QStringList{"选择的孔范围超过振镜最大范围，不能分块"});
    EXPECT_TRUE(loggedAtInfo("选择的孔范围超过振镜最大范围，不能分块"));
    EXPECT_EQ(manual->maxBlockWidth(), 10.8);
    EXPECT_EQ(manual->maxBlockHeight(), 20);

    // Checked once for the last two cases together: neither refusal pushed a step, made a frame or
    // wrote a key.
    EXPECT_EQ(stack()->count(), 0);
    EXPECT_TRUE(onLayer(blockLayer).isEmpty());
    EXPECT_TRUE(groupOne().blocks.isEmpty());
    EXPECT_TRUE(documents()->allEntities().first()->usrExt().isEmpty());
}

TEST_F(ManualSplit, TakingBackAOneKeySplitRemovesAllItsFramesAndRecords)
{
    add(rect(0, 0, 10, 8));
    setBase(15, 12, 2, 3);
    manual->oneKeySplitBlock();
    ASSERT_EQ(groupOne().blocks.size(), 6);

    manual->undoLatestBlock();
    // The split step was on top, so it is simply undone, and all six frames go at once because
    // they were one step.
    EXPECT_EQ(stack()->index(), 0);
    EXPECT_TRUE(onLayer(blockLayer).isEmpty());
    EXPECT_TRUE(groupOne().blocks.isEmpty());

    // Below a later edit: the six frames go in a new step, the edit stays.
    stack()->clear();
    manual->oneKeySplitBlock();
    const KEntityHandle line = BlockTest::line(0, -30, 30, -30);
    // Now the split is no longer the top step. Undoing down to it would take the line away as
    // well, so the frames are removed by a third step.
    KActionDispatch::instance()->push(new KModifyEntityCommand({}, {line}, QStringLiteral("编辑")));
    manual->undoLatestBlock();
    EXPECT_EQ(stack()->count(), 3);
    EXPECT_EQ(stack()->index(), 3);
    EXPECT_TRUE(onLayer(blockLayer).isEmpty());
    EXPECT_TRUE(documents()->allEntities().contains(line));
    EXPECT_TRUE(groupOne().blocks.isEmpty());
}

TEST_F(ManualSplit, TakingBackSingleAdditions)
{
    addTwoBlocks();
    const KEntityHandle first = groupOne().blocks.first()->frame;

    manual->undoLatestBlock();
    EXPECT_EQ(onLayer(blockLayer), QList<KEntityHandle>{first});
    ASSERT_EQ(groupOne().blocks.size(), 1);
    EXPECT_EQ(groupOne().blocks.first()->frame, first);
    // The second addition was undone and not followed by a removal step, so the index falls from 2
    // to 1.
    EXPECT_EQ(stack()->index(), 1);

    select({onLayer(1).last()});
    manual->addDataBlock();
    // Figures other than 0, to show that taking back all blocks clears the grid's own values as
    // well as its list.
    CDataModelManger::instance()->blockGrids[0].rows = 4;
    CDataModelManger::instance()->blockGrids[0].blockWidth = 40;
    manual->undoAllBlock();
    EXPECT_TRUE(onLayer(blockLayer).isEmpty());
    // Both additions were on top of each other with nothing above, so they are undone one by one
    // down to an empty index.
    EXPECT_EQ(stack()->index(), 0);
    const KBlockGrid &grid = groupOne();
    EXPECT_TRUE(grid.blocks.isEmpty());
    EXPECT_EQ(grid.rows, 0);
    EXPECT_EQ(grid.cols, 0);
    EXPECT_EQ(grid.blockWidth, 0);
    EXPECT_EQ(grid.blockHeight, 0);
}

TEST_F(ManualSplit, FramesNoLongerOnTheStackAreRemovedInANewStep)
{
    addTwoBlocks();
    // The frames stay in the document but there is no step left to undo, so a new removal step is
    // the only way to take them out.
    stack()->clear();
    manual->undoAllBlock();
    EXPECT_EQ(stack()->count(), 1);
    EXPECT_TRUE(onLayer(blockLayer).isEmpty());
    EXPECT_EQ(onLayer(1).size(), 2);
    EXPECT_TRUE(groupOne().blocks.isEmpty());
    EXPECT_EQ(groupOne().rows, 0);
    stack()->undo(); // the removal alone comes back
    EXPECT_EQ(onLayer(blockLayer).size(), 2);
}

TEST_F(ManualSplit, TakingBackTheLatestBlockKeepsALaterEdit)
{
    addTwoBlocks();
    const KEntityHandle first = groupOne().blocks.first()->frame;
    const KEntityHandle hole = onLayer(1).first();
    const KEntityHandle moved = hole->translated(1, 1);
    // Replaces the hole by a moved copy above the two additions, as the third step on the stack.
    KActionDispatch::instance()->push(new KModifyEntityCommand({hole}, {moved}, QStringLiteral("编辑")));

    manual->undoLatestBlock();
    // Steps 1 to 3 are untouched and the removal is the fourth. Had the stack been undone instead,
    // the old hole would be back in place of the moved one.
    EXPECT_EQ(stack()->count(), 4);
    EXPECT_EQ(stack()->index(), 4);
    EXPECT_TRUE(documents()->allEntities().contains(moved));
    EXPECT_FALSE(documents()->allEntities().contains(hole));
    EXPECT_EQ(onLayer(blockLayer), QList<KEntityHandle>{first});
    ASSERT_EQ(groupOne().blocks.size(), 1);
    EXPECT_EQ(groupOne().blocks.first()->frame, first);

    // The rest: the first frame also goes in a new step, the move stays.
    manual->undoAllBlock();
    // The first block lies below the move too, so it costs a fifth step, and the moved hole is
    // still there afterwards.
    EXPECT_EQ(stack()->index(), 5);
    EXPECT_TRUE(onLayer(blockLayer).isEmpty());
    EXPECT_TRUE(documents()->allEntities().contains(moved));
    EXPECT_TRUE(groupOne().blocks.isEmpty());
}
