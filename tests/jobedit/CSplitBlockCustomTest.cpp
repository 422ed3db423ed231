/*
 * Splits a job into blocks along boundaries the user has entered, and checks the messages, undo
 * steps and blocks that result. Boundaries come from a selected line, or from pre-split lines
 * drawn on a layer of their own and collected afterwards, and end up in two text lists.
 * CSplitBlockCustom asks for these lists by signal and takes the answer through a setter, a part
 * the fixture plays. The splitter is a shared instance, so its values are set again before each
 * test and the connections are cut after it.
 */
#include "SplitFixture.h"

#include "jobedit/CSplitBlockCustom.h"
#include "jobedit/KBlockOrder.h"
#include "jobedit/KSplitStepCommand.h"

#include <QSignalSpy>

namespace {

// The dialog's side of the signals: two text lists, answered at once.
class CustomSplit : public SplitFixture
{
protected:
    void SetUp() override
    {
        SplitFixture::SetUp();
        CSplitBlockCustom *c = custom();
        c->setBlockOverlap(0.02);
        c->setLeftAndRightOffset(2.48);
        c->setTopAndBottomOffset(2.48);
        c->setComboSizeX(0);
        c->setComboSizeY(0);
        c->resetX();
        c->resetY();
        // Turns the texts into numbers and hands them to the setter given as a member pointer, so
        // one lambda serves both axes.
        auto answer = [c](const QStringList &texts, void (CSplitBlockCustom::*set)(const QList<double> &)) {
            QList<double> values;
            for (const QString &t : texts)
                values << t.toDouble();
            (c->*set)(values);
        };
        // Direct connections run the handlers inside the emit, so the answer is in place when the
        // emit returns. The handlers capture this, but their context object is the splitter, which
        // outlives the test. Qt would therefore not drop them by itself, and the connections are
        // kept for TearDown.
        connections = {
            QObject::connect(c, &CSplitBlockCustom::addX, c, [this](const QString &t) { add(xs, t, true); },
                             Qt::DirectConnection),
            QObject::connect(c, &CSplitBlockCustom::addY, c, [this](const QString &t) { add(ys, t, false); },
                             Qt::DirectConnection),
            QObject::connect(c, &CSplitBlockCustom::getComboX, c,
                             [this, answer] { answer(xs, &CSplitBlockCustom::setComboXText); }, Qt::DirectConnection),
            QObject::connect(c, &CSplitBlockCustom::getComboY, c,
                             [this, answer] { answer(ys, &CSplitBlockCustom::setComboYText); }, Qt::DirectConnection),
            QObject::connect(c, &CSplitBlockCustom::resetXY, c, [this] { setLists({}, {}); }, Qt::DirectConnection),
        };
    }

    // Without this, a signal in a later test would call into a destroyed fixture.
    void TearDown() override
    {
        for (const QMetaObject::Connection &connection : connections)
            QObject::disconnect(connection);
        SplitFixture::TearDown();
    }

    static CSplitBlockCustom *custom() { return CSplitBlockCustom::instance(); }

    // A text already in the list is not added twice, but the size is reported either way.
    void add(QStringList &list, const QString &text, bool x)
    {
        if (!list.contains(text))
            list << text;
        (x ? custom()->setComboSizeX(list.size()) : custom()->setComboSizeY(list.size()));
    }

    // Passes on the sizes alone; the numbers reach the splitter when it next asks through
    // getComboX or getComboY.
    void setLists(const QStringList &x, const QStringList &y)
    {
        xs = x;
        ys = y;
        custom()->setComboSizeX(xs.size());
        custom()->setComboSizeY(ys.size());
    }

    static KEntityHandle select(const KEntityHandle &e)
    {
        e->setFlag(KEntity::Selected, true);
        return e;
    }

    static void unselectAll()
    {
        for (const KEntityHandle &e : documents()->allEntities())
            e->setFlag(KEntity::Selected, false);
    }

    // Line boxes on layer 12 as (x1, y1, x2, y2), sorted.
    static QList<QList<double>> preSplitLines()
    {
        QList<QList<double>> out;
        for (const KEntityHandle &e : onLayer(CSplitBlockCustom::preSplitLayer)) {
            // A line's box has no width or no height, and top() is the smaller y.
            const QRectF b = e->boundingRect();
            out << QList<double>{b.left(), b.top(), b.right(), b.bottom()};
        }
        // Ordered by left edge, then top, so that comparisons do not depend on the drawing order.
        std::sort(out.begin(), out.end());
        return out;
    }

