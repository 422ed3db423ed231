/*
 * Moves a job so that a chosen point of its selection box lands on the relative zero, and checks
 * the shift of the whole document. The tests place entities through the document manager, call the
 * model's setZero, then compare the lower-left corners from before and after. The same move must
 * also show up in the undo stack, in the decoded block records and in the job marks. Document,
 * undo stack and relative zero are shared singletons, so a test that changes one of them relies on
 * the fixture to reset it.
 */
#include "BlockTestSupport.h"
#include "JobMarksStandIn.h"
#include "VarnokTest.h"

#include "documents/KDocument.h"
#include "documents/KDocumentManager.h"
#include "editor/KActionDispatch.h"
#include "jobedit/CDataModelManger.h"
#include "jobedit/KBlockKeys.h"
#include "settings/KUserSetting.h"

#include <QUndoStack>

#include <gtest/gtest.h>

namespace {

constexpr int blockLayer = 13;

// A job whose selection box runs from (10, 20) to (30, 50): a selected
// rectangle, and an unselected circle elsewhere that moves all the same.
class SetZero : public ::testing::Test
{
protected:
    // The relative zero belongs to the user settings and outlives a test. A value left behind
    // would be added to each expected offset, so it is reset both before and after.
    void SetUp() override
    {
        documents()->clearEntities();
        KDocumentManager::instance()->currentDocument()->undoStack()->clear();
        KUserSetting::instance()->setCurrentRelativeZero(QPointF(0, 0));
    }
    void TearDown() override
    {
        documents()->clearEntities();
        KUserSetting::instance()->setCurrentRelativeZero(QPointF(0, 0));
    }

    static KDocumentManager *documents() { return KDocumentManager::instance(); }

    void addJob()
    {
        KEntityHandle box = BlockTest::polyline({{10, 20}, {30, 20}, {30, 50}, {10, 50}, {10, 20}});
        box->setFlag(KEntity::Selected);
        documents()->addEntity(box);
        documents()->addEntity(BlockTest::circle(100, 100, 1, 2));
    }

    // Lower-left corners of the job's entities, in document order.
    static QList<QPointF> corners()
    {
        // Reads the entities afresh from the document instead of keeping handles, because a move
        // can leave different entity objects there. Before and after are matched by position in
        // document order.
        QList<QPointF> out;
        for (const KEntityHandle &e : documents()->allEntities())
            out << QPointF(e->minX(), e->minY());
        return out;
    }

    static void expectMovedBy(const QList<QPointF> &before, const QPointF &d, const char *what)
    {
        const QList<QPointF> after = corners();
        // The sizes must agree before the loop indexes both lists. A fatal failure here leaves
        // just this helper, and the calling test carries on.
        ASSERT_EQ(after.size(), before.size()) << what;
        for (int i = 0; i < before.size(); ++i) {
            EXPECT_NEAR(after[i].x(), before[i].x() + d.x(), 1e-9) << what << " entity " << i;
            EXPECT_NEAR(after[i].y(), before[i].y() + d.y(), 1e-9) << what << " entity " << i;
        }
    }
};

} // namespace

TEST_F(SetZero, EveryTypeMovesTheWholeJobOntoTheZeroPointInOneStep)
{
    struct Case
    {
        int type;
        QPointF offset;
        const char *log;
    };
    // The box has its centre at (20, 35), and y grows upwards, so the upper left corner is (10,
    // 50). With the relative zero at (0, 0) the offset is the negated reference point: type 1
    // moves the job by (-10, -50).
    const Case cases[] = {
        {0, {-20, -35}, "设置零点到数据中心点"}, {1, {-10, -50}, "设置零点到数据左上角"},
        {2, {-30, -50}, "设置零点到数据右上角"}, {3, {-10, -20}, "设置零点到数据左下角"},
        {4, {-30, -20}, "设置零点到数据右下角"}, {7, {0, 0}, "设置零点到默认位置"},
    };
    QUndoStack *stack = KDocumentManager::instance()->currentDocument()->undoStack();
    ASSERT_TRUE(stack);
    for (const Case &c : cases) {
        documents()->clearEntities();
        // Clearing the stack for each case lets the count of 1 below prove that the move of both
        // entities is a single undo step.
        stack->clear();
        addJob();
        const QList<QPointF> before = corners();
        VarnokTest::MessageCapture log;
        // The expected return value is false even though the move succeeds, so the result is
        // judged by the corners, the message and the stack.
        EXPECT_FALSE(CDataModelManger::instance()->setZero(c.type));
        expectMovedBy(before, c.offset, c.log);
        EXPECT_TRUE(log.contains(QString::fromUtf8(c.log))) << c.type;
        EXPECT_EQ(stack->count(), 1) << c.type;
        EXPECT_EQ(stack->text(0), QStringLiteral("编辑"));
        stack->undo();
        expectMovedBy(before, {0, 0}, "undone");
    }

    // Type 7 takes (0, 0) as its reference: the job moves by the relative zero.
    documents()->clearEntities();
    addJob();
    KUserSetting::instance()->setCurrentRelativeZero(QPointF(5, 5));
    const QList<QPointF> before = corners();
    CDataModelManger::instance()->setZero(7, false);
    expectMovedBy(before, {5, 5}, "relative zero");
}

