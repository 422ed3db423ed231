// The coil task manager's planning helpers against a task table that lives
// on the GUI thread: the piece plan from the table's rows, the head lists
// seeded with the knife distances or the remembered tails, the agreement of
// table, plan and drawing, the wait for material and the section shift of
// the marks.

#include "automation/CCapTaskMgr.h"
#include "automation/CapPara.h"
#include "automation/KCoilTaskTable.h"
#include "common/KInteraction.h"
#include "layers/CUserParaConfig.h"
#include "machineparams/CHardwareConfig.h"
#include "motion/CMotionControlManager.h"
#include "vision/CMarkLocatorAction.h"
#include "vision/MarkModule.h"

#include "CoilIoMap.h"
#include "GuiTaskTable.h"
#include "ManagerThread.h"
#include "tests/motion/CardFixture.h"
#include "VarnokTest.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <QTest>

#include <gtest/gtest.h>
#include <atomic>
#include <functional>

namespace {

CCapTaskMgr *mgr()
{
    return CCapTaskMgr::instance();
}

CapPara *para()
{
    return CapPara::instance();
}

// The manager, the coil settings and the task table outlive each test, so the fixture puts the
// ones these tests depend on back to known values. A planned piece is then its drawing length plus
// margins of 2 and 3.
class CoilTaskPlanning : public ::testing::Test
{
protected:
    // Also called in the middle of tests as a reset between scenarios, so it must stay repeatable.
    // It does not clear the message capture; a test that counts messages per case has to do that
    // itself.
    void SetUp() override
    {
        KCoilTaskTable::setProvider([]() -> KCoilTaskTable * { return &table(); });
        table().rows.clear();
        table().offThread = 0;
        para()->setWorkMode(0);
        para()->setBackMargin(2);
        para()->setFrontMargin(3);
        // The two knife distances differ, so a list seeded from the wrong head shows up as 200 in
        // place of 150 or the reverse.
        para()->setDistance(200);
        para()->setDistance2(150);
        para()->setMultSectionCut(0);
        CCapTaskMgr *m = mgr();
        m->pieceLengths.clear();
        for (QList<double> *list : {&m->pullList1, &m->cutList1, &m->pullList2, &m->cutList2})
            list->clear();
        m->tailList1.clear();
        m->tailList2.clear();
        m->tailsValid = false;
        m->taskRow = 0;
        m->pieceIndex = 0;
        m->stopRequested = false;
    }
    void TearDown() override { KCoilTaskTable::setProvider(nullptr); }

    // The run's start: seeded lists, then the plan, on the manager's thread.
    static bool seedAndPlan()
    {
        // Seeding comes first because the plan's pieces are expected behind the seed in each head
        // list. The result is planPieces' own, false when there is nothing it can plan.
        return onManagerThread<bool>([] {
            mgr()->seedHeadLists();
            return mgr()->planPieces();
        });
    }

    VarnokTest::MessageCapture log;
};

} // namespace