    // The job of the pre-split examples: a rectangle from (0, 0) to (100, 50).
    static void addRectangleJob()
    {
        documents()->addEntity(BlockTest::polyline({{0, 0}, {100, 0}, {100, 50}, {0, 50}, {0, 0}}));
    }

    QStringList xs, ys;
    QList<QMetaObject::Connection> connections;
};

} // namespace

TEST_F(CustomSplit, OneSelectedLineAddsItsBoundaryOnce)
{
    QSignalSpy addX(custom(), &CSplitBlockCustom::addX);
    QSignalSpy addY(custom(), &CSplitBlockCustom::addY);
    // The ends differ by 0.005 in x, yet the line still counts as vertical. The expected 12.346 is
    // the smaller x at three decimals; the mean would give 12.348 and the other end 12.351.
    const KEntityHandle vertical = BlockTest::line(12.34567, 0, 12.35067, 10);
    documents()->addEntity(vertical);
    select(vertical);
    custom()->getAddX();
    ASSERT_EQ(addX.count(), 1);
    EXPECT_EQ(addX.first().first().toString(), QStringLiteral("12.346"));
    EXPECT_EQ(boxTexts(), QStringList{"添加成功!"});
    EXPECT_EQ(dialogs->messages().first().timeoutMs, 1200);
    EXPECT_EQ(custom()->comboSizeX(), 1);

    newDialogs();
    custom()->getAddX();
    // The repeated value is reported instead of being sent again, so the signal count stays at 1.
    EXPECT_EQ(addX.count(), 1);
    EXPECT_EQ(boxTexts(), QStringList{"边界数据已经添加!"});
    EXPECT_EQ(custom()->comboXText(), QList<double>{12.346});

    // A horizontal line gives its y to the Y list; as an X boundary it is ignored.
    unselectAll();
    newDialogs();
    const KEntityHandle horizontal = select(BlockTest::line(0, 7.0004, 10, 7.0004));
    documents()->addEntity(horizontal);
    custom()->getAddX();
    custom()->getAddY();
    ASSERT_EQ(addY.count(), 1);
    EXPECT_EQ(addY.first().first().toString(), QStringLiteral("7.000"));
    EXPECT_EQ(addX.count(), 1);
    // Two calls but one message: it comes from the Y call, as the X call passed over the
    // horizontal line in silence.
    EXPECT_EQ(boxTexts(), QStringList{"添加成功!"});

    // Nothing selected, or a diagonal line: nothing at all.
    unselectAll();
    newDialogs();
    custom()->getAddX();
    const KEntityHandle diagonal = select(BlockTest::line(0, 0, 10, 10));
    documents()->addEntity(diagonal);
    custom()->getAddX();
    custom()->getAddY();
    EXPECT_TRUE(boxTexts().isEmpty());
    EXPECT_EQ(addX.count() + addY.count(), 2);

    // Refused: a circle, two lines, a frame.
    struct Case
    {
        const char *what;
        QList<KEntityHandle> selected;
    };
    // This line is exactly vertical, so its layer is what gets it refused.
    const KEntityHandle frame = BlockTest::line(50, 0, 50, 10, blockLayer);
    const Case refused[] = {{"circle", {BlockTest::circle(5, 5, 2)}},
                            {"two lines", {BlockTest::line(1, 0, 1, 5), BlockTest::line(2, 0, 2, 5)}},
                            {"frame", {frame}}};
    for (const Case &c : refused) {
        // The number of selected entities matters, so each case starts from an empty job.
        clearJob();
        newDialogs();
        for (const KEntityHandle &e : c.selected)
            documents()->addEntity(select(e));
        custom()->getAddX();
        EXPECT_EQ(boxTexts(), QStringList{"添加失败!"}) << c.what;
    }
    EXPECT_EQ(addX.count() + addY.count(), 2);
}

