#include "tests/jobedit/BlockTestSupport.h"

#include "documents/KDocumentManager.h"
#include "editor/KDrawingView.h"
#include "jobedit/CDataModelManger.h"
#include "jobedit/KBlockModelView.h"
#include "machineparams/CGlobalParameter.h"
#include "vision/CMarkLocatorAction.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

// The locator's members that the data model manager and the block view use:
// loading the job's marks, following a move of the job and clearing them.
namespace {

class MarkLoading : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KDocumentManager::instance()->clearEntities();
        locator()->resetData();
        CGlobalParameter::instance()->setSyncLocatorCut(false);
    }
    void TearDown() override
    {
        KDocumentManager::instance()->clearEntities();
        locator()->resetData();
        CGlobalParameter::instance()->setSyncLocatorCut(false);
    }

    static CMarkLocatorAction *locator() { return CMarkLocatorAction::instance(); }

    // A layer-0 circle tagged as mark number indexPos of module moduleNo.
    static KEntityHandle mark(double x, double y, QVariant indexPos, int moduleNo = 1)
    {
        KEntityHandle e = BlockTest::circle(x, y, 0.5, 0);
        e->setModule(moduleNo);
        e->setUsrExt({{QStringLiteral("MarkAdd"), true}, {QStringLiteral("IndexPos"), indexPos}});
        KDocumentManager::instance()->addEntity(e);
        return e;
    }
};

} // namespace

TEST_F(MarkLoading, BuildsTheModulesInIndexOrderAndFillsTheTable)
{
    // Stored out of order; the fourth is a repeat of number 1, the fifth untagged.
    const KEntityHandle m2 = mark(30, 0, 2);
    const KEntityHandle m0 = mark(10, 0, 0);
    const KEntityHandle m1 = mark(20, 5, 1);
    mark(40, 0, 1);
    KDocumentManager::instance()->addEntity(BlockTest::circle(50, 0, 0.5, 0));

    QSignalSpy rows(locator(), &CMarkLocatorAction::showTableData);
    QSignalSpy cleared(locator(), &CMarkLocatorAction::clearTableData);
    locator()->loadMarkPoint();
    ASSERT_EQ(locator()->modules.size(), 1);
    const MarkModule &module = locator()->modules.at(0);
    EXPECT_EQ(module.moduleNo, 1);
    EXPECT_EQ(module.status, QStringLiteral("[N]"));
    ASSERT_EQ(module.markCount, 3);
    EXPECT_EQ(module.entities, (QList<KEntityHandle>{m0, m1, m2}));
    EXPECT_DOUBLE_EQ(module.marks[1].theoryX, 20);
    EXPECT_DOUBLE_EQ(module.marks[1].theoryY, 5);
    EXPECT_DOUBLE_EQ(module.marks[2].theoryX, 30);
    EXPECT_TRUE(locator()->isAdd());
    EXPECT_TRUE(locator()->showMarkLabels);
    EXPECT_EQ(locator()->templateNames, (QStringList{QString(), QString(), QString()}));
    EXPECT_EQ(KBlockModelView::instance()->canvasView(), KDrawingView::instance());

    // Three rows and five empty ones up to minModelCount (8).
    EXPECT_EQ(cleared.count(), 1);
    ASSERT_EQ(rows.count(), 8);
    EXPECT_EQ(rows.at(1).at(0).toString(), QStringLiteral("2"));
    EXPECT_EQ(rows.at(1).at(1).toString(), QStringLiteral("(20.00,5.00)"));
    EXPECT_EQ(rows.at(1).at(2).toString(), QStringLiteral("(0.00,0.00)"));
    EXPECT_EQ(rows.at(1).at(3).toString(), QStringLiteral("1[N]"));
    EXPECT_EQ(rows.at(1).at(4).toString(), QStringLiteral("default"));
    EXPECT_TRUE(rows.at(3).at(0).toString().isEmpty());
    EXPECT_EQ(module.markRow[2], 2);

    // With synchronous locate-cut the labels stay off.
    locator()->modules.clear(); // resetData would untag the marks
    locator()->showMarkLabels = false;
    CGlobalParameter::instance()->setSyncLocatorCut(true);
    locator()->loadMarkPoint();
    ASSERT_EQ(locator()->modules.size(), 1);
    EXPECT_EQ(locator()->modules.at(0).markCount, 3);
    EXPECT_FALSE(locator()->showMarkLabels);
}