TEST_F(CoilTaskPlanning, EveryPieceStillToCutIsPlannedOnEveryHeadAfterItsKnifeDistance)
{
    // The second row's count is no number, so it yields no pieces and must not end the plan for
    // the row before it.
    table().rows = {taskRow("/jobs/a.dxf", "3", "300*200"), taskRow("/jobs/b.dxf", "x", "150*80")};
    ASSERT_TRUE(seedAndPlan());
    // 300 from the size text plus the margins 2 and 3 gives 305, once for each of the three pieces
    // left.
    const QList<double> pieces{305, 305, 305};
    EXPECT_EQ(mgr()->pieceLengths, pieces);
    EXPECT_EQ(mgr()->pullList1, QList<double>{200} + pieces);
    EXPECT_EQ(mgr()->cutList1, QList<double>{200} + pieces);
    EXPECT_EQ(mgr()->pullList2, QList<double>{150} + pieces);
    EXPECT_EQ(mgr()->cutList2, QList<double>{150} + pieces);
    EXPECT_EQ(log.count(QStringLiteral("FileName:")), 1) << "a row without pieces is not logged";
    EXPECT_TRUE(log.contains(QStringLiteral("FileName:/jobs/a.dxfAllCount:9  MarginCoun:3  Size:300*200")));
    EXPECT_EQ(table().offThread, 0) << "the table was read off the GUI thread";

    // Work mode 2 plans pairs, from the current row on.
    SetUp();
    para()->setWorkMode(2);
    // With the current row at 1, the four pieces of row 0 are left out. Five pieces make two pairs
    // and the odd one is dropped; each entry is 100.5 + 2 + 3 = 105.5.
    table().rows = {taskRow("/jobs/a.dxf", "4", "300*200"), taskRow("/jobs/c.dxf", "5", "100.5*80")};
    mgr()->taskRow = 1;
    ASSERT_TRUE(seedAndPlan());
    EXPECT_EQ(mgr()->pieceLengths, (QList<double>{105.5, 105.5}));
    EXPECT_EQ(mgr()->pullList2, (QList<double>{150, 105.5, 105.5}));

    // No tasks, no plan; a residue no coil holds is refused, not planned.
    SetUp();
    EXPECT_FALSE(seedAndPlan());
    // The largest 32-bit signed count: the plan has to be turned down before a list of that length
    // is built, and the piece list stays empty.
    table().rows = {taskRow("/jobs/a.dxf", "2147483647", "300*200")};
    EXPECT_FALSE(seedAndPlan());
    EXPECT_TRUE(mgr()->pieceLengths.isEmpty());
}