TEST_F(CustomSplit, PreSplitDrawsTheGridAsOneStepAndCollectingTakesItBack)
{
    setUser("blockWidth", 40);
    setUser("blockHeight", 30);
    addRectangleJob();
    const QList<KEntityHandle> original = documents()->allEntities();
    custom()->preSplitBlock();
    // The job is 100 x 50. Lines begin 2 outside it and go on in steps of the block size until the
    // far edge is passed: x at -2, 38, 78, 118 and y at -2, 28, 58. That makes seven lines, each
    // spanning the whole grid.
    const QList<QList<double>> expected = {
        {-2, -2, -2, 58},   {-2, -2, 118, -2}, {-2, 28, 118, 28}, {-2, 58, 118, 58},
        {38, -2, 38, 58},   {78, -2, 78, 58},  {118, -2, 118, 58}};
    const QList<QList<double>> lines = preSplitLines();
    ASSERT_EQ(lines.size(), expected.size());
    for (int i = 0; i < lines.size(); ++i)
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(lines.at(i).at(k), expected.at(i).at(k), 1e-9) << i << " " << k;
    EXPECT_EQ(stack()->count(), 1);
    EXPECT_EQ(stack()->text(0), QStringLiteral("编辑"));
    EXPECT_FALSE(documents()->allEntities().contains(original.first())); // works on a copy
    EXPECT_TRUE(boxTexts().isEmpty());

    // A second pre-split is refused while the lines are shown, not when layer 12 is hidden.
    custom()->preSplitBlock();
    EXPECT_EQ(boxTexts(), QStringList{"已经存在分块线，不能再预分块！"});
    EXPECT_EQ(stack()->count(), 1);

    // Collecting: the boundaries into the dialog, the lines out of the job, one more step.
    custom()->getSplitLine();
    EXPECT_EQ(xs, (QStringList{"-2.000", "38.000", "78.000", "118.000"}));
    EXPECT_EQ(ys, (QStringList{"-2.000", "28.000", "58.000"}));
    EXPECT_EQ(custom()->comboSizeX(), 4);
    EXPECT_TRUE(onLayer(CSplitBlockCustom::preSplitLayer).isEmpty());
    EXPECT_EQ(documents()->allEntities().size(), 1);
    // Taking the lines out is a step of its own, so the first undo brings the seven lines back and
    // the second the job before the pre-split.
    EXPECT_EQ(stack()->count(), 2);
    stack()->undo();
    EXPECT_EQ(preSplitLines().size(), 7);
    stack()->undo();
    EXPECT_EQ(documents()->allEntities(), original);

    // Hidden before the redo restores the seven lines, which stretch the box to -2 to 118 by -2 to
    // 58. Starting 2 further out gives x at -4, 36, 76, 116, 156 and y at -4, 26, 56, 86: nine
    // more lines, 16 in all.
    layerVisibleFlags[CSplitBlockCustom::preSplitLayer] = false;
    stack()->redo();
    newDialogs();
    custom()->preSplitBlock();
    EXPECT_TRUE(boxTexts().isEmpty());
    // Hidden lines still count for the job's box: 5 more columns and 4 more rows.
    EXPECT_EQ(preSplitLines().size(), 16);
}

TEST_F(CustomSplit, PreSplitRefusalsChangeNothing)
{
    custom()->preSplitBlock();
    EXPECT_EQ(boxTexts(), QStringList{"不存在分块孔!"});

    addSixCircles();
    ASSERT_TRUE(splitter()->splitBlock());
    // The automatic split left a step; with it cleared, the count of 0 below speaks for the
    // refusals alone.
    stack()->clear();
    newDialogs();
    custom()->preSplitBlock();
    custom()->getSplitLine();
    EXPECT_EQ(boxTexts(), (QStringList{"已经是块模式，不能再预分块！", "已经是块模式，不能再预分块！"}));
    EXPECT_EQ(stack()->count(), 0);

    // Block sizes from a damaged settings file never draw endless lines.
    for (double width : {0.0, -40.0, std::nan(""), 1e-6}) {
        clearJob();
        newDialogs();
        addRectangleJob();
        const QList<KEntityHandle> before = documents()->allEntities();
        setUser("blockWidth", width);
        custom()->preSplitBlock();
        EXPECT_EQ(boxTexts(), QStringList{"分块失败，请检查分块参数是否有误！"}) << width;
        EXPECT_EQ(documents()->allEntities(), before);
        EXPECT_EQ(stack()->count(), 0);
    }
}

TEST_F(CustomSplit, ARepeatedLinePositionLeavesTheDocumentAsItWas)
{
    addRectangleJob();
    for (double x : {-5.0, 50.0, 50.0004, 105.0})
        documents()->addEntity(BlockTest::line(x, -5, x, 55, CSplitBlockCustom::preSplitLayer));
    const QList<KEntityHandle> before = documents()->allEntities();
    // Positions are compared at three decimals, so 50.0004 repeats 50.000. The repeat ends the
    // collecting: 105 is not sent, and the lines stay in the job.
    custom()->getSplitLine();
    EXPECT_EQ(boxTexts(), QStringList{"边界数据已经添加!"});
    EXPECT_EQ(xs, (QStringList{"-5.000", "50.000"})); // the positions sent before the repeat stay
    EXPECT_EQ(documents()->allEntities(), before);
    EXPECT_EQ(stack()->count(), 0);
}

