/*
 * Renumbers the blocks of a finished split by clicking them in the wanted order. Entering the mode
 * puts copies of the entities into the document and keeps the originals, the clicks change the
 * numbers on the copies, and leaving the mode turns the difference into one undoable step. Leaving
 * is driven by the current operation: once it is no longer "manualSort", the connected signals end
 * the sort. The sorter, the view and the operation are shared objects, so the order of calls in
 * enterSortMode() and the clean-up in TearDown() matter to each test.
 */
#include "ManualBlockFixture.h"

#include "jobedit/CManualSort.h"
#include "jobedit/KBlockModelView.h"

#include <QSignalSpy>

namespace {

// Frame centres of the 2 x 3 one-key split, in block order.
const QList<QPointF> kCentres = {{5, 4}, {20, 4}, {35, 4}, {35, 16}, {20, 16}, {5, 16}};

// positions() gives the numbers by place on the drawing, in the order of kCentres, while
// expectHolesFollowFrames() compares holes and frames inside the records. Between them they cover
// the document and the block list.
class ManualSort : public ManualBlockFixture
{
protected:
    void SetUp() override
    {
        ManualBlockFixture::SetUp();
        CManualSort::connectSignals();
        // Factor 2 and offset (100, 500) are the figures built into pixel(). If one changes, the
        // other must follow, or the clicks land elsewhere.
        KDrawingView::instance()->setFactor(2);
        KDrawingView::instance()->setOffset(QPointF(100, 500));
        QList<QColor> colours = KActionDispatch::instance()->layerColor();
        // The list may be shorter than blockLayer, so it is filled up before the entry is written
        // by index.
        while (colours.size() <= blockLayer)
            colours << Qt::black;
        colours[blockLayer] = QColor(12, 34, 56);
        KActionDispatch::instance()->setLayerColor(colours);
    }

    void TearDown() override
    {
        // The mode goes off before the operation changes. In the other order the change to
        // "select" would end the sort and push a step during clean-up.
        sorter()->setManualSortMode(false);
        sorter()->setCount(0);
        KActionDispatch::instance()->setCurrentOperation(QStringLiteral("select"));
        ManualBlockFixture::TearDown();
    }

    static CManualSort *sorter() { return CManualSort::instance(); }

    // A hole at each block centre, then the one-key split of `cols` columns
    // in `rows` rows at the given pitch; the stack holds nothing yet.
    void splitJob(int rows = 2, int cols = 3, double pitchX = 15)
    {
        // Places the holes in block order, there and back. With 2 x 3 at pitch 15, k = 2 gives
        // (35, 4), k = 3 gives 5 + (6 - 1 - 3) * 15 = 35 at y 16, and k = 5 gives (5, 16). The
        // formula covers one or two rows only.
        for (int k = 0; k < rows * cols; ++k)
            add(BlockTest::circle(k < cols ? 5 + k * pitchX : 5 + (rows * cols - 1 - k) * pitchX, k < cols ? 4 : 16,
                                  1));
        setBase(pitchX, 12, rows, cols);
        manual->oneKeySplitBlock();
        ASSERT_EQ(groupOne().blocks.size(), rows * cols);
        // Drops the split's own step, so that later counts show only what sorting pushes.
        stack()->clear();
    }

    // What the button "手动排序" does.
    static void enterSortMode()
    {
        // A reset ends a sort that is still running, so it comes before beforeSort() takes its
        // copies. The operation is then set before the mode is switched on, and counting starts at
        // 0.
        KActionDispatch::instance()->reset();
        sorter()->beforeSort();
        KActionDispatch::instance()->setCurrentOperation(QStringLiteral("manualSort"));
        sorter()->setManualSortMode(true);
        sorter()->setCount(0);
    }

    // World y points up and pixel y down: the centre (5, 16) becomes (110, 468).
    static QPointF pixel(double x, double y) { return QPointF(2 * x + 100, 500 - 2 * y); }
    static void click(const QPointF &world) { sorter()->sort(pixel(world.x(), world.y())); }

    // The positions of the document's frames, by the frame centres given.
    static QList<int> positions(const QList<QPointF> &centres = kCentres)
    {
        QList<int> out;
        for (const QPointF &c : centres) {
            // A centre without a frame is reported as -1, so the result keeps one entry per centre
            // and a missing frame shows in the comparison.
            int found = -1;
            for (const KEntityHandle &e : onLayer(blockLayer))
                if (e->boundingRect().center() == c)
                    found = key(e, KBlockKeys::BlockIndex);
            out << found;
        }
        return out;
    }