TEST_F(CoilTaskPlanning, RememberedTailsSeedTheHeadsOnlyWhileTheyAddUpToTheKnifeDistance)
{
    const QString dropped = QStringLiteral("上次切割切割尾料总长度超过裁刀距，尾料数据清零，继续加工");
    // The knife distances are 200 and 150, with about 0.1 of tolerance: 120 + 80.09 = 200.09
    // passes, 120 + 80.2 = 200.2 does not. The running sum counts as well as the total: 150 + 60 =
    // 210 is already too long although -10 brings it back to 200. One bad head drops the tails of
    // both.
    const struct {
        const char *name;
        QList<double> tails1, tails2;
        int sections;
        // Two separate outcomes: with multi-section cutting the tails are dropped without the
        // message, because they are not judged by their sum there.
        bool kept, logged;
    } cases[] = {
        {"exact", {120, 80}, {150}, 0, true, false},
        {"within 0.1", {120, 80.09}, {149.95}, 0, true, false},
        {"an empty list", {120, 80}, {}, 0, true, false},
        {"0.2 too long", {120, 80.2}, {150}, 0, false, true},
        {"too long before the end", {150, 60, -10}, {150}, 0, false, true},
        {"0.2 short", {120, 79.8}, {150}, 0, false, true},
        {"head 2 too long", {120, 80}, {100, 50.2}, 0, false, true},
        {"sections", {120, 80}, {150}, 2, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The reset has to come before the case's values, since it empties both tail lists, clears
        // tailsValid and sets the section count to 0.
        SetUp();
        log.clear();
        para()->setMultSectionCut(c.sections);
        mgr()->tailList1 = c.tails1;
        mgr()->tailList2 = c.tails2;
        mgr()->tailsValid = true;
        mgr()->seedHeadLists();
        if (c.kept) {
            // Kept tails replace the knife distance rather than follow it, so an empty tail list
            // leaves that head's list empty.
            EXPECT_EQ(mgr()->pullList1, c.tails1);
            EXPECT_EQ(mgr()->cutList1, c.tails1);
            EXPECT_EQ(mgr()->pullList2, c.tails2);
            EXPECT_EQ(mgr()->tailList1, c.tails1);
        } else {
            EXPECT_EQ(mgr()->pullList1, QList<double>{200});
            EXPECT_EQ(mgr()->cutList1, QList<double>{200});
            EXPECT_EQ(mgr()->pullList2, QList<double>{150});
            EXPECT_EQ(mgr()->cutList2, QList<double>{150});
            EXPECT_TRUE(mgr()->tailList1.isEmpty());
            EXPECT_TRUE(mgr()->tailList2.isEmpty());
        }
        EXPECT_EQ(log.contains(dropped), c.logged);
        // The flag does not tell whether the tails were kept: after a sum that does not fit it is
        // still true with both lists empty. Only the multi-section case clears it.
        EXPECT_EQ(bool(mgr()->tailsValid), c.sections == 0);
    }
}

TEST_F(CoilTaskPlanning, TheTablePlanAndDrawingMustAgreeOnThePiece)
{
    table().rows = {taskRow("/jobs/a.dxf", "3", "300*200")};
    // The plan is written by hand, so the check is tested without planPieces and the table can be
    // made to disagree with it.
    mgr()->pieceLengths = {305, 305, 305};
    // The margins are added to the table's size before comparing: 300.005 + 5 = 305.005 lies
    // within 0.01 of the plan's 305 and the drawing's 305.004, while 300.02 + 5 = 305.02 does not.
    const struct {
        const char *name;
        QString size;
        double drawing;
        int index;
        bool agrees;
    } cases[] = {
        {"all at 305", "300*200", 305, 2, true},
        {"within 0.01", "300.005*200", 305.004, 0, true},
        {"the drawing 0.02 longer", "300*200", 305.02, 0, false},
        {"the table 0.02 longer", "300.02*200", 305, 0, false},
        {"past the plan", "300*200", 305, 3, false},
        {"before the plan", "300*200", 305, -1, false},
        {"a size that is no number", "abc", 305, 0, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        table().rows[0][4] = c.size;
        mgr()->drawingPieceLength = c.drawing;
        // Valid indexes are 0 to 2 for the three planned pieces; 3 and -1 must be answered with
        // false, not read from the list.
        mgr()->pieceIndex = c.index;
        EXPECT_EQ(onManagerThread<bool>([] { return mgr()->checkPieceConsistency(); }), c.agrees);
    }
    EXPECT_EQ(table().offThread, 0);
}

// Residues written from the manager's side land in the table on its thread.
TEST_F(CoilTaskPlanning, AResidueIsWrittenOnTheTablesThread)
{
    table().rows = {taskRow("/jobs/a.dxf", "3", "300*200"), taskRow("/jobs/b.dxf", "4", "100*80")};
    onManagerThread([] {
        CCapTaskMgr::writeResidue(1, QStringLiteral("2"));
        CCapTaskMgr::writeResidue(5, QStringLiteral("9")); // no such row
    });
    // The write may still be queued for this thread when the manager's side has finished, so the
    // event loop has to run until it lands, for at most five seconds.
    EXPECT_TRUE(QTest::qWaitFor([] { return table().rows[1][3] == QStringLiteral("2"); }, 5000));
    EXPECT_EQ(table().rows[0][3], QStringLiteral("3"));
    EXPECT_EQ(table().offThread, 0);
}

// The marks move against the feed by one section per call, the other way
// round for data zero 4, and only in multi-section cutting.
TEST_F(CoilTaskPlanning, SectionMarksMoveByOneSection)
{
    CMarkLocatorAction *locator = CMarkLocatorAction::instance();
    MarkModule module;
    module.markCount = 2;
    module.marks[0].theoryX = 10;
    module.marks[1].theoryX = 40;
    module.marks[1].theoryY = 5;
    CHardwareConfig::instance()->setAxisCtrlMode(2);
    para()->setSectionLen(25);
    // A section of 25 takes the marks from 10 and 40 to -15 and 15, or to 35 and 65 for data zero
    // 4. The Y value stays in each case.
    const struct {
        int sections, dataZero;
        double shift;
    } cases[] = {{2, 0, -25}, {2, 4, 25}, {0, 0, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.dataZero);
        // The marks are shifted in place, so each case starts from a fresh copy; otherwise the
        // shifts would add up.
        locator->modules = {module};
        para()->setMultSectionCut(c.sections);
        CUserParaConfig::instance()->setDataZero(c.dataZero);
        onManagerThread([] { mgr()->offsetSectionMarks(); });
        const MarkModule &moved = locator->modules.first();
        EXPECT_DOUBLE_EQ(moved.marks[0].theoryX, 10 + c.shift);
        EXPECT_DOUBLE_EQ(moved.marks[1].theoryX, 40 + c.shift);
        EXPECT_DOUBLE_EQ(moved.marks[1].theoryY, 5);
    }
    locator->modules.clear();
    onManagerThread([] { mgr()->offsetSectionMarks(); }); // no marks: nothing to move
    CUserParaConfig::instance()->setDataZero(0);
    CHardwareConfig::instance()->setAxisCtrlMode(0);
}

// The material-present inputs on the simulated card: 11 on port 5, 12 on
// port 6.
class CoilMaterialWait : public CardFixture
{
protected:
    void SetUp() override
    {
        CardFixture::SetUp();
        // Shortens the waits: at 0.05 the 3.6 seconds of 36 misses take about 180 ms.
        KWait::setTimeScale(0.05);
        ASSERT_TRUE(open(record(0)));
        CMotionControlManager::instance()->setCard(&card);
        wireCoilIo({{11, 5}, {12, 6}});
        sim->setGpIn(1, 0);
        mgr()->stopRequested = false;
        // Stands in for the operator: it notes the box, lets the test change the inputs, then
        // answers with the default button so the wait goes on. It captures the fixture, so
        // TearDown must put the previous handler back.
        m_previous = KInteraction::setMessageHandler([this](const KInteraction::MessageRequest &request) {
            boxes << request.text;
            int reads = 0;
            for (const QByteArray &r : sim->requests())
                reads += r == "M69" ? 1 : 0;
            inputReads << reads;
            // Runs after the box is recorded, so the number passed starts at 1, and before the
            // answer, so a changed input is in place when polling resumes.
            if (onBox)
                onBox(boxes.size());
            return request.defaultButton;
        });
    }
    void TearDown() override
    {
        KInteraction::setMessageHandler(std::move(m_previous));
        CMotionControlManager::instance()->setCard(nullptr);
        CardFixture::TearDown();
    }
    void waitOnManagerThread()
    {
        onManagerThread([] { mgr()->waitForMaterial(mgr()->stopRequested); }, 60000);
    }

    QStringList boxes;
    QList<int> inputReads; // of the input word before each box
    std::function<void(int)> onBox;
    VarnokTest::MessageCapture log;

private:
    KInteraction::MessageHandler m_previous;
};

TEST_F(CoilMaterialWait, TheOperatorIsToldEvery36MissesUntilTheLanesInUseHaveMaterial)
{
    const QString text = QStringLiteral("检测到没有料，将暂停加工，请处理");
    const struct {
        int workMode;
        int present; // the input word once the second box is answered
    } cases[] = {{0, 1 << 5}, {1, 1 << 6}, {2, 1 << 5 | 1 << 6}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.workMode);
        para()->setWorkMode(c.workMode);
        // The other lane alone does not do.
        sim->setGpIn(1, quint16(c.workMode == 0 ? 1 << 6 : c.workMode == 1 ? 1 << 5 : 1 << 5));
        boxes.clear();
        inputReads.clear();
        // The read count is taken from the simulator's whole request log, so it must start empty
        // for each case to give 72 and then 144: two reads per miss, 36 misses per box.
        sim->clearLog();
        log.clear();
        // Material arrives during the second box, so the next poll succeeds and no third box may
        // appear.
        onBox = [this, &c](int n) {
            if (n == 2)
                sim->setGpIn(1, quint16(c.present));
        };
        QElapsedTimer t;
        t.start();
        waitOnManagerThread();
        EXPECT_EQ(boxes, (QStringList{text, text}));
        EXPECT_EQ(log.count(text), 2);
        // Both inputs are read on each of the 36 misses before a box.
        EXPECT_EQ(inputReads, (QList<int>{72, 144}));
        EXPECT_GE(t.elapsed(), KWait::scaled(2 * 36 * 100)) << "a box after 36 misses of 100 ms each";
    }

    // Material there at once: no wait, no box.
    boxes.clear();
    // The last case left work mode 2 with both inputs set, so the first poll already finds
    // material.
    onManagerThread([] { mgr()->waitForMaterial(mgr()->stopRequested); });
    EXPECT_TRUE(boxes.isEmpty());

    // A stop ends the wait for material that never comes.
    sim->setGpIn(1, 0);
    // The stop is raised while the first box is open; a count of one shows that the wait ended
    // without a second round of misses.
    onBox = [](int) { mgr()->stopRequested = true; };
    waitOnManagerThread();
    EXPECT_EQ(boxes.size(), 1);
}