// The outer boundaries must lie beyond the job's box, not on it, so 100 on the right and 50 at the
// top are refused. No gap between neighbouring boundaries may exceed the maximum of 110.
TEST_F(CustomSplit, SplitRefusals)
{
    addRectangleJob(); // box (0, 0) to (100, 50)
    GalvoSettingParameter *galvo = GalvoSettingParameter::instance();
    galvo->setMaxBlockWidth(110);
    galvo->setMaxBlockHeight(110);
    struct Case
    {
        const char *what;
        QStringList x, y;
        QString text;
    };
    // In the last row the gap is 109.99. Half of the remaining 0.01, less half the overlap of 0.02
    // from SetUp, is -0.005, so no allowance is left. Its X list is also out of order, which the
    // check on sorting below uses.
    const Case cases[] = {
        {"one X boundary", {"-1"}, {"-1", "60"}, "分块边界数量不符合条件!"},
        {"left on the edge", {"0.0004", "101"}, {"-1", "60"}, "左侧分块边界数据不符合条件!"},
        {"left inside", {"0.5", "101"}, {"-1", "60"}, "左侧分块边界数据不符合条件!"},
        {"right on the edge", {"-1", "100"}, {"-1", "60"}, "右侧分块边界数据不符合条件!"},
        {"top on the edge", {"-1", "101"}, {"-1", "50"}, "顶部分块边界数据不符合条件!"},
        {"bottom inside", {"-1", "101"}, {"2", "60"}, "底部分块边界数据不符合条件!"},
        {"gap 120", {"-10", "110", "111"}, {"-1", "60"}, "当前最大分块宽度(120mm)大于振镜最大分块宽度(110mm);不能分块!"},
        {"height gap", {"-1", "101"}, {"-1", "60", "200"}, "当前最大分块高度(140mm)大于振镜最大分块高度(110mm);不能分块!"},
        {"no allowance", {"108.99", "-1"}, {"-1", "60"}, "分块余量小于0，不能分块"},
    };
    for (const Case &c : cases) {
        newDialogs();
        setLists(c.x, c.y);
        custom()->splitBlock();
        EXPECT_EQ(boxTexts(), QStringList{c.text}) << c.what;
        EXPECT_EQ(stack()->count(), 0) << c.what;
        EXPECT_TRUE(onLayer(blockLayer).isEmpty()) << c.what;
    }
    // The lists are left sorted.
    EXPECT_EQ(custom()->comboXText(), (QList<double>{-1, 108.99}));

    // The core refuses a configured block size of 0.
    newDialogs();
    setLists({"-1", "101"}, {"-1", "60"});
    // The boundaries themselves are acceptable here, so the refusal comes from the configured size
    // alone.
    setUser("blockWidth", 0.0);
    custom()->splitBlock();
    EXPECT_EQ(boxTexts(), QStringList{"分块失败，请检查分块参数是否有误！"});
    EXPECT_TRUE(groupOne().blocks.isEmpty());
    EXPECT_EQ(stack()->count(), 0);

    // A job already split, loaded or by the automatic split, is not split again.
    setUser("blockWidth", 40);
    newDialogs();
    // The flag is enough to refuse the split without any blocks in the job. It sits in a shared
    // instance, so it is cleared again before the automatic split.
    CDataModelManger::instance()->splitJobLoaded = true;
    custom()->splitBlock();
    CDataModelManger::instance()->splitJobLoaded = false;
    ASSERT_TRUE(splitter()->splitBlock());
    const QList<KEntityHandle> split = documents()->allEntities();
    custom()->splitBlock();
    EXPECT_EQ(boxTexts(), (QStringList{"vks模式下不可再分块!", "vks模式下不可再分块!"}));
    EXPECT_EQ(documents()->allEntities(), split);
    // The one step is the automatic split's own; the refusals add none.
    EXPECT_EQ(stack()->count(), 1);
}