    // Every entity of every block carries the number of its frame.
    static void expectHolesFollowFrames()
    {
        // Goes through the records, not the document. This also fails if a record still points to
        // an entity from before the copies were made.
        for (const KBlockRecordPtr &b : groupOne().blocks)
            for (const KEntityHandle &e : b->entities)
                EXPECT_EQ(key(e, KBlockKeys::EntInblockPosIndex), key(b->frame, KBlockKeys::BlockIndex));
    }

    bool loggedAtInfo(const QString &text) const
    {
        // The text alone is not enough; the message must also have been logged at info level.
        for (const VarnokTest::LoggedMessage &m : log->messages())
            if (m.text == text && m.type == QtInfoMsg)
                return true;
        return false;
    }
};

} // namespace

TEST_F(ManualSort, BeforeSortPutsCopiesInTheDocumentAndRecordsTheFrameCentres)
{
    splitJob();
    const QList<KEntityHandle> originals = documents()->allEntities();
    QList<QVariantMap> originalKeys;
    // The keys are stored by value before the sort begins, to prove at the end that the clicks
    // changed the copies and left the originals alone.
    for (const KEntityHandle &e : originals)
        originalKeys << e->usrExt();

    enterSortMode();

    EXPECT_EQ(sorter()->savedEntities, originals);
    ASSERT_EQ(sorter()->workingEntities.size(), originals.size());
    QSet<const KEntity *> working;
    for (int i = 0; i < originals.size(); ++i) {
        EXPECT_NE(sorter()->workingEntities.at(i), originals.at(i));
        EXPECT_EQ(sorter()->workingEntities.at(i)->usrExt(), originalKeys.at(i));
        working.insert(sorter()->workingEntities.at(i).data());
    }
    // Every entity in the document is a working copy, and the sizes are equal, so no original is
    // left in it.
    for (const KEntityHandle &e : documents()->allEntities())
        EXPECT_TRUE(working.contains(e.data()));
    EXPECT_EQ(documents()->allEntities().size(), originals.size());
    // The block records must point to the copies too. Otherwise a click would renumber entities
    // that the document no longer shows.
    for (const KBlockRecordPtr &b : groupOne().blocks) {
        EXPECT_TRUE(working.contains(b->frame.data()));
        ASSERT_EQ(b->entities.size(), 1);
        EXPECT_TRUE(working.contains(b->entities.first().data()));
    }
    EXPECT_EQ(sorter()->frameCentres, kCentres);

    sorter()->setCount(2);
    click(kCentres.at(5));
    click(kCentres.at(0));
    // The originals are what an undo brings back, so they must keep their old numbers after the
    // clicks.
    EXPECT_EQ(sorter()->savedEntities, originals);
    for (int i = 0; i < originals.size(); ++i)
        EXPECT_EQ(originals.at(i)->usrExt(), originalKeys.at(i));
}