TEST_F(SetZero, SelectAllTakesTheWholeJobsBox)
{
    addJob(); // the circle reaches (101, 101)
    const QList<QPointF> before = corners();
    // Starts as true so that the false expected below must have come from the call. Going through
    // invokeMethod also requires setZero to be callable by name with an int and a bool.
    bool result = true;
    ASSERT_TRUE(QMetaObject::invokeMethod(CDataModelManger::instance(), "setZero", Q_RETURN_ARG(bool, result),
                                          Q_ARG(int, 2), Q_ARG(bool, true)));
    EXPECT_FALSE(result);
    // The upper right corner of the whole job is the circle's (101, 101), not the selected
    // rectangle's (30, 50).
    expectMovedBy(before, {-101, -101}, "whole job");
}

TEST_F(SetZero, BlockRecordsFollowTheMovedFramesAndTheMarksTheOffset)
{
    CDataModelManger *model = CDataModelManger::instance();
    addJob();
    KEntityHandle frame = BlockTest::square(0, 0, 60, blockLayer);
    frame->setUsrExt({{KBlockKeys::EntType, KBlockKeys::BlockEnt},
                      {KBlockKeys::BlockWidth, 60.0},
                      {KBlockKeys::BlockHeight, 60.0},
                      {KBlockKeys::BlockIndex, 0},
                      {KBlockKeys::BlockGroup, 1}});
    documents()->addEntity(frame);
    KEntityHandle hole = BlockTest::circle(5, 5, 1);
    hole->setUsrExt({{KBlockKeys::EntType, KBlockKeys::CutEnt},
                     {KBlockKeys::EntInblockPosIndex, 0},
                     {KBlockKeys::BlockGroupIndex, 1}});
    documents()->addEntity(hole);
    // Builds the block records from the extension keys: group 1 becomes blockGrids[0], and the
    // hole joins the block through its matching group and position index 0.
    model->decodeBlockList(false);
    ASSERT_EQ(model->blockGrids[0].blocks.size(), 1);

    // The job's marks follow the move (what they do then is the locator's).
    JobMarksStandIn &marks = JobMarksStandIn::plugged();
    marks.moves.clear(); // earlier tests of the binary moved them too

    model->setZero(3, false); // by (-10, -20)
    const KBlockRecordPtr block = model->blockGrids[0].blocks.at(0);
    ASSERT_TRUE(block->frame);
    // The record must have been pointed at the frame now in the document, since the handle added
    // above is no longer the one it holds.
    EXPECT_NE(block->frame, frame);
    EXPECT_TRUE(documents()->allEntities().contains(block->frame));
    EXPECT_DOUBLE_EQ(block->frame->minX(), -10);
    ASSERT_EQ(block->entities.size(), 1);
    // The hole's centre was at y 5, and 5 - 20 = -15.
    EXPECT_DOUBLE_EQ(block->entities[0]->boundingRect().center().y(), -15);
    EXPECT_EQ(marks.moves, (QList<QPointF>{{-10, -20}}));

    // The coil loop's variant: the same move, no log text, marks left alone.
    const QList<QPointF> before = corners();
    VarnokTest::MessageCapture log;
    // The arguments name the point to bring to zero, not the displacement, so (10, 20) moves the
    // job by (-10, -20) and the frame's left edge goes from -10 to -20.
    model->offsetAllEntities(10, 20);
    expectMovedBy(before, {-10, -20}, "offsetAllEntities");
    EXPECT_FALSE(log.contains(QStringLiteral("设置零点")));
    EXPECT_EQ(marks.moves.size(), 1);
    EXPECT_DOUBLE_EQ(model->blockGrids[0].blocks.at(0)->frame->minX(), -20);
}