// The block overlay numbers the drawn points of all marks, module after
// module, while the labels are on.
TEST_F(MarkLoading, NumberedMarksFollowTheModulesWhileLabelsAreOn)
{
    mark(0, 0, 2, 3);
    mark(1, 2, 1, 1);
    mark(3, 4, 0, 1);
    locator()->loadMarkPoint();
    ASSERT_TRUE(locator()->showMarkLabels);
    const KJobMarks *marks = KJobMarks::current();
    EXPECT_EQ(marks, locator()) << "the program's seam is connected";
    EXPECT_EQ(marks->moduleCount(), 2);
    EXPECT_EQ(marks->numberedMarks(), (QList<QPointF>{{3, 4}, {1, 2}, {0, 0}}));
    locator()->showMarkLabels = false;
    EXPECT_TRUE(marks->numberedMarks().isEmpty());
    locator()->resetData();
    EXPECT_EQ(marks->moduleCount(), 0);
}

TEST_F(MarkLoading, ModulesSortByNumber)
{
    mark(0, 0, 0, 3);
    mark(1, 0, 1, 1);
    mark(2, 0, 2, 0);
    mark(3, 0, 3, 1);
    locator()->loadMarkPoint();
    ASSERT_EQ(locator()->modules.size(), 3);
    EXPECT_EQ(locator()->modules.at(0).moduleNo, 0);
    EXPECT_EQ(locator()->modules.at(1).moduleNo, 1);
    EXPECT_EQ(locator()->modules.at(1).markCount, 2);
    EXPECT_EQ(locator()->modules.at(2).moduleNo, 3);
    EXPECT_EQ(locator()->getMarkCount(), 4);
}

TEST_F(MarkLoading, FollowingAMoveShiftsTheTheoryPointsAndLeavesTheDocument)
{
    const KEntityHandle m0 = mark(10, 10, 0);
    mark(20, 10, 1);
    locator()->loadMarkPoint();
    locator()->modules[0].marks[0].actualX = 11;
    locator()->modules[0].status = QStringLiteral("[Y]");
    locator()->locatedPlatform1 = true;

    locator()->updateMarkLocatorThoery(5, 5);
    const MarkModule &module = locator()->modules.at(0);
    EXPECT_DOUBLE_EQ(module.marks[0].theoryX, 15);
    EXPECT_DOUBLE_EQ(module.marks[0].theoryY, 15);
    EXPECT_DOUBLE_EQ(module.marks[1].theoryX, 25);
    EXPECT_DOUBLE_EQ(module.marks[0].actualX, 0);
    EXPECT_EQ(module.status, QStringLiteral("[N]"));
    EXPECT_FALSE(locator()->locatedPlatform1);
    EXPECT_DOUBLE_EQ(m0->boundingRect().center().x(), 10) << "the document is not moved";
    EXPECT_TRUE(KDocumentManager::instance()->allEntities().contains(m0));
}

TEST_F(MarkLoading, ResetClearsEverythingAndUntagsTheMarks)
{
    const KEntityHandle m0 = mark(10, 10, 0);
    KEntityHandle onLayer1 = BlockTest::circle(0, 0, 1, 1);
    onLayer1->setUsrExt({{QStringLiteral("MarkAdd"), true}});
    KDocumentManager::instance()->addEntity(onLayer1);
    locator()->loadMarkPoint();
    ASSERT_TRUE(locator()->showMarkLabels);

    QList<int> order;
    QObject receiver;
    QObject::connect(locator(), &CMarkLocatorAction::clearTableData, &receiver, [&order] { order << 1; });
    QObject::connect(locator(), &CMarkLocatorAction::initTableData, &receiver, [&order] { order << 2; });
    KBlockModelView::instance()->setCanvasView(nullptr);
    locator()->resetData();
    EXPECT_TRUE(locator()->modules.isEmpty());
    EXPECT_FALSE(locator()->isAdd());
    EXPECT_FALSE(locator()->showMarkLabels);
    EXPECT_TRUE(locator()->templateNames.isEmpty());
    EXPECT_EQ(m0->usrExt().value(QStringLiteral("MarkAdd")).toInt(), 0);
    EXPECT_TRUE(onLayer1->usrExt().value(QStringLiteral("MarkAdd")).toBool()) << "only layer 0 is untagged";
    EXPECT_EQ(order, (QList<int>{1, 2}));
    EXPECT_EQ(KBlockModelView::instance()->canvasView(), KDrawingView::instance());
}

TEST_F(MarkLoading, DecodedBlocksLoadTheMarksOnceConnected)
{
    mark(10, 10, 0);
    KEntityHandle frame = BlockTest::square(0, 0, 20, 13);
    frame->setUsrExt({{QStringLiteral("EntType"), QStringLiteral("BlockEnt")}, {QStringLiteral("blockGroup"), 1}});
    KDocumentManager::instance()->addEntity(frame);

    CDataModelManger::instance()->connectSignals();
    CDataModelManger::instance()->connectSignals(); // once only, however often called
    CDataModelManger::instance()->decodeBlockList(true);
    ASSERT_EQ(locator()->modules.size(), 1);
    EXPECT_EQ(locator()->modules.at(0).markCount, 1);
    CDataModelManger::instance()->decodeBlockList(false);
    EXPECT_EQ(locator()->modules.at(0).markCount, 1);
}