TEST_F(ManualSort, EachClickTakesTheNextPositionAndShiftsTheBlocksBetween)
{
    splitJob();
    enterSortMode();
    QSignalSpy counts(sorter(), &CManualSort::countChanged);
    KBlockModelView *view = KBlockModelView::instance();
    sorter()->setCount(2);
    // setCount() has signalled by now. Cleared here, the spy shows at the end that the clicks move
    // the count on without countChanged.
    counts.clear();

    // The block takes position 2, and those at 2, 3 and 4 move up by one: 0 1 2 3 4 5 becomes 0 1
    // 3 4 5 2. The count goes on to 3.
    click(kCentres.at(5)); // position 5, count 2
    EXPECT_EQ(positions(), QList<int>({0, 1, 3, 4, 5, 2}));
    EXPECT_EQ(sorter()->count(), 3);
    EXPECT_TRUE(groupOne().blocks.at(5)->isSelected());
    const QPen pen = view->selectedPen();
    EXPECT_EQ(pen.color(), QColor(255, 0, 255));
    EXPECT_TRUE(pen.isCosmetic());
    // Width 0 with a cosmetic pen draws a line one pixel wide at any zoom.
    EXPECT_EQ(pen.widthF(), 0);
    EXPECT_EQ(pen.style(), Qt::SolidLine);
    EXPECT_EQ(pen.capStyle(), Qt::SquareCap);
    EXPECT_EQ(pen.joinStyle(), Qt::BevelJoin);
    // The colour comes from the blockLayer entry set in SetUp().
    EXPECT_EQ(view->normalPen().color(), QColor(12, 34, 56));
    EXPECT_EQ(view->blockModel(), &CDataModelManger::instance()->blockGrids[0]);

    // A block below the count is already placed, so it moves to the last placed position, 3 - 1 =
    // 2. The blocks at 1 and 2 move down to 0 and 1, and the count stays at 3.
    click(kCentres.at(0)); // position 0, placed earlier than count 3
    EXPECT_EQ(positions(), QList<int>({2, 0, 3, 4, 5, 1}));
    EXPECT_EQ(sorter()->count(), 3);

    // Frames are 11 x 9, so the half sizes are 5.5 and 4.5 and this point is just inside. The
    // block already has position 3, so no number changes, but it now counts as placed.
    click(kCentres.at(2) + QPointF(5.4, -4.4)); // position 3 = count, near a corner
    EXPECT_EQ(positions(), QList<int>({2, 0, 3, 4, 5, 1}));
    EXPECT_EQ(sorter()->count(), 4);

    click(QPointF(60, 60)); // outside every frame
    // The first frame ends at x = 10.5 and the second starts at 14.5, so 12.6 hits neither.
    click(QPointF(12.6, 4)); // between two frames
    EXPECT_EQ(positions(), QList<int>({2, 0, 3, 4, 5, 1}));
    EXPECT_EQ(sorter()->count(), 4);
    EXPECT_FALSE(groupOne().blocks.at(1)->isSelected());

    expectHolesFollowFrames();
    EXPECT_EQ(counts.count(), 0);
    EXPECT_EQ(stack()->count(), 0);
}

TEST_F(ManualSort, AClickInsideOverlappingFramesPlacesEachInListOrder)
{
    splitJob(1, 3, 5); // frames 11 wide every 5 mm
    const QList<QPointF> centres = {{5, 4}, {10, 4}, {15, 4}};
    enterSortMode();

    // The frames span 4.5 to 15.5 and 9.5 to 20.5 and both contain x = 12. The second frame takes
    // position 0, giving 1 0 2, then the third takes position 1, giving 2 0 1. One click thus
    // advances the count by 2.
    click(QPointF(12, 4)); // inside the second and third frames
    EXPECT_EQ(positions(centres), QList<int>({2, 0, 1}));
    EXPECT_EQ(sorter()->count(), 2);
}

TEST_F(ManualSort, LeavingSortModeMakesOneUndoableStep)
{
    splitJob();
    enterSortMode();
    // endSort() does nothing while the operation is "manualSort", so a direct call cannot end the
    // mode early.
    sorter()->endSort(); // the operation is still "manualSort"
    EXPECT_TRUE(sorter()->manualSortMode());
    EXPECT_EQ(stack()->count(), 0);

    click(kCentres.at(5));
    KBlockModelView *view = KBlockModelView::instance();
    // Deliberately unlike the font expected afterwards, so that the reset on leaving can be seen.
    // The spy made next shows that this reset sends no signal.
    view->setBlockIndexFont(QFont(QStringLiteral("Noto Sans"), 22, QFont::Bold));
    QSignalSpy fonts(view, &KBlockModelView::blockIndexFontChanged);
    QSignalSpy modes(sorter(), &CManualSort::manualSortModeChanged);
    log->clear();

    // Nothing else is called: the change of operation alone ends the sort, through the connections
    // made in SetUp().
    KActionDispatch::instance()->setCurrentOperation(QStringLiteral("select"));

    EXPECT_FALSE(sorter()->manualSortMode());
    EXPECT_EQ(modes.count(), 1);
    EXPECT_EQ(sorter()->count(), 0);
    ASSERT_EQ(stack()->count(), 1);
    EXPECT_EQ(stack()->text(0), QStringLiteral("编辑"));
    // With the count at 0 the clicked block 5 gets position 0 and the other five each move up by
    // one.
    const QList<int> sorted = {1, 2, 3, 4, 5, 0};
    EXPECT_EQ(positions(), sorted);
    EXPECT_EQ(documents()->allEntities().size(), sorter()->workingEntities.size());
    for (const KBlockRecordPtr &b : groupOne().blocks)
        EXPECT_FALSE(b->isSelected());
    EXPECT_EQ(view->blockIndexFont().family(), QStringLiteral("Times"));
    EXPECT_EQ(view->blockIndexFont().pointSize(), 10);
    EXPECT_EQ(view->blockIndexFont().weight(), QFont::Normal);
    EXPECT_EQ(fonts.count(), 0);
    EXPECT_EQ(log->count("退出手动排序模式"), 1);
    EXPECT_TRUE(loggedAtInfo("退出手动排序模式"));

    sorter()->endSort(); // the second call returns at once
    EXPECT_EQ(stack()->count(), 1);

    // Undo puts the saved originals back into the document, not the copies with their numbers
    // rewritten.
    stack()->undo();
    EXPECT_EQ(positions(), QList<int>({0, 1, 2, 3, 4, 5}));
    for (const KEntityHandle &e : documents()->allEntities())
        EXPECT_TRUE(sorter()->savedEntities.contains(e));
    stack()->redo();
    EXPECT_EQ(positions(), sorted);
}