// Boundaries 100 apart in x and 50 in y put one circle at the centre of each of the 3 x 2 cells:
// (48, 23) lies midway between -2 and 98 and between -2 and 48. The X list is out of order and has
// to be sorted before the gaps mean anything.
TEST_F(CustomSplit, SplitsAlongTheBoundariesIntoOrderedKeyedBlocks)
{
    GalvoSettingParameter *galvo = GalvoSettingParameter::instance();
    galvo->setMaxBlockWidth(110);
    galvo->setMaxBlockHeight(110);
    setUser("cutOrder", 5);
    for (double y : {23.0, 73.0})
        for (double x : {48.0, 148.0, 248.0})
            documents()->addEntity(BlockTest::circle(x, y, 2, 1));
    // A pre-split line left in the job, across the first X boundary.
    documents()->addEntity(BlockTest::line(60, 40, 140, 40, CSplitBlockCustom::preSplitLayer));
    setLists({"98.000", "-2.000", "198.000", "298.000"}, {"-2.000", "48.000", "98.000"});
    QSignalSpy offset(custom(), &CSplitBlockCustom::leftAndRightOffsetChanged);

    custom()->splitBlock();

    EXPECT_TRUE(boxTexts().isEmpty());
    // Half of what the maximum leaves over the gap, less half the overlap of 0.02: (110 - 100) / 2
    // - 0.01 = 4.99 across, and (110 - 50) / 2 - 0.01 = 29.99 in height.
    EXPECT_DOUBLE_EQ(custom()->leftAndRightOffset(), 4.99);
    EXPECT_DOUBLE_EQ(custom()->topAndBottomOffset(), 29.99);
    EXPECT_EQ(offset.count(), 1);
    const KBlockGrid &grid = groupOne();
    ASSERT_EQ(grid.blocks.size(), 6);
    EXPECT_EQ(grid.rows, 2);
    EXPECT_EQ(grid.cols, 3);
    // This 40 x 40 is not the boundary spacing; the blocks carry that themselves as 100 x 50.
    EXPECT_EQ(grid.blockWidth, 40.0);
    EXPECT_EQ(grid.blockHeight, 40.0);
    QList<int> visited;
    for (int i = 0; i < grid.blocks.size(); ++i) {
        const KBlockRecord &block = *grid.blocks.at(i);
        EXPECT_DOUBLE_EQ(block.width, 100);
        EXPECT_DOUBLE_EQ(block.height, 50);
        // Turns a place into a cell number, row 1 first: row 2, column 3 gives 1 * 3 + 3 - 1 = 5.
        // The expected list runs up and down the columns from the right: (1, 3), (2, 3), (2, 2),
        // (1, 2), (1, 1), (2, 1).
        visited << (block.rowIndex - 1) * 3 + block.colIndex - 1;
        EXPECT_EQ(block.frame->layer(), blockLayer);
        // The keys on the frame and on its entities must equal the block's position in the list,
        // so numbering has to follow the ordering.
        EXPECT_EQ(key(block.frame, KBlockKeys::BlockIndex), i);
        EXPECT_EQ(block.frame->usrExt().size(), 9);
        for (const KEntityHandle &e : block.entities) {
            EXPECT_EQ(key(e, KBlockKeys::EntInblockPosIndex), i);
            EXPECT_EQ(e->usrExt().size(), 3);
        }
    }
    EXPECT_EQ(visited, (QList<int>{2, 5, 4, 1, 0, 3}));
    EXPECT_TRUE(layerFrozenFlags[blockLayer]);
    // The pre-split line is cut at the boundary like any other entity.
    EXPECT_EQ(onLayer(CSplitBlockCustom::preSplitLayer).size(), 2);
    EXPECT_EQ(stack()->count(), 1);
    EXPECT_EQ(stack()->text(0), QStringLiteral("编辑"));
    EXPECT_TRUE(KSplitStepCommand::splitStepOnTop(stack()));
    EXPECT_TRUE(log->contains(QStringLiteral("rowIndex 1 colIndex 1")));
    EXPECT_TRUE(log->contains(QStringLiteral("rowIndex 2 colIndex 3")));
    EXPECT_TRUE(log->contains(QStringLiteral("Rows 2")));
    EXPECT_TRUE(log->contains(QStringLiteral("Cols 3")));
    EXPECT_TRUE(log->contains(QStringLiteral("entsBlocksList 6")));
    // The splitter's copy is now sorted, although the text list was not.
    EXPECT_EQ(custom()->comboXText(), (QList<double>{-2, 98, 198, 298}));

    // The split back-end takes it back.
    ASSERT_TRUE(splitter()->undoSplitBlock(false));
    EXPECT_TRUE(onLayer(blockLayer).isEmpty());
    EXPECT_EQ(onLayer(1).size(), 6);
}