TEST_F(ManualSort, SortModeWithoutClicksStillPushesAStep)
{
    splitJob();
    enterSortMode();
    KActionDispatch::instance()->reset(); // Escape
    EXPECT_FALSE(sorter()->manualSortMode());
    // The step is pushed even though no number changed, so each visit to the mode costs one undo.
    EXPECT_EQ(stack()->count(), 1);
    EXPECT_EQ(positions(), QList<int>({0, 1, 2, 3, 4, 5}));
}

TEST_F(ManualSort, ResetAllGivesEveryBlockItsStartingPosition)
{
    splitJob();
    enterSortMode();
    click(kCentres.at(4));
    click(kCentres.at(3));
    // The first click gives 1 2 3 4 0 5. The second moves block 3 from position 4 to 1 and shifts
    // those at 1 to 3 up, which gives 2 3 4 1 0 5.
    ASSERT_EQ(positions(), QList<int>({2, 3, 4, 1, 0, 5}));
    QSignalSpy counts(sorter(), &CManualSort::countChanged);

    sorter()->resetAll();

    EXPECT_EQ(positions(), QList<int>({0, 1, 2, 3, 4, 5}));
    expectHolesFollowFrames();
    EXPECT_EQ(sorter()->count(), 0);
    EXPECT_EQ(counts.count(), 0);
    // Resetting the order does not leave the mode; sorting can go on at once from position 0.
    EXPECT_TRUE(sorter()->manualSortMode());
    EXPECT_TRUE(loggedAtInfo("全部重排"));
    for (const KBlockRecordPtr &b : groupOne().blocks)
        EXPECT_FALSE(b->isSelected());

    // The next click starts again at position 0.
    click(kCentres.at(5));
    EXPECT_EQ(positions(), QList<int>({1, 2, 3, 4, 5, 0}));
}

TEST_F(ManualSort, AJobOpenedWithItsBlocksIsRefused)
{
    splitJob();
    enterSortMode();
    // Set only after the mode was entered, since the refusal tested here happens at the click.
    CDataModelManger::instance()->splitJobLoaded = true;

    click(kCentres.at(5));

    ASSERT_EQ(boxTexts(), QStringList{"vks模式下不支持手动排序!"});
    const KInteraction::MessageRequest box = dialogs->messages().first();
    EXPECT_TRUE(box.title.isEmpty());
    ASSERT_EQ(box.textButtons.size(), 1);
    EXPECT_EQ(box.textButtons.first().text, QStringLiteral("确定"));
    EXPECT_EQ(KActionDispatch::instance()->currentOperation(), QStringLiteral("select"));
    EXPECT_FALSE(sorter()->manualSortMode());
    // The refused click ends the mode in the usual way, so the usual step is pushed, with all
    // numbers as before.
    EXPECT_EQ(stack()->count(), 1);
    EXPECT_EQ(positions(), QList<int>({0, 1, 2, 3, 4, 5}));
    EXPECT_TRUE(loggedAtInfo("退出手动排序模式"));
}
